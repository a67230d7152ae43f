/*
 * Tests GAllocator's size classes, chunk pools, free lists, releasing, resizing, memory
 * exceptions, per-thread reuse, sanitizer reports, GFastAllocatable and new handler. As the tests
 * expect, requests up to 128 bytes come from 1 MB chunk pools in 8-byte steps, and larger requests
 * up to 2048 go to free lists in 8-byte classes. Bigger requests go to the system. Most tests use
 * a private allocator from the fixture. The concurrency, fast-allocatable and new handler tests
 * use the shared instance, whose state carries across tests.
 */
#include "GAllocator.h"
#include "GException.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <set>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// TEST_ASAN is set when AddressSanitizer is on, by Clang's feature check or by GCC's macro; the
// sanitizer tests skip without it.
#define TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TEST_ASAN)
#define TEST_ASAN 1
#endif

// Reaches GAllocator's private free counter setter and its saved previous new handler.
struct GAllocatorTestAccess {
    static void SetFreeCounter(GAllocator& a, int32_t value) { a.SetFreeCounter(value); }
    static std::new_handler& OldHandler() { return GAllocator::sOldNewHandler; }
};

namespace {

// A private allocator per test keeps pool and list state predictable.
class AllocatorTest : public ::testing::Test {
protected:
    GAllocator fAllocator;
};

struct SizeCase {
    size_t request;
    size_t pool;      // pool block size serving it, 0 when none
    size_t listClass; // free-list class size after a free, 0 when none
};

TEST_F(AllocatorTest, RequestsAreServedByTheirSizeClass)
{
    // Pool sizes round up to a multiple of 8, so 1 becomes 8 and 9 becomes 16. List classes round
    // the same way from 129, so 129 becomes 136 and 2047 becomes 2048. Above 2048 there is no
    // class at all.
    const SizeCase cases[] = {
        {1, 8, 0},      {8, 8, 0},       {9, 16, 0},       {127, 128, 0},   {128, 128, 0},
        {129, 0, 136},  {136, 0, 136},   {1000, 0, 1000},  {2047, 0, 2048}, {2048, 0, 2048},
        {2049, 0, 0},   {100000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        GAllocator a;
        void* p = a.Alloc(c.request);
        ASSERT_NE(p, nullptr);
        // Writing the whole request shows that all of it is usable.
        std::memset(p, 0xAB, c.request);
        if (c.pool) {
            EXPECT_EQ(a.GetPoolChunkCount(c.pool), 1u);
            // A fresh chunk gives one block away; for example, 128 leaves 1048576 / 128 - 1 =
            // 8191.
            EXPECT_EQ(a.GetPoolFreeBlockCount(c.pool), GAllocator::cChunkSize / c.pool - 1);
        }
        a.Free(p, c.request);
        if (c.listClass) {
            EXPECT_EQ(a.GetFreeListLength(c.listClass), 1u);
        }
        if (c.pool) {
            // A pool block goes back to its pool and never onto a free list.
            EXPECT_EQ(a.GetPoolFreeBlockCount(c.pool), GAllocator::cChunkSize / c.pool);
        }
    }
}

TEST_F(AllocatorTest, PoolHandsOutBlocksInAddressOrder)
{
    auto* first = static_cast<char*>(fAllocator.Alloc(24));
    auto* second = static_cast<char*>(fAllocator.Alloc(24));
    EXPECT_EQ(second, first + 24);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(24), 1u);
    // 1 MB / 24 blocks; the 16 left-over bytes are never handed out.
    EXPECT_EQ(fAllocator.GetPoolFreeBlockCount(24), 1048576u / 24 - 2);
    fAllocator.Free(second, 24);
    fAllocator.Free(first, 24);
}

TEST_F(AllocatorTest, FullChunkLeadsToANewOne)
{
    const size_t blocks = GAllocator::cChunkSize / 128;
    std::vector<void*> taken;
    // One more block than a chunk holds, that is 8193, forces a second chunk.
    for (size_t i = 0; i <= blocks; ++i)
        taken.push_back(fAllocator.Alloc(128));
    EXPECT_EQ(fAllocator.GetPoolChunkCount(128), 2u);
    for (void* p : taken)
        fAllocator.Free(p, 128);
    // Both chunks are entirely free, so both are released: 2 MB.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 2 * GAllocator::cChunkSize);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(128), 0u);
}

TEST_F(AllocatorTest, FreedPoolBlocksServeBeforeUnusedOnesAndANewChunk)
{
    const size_t blocks = GAllocator::cChunkSize / 128;
    std::vector<char*> taken;
    for (size_t i = 0; i < blocks; ++i)
        taken.push_back(static_cast<char*>(fAllocator.Alloc(128)));
    std::set<char*> freed;
    // Half the blocks of one full chunk are freed and their bytes scribbled. The 4096 allocations
    // after that must get exactly those blocks back, with no new chunk.
    for (size_t i = 0; i < blocks; i += 2) {
        std::memset(taken[i], 0x5A, 128);
        fAllocator.Free(taken[i], 128);
        freed.insert(taken[i]);
    }
    std::set<char*> again;
    for (size_t i = 0; i < blocks / 2; ++i)
        again.insert(static_cast<char*>(fAllocator.Alloc(128)));
    EXPECT_EQ(again, freed);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(128), 1u);
    EXPECT_EQ(fAllocator.GetPoolFreeBlockCount(128), 0u);
    for (char* p : again)
        fAllocator.Free(p, 128);
    for (size_t i = 1; i < blocks; i += 2)
        fAllocator.Free(taken[i], 128);
    EXPECT_EQ(fAllocator.GetPoolFreeBlockCount(128), blocks);
}

TEST_F(AllocatorTest, FreedListedBlockIsReusedForItsWholeClass)
{
    void* block = fAllocator.Alloc(200);
    size_t taken = 200;
    // 193 to 200 all round to the 200 class, so each gets the one freed block; 201 rounds to 208.
    for (size_t size = 193; size <= 200; ++size) {
        fAllocator.Free(block, taken);
        void* again = fAllocator.Alloc(size);
        EXPECT_EQ(again, block) << size;
        block = again;
        taken = size;
    }
    fAllocator.Free(block, taken);
    // The next class up does not get it.
    void* other = fAllocator.Alloc(201);
    EXPECT_NE(other, block);
    fAllocator.Free(other, 201);
}

TEST_F(AllocatorTest, FreeOfNullChangesNothing)
{
    // Freeing null is not counted; a real free adds one.
    const int32_t before = fAllocator.GetFreeCounter();
    fAllocator.Free(nullptr, 64);
    fAllocator.Free(nullptr, 4096);
    EXPECT_EQ(fAllocator.GetFreeCounter(), before);
    void* p = fAllocator.Alloc(64);
    fAllocator.Free(p, 64);
    EXPECT_EQ(fAllocator.GetFreeCounter(), before + 1);
}

TEST_F(AllocatorTest, LimitedReleaseTakesLargestBlocksFirst)
{
    std::vector<void*> big, small;
    for (int i = 0; i < 3; ++i)
        big.push_back(fAllocator.Alloc(2048));
    for (int i = 0; i < 5; ++i)
        small.push_back(fAllocator.Alloc(136));
    void* pooled = fAllocator.Alloc(16);
    fAllocator.Free(pooled, 16);
    for (void* p : big)
        fAllocator.Free(p, 2048);
    for (void* p : small)
        fAllocator.Free(p, 136);

    // The limit counts blocks, taken from the largest class first: two of 2048 give 4096 bytes.
    // The 136 list and the pool chunk stay.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(2), 4096u);
    EXPECT_EQ(fAllocator.GetFreeListLength(2048), 1u);
    EXPECT_EQ(fAllocator.GetFreeListLength(136), 5u);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(16), 1u);

    // Unlimited: the rest of the lists, then every entirely free chunk.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 2048u + 5 * 136u + GAllocator::cChunkSize);
    EXPECT_EQ(fAllocator.GetFreeListLength(2048), 0u);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(16), 0u);
}

TEST_F(AllocatorTest, ChunkWithABlockInUseIsKept)
{
    void* kept = fAllocator.Alloc(32);
    void* freed = fAllocator.Alloc(32);
    fAllocator.Free(freed, 32);
    // One live block keeps its whole chunk; the freed block beside it stays in the pool.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 0u);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(32), 1u);
    fAllocator.Free(kept, 32);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), GAllocator::cChunkSize);
}

TEST_F(AllocatorTest, EveryTenMillionAndFirstFreeReleasesEverything)
{
    void* listed = fAllocator.Alloc(1024);
    fAllocator.Free(listed, 1024);
    // Counter at 9,999,999; the next free takes it to 10,000,000, and the free after that, finding
    // it there, releases everything and restarts from 0.
    GAllocatorTestAccess::SetFreeCounter(fAllocator, GAllocator::cFullReleaseInterval - 1);
    void* p = fAllocator.Alloc(512);
    fAllocator.Free(p, 512); // reads 9,999,999: no release yet
    EXPECT_EQ(fAllocator.GetFreeListLength(1024), 1u);
    EXPECT_EQ(fAllocator.GetFreeCounter(), GAllocator::cFullReleaseInterval);
    p = fAllocator.Alloc(512);
    fAllocator.Free(p, 512); // reads 10,000,000: full release
    EXPECT_EQ(fAllocator.GetFreeCounter(), 0);
    EXPECT_EQ(fAllocator.GetFreeListLength(1024), 0u);
    // The block whose free set off the release is released too.
    EXPECT_EQ(fAllocator.GetFreeListLength(512), 0u);
}

TEST_F(AllocatorTest, IdleTimeReleasesAtMostAThousandBlocks)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 1200; ++i)
        blocks.push_back(fAllocator.Alloc(300));
    for (void* p : blocks)
        fAllocator.Free(p, 300);
    // 1000 of the 1200 blocks go in one idle call.
    fAllocator.DoIdleTime();
    EXPECT_EQ(fAllocator.GetFreeListLength(300), 200u);
}

TEST_F(AllocatorTest, PoolServesAgainAfterItsChunkWasReleased)
{
    void* first = fAllocator.Alloc(32);
    fAllocator.Free(first, 32);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), GAllocator::cChunkSize);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(32), 0u);

    // The pool must not go on using the chunk it released.
    auto* again = static_cast<unsigned char*>(fAllocator.Alloc(32));
    ASSERT_NE(again, nullptr);
    std::memset(again, 0x5A, 32);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(32), 1u);
    EXPECT_EQ(fAllocator.GetPoolFreeBlockCount(32), GAllocator::cChunkSize / 32 - 1);
    fAllocator.Free(again, 32);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), GAllocator::cChunkSize);
}

// Resizing keeps the bytes both sizes have, across every kind of block: pool,
// list and system blocks, growing and shrinking; it counts as one free.
TEST_F(AllocatorTest, ResizeKeepsTheBytesBothSizesHave)
{
    struct Case {
        size_t from;
        size_t to;
    };
    // The cases cross pool, list and system blocks in both directions, including large system
    // blocks.
    const Case cases[] = {
        {16, 100},     {100, 16},     {100, 1000},   {1000, 2048},  {2048, 3000},
        {3000, 2048},  {3000, 50000}, {50000, 3000}, {200000, 4000000}, {4000000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        auto* p = static_cast<unsigned char*>(fAllocator.Alloc(c.from));
        for (size_t i = 0; i < c.from; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + 3);
        const int32_t frees = fAllocator.GetFreeCounter();
        auto* q = static_cast<unsigned char*>(fAllocator.Resize(p, c.from, c.to));
        EXPECT_EQ(fAllocator.GetFreeCounter(), frees + 1);
        const size_t kept = c.from < c.to ? c.from : c.to;
        size_t wrong = 0;
        for (size_t i = 0; i < kept; ++i)
            wrong += q[i] != static_cast<unsigned char>(i * 7 + 3);
        EXPECT_EQ(wrong, 0u);
        // The whole new size is usable, and it goes back with that size.
        std::memset(q, 0xAB, c.to);
        fAllocator.Free(q, c.to);
    }
    // Resizing null from 0 behaves as an allocation of the new size.
    void* fresh = fAllocator.Resize(nullptr, 0, 5000);
    ASSERT_NE(fresh, nullptr);
    fAllocator.Free(fresh, 5000);
}

TEST_F(AllocatorTest, ResizeToASizeNoBlockCanHoldThrowsAndKeepsTheBlock)
{
    auto* p = static_cast<unsigned char*>(fAllocator.Alloc(3000));
    p[2999] = 0x5A;
    // Rounding SIZE_MAX - 7 up would overflow, so Resize throws and the old block keeps its bytes.
    EXPECT_THROW(fAllocator.Resize(p, 3000, SIZE_MAX - 7), GMemoryException);
    EXPECT_EQ(p[2999], 0x5A);
    fAllocator.Free(p, 3000);
}

TEST_F(AllocatorTest, RequestsNoBlockCanHoldThrowMemoryException)
{
    // Each of these overflows when rounded up, or is more than any block can be. All throw
    // exception 2451 and take nothing on the way.
    const size_t sizes[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 7, SIZE_MAX / 2 + 1};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        try {
            void* p = fAllocator.Alloc(size);
            ADD_FAILURE() << "got " << p;
        } catch (const GMemoryException& e) {
            EXPECT_EQ(e.GetExceptionID(), 2451);
        }
    }
    // Nothing was taken on the way.
    EXPECT_EQ(fAllocator.GetPoolChunkCount(8), 0u);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 0u);
}

// What a thread frees stays with it for reuse; it must all be back in the
// shared pools and lists once the thread has ended.
TEST_F(AllocatorTest, EndingThreadGivesItsFreeBlocksBack)
{
    // The worker keeps its frees for its own reuse; joining it must hand them all back to the
    // shared pools and lists.
    std::thread worker([this] {
        std::vector<void*> blocks;
        for (int i = 0; i < 10; ++i) {
            blocks.push_back(fAllocator.Alloc(24));
            blocks.push_back(fAllocator.Alloc(200));
            blocks.push_back(fAllocator.Alloc(2048));
        }
        for (size_t i = 0; i < blocks.size(); ++i)
            fAllocator.Free(blocks[i], i % 3 == 0 ? 24 : i % 3 == 1 ? 200 : 2048);
    });
    worker.join();
    EXPECT_EQ(fAllocator.GetPoolFreeBlockCount(24), GAllocator::cChunkSize / 24);
    EXPECT_EQ(fAllocator.GetFreeListLength(200), 10u);
    EXPECT_EQ(fAllocator.GetFreeListLength(2048), 10u);
    // Both lists plus the one entirely free 24-byte chunk.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 10 * 200u + 10 * 2048u + GAllocator::cChunkSize);
}

// A full release gives back the blocks of the thread that runs it; another
// running thread gives its own back when it next trades with the shared lists.
TEST_F(AllocatorTest, FullReleaseReachesOtherThreadsAtTheirNextTrade)
{
    // Steps make each thread act only while the other waits, so the counts read in between are
    // fixed.
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step >= wanted; });
    };
    auto moveTo = [&](int next) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            step = next;
        }
        changed.notify_all();
    };
    std::thread worker([&] {
        fAllocator.Free(fAllocator.Alloc(300), 300); // kept by this thread
        moveTo(1);
        waitFor(2);
        // A class it holds nothing of: a trade with the shared lists.
        fAllocator.Free(fAllocator.Alloc(900), 900);
        moveTo(3);
        waitFor(4);
    });
    waitFor(1);
    // The list length counts the worker's kept 300-byte block, but a release run from this thread
    // cannot take it.
    EXPECT_EQ(fAllocator.GetFreeListLength(300), 1u);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 0u);
    moveTo(2);
    waitFor(3);
    // The worker's trade gave back its 300-byte block, in the 304 class; its 900-byte block is
    // still its own.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 304u);
    moveTo(4);
    worker.join();
    // After the worker ends, its 900-byte block, in the 904 class, comes back.
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 904u);
}

// Blocks taken on one thread and given back on others, while all of them
// run: no block is handed out twice, none is lost.
TEST_F(AllocatorTest, BlocksFreedOnOtherThreadsComeBackWhole)
{
    const size_t sizes[] = {8, 40, 128, 136, 700, 2048, 4000};
    constexpr int cThreads = 4;
    constexpr int cRounds = 4000;
    std::mutex mutex;
    // Shared by all threads and guarded by mutex.
    std::vector<std::pair<unsigned char*, size_t>> handed; // taken, not yet freed
    std::atomic<int> corrupt{0};
    auto work = [&](int t) {
        for (int round = 0; round < cRounds; ++round) {
            const size_t size = sizes[size_t(round * 7 + t) % std::size(sizes)];
            auto* p = static_cast<unsigned char*>(fAllocator.Alloc(size));
            std::memset(p, int(size & 0xFF), size);
            std::pair<unsigned char*, size_t> other{nullptr, 0};
            {
                std::lock_guard<std::mutex> lock(mutex);
                handed.emplace_back(p, size);
                // Most often a block another thread took.
                if (handed.size() > 64) {
                    // Once more than 64 are held, a spread-out entry is removed by moving the last
                    // into its place.
                    size_t pick = (size_t(round) * 31 + size_t(t)) % handed.size();
                    other = handed[pick];
                    handed[pick] = handed.back();
                    handed.pop_back();
                }
            }
            if (other.first) {
                // Every size has its own fill byte, so a block handed out twice, or one that lost
                // bytes, fails this check.
                for (size_t i = 0; i < other.second; ++i)
                    if (other.first[i] != (other.second & 0xFF)) {
                        ++corrupt;
                        break;
                    }
                fAllocator.Free(other.first, other.second);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back(work, t);
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(corrupt, 0);
    for (auto& [p, n] : handed)
        fAllocator.Free(p, n);
    // Every pooled block is free again, so every chunk goes.
    const uint64_t chunks = fAllocator.GetPoolChunkCount(8) + fAllocator.GetPoolChunkCount(40) +
                            fAllocator.GetPoolChunkCount(128);
    // Every 40-byte block is free: chunks × 26214 blocks.
    EXPECT_EQ(fAllocator.GetPoolFreeBlockCount(40), fAllocator.GetPoolChunkCount(40) * (GAllocator::cChunkSize / 40));
    // At least the chunks; the lists give back bytes too.
    EXPECT_GE(fAllocator.ReleaseFreeLists(-1), chunks * GAllocator::cChunkSize);
    for (size_t size : {8, 40, 128})
        EXPECT_EQ(fAllocator.GetPoolChunkCount(size), 0u) << size;
    for (size_t size : {136, 700, 2048})
        EXPECT_EQ(fAllocator.GetFreeListLength(size), 0u) << size;
}

// The checks below exist in the sanitizer build only: a block is addressable
// for the size asked for, and a block given back must start a block of the
// size it was taken with.
class AllocatorSanitizerTest : public AllocatorTest {
protected:
    void SetUp() override
    {
#if !TEST_ASAN
        // Without the sanitizer the poisoning cannot be seen, so these tests skip.
        GTEST_SKIP() << "needs AddressSanitizer";
#endif
    }
};

TEST_F(AllocatorSanitizerTest, WritingPastTheRequestedSizeIsReported)
{
    const size_t requests[] = {1, 20, 127, 193, 2040};
    for (size_t request : requests) {
        SCOPED_TRACE(request);
        // Each death runs in a child process. The byte just past the request must be reported even
        // when the block is larger; for example, 193 lies in a 200-byte block.
        EXPECT_DEATH(
            {
                auto* p = static_cast<volatile char*>(fAllocator.Alloc(request));
                p[request] = 1;
            },
            "AddressSanitizer");
    }
}

TEST_F(AllocatorSanitizerTest, FreeOfAnotherBlockOrWithAnotherSizeIsReported)
{
    struct Case {
        size_t taken;
        size_t offset; // from the block's start
        size_t given;
    };
    const Case cases[] = {
        {64, 8, 56},      // inside a pool block
        {64, 64000, 64},  // a pool block never handed out
        {24, 0, 16},      // to another pool
        {20, 0, 200},     // a pool block to a list
        {200, 0, 300},    // to a larger class: its next user would overrun it
        {200, 0, 196},    // the same class, another size
        {200, 16, 184},   // inside a listed block
        {3000, 0, 2500},  // a system block, another size
        {3000, 0, 100},   // a system block to a pool
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.taken << " " << c.offset << " " << c.given);
        EXPECT_DEATH(
            {
                auto* p = static_cast<char*>(fAllocator.Alloc(c.taken));
                fAllocator.Free(p + c.offset, c.given);
            },
            "GAllocator: bad free");
    }
}

TEST_F(AllocatorSanitizerTest, ResizeWithAnotherSizeIsReported)
{
    // A wrong old size given to Resize is reported like a wrong free.
    EXPECT_DEATH(
        {
            void* p = fAllocator.Alloc(3000);
            fAllocator.Resize(p, 2500, 6000);
        },
        "GAllocator: bad free");
}

TEST_F(AllocatorSanitizerTest, SecondFreeIsReported)
{
    for (size_t size : {16, 400}) {
        SCOPED_TRACE(size);
        EXPECT_DEATH(
            {
                void* p = fAllocator.Alloc(size);
                fAllocator.Free(p, size);
                fAllocator.Free(p, size);
            },
            "GAllocator: bad free");
    }
}

// Uses the shared instance. Each thread fills its blocks with its own byte t + 1 and, every 41
// blocks, checks them before freeing, so a block shared with another thread shows up as a wrong
// byte.
TEST(AllocatorConcurrencyTest, ThreadsNeverShareABlock)
{
    GAllocator* a = GAllocator::GetInstance();
    const size_t sizes[] = {8, 24, 64, 128, 200, 1024, 2048, 5000};
    std::vector<std::thread> threads;
    std::atomic<int> corrupt{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int round = 0; round < 3000; ++round) {
                size_t size = sizes[(round + t) % 8];
                auto* p = static_cast<unsigned char*>(a->Alloc(size));
                std::memset(p, t + 1, size);
                live.emplace_back(p, size);
                if (live.size() > 40) {
                    for (auto& [q, n] : live) {
                        for (size_t i = 0; i < n; ++i)
                            if (q[i] != t + 1) {
                                ++corrupt;
                                break;
                            }
                        a->Free(q, n);
                    }
                    live.clear();
                }
            }
            for (auto& [q, n] : live)
                a->Free(q, n);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(corrupt, 0);
}

struct Small : GFastAllocatable {
    char fData[40];
};
struct Base : GFastAllocatable {
    virtual ~Base() = default;
};
struct Derived : Base {
    char fMore[100];
};

TEST(FastAllocatableTest, NewAndDeleteGoThroughTheAllocatorWithTheRealSize)
{
    GAllocator* a = GAllocator::GetInstance();
    // Warming first means the count read below does not include the making of a chunk.
    auto* warm = new Small; // makes sure the pool has a chunk
    const size_t before = a->GetPoolFreeBlockCount(sizeof(Small));
    auto* s = new Small;
    EXPECT_EQ(a->GetPoolFreeBlockCount(sizeof(Small)), before - 1);
    delete s;
    EXPECT_EQ(a->GetPoolFreeBlockCount(sizeof(Small)), before);
    delete warm;

    Base* d = new Derived;
    const size_t inUse = a->GetPoolFreeBlockCount(sizeof(Derived));
    // The virtual destructor makes delete pass Derived's size, so the block goes back to Derived's
    // pool.
    delete d; // through the virtual destructor: freed with Derived's size
    EXPECT_EQ(a->GetPoolFreeBlockCount(sizeof(Derived)), inUse + 1);
}

// The new handler cannot be reached through a real exhaustion in a test
// (the sanitizer's allocator and overcommit stand in the way), so the tests
// call the installed handler the way operator new would.
class NewHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared instance is made first; IsInstalled expects its handler to be in place by
        // then.
        GAllocator::GetInstance();
        fSavedOld = GAllocatorTestAccess::OldHandler();
        // With no previous handler, NewHandler's own steps are tested alone; TearDown restores the
        // saved one.
        GAllocatorTestAccess::OldHandler() = nullptr;
    }
    void TearDown() override { GAllocatorTestAccess::OldHandler() = fSavedOld; }

    std::new_handler fSavedOld = nullptr;
};

TEST_F(NewHandlerTest, IsInstalled)
{
    EXPECT_EQ(std::get_new_handler(), &GAllocator::NewHandler);
}

TEST_F(NewHandlerTest, NothingFreedEndsInMemoryExceptionWithoutRenewingReserve)
{
    // A listed block gives the handler something to release. With no previous handler the handler
    // still throws exception 2451, as a bad_alloc, and leaves the reserve gone.
    void* listed = GAllocator::GetInstance()->Alloc(700);
    GAllocator::GetInstance()->Free(listed, 700);
    try {
        std::get_new_handler()();
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        auto* g = dynamic_cast<const GMemoryException*>(&e);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetExceptionID(), 2451);
    }
    EXPECT_FALSE(GAllocator::HasReserve());
    EXPECT_EQ(GAllocator::GetInstance()->GetFreeListLength(700), 0u);
}

int sOldHandlerCalls = 0;
bool sNestedThrew = false;

TEST_F(NewHandlerTest, OldHandlerThatReturnsLetsTheRequestRetry)
{
    sOldHandlerCalls = 0;
    // A previous handler that returns lets the request retry; no exception, and the reserve is
    // there.
    GAllocatorTestAccess::OldHandler() = [] { ++sOldHandlerCalls; };
    EXPECT_NO_THROW(GAllocator::NewHandler());
    EXPECT_EQ(sOldHandlerCalls, 1);
    EXPECT_TRUE(GAllocator::HasReserve());
}

TEST_F(NewHandlerTest, FreedMemoryReportedByOthersLetsTheRequestRetry)
{
    // A bad_alloc from the previous handler is not passed on when more memory was reported free
    // first.
    GAllocatorTestAccess::OldHandler() = [] {
        GAllocator::GetInstance()->SetMoreMemoryFree(true);
        throw std::bad_alloc();
    };
    EXPECT_NO_THROW(GAllocator::NewHandler());
    EXPECT_TRUE(GAllocator::HasReserve());
}

TEST_F(NewHandlerTest, NestedCallThrowsAtOnce)
{
    sNestedThrew = false;
    GAllocatorTestAccess::OldHandler() = [] {
        try {
            // The inner call finds the handler already running and throws at once; rethrowing
            // carries the exception out of the outer call.
            GAllocator::NewHandler();
        } catch (const GMemoryException&) {
            sNestedThrew = true;
            throw;
        }
    };
    EXPECT_THROW(GAllocator::NewHandler(), GMemoryException);
    EXPECT_TRUE(sNestedThrew);
    // The depth came back: a later call runs the whole sequence again.
    GAllocatorTestAccess::OldHandler() = [] {};
    EXPECT_NO_THROW(GAllocator::NewHandler());
}

TEST_F(NewHandlerTest, OtherExceptionsOfTheOldHandlerPropagate)
{
    // Exceptions other than bad_alloc pass through, and the call after them runs normally.
    GAllocatorTestAccess::OldHandler() = [] { throw 42; };
    EXPECT_THROW(GAllocator::NewHandler(), int);
    GAllocatorTestAccess::OldHandler() = [] {};
    EXPECT_NO_THROW(GAllocator::NewHandler());
}

}  // namespace
