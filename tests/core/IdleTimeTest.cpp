#include "GBasicSignals.h"
#include "GIdleTimeClient.h"
#include "GIdleTimeManager.h"
#include "GSignal.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

class FakeClock : public GTimer::Clock {
public:
    double GetSeconds() const override { return fNow; }
    void Advance(double seconds) { fNow += seconds; }

private:
    double fNow = 500;
};

int RepeaterReceivers()
{
    return GSignal<GEmptyMessage>::GetSignal(cRepeaterSignalID)->GetReceiverCount();
}

// A client that notes its name in a shared log and takes `fCost` seconds of
// the fake clock; it stays registered for `fRunsLeft` runs (-1: for ever).
class LogClient : public GIdleTimeClient {
public:
    LogClient(char name, std::string& log, FakeClock& clock)
        : fName(name)
        , fLog(log)
        , fClock(clock)
    {
    }

    bool DoIdleTime() override
    {
        fLog += fName;
        fClock.Advance(fCost);
        if (fAction)
            fAction();
        if (fRunsLeft > 0)
            --fRunsLeft;
        return fRunsLeft != 0;
    }

    // About 30 ms, exact in binary so that sums of it compare exactly.
    double fCost = 0.03125;
    int fRunsLeft = -1;
    std::function<void()> fAction;

private:
    char fName;
    std::string& fLog;
    FakeClock& fClock;
};

class IdleTimeTest : public ::testing::Test {
protected:
    void Tick() { GBasicSignals::DevoteTimeToRepeaters(); }

    // Lets the gate open and ticks; returns what ran.
    std::string RunTick()
    {
        fClock.Advance(GIdleTimeManager::cMinimumInterval);
        fLog.clear();
        Tick();
        return fLog;
    }

    FakeClock fClock;
    std::string fLog;
    LogClient fA {'A', fLog, fClock};
    LogClient fB {'B', fLog, fClock};
    LogClient fC {'C', fLog, fClock};
    GIdleTimeManager fManager {&fClock};
};

TEST_F(IdleTimeTest, ClientsShareTheBudgetInRotation)
{
    fManager.RegisterClient(&fA);
    fManager.RegisterClient(&fB);
    fManager.RegisterClient(&fC);

    // About 30 ms each: the second starts inside the 50 ms budget, the third does
    // not. The rotation starts after the first client and carries on.
    EXPECT_EQ(RunTick(), "BC");
    EXPECT_EQ(RunTick(), "AB");
    EXPECT_EQ(RunTick(), "CA");

    // A run always starts one client, even a slow one.
    fB.fCost = 0.2;
    EXPECT_EQ(RunTick(), "B");
    EXPECT_FALSE(fManager.IsExecuting());
}

TEST_F(IdleTimeTest, TicksRunOnlyAQuarterSecondAfterTheLastRun)
{
    struct Case {
        double wait;
        bool runs;
    };
    const Case cases[] = {{0.0, false}, {0.1, false}, {0.249, false}, {0.25, true}, {3.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        GIdleTimeManager manager(&fClock);
        // Subscribing starts the wait.
        manager.RegisterClient(&fA);
        fClock.Advance(c.wait);
        fLog.clear();
        Tick();
        EXPECT_EQ(fLog, c.runs ? "AA" : "");
    }

    // The wait counts from the start of the previous run.
    fManager.RegisterClient(&fA);
    EXPECT_EQ(RunTick(), "AA");
    fClock.Advance(0.25 - 2 * fA.fCost - 1.0 / 1024);
    Tick();
    EXPECT_EQ(fLog, "AA");
    fClock.Advance(1.0 / 1024);
    Tick();
    EXPECT_EQ(fLog, "AAAA");
}

TEST_F(IdleTimeTest, ListensToTheTickOnlyWithClients)
{
    EXPECT_FALSE(fManager.IsSubscribed());
    EXPECT_EQ(RepeaterReceivers(), 0);

    fManager.RegisterClient(&fA);
    fManager.RegisterClient(&fA);
    EXPECT_EQ(fManager.GetClientCount(), 1);
    EXPECT_EQ(RepeaterReceivers(), 1);

    fManager.UnRegisterClient(&fB); // never registered
    EXPECT_EQ(fManager.GetClientCount(), 1);
    EXPECT_EQ(RepeaterReceivers(), 1);

    fClock.Advance(10);
    fManager.UnRegisterClient(&fA);
    EXPECT_FALSE(fManager.NeedsNextRun());
    EXPECT_EQ(RepeaterReceivers(), 0);

    // Time spent before the last client left does not count for the next
    // subscription.
    fManager.RegisterClient(&fA);
    Tick();
    EXPECT_EQ(fLog, "");
    EXPECT_EQ(RunTick(), "AA");
}

TEST_F(IdleTimeTest, FinishedClientsAreRemoved)
{
    fManager.RegisterClient(&fA);
    fManager.RegisterClient(&fB);
    fManager.RegisterClient(&fC);
    fB.fRunsLeft = 1;

    // B goes after its run; the rotation goes on with C, not past it.
    EXPECT_EQ(RunTick(), "BC");
    EXPECT_EQ(fManager.GetClientCount(), 2);
    EXPECT_EQ(RunTick(), "AC");

    // A client may also leave by itself during its run.
    fA.fAction = [this] { fManager.UnRegisterClient(&fA); };
    EXPECT_EQ(RunTick(), "AC");
    EXPECT_EQ(fManager.GetClientCount(), 1);

    // The last one to go takes the manager off the tick.
    fC.fRunsLeft = 1;
    EXPECT_EQ(RunTick(), "C");
    EXPECT_EQ(fManager.GetClientCount(), 0);
    EXPECT_FALSE(fManager.IsSubscribed());
    EXPECT_EQ(RepeaterReceivers(), 0);
    EXPECT_EQ(RunTick(), "");
}

TEST_F(IdleTimeTest, ExecuteRunsOneClientWhateverTheTime)
{
    EXPECT_FALSE(fManager.Execute());
    EXPECT_EQ(fManager.ScheduleIdleTimeClient(), nullptr);

    fManager.RegisterClient(&fA);
    fManager.RegisterClient(&fB);
    fB.fRunsLeft = 1;
    EXPECT_TRUE(fManager.Execute());
    EXPECT_TRUE(fManager.Execute());
    EXPECT_EQ(fLog, "BA");
    EXPECT_EQ(fManager.GetClientCount(), 1);

    fA.fRunsLeft = 1;
    EXPECT_FALSE(fManager.Execute());
    EXPECT_EQ(RepeaterReceivers(), 0);
}

TEST_F(IdleTimeTest, ClientExceptionLeavesTheManagerUsable)
{
    bool executingInside = false;
    fA.fAction = [&] {
        executingInside = fManager.IsExecuting();
        throw std::runtime_error("client failed");
    };
    fManager.RegisterClient(&fA);
    fClock.Advance(1);
    EXPECT_THROW(Tick(), std::runtime_error);
    EXPECT_TRUE(executingInside);
    EXPECT_FALSE(fManager.IsExecuting());

    fA.fAction = nullptr;
    EXPECT_EQ(RunTick(), "AA");
}

TEST_F(IdleTimeTest, InstanceLivesFromInitializeToFinalize)
{
    EXPECT_EQ(GIdleTimeManager::GetInstance(), nullptr);
    GIdleTimeManager::Initialize(&fClock);
    GIdleTimeManager* manager = GIdleTimeManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    GIdleTimeManager::Initialize(&fClock);
    EXPECT_EQ(GIdleTimeManager::GetInstance(), manager);

    manager->RegisterClient(&fA);
    EXPECT_EQ(RepeaterReceivers(), 1);
    EXPECT_EQ(RunTick(), "AA");

    // Finalizing with clients left takes the manager off the tick.
    GIdleTimeManager::Finalize();
    EXPECT_EQ(GIdleTimeManager::GetInstance(), nullptr);
    EXPECT_EQ(RepeaterReceivers(), 0);
    EXPECT_EQ(RunTick(), "");
}

} // namespace
