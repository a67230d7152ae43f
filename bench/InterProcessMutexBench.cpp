// The cross-process mutex against a process-shared, robust pthread mutex
// living in shared memory: an uncontended lock and unlock, and the lock
// handed back and forth between two processes, side by side in one binary.
//
// Both sides do the same work through the same code: only the lock differs.
// The hand-off passes a turn word guarded by the lock between this process
// and a forked child; one iteration is one round trip. The hand-off to a
// sleeper measures one release: this process holds the lock until the child
// waits for it (and has had time to fall asleep), then frees it after a
// hold drawn at random; the time counted runs from just before the unlock to
// the child holding the lock.
#include "GBasicFrameworkCoreLayer.h"
#include "GIPMutexBase.h"
#include "PUNIXIPMutexImp.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SharedArea {
    pthread_mutex_t fMutex;
    alignas(64) volatile int fTurn;
    volatile int fStop;
    // The hand-off to a sleeper: the round the holder is in, the round the
    // child waits for the lock in and the one it has finished, the time of
    // the release and how long the child took to hold the lock after it.
    alignas(64) volatile int fRound;
    volatile int fWaiting;
    volatile int fDone;
    volatile int64_t fReleasedAt;
    volatile int64_t fLatency;
};

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The framework (for the process information) and a name space of the
// benchmark's own for the shared objects.
void EnsureSetUp()
{
    static const bool sUp = [] {
        const std::string prefix = "ostrelbench" + std::to_string(::getpid()) + "_";
        ::setenv("OSTREL_SHM_PREFIX", prefix.c_str(), 1);
        return GBasicFrameworkCoreLayer::Initialize();
    }();
    (void)sUp;
}

// A shared area in its own object, removed again when it ends.
class Area {
public:
    Area()
    {
        fName = "/ostrelbench" + std::to_string(::getpid()) + "_area";
        const int fd = ::shm_open(fName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::ftruncate(fd, sizeof(SharedArea)) != 0)
            std::abort();
        void* memory = ::mmap(nullptr, sizeof(SharedArea), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (memory == MAP_FAILED)
            std::abort();
        fArea = static_cast<SharedArea*>(memory);
    }
    ~Area()
    {
        ::munmap(fArea, sizeof(SharedArea));
        ::shm_unlink(fName.c_str());
    }
    SharedArea* operator->() const { return fArea; }
    SharedArea* Get() const { return fArea; }

private:
    std::string fName;
    SharedArea* fArea = nullptr;
};

class OurMutex {
public:
    OurMutex()
        : fMutex(GIPPrefix::cSharedLock, GBuffer("BenchMutex"))
    {
    }
    void Lock() { fMutex.Lock(); }
    void Unlock() { fMutex.Unlock(); }

private:
    GIPMutexBase<PUNIXIPMutexImp> fMutex;
};

class RobustPthreadMutex {
public:
    explicit RobustPthreadMutex(SharedArea* area)
        : fMutex(&area->fMutex)
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(fMutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~RobustPthreadMutex() { pthread_mutex_destroy(fMutex); }
    void Lock()
    {
        // A holder that died: take the lock over, as our mutex does.
        if (pthread_mutex_lock(fMutex) == EOWNERDEAD)
            pthread_mutex_consistent(fMutex);
    }
    void Unlock() { pthread_mutex_unlock(fMutex); }

private:
    pthread_mutex_t* fMutex;
};

template <class Lock>
void Uncontended(benchmark::State& state, Lock& lock)
{
    for (auto _ : state) {
        lock.Lock();
        lock.Unlock();
    }
    state.SetItemsProcessed(state.iterations());
}

// Takes the lock until the turn word says `mine`, then passes the turn on.
// False when the other side asked to stop.
template <class Lock>
bool TakeTurn(Lock& lock, SharedArea* area, int mine)
{
    for (;;) {
        lock.Lock();
        const bool stop = area->fStop != 0;
        const bool ours = area->fTurn == mine;
        if (ours)
            area->fTurn = 1 - mine;
        lock.Unlock();
        if (stop)
            return false;
        if (ours)
            return true;
        ::sched_yield();
    }
}

template <class Lock>
void HandOff(benchmark::State& state, Lock& lock, SharedArea* area)
{
    area->fTurn = 0;
    area->fStop = 0;
    const pid_t child = ::fork();
    if (child == 0) {
        while (TakeTurn(lock, area, 1)) {
        }
        ::_exit(0);
    }
    for (auto _ : state)
        TakeTurn(lock, area, 0);
    lock.Lock();
    area->fStop = 1;
    lock.Unlock();
    int status = 0;
    ::waitpid(child, &status, 0);
    state.SetItemsProcessed(state.iterations());
}

// The child: waits in the lock at every round the holder starts, and says
// how long after the release it held the lock.
template <class Lock>
void Sleeper(Lock& lock, SharedArea* area)
{
    int seen = 0;
    for (;;) {
        while (area->fRound == seen)
            __builtin_ia32_pause();
        seen = area->fRound;
        if (seen < 0)
            return;
        area->fWaiting = seen;
        lock.Lock();
        area->fLatency = Now() - area->fReleasedAt;
        lock.Unlock();
        area->fDone = seen;
    }
}

template <class Lock>
void HandOffToASleeper(benchmark::State& state, Lock& lock, SharedArea* area)
{
    // How long the holder keeps the lock once the child waits: longer than
    // a waiter looks at the word before it sleeps, and spread evenly up to
    // the millisecond within which a release must be seen, so the release
    // falls at any point of a sleep. Both sides draw the same holds.
    constexpr int64_t cShortestHoldNanoseconds = 50000;
    constexpr int64_t cLongestHoldNanoseconds = 1000000;
    std::mt19937_64 holds(20261215);
    std::uniform_int_distribution<int64_t> hold(cShortestHoldNanoseconds, cLongestHoldNanoseconds);
    area->fRound = 0;
    area->fWaiting = 0;
    area->fDone = 0;
    const pid_t child = ::fork();
    if (child == 0) {
        Sleeper(lock, area);
        ::_exit(0);
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        lock.Lock();
        area->fRound = round;
        while (area->fWaiting != round)
            __builtin_ia32_pause();
        const int64_t holdNanoseconds = hold(holds);
        const int64_t start = Now();
        while (Now() - start < holdNanoseconds)
            __builtin_ia32_pause();
        area->fReleasedAt = Now();
        lock.Unlock();
        while (area->fDone != round)
            __builtin_ia32_pause();
        state.SetIterationTime(static_cast<double>(area->fLatency) / 1e9);
    }
    area->fRound = -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    state.SetItemsProcessed(state.iterations());
}

void BM_InterProcessMutex_Uncontended(benchmark::State& state)
{
    EnsureSetUp();
    OurMutex mutex;
    Uncontended(state, mutex);
}

void BM_RobustPthreadMutex_Uncontended(benchmark::State& state)
{
    Area area;
    RobustPthreadMutex mutex(area.Get());
    Uncontended(state, mutex);
}

void BM_InterProcessMutex_HandOff(benchmark::State& state)
{
    EnsureSetUp();
    Area area;
    OurMutex mutex;
    HandOff(state, mutex, area.Get());
}

void BM_RobustPthreadMutex_HandOff(benchmark::State& state)
{
    Area area;
    RobustPthreadMutex mutex(area.Get());
    HandOff(state, mutex, area.Get());
}

void BM_InterProcessMutex_HandOffToASleeper(benchmark::State& state)
{
    EnsureSetUp();
    Area area;
    OurMutex mutex;
    HandOffToASleeper(state, mutex, area.Get());
}

void BM_RobustPthreadMutex_HandOffToASleeper(benchmark::State& state)
{
    Area area;
    RobustPthreadMutex mutex(area.Get());
    HandOffToASleeper(state, mutex, area.Get());
}

} // namespace

BENCHMARK(BM_InterProcessMutex_Uncontended);
BENCHMARK(BM_RobustPthreadMutex_Uncontended);
BENCHMARK(BM_InterProcessMutex_HandOff)->UseRealTime();
BENCHMARK(BM_RobustPthreadMutex_HandOff)->UseRealTime();
BENCHMARK(BM_InterProcessMutex_HandOffToASleeper)->UseManualTime();
BENCHMARK(BM_RobustPthreadMutex_HandOffToASleeper)->UseManualTime();
