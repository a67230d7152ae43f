#include "PUNIXThreadImp.h"

#include "GException.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace {

struct ThreadStart {
    void (*fFunction)(void*);
    void* fArgument;
};

std::atomic<PUNIXThreadImp::CreateThreadFunction> sCreateThread {nullptr};

// The calling thread's id once known; 0 until then.
thread_local int32_t sThreadId = 0;

void* RunThread(void* block)
{
    // The block is the new thread's own: it goes before the function runs, so
    // a function that never returns cannot keep it alive.
    const ThreadStart start = *static_cast<ThreadStart*>(block);
    delete static_cast<ThreadStart*>(block);
    start.fFunction(start.fArgument);
    return nullptr;
}

} // namespace

void PUNIXThreadImp::BeginThread(void (*fn)(void*), void* arg)
{
    ThreadStart* block = new ThreadStart {fn, arg};
    CreateThreadFunction create = sCreateThread.load();
    pthread_t thread;
    const int result = create ? create(&thread, nullptr, RunThread, block)
                              : ::pthread_create(&thread, nullptr, RunThread, block);
    if (result != 0) {
        // The thread never saw the block.
        delete block;
        throw GSimpleException(GetThreadStartErrorID(result));
    }
    ::pthread_detach(thread);
}

int32_t PUNIXThreadImp::GetThreadStartErrorID(int error)
{
    switch (error) {
    case EAGAIN:
        return cThreadNoResourcesID;
    case EINVAL:
        return cThreadInvalidAttributesID;
    default:
        return cThreadCreateFailedID;
    }
}

PUNIXThreadImp::CreateThreadFunction PUNIXThreadImp::SetCreateThreadFunction(CreateThreadFunction function)
{
    return sCreateThread.exchange(function);
}

int32_t PUNIXThreadImp::GetCurrentThreadId()
{
    // Asking the kernel costs a system call; the id never changes for a
    // thread, except that the thread that forks is a new thread in the child.
    if (sThreadId == 0) {
        static const bool sForgetsOnFork = [] {
            ::pthread_atfork(nullptr, nullptr, [] { sThreadId = 0; });
            return true;
        }();
        (void)sForgetsOnFork;
        sThreadId = static_cast<int32_t>(::syscall(SYS_gettid));
    }
    return sThreadId;
}
