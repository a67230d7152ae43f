#include <CarbonCore/DriverSynchronization.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(DriverSynchronizationTest, StoresOnlyOverTheExpectedValue)
{
    const struct {
        UInt32 word;
        UInt32 expected;
        UInt32 desired;
        bool stored;
    } cases[] = {
        {0, 0, 812, true},
        {812, 0, 900, false},
        {812, 812, 0, true},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1, true},
        {1, 0xFFFFFFFFu, 2, false},
    };
    // Each case works on a local copy. A failed swap must leave the word as it was, and a
    // successful one must leave the desired value. The cases include zero, the all-ones maximum,
    // and storing 0.
    for (const auto& c : cases) {
        UInt32 word = c.word;
        EXPECT_EQ(CompareAndSwap(c.expected, c.desired, &word) != 0, c.stored) << c.word << " " << c.expected;
        EXPECT_EQ(word, c.stored ? c.desired : c.word);
    }
}

TEST(DriverSynchronizationTest, ConcurrentIncrementsThroughTheSwapAreNeverLost)
{
    UInt32 counter = 0;
    constexpr int cThreads = 4;
    constexpr int cTimes = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < cTimes; ++i) {
                UInt32 seen;
                // A stale read only makes the swap fail, and the loop reloads and tries again, so
                // each thread adds exactly cTimes.
                do {
                    seen = __atomic_load_n(&counter, __ATOMIC_RELAXED);
                } while (!CompareAndSwap(seen, seen + 1, &counter));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Four threads of 20000 each should add up to 80000.
    EXPECT_EQ(counter, UInt32(cThreads * cTimes));
}

} // namespace
