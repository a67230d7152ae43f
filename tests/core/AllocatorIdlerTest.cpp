/*
 * Checks that an installed GAllocatorIdler answers the idle signal by trimming the shared
 * allocator's free lists, and that installing a new idler replaces the old one on that signal. The
 * fixture removes the idler after each test, so none stays attached to the signal that other tests
 * raise.
 */
#include "GAllocator.h"
#include "GAllocatorIdler.h"
#include "GBasicSignals.h"
#include "GSignal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The number of receivers on the idle signal shows whether an idler is attached.
int IdleReceivers()
{
    return GSignal<GEmptyMessage>::GetSignal(cIdleSignalID)->GetReceiverCount();
}

class AllocatorIdlerTest : public ::testing::Test {
protected:
    void TearDown() override { GAllocatorIdler::SetInstance(nullptr); }
};

TEST_F(AllocatorIdlerTest, IdleSignalTrimsTheFreeLists)
{
    GAllocator* allocator = GAllocator::GetInstance();
    // Emptying the shared lists first leaves only this test's 1200 blocks in the 300-byte class.
    allocator->ReleaseFreeLists(-1);
    std::vector<void*> blocks;
    for (int i = 0; i < 1200; ++i)
        blocks.push_back(allocator->Alloc(300));
    for (void* p : blocks)
        allocator->Free(p, 300);
    ASSERT_EQ(allocator->GetFreeListLength(300), 1200u);

    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(allocator->GetFreeListLength(300), 1200u) << "nobody idles yet";

    GAllocatorIdler::SetInstance(new GAllocatorIdler);
    GBasicSignals::DevoteTimeToIdlers();
    // One idle pass releases 1000 blocks, so 200 of the 1200 remain.
    EXPECT_EQ(allocator->GetFreeListLength(300), 200u);
}

TEST_F(AllocatorIdlerTest, SetInstanceReplacesTheIdler)
{
    GAllocatorIdler::SetInstance(new GAllocatorIdler);
    EXPECT_EQ(IdleReceivers(), 1);

    // The old idler is deleted and so leaves the signal.
    auto* second = new GAllocatorIdler;
    GAllocatorIdler::SetInstance(second);
    EXPECT_EQ(IdleReceivers(), 1);
    EXPECT_EQ(GAllocatorIdler::GetInstance(), second);

    // Installing the one already held keeps it.
    GAllocatorIdler::SetInstance(second);
    EXPECT_EQ(IdleReceivers(), 1);
    // The idler that was installed twice must still be whole enough to take idle time.
    GBasicSignals::DevoteTimeToIdlers();

    GAllocatorIdler::SetInstance(nullptr);
    EXPECT_EQ(IdleReceivers(), 0);
    EXPECT_EQ(GAllocatorIdler::GetInstance(), nullptr);
}

}  // namespace
