// GLockWait: the bounded wait for a lock that another process may hold.
//
// A holder lets go within moments; one that has not within the bound hangs
// (stopped, or stuck where it holds it). A process that has waited the
// whole bound once does not pay it again at every later take: until it has
// the lock again, it only glances. One object a kind of lock, shared by
// every taker in the process.
#pragma once

#include <atomic>
#include <functional>

class GLockWait {
public:
    enum class Attempt {
        cHad,
        // Another holder has it: tried again until the bound.
        cBusy,
        // The system refused it for another reason: not tried again.
        cRefused,
    };

    // Constant, so that a static object is ready before any code runs.
    constexpr GLockWait(int waitMilliseconds, int glanceMilliseconds, int retryMilliseconds)
        : fWaitMilliseconds(waitMilliseconds)
        , fGlanceMilliseconds(glanceMilliseconds)
        , fRetryMilliseconds(retryMilliseconds)
    {
    }

    // Tries `attempt` until it has the lock or is refused, or the bound
    // runs out (cBusy): the whole wait, or only the glance while the holder
    // is known not to answer. What `attempt` throws passes on.
    Attempt Take(const std::function<Attempt()>& attempt);

    // A wait ran out and the lock has not been had since.
    bool IsHolderSilent() const { return fHolderSilent.load(); }

private:
    const int fWaitMilliseconds;
    const int fGlanceMilliseconds;
    const int fRetryMilliseconds;
    std::atomic<bool> fHolderSilent {false};
};
