// The share count of an object shared by several copies of the toolkit: kept
// in the object's own property, so every copy sees it, and the last release
// deletes the object.
#include "GBQCSharedObject.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace {

// The name is written out here and not taken from the header, so the first test fails if the
// header's constant ever changes and the copies stop reading the same property.
const char* const cRefCount = "ZOZE:Brevane_GBQCSharedObject_RefCount";

TEST(BQCSharedObjectTest, ThePropertyNameIsSharedWithTheOtherCopies)
{
    EXPECT_STREQ(GBQCSharedObject::cRefCountProperty, cRefCount);
    QObject object;
    // On an object with no count yet, Acquire of 2 stores 2, and the plain property reads it back.
    GBQCSharedObject::Acquire(&object, 2);
    EXPECT_EQ(object.property(cRefCount), QVariant(2));
    EXPECT_TRUE(GBQCSharedObject::IsShared(&object));
}

TEST(BQCSharedObjectTest, ReleaseDeletesWhenNoShareIsLeft)
{
    struct Case {
        const char* fName;
        QVariant fCount;  // invalid: no property
        unsigned fRelease;
        bool fDeleted;
        int fLeft;
    };
    // An absent property, a value that is not an integer, and a release of more than is held all
    // leave nothing, so the object goes; 3 less 1 leaves 2.
    const Case cases[] = {
        {"last share", QVariant(1), 1, true, 0},
        {"no property", QVariant(), 1, true, 0},
        {"more released than held", QVariant(1), 2, true, 0},
        {"not an integer", QVariant(QStringLiteral("many")), 1, true, 0},
        {"others remain", QVariant(3), 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        // QPointer turns null when the object is destroyed, and no event loop runs here, so
        // Release must delete at once for the check below to pass.
        QPointer<QObject> object = new QObject;
        if (c.fCount.isValid())
            object->setProperty(cRefCount, c.fCount);
        GBQCSharedObject::Release(object, c.fRelease);
        EXPECT_EQ(object.isNull(), c.fDeleted);
        if (!object.isNull()) {
            EXPECT_EQ(GBQCSharedObject::GetRefCount(object), static_cast<unsigned>(c.fLeft));
            // Objects still shared are deleted by hand so that no case leaks into the next.
            delete object.data();
        }
    }
}

TEST(BQCSharedObjectTest, AnObjectWithoutCountIsNotShared)
{
    QObject object;
    EXPECT_FALSE(GBQCSharedObject::IsShared(&object));
    EXPECT_EQ(GBQCSharedObject::GetRefCount(&object), 0u);
    // A stored count of zero is not a share.
    object.setProperty(cRefCount, 0);
    EXPECT_FALSE(GBQCSharedObject::IsShared(&object));
    EXPECT_FALSE(GBQCSharedObject::IsShared(nullptr));
    // Null objects must be passed over; the test only needs these calls to return.
    GBQCSharedObject::Acquire(nullptr, 1);
    GBQCSharedObject::Release(nullptr, 1);
}

} // namespace
