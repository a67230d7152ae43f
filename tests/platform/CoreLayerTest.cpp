/*
 * Exercises the framework core layer's reference-counted start-up and the mechanism that runs
 * calls on the main thread. Initialize installs the process-info, system-info and encoding-factory
 * singletons only when its count leaves zero, and Finalize removes them only when the count
 * returns to zero. A test hook makes the next Initialize fail, so rollback can be checked. The
 * fixture's TearDown drains the count and resets the hook and the line-ending setting, so each
 * test starts with nothing installed. The main-thread tests queue a call from a worker thread with
 * SafeMPRemoteCall and serve it on the initial thread, through PumpUntil or SafeMPSleep.
 */
#include "EncodingsEnvironment.h"
#include "GASCIIEncoding.h"
#include "GBuffer.h"
#include "GBufferSupport.h"
#include "GPlatformEncodingFactory.h"
#include "GProcessInfo.h"
#include "GSystemInfo.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacXBasicFrameworkCoreLayer.h"
#include "PMacXMainThreadCalls.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

::testing::Environment* const gEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::BasicEncodingsEnvironment);

// True only when all three singletons are present, the state expected after an Initialize that
// acted.
bool Installed()
{
    return GProcessInfo::GetInstance() && GSystemInfo::GetInstance()
        && GPlatformEncodingFactory::GetInstance();
}

// Not simply !Installed(): this needs every singleton absent, so a half-installed layer fails both
// checks.
bool NoneInstalled()
{
    return !GProcessInfo::GetInstance() && !GSystemInfo::GetInstance()
        && !GPlatformEncodingFactory::GetInstance();
}

// Brings the layer down whatever a test left behind.
class CoreLayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Loops instead of calling Finalize once because a test may leave the count above one,
        // e.g. 2 after two Initialize calls.
        while (PMacXBasicFrameworkCoreLayer::GetInitializeCount() > 0)
            PMacXBasicFrameworkCoreLayer::Finalize();
        PMacXBasicFrameworkCoreLayer::SetFailNextInitializeForTest(false);
        GBufferSupport::SetLineEnding(false, true);
    }
};

TEST_F(CoreLayerTest, OnlyFirstInitializeAndLastFinalizeAct)
{
    ASSERT_TRUE(NoneInstalled());
    // With this setting, the conversion after Initialize turns the three bytes "a\nb" into "a\rb".
    GBufferSupport::SetLineEnding(false, true);

    EXPECT_TRUE(PMacXBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(Installed());
    GProcessInfo* const processInfo = GProcessInfo::GetInstance();
    GBuffer text("a\nb");
    GBufferSupport::ASCIIPlatformLineEndings(text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.GetBytes()), size_t(text.GetLength())), "a\rb");

    EXPECT_TRUE(PMacXBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(GProcessInfo::GetInstance(), processInfo) << "a second Initialize installs nothing";
    EXPECT_EQ(PMacXBasicFrameworkCoreLayer::GetInitializeCount(), 2);

    // The first Finalize takes the count from 2 to 1, so the singletons stay; the second reaches 0
    // and removes them.
    PMacXBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(Installed());
    PMacXBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(NoneInstalled());
    EXPECT_EQ(PMacXBasicFrameworkCoreLayer::GetInitializeCount(), 0);

    // An unbalanced Finalize leaves the count at 0: the next Initialize acts.
    PMacXBasicFrameworkCoreLayer::Finalize();
    EXPECT_EQ(PMacXBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    // The extra Finalize did not drive the count below zero, so this Initialize moves it from 0 to
    // 1 and installs again.
    EXPECT_TRUE(PMacXBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(Installed());
}

TEST_F(CoreLayerTest, FailedInitializeRollsBackSoTheNextOneTriesAgain)
{
    // The hook affects only the next Initialize; the second call below succeeds without the hook
    // being reset.
    PMacXBasicFrameworkCoreLayer::SetFailNextInitializeForTest(true);
    EXPECT_FALSE(PMacXBasicFrameworkCoreLayer::Initialize());
    // A failed Initialize must leave the count at 0 and nothing installed, or the retry would skip
    // installing.
    EXPECT_EQ(PMacXBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(NoneInstalled());

    EXPECT_TRUE(PMacXBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(PMacXBasicFrameworkCoreLayer::GetInitializeCount(), 1);
    EXPECT_TRUE(Installed());
}

TEST_F(CoreLayerTest, OpenFileLimitRaisedToWhatTheProcessMayHave)
{
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // The kernel's maximum, capped by the hard limit (an unprivileged
    // process cannot pass it).
    unsigned long long expected = before.rlim_max;
    // Stays 0 when /proc/sys/fs/nr_open cannot be read, which leaves expected at the hard limit.
    unsigned long long kernel = 0;
    // E.g. hard limit 524288 and nr_open 1048576 give 524288; an infinite hard limit with nr_open
    // 1048576 gives 1048576.
    if (std::ifstream("/proc/sys/fs/nr_open") >> kernel && kernel > 0
        && (before.rlim_max == RLIM_INFINITY || kernel < before.rlim_max))
        expected = kernel;
    // A limit that does not fit in 31 bits is expected to be reported as 0, and then the soft
    // limit is not checked.
    if (expected == RLIM_INFINITY || expected > 0x7fffffffULL)
        expected = 0;

    ASSERT_TRUE(PMacXBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(static_cast<unsigned long long>(PMacXBasicFrameworkCoreLayer::GetMaxFilesOpenForThisProcess()),
        expected);
    struct rlimit after;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    // Only the soft limit may change; the hard limit must be as it was.
    EXPECT_EQ(after.rlim_max, before.rlim_max);
    if (expected != 0) {
        EXPECT_EQ(static_cast<unsigned long long>(after.rlim_cur), expected);
    }
}

// ---- Main-thread calls ----

pid_t ThreadId()
{
    // On Linux the initial thread's id equals the process id, which is how these tests recognise
    // the main thread.
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Records the id of the thread that runs it and returns 42, so a test can check both where and
// whether the call ran.
int RecordThread(int* seen)
{
    *seen = static_cast<int>(ThreadId());
    return 42;
}

// Throws instead of returning, so the wrapper's fResult keeps its initial value.
int Refuse(int*)
{
    throw std::runtime_error("refused");
}

using RecordCall = MPFunc1Wrapper<int, int*>;

// Runs queued calls on this (the main) thread until `done`; bounded so that
// a lost call fails the test instead of hanging it.
bool PumpUntil(const std::atomic<bool>& done)
{
    // 20-second deadline; each pass waits for pending calls with 100 as its bound, then runs
    // whatever is queued.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done.load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PMacXMainThreadCalls::WaitForPending(100);
        PMacXMainThreadCalls::RunPending();
    }
    return true;
}

TEST(MainThreadCallsTest, OnTheMainThreadTheCallIsDirect)
{
    ASSERT_EQ(ThreadId(), ::getpid()) << "tests run on the initial thread";
    ASSERT_TRUE(PMacXMainThreadCalls::IsMainThread());
    int seen = 0;
    // Initializer order is result, function, argument; the result starts at 0 so a 42 shows the
    // call ran.
    RecordCall call = {0, &RecordThread, &seen};
    SafeMPRemoteCall(&RecordCall::MPCallWrapper, &call);
    EXPECT_EQ(call.fResult, 42);
    EXPECT_EQ(seen, ::getpid());
    // RunPending returns how many calls it ran; 0 here shows the direct call never went through
    // the queue.
    EXPECT_EQ(PMacXMainThreadCalls::RunPending(), 0) << "nothing was queued";
}

TEST(MainThreadCallsTest, CallFromWorkerRunsOnMainThreadAndWaits)
{
    int seen = 0;
    RecordCall call = {0, &RecordThread, &seen};
    std::atomic<bool> done {false};
    bool workerWasMain = true;
    int resultSeenByWorker = 0;
    std::thread worker([&] {
        workerWasMain = PMacXMainThreadCalls::IsMainThread();
        SafeMPRemoteCall(&RecordCall::MPCallWrapper, &call);
        // The call has run by the time SafeMPRemoteCall returns.
        resultSeenByWorker = call.fResult;
        done = true;
    });
    const bool finished = PumpUntil(done);
    // If pumping timed out the worker may still be blocked in SafeMPRemoteCall; running the queue
    // once more lets it return so join does not hang.
    if (!finished)
        PMacXMainThreadCalls::RunPending();
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(workerWasMain);
    EXPECT_EQ(seen, ::getpid());
    EXPECT_EQ(resultSeenByWorker, 42);
}

TEST(MainThreadCallsTest, ExceptionOnTheMainThreadReachesTheCaller)
{
    int unused = 0;
    // -1 in the result slot shows that a throwing call leaves the result unwritten.
    RecordCall call = {-1, &Refuse, &unused};
    std::atomic<bool> done {false};
    bool threw = false;
    std::thread worker([&] {
        try {
            SafeMPRemoteCall(&RecordCall::MPCallWrapper, &call);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        done = true;
    });
    const bool finished = PumpUntil(done);
    worker.join();
    ASSERT_TRUE(finished);
    // The exception thrown on the main thread is rethrown in the worker, the thread that made the
    // call.
    EXPECT_TRUE(threw);
    EXPECT_EQ(call.fResult, -1);
}

TEST(MainThreadCallsTest, SleepOnTheMainThreadServesQueuedCalls)
{
    int seen = 0;
    RecordCall call = {0, &RecordThread, &seen};
    std::atomic<bool> done {false};
    std::thread worker([&] {
        SafeMPRemoteCall(&RecordCall::MPCallWrapper, &call);
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done.load() && std::chrono::steady_clock::now() < end)
        SafeMPSleep(20);
    const bool finished = done.load();
    if (!finished)
        PMacXMainThreadCalls::RunPending();
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(seen, ::getpid());

    // It sleeps at least as long as asked, on any thread.
    for (bool onMain : {true, false}) {
        // Measured with steady_clock so clock adjustments cannot shorten the duration; the second
        // pass runs the sleep on a worker thread to cover the path off the main thread.
        auto sleep = [] {
            const auto start = std::chrono::steady_clock::now();
            SafeMPSleep(30);
            return std::chrono::steady_clock::now() - start;
        };
        std::chrono::steady_clock::duration took {};
        if (onMain)
            took = sleep();
        else
            std::thread([&] { took = sleep(); }).join();
        EXPECT_GE(took, std::chrono::milliseconds(30)) << "onMain=" << onMain;
    }
}

} // namespace
