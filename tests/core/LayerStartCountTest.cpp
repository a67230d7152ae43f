// The counted start and stop every layer shares: only the first start and the
// last stop do work, a failed first start undoes what it got to and leaves
// the count as it was, and a stop without a start changes nothing.
#include "GLayerStartCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class Op { cStartOk, cStartFalse, cStartThrows, cStop };

// A layer of two steps; a failing start gets through the first only.
struct Layer {
    GLayerStartCount fCount;
    int fStarts = 0;
    int fStops = 0;
    std::vector<int> fUndone; // the `reached` each undo was given
    bool fUp = false;

    // What the call answered: "true", "false" or "threw".
    std::string Run(Op op)
    {
        if (op == Op::cStop) {
            fCount.Stop([this] {
                ++fStops;
                fUp = false;
            });
            return "stopped";
        }
        auto start = [this, op](int& reached) {
            ++fStarts;
            reached = 1;
            if (op == Op::cStartThrows)
                throw std::runtime_error("step 2 failed");
            if (op == Op::cStartFalse)
                return false;
            reached = 2;
            fUp = true;
            return true;
        };
        auto undo = [this](int reached) { fUndone.push_back(reached); };
        try {
            return fCount.Start(start, undo) ? "true" : "false";
        } catch (const std::runtime_error&) {
            return "threw";
        }
    }
};

struct Step {
    Op op;
    const char* answer;
    int count; // after the call
    int starts; // work done so far
    int stops;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> undone;
};

TEST(LayerStartCountTest, CountsStartsAndStopsAndRollsBackFailedStarts)
{
    const Case cases[] = {
        {"start and stop", {{Op::cStartOk, "true", 1, 1, 0}, {Op::cStop, "stopped", 0, 1, 1}}, {}},
        {"nested starts work once, the last stop stops",
            {{Op::cStartOk, "true", 1, 1, 0}, {Op::cStartOk, "true", 2, 1, 0},
                {Op::cStartFalse, "true", 3, 1, 0}, {Op::cStop, "stopped", 2, 1, 0},
                {Op::cStop, "stopped", 1, 1, 0}, {Op::cStop, "stopped", 0, 1, 1}},
            {}},
        {"a start answering false is undone and the next one tries again",
            {{Op::cStartFalse, "false", 0, 1, 0}, {Op::cStartOk, "true", 1, 2, 0},
                {Op::cStop, "stopped", 0, 2, 1}},
            {1}},
        {"a start that throws is undone and passes the exception on",
            {{Op::cStartThrows, "threw", 0, 1, 0}, {Op::cStartThrows, "threw", 0, 2, 0},
                {Op::cStartOk, "true", 1, 3, 0}},
            {1, 1}},
        {"a stop without a start changes nothing",
            {{Op::cStop, "stopped", 0, 0, 0}, {Op::cStop, "stopped", 0, 0, 0},
                {Op::cStartOk, "true", 1, 1, 0}, {Op::cStop, "stopped", 0, 1, 1}},
            {}},
        {"an extra stop after the last one stays at 0",
            {{Op::cStartOk, "true", 1, 1, 0}, {Op::cStop, "stopped", 0, 1, 1},
                {Op::cStop, "stopped", 0, 1, 1}, {Op::cStartOk, "true", 1, 2, 1},
                {Op::cStop, "stopped", 0, 2, 2}},
            {}},
        {"a stop after a failed start stops nothing",
            {{Op::cStartFalse, "false", 0, 1, 0}, {Op::cStop, "stopped", 0, 1, 0}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& s = c.steps[i];
            EXPECT_EQ(layer.Run(s.op), s.answer);
            EXPECT_EQ(layer.fCount.GetCount(), s.count);
            EXPECT_EQ(layer.fStarts, s.starts);
            EXPECT_EQ(layer.fStops, s.stops);
        }
        EXPECT_EQ(layer.fUndone, c.undone);
    }
}

TEST(LayerStartCountTest, StartWorkWithoutAnAnswerFailsOnlyByException)
{
    GLayerStartCount count;
    int undone = -1;
    EXPECT_TRUE(count.Start([](int& reached) { reached = 3; }, [&undone](int reached) { undone = reached; }));
    EXPECT_EQ(count.GetCount(), 1);
    EXPECT_EQ(undone, -1);
    count.Stop([] {});

    EXPECT_THROW(count.Start(
                     [](int& reached) {
                         reached = 2;
                         throw 7;
                     },
                     [&undone](int reached) { undone = reached; }),
        int);
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(count.GetCount(), 0);
}

// A layer whose start-up reaches the layer again (a callback into it) only
// counts that inner start, and the inner stop does not stop it.
TEST(LayerStartCountTest, AStartReachedFromItsOwnStartUpOnlyCounts)
{
    GLayerStartCount count;
    int starts = 0;
    int stops = 0;
    auto stop = [&stops] { ++stops; };
    std::function<void(int&)> start = [&](int&) {
        ++starts;
        EXPECT_TRUE(count.Start([&](int&) { ++starts; }, [](int) {}));
        count.Stop(stop);
    };
    EXPECT_TRUE(count.Start(start, [](int) {}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(count.GetCount(), 1);
    count.Stop(stop);
    EXPECT_EQ(stops, 1);
}

} // namespace
