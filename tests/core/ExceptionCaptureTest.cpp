// Exceptions made while memory runs out. This binary replaces the global
// operator new so that a test can make it fail on the calling thread; it is
// kept apart so that the other exception tests run with the sanitizer's own.
#include "GException.h"

#include "EncodingTestSupport.h"
#include "GExceptionLocation.h"
#include "GLngString.h"
#include "GPathName.h"
#include "GStdSupport.h"
#include "GStringPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

// The replacements below pair malloc with free on purpose; the compiler sees
// only operator new and free meeting where it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

thread_local bool tFailNew = false;

} // namespace

void* operator new(std::size_t size)
{
    for (;;) {
        if (!tFailNew) {
            if (void* p = std::malloc(size == 0 ? 1 : size))
                return p;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

::testing::Environment* const sEncodings
    = ::testing::AddGlobalTestEnvironment(new encodingtest::EncodingsEnvironment);

// Makes operator new fail on this thread for the life of a scope.
class FailingNew {
public:
    FailingNew() { tFailNew = true; }
    ~FailingNew() { tFailNew = false; }
    FailingNew(const FailingNew&) = delete;
    FailingNew& operator=(const FailingNew&) = delete;
};

int sOuterHandlerCalls = 0;

void OuterHandler()
{
    ++sOuterHandlerCalls;
    throw std::bad_alloc();
}

class ExceptionCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GStringPool::Initialize();
        GException::Initialize();
        fPrevious = std::set_new_handler(&OuterHandler);
        sOuterHandlerCalls = 0;
    }
    void TearDown() override
    {
        std::set_new_handler(fPrevious);
        GStringPool::Finalize();
    }

    std::new_handler fPrevious = nullptr;
};

TEST_F(ExceptionCaptureTest, ACaptureWithoutMemoryLeavesTheLocationOut)
{
    const GPathName x("/x");
    const GPathName y("/y");
    GExceptionLocation location(40076, x, y);
    {
        FailingNew failing;
        const GSimpleException e(40012);
        EXPECT_FALSE(e.HasLocation());
        EXPECT_EQ(e.GetExceptionID(), 40012);
    }
    // The capture's own handler ended it, not the process's; and the
    // process's handler is back in place.
    EXPECT_EQ(sOuterHandlerCalls, 0);
    EXPECT_EQ(std::get_new_handler(), &OuterHandler);

    const GSimpleException later(40012);
    EXPECT_EQ(GStdSupport::ToStdString(later.GetFullDescription(), GUTF8Encoding::GetInstance()),
        "Copying /x to /y: File is locked");
}

TEST_F(ExceptionCaptureTest, ACopyWithoutMemoryLeavesTheLocationOut)
{
    const GString where("here");
    GExceptionLocation location(where);
    const GCustomException original(40012, GString("text"));
    ASSERT_TRUE(original.HasLocation());
    tFailNew = true;
    const GCustomException copy(original);
    tFailNew = false;
    EXPECT_FALSE(copy.HasLocation());
    EXPECT_EQ(copy.GetExceptionID(), 40012);
}

} // namespace
