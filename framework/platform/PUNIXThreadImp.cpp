#include "PUNIXThreadImp.h"

#include <sys/syscall.h>
#include <unistd.h>

int32_t PUNIXThreadImp::GetCurrentThreadId()
{
    // Asking the kernel costs a system call; the id never changes for a thread.
    static thread_local const int32_t sThreadId = static_cast<int32_t>(::syscall(SYS_gettid));
    return sThreadId;
}
