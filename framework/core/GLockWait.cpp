/*
 * Runs the caller's lock attempt again and again, sleeping between tries, until the lock is had,
 * is refused, or the deadline set before the first try passes.
 */
#include "GLockWait.h"

#include "PSystem.h"

#include <chrono>

GLockWait::Attempt GLockWait::Take(const std::function<Attempt()>& attempt)
{
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(IsHolderSilent() ? fGlanceMilliseconds : fWaitMilliseconds);
    for (;;) {
        const Attempt result = attempt();
        if (result == Attempt::cHad)
            fHolderSilent.store(false);
        if (result != Attempt::cBusy)
            return result;
        if (std::chrono::steady_clock::now() >= deadline) {
            // Later takes on any thread then only glance, until some take has the lock again.
            fHolderSilent.store(true);
            return result;
        }
        PSystem::MilliSleep(fRetryMilliseconds);
    }
}
