#include "GAllocator.h"
#include "GException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>
#include <vector>

struct GAllocatorTestAccess {
    static void SetFreeCounter(GAllocator& a, int32_t value) { a.fFreeCounter = value; }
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
        std::memset(p, 0xAB, c.request);
        if (c.pool) {
            EXPECT_EQ(a.GetPoolChunkCount(c.pool), 1u);
            EXPECT_EQ(a.GetPoolFreeBlockCount(c.pool), GAllocator::cChunkSize / c.pool - 1);
        }
        a.Free(p, c.request);
        if (c.listClass) {
            EXPECT_EQ(a.GetFreeListLength(c.listClass), 1u);
        }
        if (c.pool) {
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
    for (size_t i = 0; i <= blocks; ++i)
        taken.push_back(fAllocator.Alloc(128));
    EXPECT_EQ(fAllocator.GetPoolChunkCount(128), 2u);
    for (void* p : taken)
        fAllocator.Free(p, 128);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 2 * GAllocator::cChunkSize);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(128), 0u);
}

TEST_F(AllocatorTest, FreedListedBlockIsReusedForItsWholeClass)
{
    void* block = fAllocator.Alloc(200);
    for (size_t size = 193; size <= 200; ++size) {
        fAllocator.Free(block, 200);
        void* again = fAllocator.Alloc(size);
        EXPECT_EQ(again, block) << size;
        block = again;
    }
    fAllocator.Free(block, 200);
    // The next class up does not get it.
    void* other = fAllocator.Alloc(201);
    EXPECT_NE(other, block);
    fAllocator.Free(other, 201);
}

TEST_F(AllocatorTest, FreeOfNullChangesNothing)
{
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
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), 0u);
    EXPECT_EQ(fAllocator.GetPoolChunkCount(32), 1u);
    fAllocator.Free(kept, 32);
    EXPECT_EQ(fAllocator.ReleaseFreeLists(-1), GAllocator::cChunkSize);
}

TEST_F(AllocatorTest, EveryTenMillionAndFirstFreeReleasesEverything)
{
    void* listed = fAllocator.Alloc(1024);
    fAllocator.Free(listed, 1024);
    GAllocatorTestAccess::SetFreeCounter(fAllocator, GAllocator::cFullReleaseInterval - 1);
    void* p = fAllocator.Alloc(512);
    fAllocator.Free(p, 512); // reads 9,999,999: no release yet
    EXPECT_EQ(fAllocator.GetFreeListLength(1024), 1u);
    EXPECT_EQ(fAllocator.GetFreeCounter(), GAllocator::cFullReleaseInterval);
    p = fAllocator.Alloc(512);
    fAllocator.Free(p, 512); // reads 10,000,000: full release
    EXPECT_EQ(fAllocator.GetFreeCounter(), 0);
    EXPECT_EQ(fAllocator.GetFreeListLength(1024), 0u);
    EXPECT_EQ(fAllocator.GetFreeListLength(512), 0u);
}

TEST_F(AllocatorTest, IdleTimeReleasesAtMostAThousandBlocks)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 1200; ++i)
        blocks.push_back(fAllocator.Alloc(300));
    for (void* p : blocks)
        fAllocator.Free(p, 300);
    fAllocator.DoIdleTime();
    EXPECT_EQ(fAllocator.GetFreeListLength(300), 200u);
}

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
    auto* warm = new Small; // makes sure the pool has a chunk
    const size_t before = a->GetPoolFreeBlockCount(sizeof(Small));
    auto* s = new Small;
    EXPECT_EQ(a->GetPoolFreeBlockCount(sizeof(Small)), before - 1);
    delete s;
    EXPECT_EQ(a->GetPoolFreeBlockCount(sizeof(Small)), before);
    delete warm;

    Base* d = new Derived;
    const size_t inUse = a->GetPoolFreeBlockCount(sizeof(Derived));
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
        GAllocator::GetInstance();
        fSavedOld = GAllocatorTestAccess::OldHandler();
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
    GAllocatorTestAccess::OldHandler() = [] { ++sOldHandlerCalls; };
    EXPECT_NO_THROW(GAllocator::NewHandler());
    EXPECT_EQ(sOldHandlerCalls, 1);
    EXPECT_TRUE(GAllocator::HasReserve());
}

TEST_F(NewHandlerTest, FreedMemoryReportedByOthersLetsTheRequestRetry)
{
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
    GAllocatorTestAccess::OldHandler() = [] { throw 42; };
    EXPECT_THROW(GAllocator::NewHandler(), int);
    GAllocatorTestAccess::OldHandler() = [] {};
    EXPECT_NO_THROW(GAllocator::NewHandler());
}

}  // namespace
