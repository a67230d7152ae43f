// Calls that must run on the main thread, and sleeping without stalling it.
//
// The main thread is the process's initial thread (its thread id is the
// process id). SafeMPRemoteCall runs the function directly there; from any
// other thread it queues the call, and the caller waits until the main
// thread has run it. The main thread runs queued calls in
// PMacXMainThreadCalls::RunPending(), which its event handling must call
// whenever GetWakeDescriptor() becomes readable (a Qt host watches it with a
// QSocketNotifier), and SafeMPSleep runs them while the main thread sleeps.
//
// The main thread must never wait for a thread that is inside
// SafeMPRemoteCall: both would wait for ever.
#pragma once

class PMacXMainThreadCalls {
public:
    // Runs every call queued so far, on the calling thread (meant to be the
    // main thread); returns how many ran.
    static int RunPending();
    // An eventfd that becomes readable when calls are queued.
    static int GetWakeDescriptor();
    static bool IsMainThread();

    // Queues fn(param) and waits until RunPending has run it. An exception
    // thrown by fn reaches the caller.
    static void* CallAndWait(void* (*fn)(void*), void* param);
    // Waits at most `ms` for queued calls to arrive; true when some did.
    static bool WaitForPending(int ms);
};

// fn(param) on the main thread; returns when it has run. Results travel in
// the argument block that `param` points to.
void* SafeMPRemoteCall(void* (*fn)(void*), void* param);

// Blocks the caller for `ms` milliseconds; on the main thread, queued
// main-thread calls keep running meanwhile.
void SafeMPSleep(int ms);

// Foundation's autorelease pools: no such objects exist here.
class PMacAutoReleasePool {
public:
    PMacAutoReleasePool() = default;
    ~PMacAutoReleasePool() = default;
    PMacAutoReleasePool(const PMacAutoReleasePool&) = delete;
    PMacAutoReleasePool& operator=(const PMacAutoReleasePool&) = delete;
};

// Argument blocks: the result, then the function, then the arguments.
// Callers build one on their stack, pass its MPCallWrapper and address to
// SafeMPRemoteCall and read fResult afterwards.
template <class R> struct MPFunc0Wrapper {
    R fResult;
    R (*fFunction)();
    static void* MPCallWrapper(void* block)
    {
        auto* self = static_cast<MPFunc0Wrapper*>(block);
        self->fResult = self->fFunction();
        return nullptr;
    }
};

template <class R, class A1> struct MPFunc1Wrapper {
    R fResult;
    R (*fFunction)(A1);
    A1 fArg1;
    static void* MPCallWrapper(void* block)
    {
        auto* self = static_cast<MPFunc1Wrapper*>(block);
        self->fResult = self->fFunction(self->fArg1);
        return nullptr;
    }
};

template <class R, class A1, class A2> struct MPFunc2Wrapper {
    R fResult;
    R (*fFunction)(A1, A2);
    A1 fArg1;
    A2 fArg2;
    static void* MPCallWrapper(void* block)
    {
        auto* self = static_cast<MPFunc2Wrapper*>(block);
        self->fResult = self->fFunction(self->fArg1, self->fArg2);
        return nullptr;
    }
};

template <class R, class A1, class A2, class A3> struct MPFunc3Wrapper {
    R fResult;
    R (*fFunction)(A1, A2, A3);
    A1 fArg1;
    A2 fArg2;
    A3 fArg3;
    static void* MPCallWrapper(void* block)
    {
        auto* self = static_cast<MPFunc3Wrapper*>(block);
        self->fResult = self->fFunction(self->fArg1, self->fArg2, self->fArg3);
        return nullptr;
    }
};

template <class R, class A1, class A2, class A3, class A4> struct MPFunc4Wrapper {
    R fResult;
    R (*fFunction)(A1, A2, A3, A4);
    A1 fArg1;
    A2 fArg2;
    A3 fArg3;
    A4 fArg4;
    static void* MPCallWrapper(void* block)
    {
        auto* self = static_cast<MPFunc4Wrapper*>(block);
        self->fResult = self->fFunction(self->fArg1, self->fArg2, self->fArg3, self->fArg4);
        return nullptr;
    }
};
