/*
 * Measures elapsed time in seconds. Start and Stop add the span between two readings of the
 * timer's clock to the accumulated total, and GetElapsedSeconds adds the open span while the timer
 * runs. Readings come from the clock given to the timer, or else from a steady origin shared by
 * the whole process.
 */
#include "GTimer.h"

#include <chrono>

double GTimer::GetSteadySeconds()
{
    using std::chrono::steady_clock;
    // Initialised once, on the first call from any timer, so the first steady reading in the
    // process is 0.
    static const steady_clock::time_point sOrigin = steady_clock::now();
    const auto nanoseconds
        = std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now() - sOrigin);
    return double(nanoseconds.count()) / 1000000000.0;
}

double GTimer::GetCurrentSeconds() const
{
    return fClock != nullptr ? fClock->GetSeconds() : GetSteadySeconds();
}

void GTimer::Start()
{
    if (fRunning)
        return;
    fRunning = true;
    // The span is timed from here. A second Start returned above, so it keeps the first start
    // time.
    fStartTime = GetCurrentSeconds();
}

void GTimer::Stop()
{
    if (!fRunning)
        return;
    fRunning = false;
    fAccumulated += GetCurrentSeconds() - fStartTime;
}

void GTimer::Reset()
{
    fRunning = false;
    fAccumulated = 0;
}

void GTimer::Restart()
{
    fRunning = true;
    fAccumulated = 0;
    fStartTime = GetCurrentSeconds();
}

double GTimer::GetElapsedSeconds() const
{
    return fRunning ? fAccumulated + (GetCurrentSeconds() - fStartTime) : fAccumulated;
}

bool GTimer::operator==(const GTimer& other) const
{
    return fStartTime == other.fStartTime && fAccumulated == other.fAccumulated && fRunning == other.fRunning;
}
