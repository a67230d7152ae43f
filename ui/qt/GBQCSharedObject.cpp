/*
 * Keeps a reference count in a dynamic property of the QObject itself. Acquire adds to it, Release
 * subtracts and deletes the object once nothing would remain, and IsShared and GetRefCount read it
 * back, treating a missing or non-integer value as zero.
 */
#include "GBQCSharedObject.h"

#include <QObject>
#include <QVariant>

const char* const GBQCSharedObject::cRefCountProperty = "ZOZE:Brevane_GBQCSharedObject_RefCount";

bool GBQCSharedObject::IsShared(const QObject* object)
{
    if (object == nullptr)
        return false;
    bool isInteger = false;
    const int count = object->property(cRefCountProperty).toInt(&isInteger);
    return isInteger && count != 0;
}

unsigned GBQCSharedObject::GetRefCount(const QObject* object)
{
    if (object == nullptr)
        return 0;
    const QVariant value = object->property(cRefCountProperty);
    bool isInteger = false;
    const int count = value.toInt(&isInteger);
    if (!isInteger || count < 0)
        return 0;
    return static_cast<unsigned>(count);
}

void GBQCSharedObject::Acquire(QObject* object, unsigned count)
{
    if (object == nullptr)
        return;
    object->setProperty(cRefCountProperty, static_cast<int>(GetRefCount(object) + count));
}

void GBQCSharedObject::Release(QObject* object, unsigned count)
{
    if (object == nullptr)
        return;
    const unsigned current = GetRefCount(object);
    // Current 3, count 1 stores 2; current 2, count 2 deletes; any Release of an object with no
    // stored count deletes it.
    if (current <= count) {
        delete object;
        return;
    }
    object->setProperty(cRefCountProperty, static_cast<int>(current - count));
}
