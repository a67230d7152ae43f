/*
 * Tests the default progress center and GProgressor. Each thread has its own stack of tasks in the
 * center, opened with Start(weight) and closed with Stop. Total progress adds the weights finished
 * at each level, scaled by the weight of the enclosing task, and Stop writes the maximum times
 * that total into the current progressor. CountingProgressor counts the hooks that fire when its
 * value, maximum or text actually change, and it can report its own deletion. Further tests cover
 * surplus Stops, abort requests that exactly one check consumes, which progressors the center
 * deletes, and SetInstance returning the previously installed global center.
 */
#include "GDefaultProgressCenter.h"
#include "GException.h"
#include "GProgressCenter.h"
#include "GProgressor.h"
#include "GString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {

// Counts its hooks; tells when it is deleted.
class CountingProgressor : public GProgressor {
public:
    // deleted may be null; if it is not, the destructor sets it to true, so tests can see whether
    // the center deleted this progressor.
    explicit CountingProgressor(bool* deleted = nullptr)
        : fDeleted(deleted)
    {
    }
    ~CountingProgressor() override
    {
        if (fDeleted != nullptr)
            *fDeleted = true;
    }

    int fValueChanges = 0;
    int fMaximumChanges = 0;
    int fTextChanges = 0;

protected:
    void ValueChangedSelf() override { ++fValueChanges; }
    void MaximumChangedSelf() override { ++fMaximumChanges; }
    void SetTextSelf() override { ++fTextChanges; }

private:
    bool* fDeleted;
};

// Marks a Stop in the step lists; no list here uses -1 as a weight, so the exact comparison in
// RunSteps cannot be confused with a real weight.
constexpr double cStop = -1;

// Runs Start(weight) for each weight, Stop for cStop.
void RunSteps(GDefaultProgressCenter& center, const std::vector<double>& steps)
{
    for (double step : steps) {
        if (step == cStop)
            center.Stop();
        else
            center.Start(step);
    }
}

TEST(ProgressTest, NestedTasksCombineByWeight)
{
    struct Case {
        const char* name;
        std::vector<double> steps;
        double total;
        int depth;
    };
    // Worked cases. In "half done", Start(1.0) opens a task, Start(0.5) opens a subtask, and Stop
    // closes it, adding 0.5 to the outer task. In "capped", 0.7 + 0.7 = 1.4 is held at 1.0. In
    // "outer weight scales", 0.5 × 0.5 = 0.25. With no task at all, the total is 1.0.
    const Case cases[] = {
        {"no task", {}, 1.0, 0},
        {"just started", {1.0}, 0.0, 1},
        {"half done", {1.0, 0.5, cStop}, 0.5, 1},
        {"all done", {1.0, 0.5, cStop, cStop}, 1.0, 0},
        // (0.4 * 0.25 + 0.5) * 1.0
        {"subtask under way", {1.0, 0.5, cStop, 0.25, 0.4, cStop}, 0.6, 2},
        {"weights beyond the whole are capped", {1.0, 0.7, cStop, 0.7, cStop}, 1.0, 1},
        {"outer weight scales", {0.5, 0.5, cStop}, 0.25, 1},
        {"more Stops than Starts", {1.0, cStop, cStop, 1.0, 0.25, cStop}, 0.25, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GDefaultProgressCenter center;
        RunSteps(center, c.steps);
        EXPECT_DOUBLE_EQ(center.GetTotalProgress(), c.total);
        EXPECT_EQ(center.GetTaskCount(), c.depth);
    }
}

TEST(ProgressTest, StopPassesMaximumTimesTotalToTheProgressor)
{
    struct Case {
        long long maximum;
        std::vector<double> steps;
        long long value;
    };
    // In the 599 case, 0.5 + 0.25 × (0.4 × 0.999) = 0.5999, and × 1000 gives 599.9. In the last
    // case the outer weight 8.0 makes the total 8, so 2^62 × 8 = 2^65, which does not fit in 64
    // bits.
    const Case cases[] = {
        {1000, {1.0, 0.25, cStop}, 250},
        {1000, {1.0, 0.5, cStop, 0.25, 0.4, 0.999, cStop}, 599}, // cut, not rounded
        // Beyond 32 bits the value must not wrap.
        {10000000000LL, {1.0, 0.5, cStop}, 5000000000LL},
        {1LL << 62, {1.0, 0.5, cStop}, 1LL << 61},
        // A product beyond 64 bits is pinned to the largest value.
        {1LL << 62, {8.0, 1.0, cStop}, LLONG_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GDefaultProgressCenter center;
        // The test never deletes this progressor. A progressor set while the center owns
        // progressors is deleted by the center, as CenterDeletesOnlyTheProgressorsItOwns shows.
        auto* progressor = new CountingProgressor;
        center.SetProgressor(progressor);
        progressor->SetMaximum(c.maximum);
        RunSteps(center, c.steps);
        EXPECT_EQ(progressor->GetValue(), c.value);
    }
}

TEST(ProgressTest, StopWithoutATaskDoesNothing)
{
    GDefaultProgressCenter center;
    auto* progressor = new CountingProgressor;
    center.SetProgressor(progressor);
    progressor->SetMaximum(100);

    // Stop and UpdateStackOnStop on an empty stack must leave the value at its initial -1 and fire
    // no value hook.
    center.Stop();
    center.UpdateStackOnStop();
    EXPECT_EQ(center.GetTaskCount(), 0);
    EXPECT_EQ(progressor->GetValue(), -1);
    EXPECT_EQ(progressor->fValueChanges, 0);

    // Still usable afterwards.
    RunSteps(center, {1.0, 0.5, cStop});
    EXPECT_EQ(progressor->GetValue(), 50);
    // The first Stop closes the outer task, whose progress was 0.5, and the total of 1.0 gives
    // 100. The second Stop is surplus and is ignored.
    RunSteps(center, {cStop, cStop});
    EXPECT_EQ(progressor->GetValue(), 100);
    EXPECT_EQ(center.GetTaskCount(), 0);
}

TEST(ProgressTest, EachThreadHasItsOwnStack)
{
    GDefaultProgressCenter center;
    // This leaves the main thread's stack at depth 2 with a total of 0.5. The other thread starts
    // with an empty stack of its own, whose total is 1.0.
    RunSteps(center, {1.0, 0.5, cStop, 0.25});

    double otherBefore = -1;
    double otherAfter = -1;
    int otherDepth = -1;
    std::thread other([&] {
        otherBefore = center.GetTotalProgress();
        RunSteps(center, {1.0, 0.75, cStop});
        otherAfter = center.GetTotalProgress();
        center.Stop();
        center.Stop(); // one too many: must not reach the main thread's stack
        otherDepth = center.GetTaskCount();
    });
    other.join();

    EXPECT_DOUBLE_EQ(otherBefore, 1.0);
    EXPECT_DOUBLE_EQ(otherAfter, 0.75);
    EXPECT_EQ(otherDepth, 0);
    EXPECT_EQ(center.GetTaskCount(), 2);
    EXPECT_DOUBLE_EQ(center.GetTotalProgress(), 0.5);
}

TEST(ProgressTest, AbortIsThrownOnceWhereverItIsChecked)
{
    GDefaultProgressCenter center;
    EXPECT_NO_THROW(center.ThrowIfAborted());

    // One NotifyAbort sets a single request. The ThrowIfAborted that throws consumes it, so the
    // next check passes.
    center.NotifyAbort();
    try {
        center.ThrowIfAborted();
        ADD_FAILURE() << "no abort";
    } catch (const GAbortException& e) {
        EXPECT_EQ(e.GetExceptionID(), cAbortExceptionID);
    }
    EXPECT_NO_THROW(center.ThrowIfAborted());

    // A request made on one thread stops a task on another, out of its
    // nested steps; the stack it leaves is its own.
    center.NotifyAbort();
    bool aborted = false;
    std::thread worker([&] {
        try {
            for (int step = 0; step < 3; ++step) {
                // The request is already pending, so the first check throws with one task open.
                // The worker pops that task itself, because only its own thread's stack holds it.
                center.Start(0.5);
                center.ThrowIfAborted();
            }
        } catch (const GAbortException&) {
            aborted = true;
        }
        while (center.GetTaskCount() > 0)
            center.Stop();
    });
    worker.join();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(center.GetTaskCount(), 0);

    // Of several threads checking at once, one sees the request.
    center.NotifyAbort();
    // Four threads make 1000 checks each against a single request, and exactly one throw must
    // occur, so only one check can take the request.
    std::atomic<int> throws {0};
    std::vector<std::thread> checkers;
    for (int i = 0; i < 4; ++i)
        checkers.emplace_back([&] {
            for (int n = 0; n < 1000; ++n) {
                try {
                    center.ThrowIfAborted();
                } catch (const GAbortException&) {
                    ++throws;
                }
            }
        });
    for (std::thread& t : checkers)
        t.join();
    EXPECT_EQ(throws.load(), 1);
}

TEST(ProgressTest, ProgressorMovesForwardAndReportsChanges)
{
    CountingProgressor p;
    EXPECT_EQ(p.GetValue(), -1);
    EXPECT_EQ(p.GetMaximum(), -1);

    // SetValue only moves the value forward: 5 after 7 is ignored and a second 7 is no change, so
    // the hook fires once. ForceValue can move the value back.
    p.SetValue(7);
    p.SetValue(5);
    p.SetValue(7);
    EXPECT_EQ(p.GetValue(), 7);
    EXPECT_EQ(p.fValueChanges, 1);
    p.ForceValue(5);
    EXPECT_EQ(p.GetValue(), 5);
    EXPECT_EQ(p.fValueChanges, 2);

    p.SetMaximum(10);
    p.SetMaximum(10);
    EXPECT_EQ(p.fMaximumChanges, 1);
    // SetToMaximum sets the value to 10 on the first call; the second call is no change and fires
    // no hook.
    p.SetToMaximum();
    p.SetToMaximum();
    EXPECT_EQ(p.GetValue(), 10);
    EXPECT_EQ(p.fValueChanges, 3);

    // ResetValue puts the value back to -1 and counts as a change.
    p.ResetValue();
    EXPECT_EQ(p.GetValue(), -1);
    EXPECT_EQ(p.fValueChanges, 4);

    p.SetText(GString("Copying"));
    p.SetText(GString("Copying"));
    EXPECT_EQ(p.fTextChanges, 1);
    p.SetText(GString("Done"));
    EXPECT_EQ(p.fTextChanges, 2);
    EXPECT_EQ(p.GetText(), GString("Done"));
}

TEST(ProgressTest, CenterDeletesOnlyTheProgressorsItOwns)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    bool borrowedDeleted = false;
    CountingProgressor borrowed(&borrowedDeleted);
    {
        GDefaultProgressCenter center;
        auto* first = new CountingProgressor(&firstDeleted);
        center.SetProgressor(first);
        // Setting the same progressor again must neither delete it nor replace it.
        center.SetProgressor(first); // the same again: kept
        EXPECT_FALSE(firstDeleted);
        EXPECT_EQ(center.GetCurrentProgressor(), first);

        first->SetValue(3);
        center.Reset();
        EXPECT_EQ(first->GetValue(), -1);

        // Ownership is recorded when each progressor is set. first was set while the center owned
        // progressors, so replacing it deletes it. borrowed was set while it did not, so replacing
        // it later does not delete it, even after ownership is turned back on.
        center.SetTakeProgressorOwnerShip(false);
        center.SetProgressor(&borrowed);
        EXPECT_TRUE(firstDeleted); // owned when it was set

        center.SetTakeProgressorOwnerShip(true);
        center.SetProgressor(new CountingProgressor(&secondDeleted));
        EXPECT_FALSE(borrowedDeleted); // lent when it was set
    }
    // Destroying the center deletes the owned second progressor, but not borrowed.
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(borrowedDeleted);
}

TEST(ProgressTest, SetInstanceHandsBackThePreviousCenter)
{
    class TrackedCenter : public GDefaultProgressCenter {
    public:
        explicit TrackedCenter(bool& deleted)
            : fDeleted(deleted)
        {
        }
        ~TrackedCenter() override { fDeleted = true; }

    private:
        bool& fDeleted;
    };

    // The test needs a process with no global center installed.
    EXPECT_EQ(GProgressCenter::GetInstance(), nullptr);
    bool firstDeleted = false;
    auto* first = new TrackedCenter(firstDeleted);
    // SetInstance hands back the previous center in a GAutoPtr; none was installed, so it is null.
    EXPECT_TRUE(GProgressCenter::SetInstance(first).IsNull());
    EXPECT_EQ(GProgressCenter::GetInstance(), first);

    // Installing the installed one again must not delete it.
    EXPECT_FALSE(GProgressCenter::SetInstance(first).IsOwner());
    EXPECT_FALSE(firstDeleted);

    {
        // Removing the center hands back an owning pointer, so the center is deleted when previous
        // leaves this scope.
        GAutoPtr<GProgressCenter, GDeletePtr> previous = GProgressCenter::SetInstance(nullptr);
        EXPECT_EQ(previous.Get(), first);
        EXPECT_EQ(GProgressCenter::GetInstance(), nullptr);
        EXPECT_FALSE(firstDeleted);
    }
    EXPECT_TRUE(firstDeleted);
}

} // namespace
