/*
 * Maps Multiprocessing Services onto Linux. The processor count is the number of online CPUs, at
 * least one. A task ID is the kernel thread ID, and a task counts as preemptive unless its ID
 * equals the process ID, that is, unless it is the main thread.
 */
#include <CarbonCore/Multiprocessing.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace {

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

} // namespace

ItemCount MPProcessors(void)
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<ItemCount>(count) : 1;
}

MPTaskID MPCurrentTaskID(void)
{
    return reinterpret_cast<MPTaskID>(static_cast<intptr_t>(CurrentThreadId()));
}

Boolean MPTaskIsPreemptive(MPTaskID taskID)
{
    return static_cast<pid_t>(reinterpret_cast<intptr_t>(taskID)) != ::getpid();
}
