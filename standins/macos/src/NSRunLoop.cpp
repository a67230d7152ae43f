/*
 * Queues blocks under fMutex. performBlock may be called from any thread; it appends the block and
 * wakes waiters. runMode works only on the main thread, where the thread id equals the process id.
 * It waits until a block is queued or limitDate passes, then takes and runs the whole queue at
 * once. It returns whether it ran anything.
 */
#include <Foundation/NSRunLoop.h>

#include <sys/syscall.h>
#include <unistd.h>

const char* const NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";

namespace {

bool OnMainThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

} // namespace

NSRunLoop& NSRunLoop::mainRunLoop()
{
    static NSRunLoop sLoop;
    return sLoop;
}

void NSRunLoop::performBlock(Block block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fBlocks.push_back(std::move(block));
    }
    fQueued.notify_all();
}

bool NSRunLoop::runMode(const char*, Date limitDate)
{
    // Other threads get false at once and leave the queue untouched.
    if (!OnMainThread())
        return false;
    std::deque<Block> due;
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fQueued.wait_until(lock, limitDate, [this] { return !fBlocks.empty(); });
        due.swap(fBlocks);
    }
    // Blocks queued while these run wait for the next pass.
    for (Block& block : due)
        block();
    return !due.empty();
}

bool NSRunLoop::hasPendingBlocks() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return !fBlocks.empty();
}
