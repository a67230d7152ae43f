/*
 * Tests the allocator's out-of-memory handler by calling the current new-handler directly, while a
 * receiver subscribed to the low-memory signal counts each delivery and runs an action the test
 * sets. SetUp obtains the allocator instance, then saves and clears its previous-handler slot so
 * that a call cannot pass on to another handler; TearDown puts the saved value back. The tests
 * check the order of steps in one exhaustion, that a nested call throws without a second signal,
 * that a receiver reporting freed memory lets the request retry, and that an exception from a
 * receiver leaves the handler usable.
 */
#include "GAllocator.h"
#include "GException.h"
#include "GSignal.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

// Returns the allocator's private saved-handler slot by reference, so the fixture can both read it
// and overwrite it.
struct GAllocatorTestAccess {
    static std::new_handler& OldHandler() { return GAllocator::sOldNewHandler; }
};

namespace {

// Counts the low-memory signals and runs an action on each.
class LowMemoryReceiver : public GReceiver<GEmptyMessage> {
public:
    LowMemoryReceiver() { Subscribe(cLowMemorySignalID); }

    void Receive(int id, const GEmptyMessage&) override
    {
        EXPECT_EQ(id, cLowMemorySignalID);
        ++fCount;
        if (fAction)
            fAction();
    }

    int fCount = 0;
    std::function<void()> fAction;
};

// Exhaustion cannot be reached under the sanitizer, so the tests call the
// installed handler as a failing `new` would, with no previous handler.
class LowMemorySignalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GAllocator::GetInstance();
        fSavedOld = GAllocatorTestAccess::OldHandler();
        GAllocatorTestAccess::OldHandler() = nullptr;
    }
    void TearDown() override { GAllocatorTestAccess::OldHandler() = fSavedOld; }

    // Calls the current new-handler with no null check, in the way a failing operator new would.
    static void RunHandler() { std::get_new_handler()(); }

    std::new_handler fSavedOld = nullptr;
    LowMemoryReceiver fReceiver;
};

TEST_F(LowMemorySignalTest, ExhaustionSendsTheSignalOnceBeforeReleasing)
{
    GAllocator* allocator = GAllocator::GetInstance();
    // Allocating and freeing one 700-byte block leaves one entry on that size's free list, which
    // the handler is expected to release.
    void* listed = allocator->Alloc(700);
    allocator->Free(listed, 700);
    allocator->SetMoreMemoryFree(true);
    bool flagSeen = true;
    size_t listedSeen = 0;
    // The action samples the allocator's state from inside the signal, so the test can tell which
    // steps the handler took before sending it and which after.
    fReceiver.fAction = [&] {
        flagSeen = allocator->GetMoreMemoryFree();
        listedSeen = allocator->GetFreeListLength(700);
    };

    EXPECT_THROW(RunHandler(), GMemoryException);
    EXPECT_EQ(fReceiver.fCount, 1);
    // The flag was cleared before the signal, the lists released after it.
    EXPECT_FALSE(flagSeen);
    EXPECT_EQ(listedSeen, 1u);
    EXPECT_EQ(allocator->GetFreeListLength(700), 0u);
}

TEST_F(LowMemorySignalTest, NestedExhaustionThrowsWithoutSignallingAgain)
{
    bool nestedThrew = false;
    fReceiver.fAction = [&] {
        try {
            // Runs the handler again while the outer call is still delivering its signal.
            GAllocator::NewHandler();
        } catch (const GMemoryException&) {
            nestedThrew = true;
        }
    };
    EXPECT_THROW(RunHandler(), GMemoryException);
    EXPECT_TRUE(nestedThrew);
    EXPECT_EQ(fReceiver.fCount, 1);

    // The depth came back: the next exhaustion signals again.
    fReceiver.fAction = nullptr;
    EXPECT_THROW(RunHandler(), GMemoryException);
    EXPECT_EQ(fReceiver.fCount, 2);
}

TEST_F(LowMemorySignalTest, ReceiverThatFreedMemoryLetsTheRequestRetry)
{
    // Setting the flag from inside the receiver reports that memory was freed, so the handler
    // returns instead of throwing.
    fReceiver.fAction = [] { GAllocator::GetInstance()->SetMoreMemoryFree(true); };
    EXPECT_NO_THROW(RunHandler());
    EXPECT_EQ(fReceiver.fCount, 1);
    EXPECT_TRUE(GAllocator::HasReserve());
}

TEST_F(LowMemorySignalTest, ReceiverExceptionLeavesTheHandler)
{
    // The runtime_error escapes the first call. The second call must still signal, raising the
    // count to 2, and then succeed, so the first call left nothing in place that blocks later use.
    fReceiver.fAction = [] { throw std::runtime_error("receiver failed"); };
    EXPECT_THROW(RunHandler(), std::runtime_error);
    fReceiver.fAction = [] { GAllocator::GetInstance()->SetMoreMemoryFree(true); };
    EXPECT_NO_THROW(RunHandler());
    EXPECT_EQ(fReceiver.fCount, 2);
}

}  // namespace
