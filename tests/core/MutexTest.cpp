/*
 * Tests the recursive GMutex, its scoped GMutexLocker and the atomic reference count in
 * GThreadSafeRefCount. A thread that holds a recursive mutex can always take it again, so lock
 * state is checked with TryLockFromOtherThread, which tries the lock from a new thread. The lock
 * tests use that probe to see whether every Lock has been matched by an Unlock. The
 * reference-count tests count destructor calls to show that the object is deleted at the last
 * Release and not before, also when several threads acquire and release at once.
 */
#include "GMutex.h"
#include "GException.h"
#include "GThreadSafeRefCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Reports whether another thread could take the mutex right now. The probe unlocks at once when it
// succeeds, so it leaves no lock behind, and get() blocks until the async thread has finished.
bool TryLockFromOtherThread(GMutex& mutex)
{
    return std::async(std::launch::async, [&mutex] {
        bool got = mutex.TryToLock();
        if (got)
            mutex.Unlock();
        return got;
    }).get();
}

TEST(MutexTest, RecursiveLockNeedsAsManyUnlocks)
{
    GMutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    // Two Locks and one Unlock leave a count of one, so another thread is still shut out.
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(MutexTest, TryToLockByHolderSucceedsAndCounts)
{
    GMutex mutex;
    mutex.Lock();
    // A TryToLock by the holder succeeds and raises the count just as Lock does, so two Unlocks
    // are needed.
    ASSERT_TRUE(mutex.TryToLock());
    mutex.Unlock();
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(MutexTest, LockerReleasesWhenExceptionLeavesScope)
{
    GMutex mutex;
    try {
        GMutexLocker lock(mutex);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(MutexTest, UnlockWithoutHoldingThrows40203)
{
    GMutex mutex;
    // Unlocking a recursive mutex that this thread does not hold fails with
    // EPERM, which the framework reports as its own exception.
    try {
        mutex.Unlock();
        FAIL() << "no exception";
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), 40203);
    }
}

TEST(MutexTest, ExcludesOtherThreads)
{
    GMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    // Each iteration takes the mutex twice, so reaching 4 × 20000 shows that nested locking also
    // excludes other threads. Because the read and the write are separate steps, an unguarded
    // interleaving would lose increments.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                GMutexLocker outer(mutex);
                GMutexLocker inner(mutex);
                long seen = counter;
                counter = seen + 1;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 4 * 20000);
}

class Counted : public GThreadSafeRefCount {
public:
    explicit Counted(std::atomic<int>& deleted)
        : fDeleted(deleted)
    {
    }
    ~Counted() override { ++fDeleted; }

private:
    std::atomic<int>& fDeleted;
};

TEST(ThreadSafeRefCountTest, DeletedExactlyAtLastRelease)
{
    std::atomic<int> deleted{0};
    auto* object = new Counted(deleted);
    // A new object starts at zero references. Release deletes the object when the count returns to
    // zero, so it must not be touched after the final Release.
    EXPECT_EQ(object->GetRefCount(), 0);
    object->Acquire();
    object->Acquire();
    object->Release();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(deleted, 1);
}

TEST(ThreadSafeRefCountTest, ConcurrentAcquireReleaseKeepsCount)
{
    std::atomic<int> deleted{0};
    auto* object = new Counted(deleted);
    // The first Acquire keeps the count at one or more during the loops, so no thread's Release
    // can reach zero and delete the object while others still use it.
    object->Acquire();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < 50000; ++i) {
                object->Acquire();
                object->Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(deleted, 0);
    object->Release();
    EXPECT_EQ(deleted, 1);
}

}  // namespace
