/*
 * Moves calls from other threads onto the main thread through one process-wide queue of pointers
 * to records on the waiting callers' stacks. CallAndWait pushes its record and bumps an eventfd.
 * RunPending drains the eventfd and takes the whole queue under the mutex. It runs each call
 * unlocked, then marks it done under the lock and wakes all waiters, each of which checks only its
 * own flag. On the main thread, SafeMPSleep alternates RunPending with WaitForPending until its
 * time is up.
 */
#include "PMacXMainThreadCalls.h"

#include "PSystem.h"

#include <CarbonCore/Multiprocessing.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>

namespace {

// Owned by the CallAndWait frame that made it; the main thread writes the outcome under the queue
// mutex.
struct PendingCall {
    void* (*fFunction)(void*) = nullptr;
    void* fParam = nullptr;
    void* fResult = nullptr;
    std::exception_ptr fError;
    bool fDone = false;
};

// The queue lives until the process ends: worker threads may still use it
// while statics are destroyed.
struct CallQueue {
    std::mutex fMutex;
    std::condition_variable fDone;
    std::deque<PendingCall*> fCalls;
    int fWake = -1;
};

CallQueue& Queue()
{
    static CallQueue* sQueue = [] {
        auto* queue = new CallQueue;
        queue->fWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return queue;
    }();
    return *sQueue;
}

void ClearWake(CallQueue& queue)
{
    uint64_t count = 0;
    // Reading a nonblocking eventfd resets its counter to 0; when the counter is already 0 the
    // read just fails.
    if (queue.fWake >= 0)
        (void)!::read(queue.fWake, &count, sizeof count);
}

} // namespace

bool PMacXMainThreadCalls::IsMainThread()
{
    return !MPTaskIsPreemptive(MPCurrentTaskID());
}

int PMacXMainThreadCalls::GetWakeDescriptor()
{
    return Queue().fWake;
}

int PMacXMainThreadCalls::RunPending()
{
    CallQueue& queue = Queue();
    std::deque<PendingCall*> calls;
    {
        std::lock_guard<std::mutex> lock(queue.fMutex);
        // Cleared and swapped under the lock CallAndWait writes under, so a call queued afterwards
        // sets the counter again and is not missed.
        ClearWake(queue);
        calls.swap(queue.fCalls);
    }
    for (PendingCall* call : calls) {
        void* result = nullptr;
        std::exception_ptr error;
        try {
            result = call->fFunction(call->fParam);
        } catch (...) {
            error = std::current_exception();
        }
        // Once fDone is set the waiter may return and destroy the record, so nothing touches it
        // after this block.
        std::lock_guard<std::mutex> lock(queue.fMutex);
        call->fResult = result;
        call->fError = error;
        call->fDone = true;
    }
    if (!calls.empty())
        queue.fDone.notify_all();
    return static_cast<int>(calls.size());
}

void* PMacXMainThreadCalls::CallAndWait(void* (*fn)(void*), void* param)
{
    CallQueue& queue = Queue();
    PendingCall call;
    call.fFunction = fn;
    call.fParam = param;
    std::unique_lock<std::mutex> lock(queue.fMutex);
    queue.fCalls.push_back(&call);
    const uint64_t one = 1;
    if (queue.fWake >= 0)
        (void)!::write(queue.fWake, &one, sizeof one);
    queue.fDone.wait(lock, [&call] { return call.fDone; });
    lock.unlock();
    if (call.fError)
        std::rethrow_exception(call.fError);
    return call.fResult;
}

bool PMacXMainThreadCalls::WaitForPending(int ms)
{
    CallQueue& queue = Queue();
    {
        std::lock_guard<std::mutex> lock(queue.fMutex);
        if (!queue.fCalls.empty())
            return true;
    }
    if (queue.fWake < 0)
        return false;
    pollfd wake = {queue.fWake, POLLIN, 0};
    // A negative wait becomes 0, a mere check; the queue, not the counter, gives the answer.
    if (::poll(&wake, 1, ms < 0 ? 0 : ms) <= 0)
        return false;
    std::lock_guard<std::mutex> lock(queue.fMutex);
    return !queue.fCalls.empty();
}

void* SafeMPRemoteCall(void* (*fn)(void*), void* param)
{
    // Direct on the main thread, so nested use from main-thread code is safe.
    if (PMacXMainThreadCalls::IsMainThread())
        return fn(param);
    return PMacXMainThreadCalls::CallAndWait(fn, param);
}

void SafeMPSleep(int ms)
{
    if (!PMacXMainThreadCalls::IsMainThread()) {
        PSystem::MilliSleep(ms);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        PMacXMainThreadCalls::RunPending();
        // E.g. with 2.4 ms left, left is 2 and the wait is 3 ms; with under 1 ms left, left
        // truncates to 0 and the loop ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        // Round up so that the loop does not spin through the last millisecond.
        PMacXMainThreadCalls::WaitForPending(static_cast<int>(left) + 1);
    }
}
