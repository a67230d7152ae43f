/*
 * Tests GTimer against FakeClock, a GTimer::Clock whose time moves only when Advance is called, so
 * elapsed times can be compared exactly. The last test uses the timer's default clock and checks
 * only signs and ordering.
 */
#include "GTimer.h"

#include <gtest/gtest.h>

namespace {

class FakeClock : public GTimer::Clock {
public:
    double GetSeconds() const override { return fNow; }
    void Advance(double seconds) { fNow += seconds; }

private:
    // The clock starts away from zero, so an elapsed time only matches the expectations when it is
    // computed as a difference between readings.
    double fNow = 1000;
};

class TimerTest : public ::testing::Test {
protected:
    FakeClock fClock;
    // Members are built in the order they are declared, so fClock exists before the timer that
    // holds its address.
    GTimer fTimer {&fClock};
};

TEST_F(TimerTest, NewTimerIsStoppedAtZero)
{
    EXPECT_FALSE(fTimer.IsRunning());
    fClock.Advance(5);
    EXPECT_EQ(fTimer.GetElapsedSeconds(), 0);
    fTimer.Stop();
    EXPECT_EQ(fTimer.GetElapsedSeconds(), 0);
}

TEST_F(TimerTest, AccumulatesRunningIntervalsOnly)
{
    fTimer.Start();
    fClock.Advance(1);
    EXPECT_DOUBLE_EQ(fTimer.GetElapsedSeconds(), 1);
    fTimer.Stop();
    fClock.Advance(10);  // stopped: not counted
    EXPECT_DOUBLE_EQ(fTimer.GetElapsedSeconds(), 1);

    fTimer.Start();
    fClock.Advance(1.5);
    // Traced: 1 second from the first run, then 1.5 and 0.5 in the second run, make 3; the extra
    // Start and Stop calls change nothing.
    fTimer.Start();  // running already: the start stays
    fClock.Advance(0.5);
    fTimer.Stop();
    fTimer.Stop();
    EXPECT_DOUBLE_EQ(fTimer.GetElapsedSeconds(), 3);
    EXPECT_FALSE(fTimer.IsRunning());
}

TEST_F(TimerTest, RestartAndReset)
{
    fTimer.Start();
    fClock.Advance(5);
    fTimer.Stop();

    // Restart drops the 5 accumulated seconds and starts counting again from the current reading.
    fTimer.Restart();
    EXPECT_TRUE(fTimer.IsRunning());
    EXPECT_DOUBLE_EQ(fTimer.GetElapsedSeconds(), 0);
    fClock.Advance(2);
    EXPECT_DOUBLE_EQ(fTimer.GetElapsedSeconds(), 2);

    // Reset clears the time and stops the timer, so a later Advance adds nothing.
    fTimer.Reset();
    EXPECT_FALSE(fTimer.IsRunning());
    fClock.Advance(2);
    EXPECT_EQ(fTimer.GetElapsedSeconds(), 0);
}

TEST_F(TimerTest, EqualityComparesStartAccumulatedAndRunning)
{
    GTimer other(&fClock);
    EXPECT_TRUE(fTimer == other);
    fTimer.Start();
    EXPECT_FALSE(fTimer == other);
    other.Start();
    EXPECT_TRUE(fTimer == other);
    fClock.Advance(1);
    fTimer.Stop();
    EXPECT_FALSE(fTimer == other);
    other.Stop();
    EXPECT_TRUE(fTimer == other);
    // The same accumulated time but started at different moments.
    fTimer.Start();
    fClock.Advance(1);
    other.Start();
    EXPECT_TRUE(fTimer != other);
}

TEST(TimerSteadyClockTest, CountsFromTheFirstReadingAndNeverGoesBack)
{
    GTimer timer;
    double last = timer.GetCurrentSeconds();
    EXPECT_GE(last, 0);
    timer.Start();
    for (int i = 0; i < 1000; ++i) {
        const double now = GTimer::GetSteadySeconds();
        EXPECT_GE(now, last);
        last = now;
    }
    const double elapsed = timer.GetElapsedSeconds();
    EXPECT_GE(elapsed, 0);
    // The elapsed time cannot exceed the steady reading, which counts from the first reading
    // taken.
    EXPECT_LE(elapsed, GTimer::GetSteadySeconds());
}

}  // namespace
