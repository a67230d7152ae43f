// Thread start and identity on POSIX, and the one login session.
#include "GException.h"
#include "GTable.h"
#include "PUNIXSessionInfo.h"
#include "PUNIXThreadImp.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Seen {
    std::promise<void> done;
    int32_t id = 0;
    pid_t kernelId = 0;
    int calls = 0;
};

void Record(void* arg)
{
    Seen* seen = static_cast<Seen*>(arg);
    seen->id = PUNIXThreadImp::GetCurrentThreadId();
    seen->kernelId = ::gettid();
    ++seen->calls;
    seen->done.set_value();
}

TEST(PosixThreadTest, BeginThreadRunsTheFunctionWithItsArgumentOnANewThread)
{
    Seen seen;
    std::future<void> done = seen.done.get_future();
    PUNIXThreadImp::BeginThread(Record, &seen);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.id, seen.kernelId);
    EXPECT_NE(seen.id, PUNIXThreadImp::GetCurrentThreadId());
}

TEST(PosixThreadTest, ThreadIdsAreTheKernelIdsAndDifferBetweenLiveThreads)
{
    EXPECT_EQ(PUNIXThreadImp::GetCurrentThreadId(), ::gettid());
    // The test runs on the process's initial thread.
    EXPECT_EQ(PUNIXThreadImp::GetCurrentThreadId(), ::getpid());

    // Both threads stay alive until both have their ids, so that a reused id
    // cannot make them look equal.
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    int32_t ids[2] = {};
    pid_t kernelIds[2] = {};
    auto body = [&](int i) {
        ids[i] = PUNIXThreadImp::GetCurrentThreadId();
        kernelIds[i] = ::gettid();
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return arrived == 2; });
    };
    std::thread a(body, 0);
    std::thread b(body, 1);
    a.join();
    b.join();
    EXPECT_EQ(ids[0], kernelIds[0]);
    EXPECT_EQ(ids[1], kernelIds[1]);
    EXPECT_NE(ids[0], ids[1]);
}

TEST(PosixThreadTest, AForkedChildGetsItsOwnThreadId)
{
    const int32_t before = PUNIXThreadImp::GetCurrentThreadId();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int32_t id = PUNIXThreadImp::GetCurrentThreadId();
        ::_exit(id == ::getpid() && id == ::gettid() && id != before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(PUNIXThreadImp::GetCurrentThreadId(), before);
}

int gFailWith = 0;

int FailingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return gFailWith;
}

TEST(PosixThreadTest, StartFailuresThrowTheIdOfTheirCause)
{
    struct Case {
        int error;
        int32_t id;
    };
    const Case cases[] = {
        {EAGAIN, 40253},
        {EINVAL, 40254},
        // Permission has an id of its own, but a start failure never uses it.
        {EPERM, 40256},
        {ENOMEM, 40256},
    };
    const auto previous = PUNIXThreadImp::SetCreateThreadFunction(FailingCreate);
    for (const Case& c : cases) {
        gFailWith = c.error;
        Seen seen;
        int32_t thrown = 0;
        try {
            PUNIXThreadImp::BeginThread(Record, &seen);
        } catch (const GSimpleException& e) {
            thrown = e.GetExceptionID();
        }
        EXPECT_EQ(thrown, c.id) << c.error;
        EXPECT_EQ(seen.calls, 0);
    }
    PUNIXThreadImp::SetCreateThreadFunction(previous);
    // The start block of every failed start was freed: the leak checker at
    // the end of the test run would report it otherwise.
}

// ---- Sessions ----

TEST(PosixSessionTest, ThereIsOneSessionWithoutAPrefix)
{
    std::unique_ptr<GSessionInfo> sessions(new PUNIXSessionInfo);
    EXPECT_EQ(sessions->GetCurrentSession(), -1);

    GTable<int> all;
    all.AddItem(4);
    all.AddItem(7);
    all.AddItem(-1);
    sessions->GetAllActiveSessions(all);
    ASSERT_EQ(all.GetCount(), 1);
    EXPECT_EQ(all[0], -1);
    sessions->GetAllActiveSessions(all);
    EXPECT_EQ(all.GetCount(), 1);

    for (int session : {-1, 0, 5})
        EXPECT_TRUE(sessions->GetSessionPrefix(session).IsEmpty()) << session;
}

} // namespace
