/*
 * A thread started by the constructor waits up to the limit for the destructor's flag. If the flag
 * never comes, the thread reports what hung and aborts the process.
 */
#include "HangWatchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qttest {

HangWatchdog::HangWatchdog(const std::string& what, int limitMs)
{
    fThread = std::thread([this, what, limitMs] {
        std::unique_lock<std::mutex> lock(fMutex);
        // The predicate also covers a flag that was set before the wait began.
        if (fDone.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return fFinished; }))
            return;
        std::fprintf(stderr, "\nHung for %d ms: %s\n", limitMs, what.c_str());
        std::fflush(stderr);
        std::abort();
    });
}

HangWatchdog::~HangWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fFinished = true;
    }
    fDone.notify_all();
    fThread.join();
}

} // namespace qttest
