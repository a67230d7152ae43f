// GTimer: a stopwatch that adds up its running intervals, in seconds.
//
// It reads the steady clock, counted from the first reading in the process,
// unless it is given a clock of its own (tests pass one they can move).
#pragma once

class GTimer {
public:
    using GRelocatableTag = void;

    // A source of seconds that never go backwards.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual double GetSeconds() const = 0;
    };

    // Stopped, with nothing accumulated. The clock, when given, must outlive
    // the timer.
    GTimer() = default;
    explicit GTimer(const Clock* clock)
        : fClock(clock)
    {
    }

    // Nothing when already running: the interval under way goes on.
    void Start();
    // Adds the interval under way; nothing when stopped.
    void Stop();
    // Stopped, with nothing accumulated.
    void Reset();
    // Running from now, with nothing accumulated.
    void Restart();

    // The accumulated seconds, plus the interval under way while running.
    double GetElapsedSeconds() const;
    bool IsRunning() const { return fRunning; }
    // Now, on this timer's clock.
    double GetCurrentSeconds() const;

    // The seconds since the process first read the steady clock.
    static double GetSteadySeconds();

    // Compares the start, the accumulated time and the running flag.
    bool operator==(const GTimer& other) const;
    bool operator!=(const GTimer& other) const { return !(*this == other); }

private:
    double fStartTime = 0;
    double fAccumulated = 0;
    bool fRunning = false;
    const Clock* fClock = nullptr;
};
