// Notifications and the main run loop of the Foundation stand-in.
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSRunLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder)
{
    // The default center is shared by the whole process, so this test removes each observer it
    // adds before it ends; none of them keeps a callback whose captured locals are gone.
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> heard;
    // These ints serve only for their addresses, which identify senders and observers; their
    // values are never read.
    int senderA = 0;
    int senderB = 0;
    int observer1 = 0;
    int observer2 = 0;
    int observer3 = 0;
    // A nullptr sender matches a post from any sender, and an empty name (as for observer3)
    // matches every name.
    center.addObserver(&observer1, [&](const NSNotification& n) { heard.push_back("1:" + n.name); }, "Done", nullptr);
    center.addObserver(&observer2, [&](const NSNotification& n) { heard.push_back("2:" + n.name); }, "Done", &senderA);
    center.addObserver(&observer3, [&](const NSNotification& n) { heard.push_back("3:" + n.name); }, "", nullptr);

    center.postNotificationName("Done", &senderA);
    center.postNotificationName("Done", &senderB);
    center.postNotificationName("Other", &senderA);
    // Posts are delivered one after another, and within one post observers are called in the order
    // they were added. observer1 (any sender) hears both "Done" posts, observer2 hears only
    // senderA's, and observer3 hears all three posts, "Other" included.
    EXPECT_EQ(heard, (std::vector<std::string> {"1:Done", "2:Done", "3:Done", "1:Done", "3:Done", "3:Other"}));

    // Removing an observer while a notification is delivered stops it from
    // hearing that one too.
    heard.clear();
    // Observers are removed by the same pointer that registered them, so re-adding observer1 and
    // observer3 below puts them back in that order.
    center.removeObserver(&observer1);
    center.removeObserver(&observer3);
    // observer1 is registered before observer3, so it runs first and removes observer3 before
    // observer3's turn within the same post.
    center.addObserver(&observer1, [&](const NSNotification&) { center.removeObserver(&observer3); }, "Done",
        nullptr);
    center.addObserver(&observer3, [&](const NSNotification& n) { heard.push_back("3:" + n.name); }, "", nullptr);
    center.postNotificationName("Done", &senderB);
    EXPECT_TRUE(heard.empty());

    // After this, observer2 was the only match left for "Done" from senderA, so nothing is heard.
    center.removeObserver(&observer1);
    center.removeObserver(&observer2);
    center.postNotificationName("Done", &senderA);
    EXPECT_TRUE(heard.empty());
}

TEST(MainRunLoop, RunsBlocksFromAnyThreadOnTheMainThread)
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // Counts the calls to runMode on the worker thread that returned false; the expected value is
    // one.
    std::atomic<int> ranOffMain {0};
    std::vector<int> order;
    std::thread worker([&] {
        // performBlock only queues the block. The block runs later on the main thread, so order is
        // written only there.
        loop.performBlock([&] { order.push_back(1); });
        loop.performBlock([&] {
            order.push_back(2);
            // Queued while the loop runs: waits for the next pass.
            loop.performBlock([&] { order.push_back(3); });
        });
        // Off the main thread the loop does not run.
        if (!loop.runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now()))
            ++ranOffMain;
    });
    // Joining first guarantees that blocks 1 and 2 are queued before the main thread runs the
    // loop.
    worker.join();
    EXPECT_EQ(ranOffMain.load(), 1);
    EXPECT_TRUE(loop.hasPendingBlocks());

    // The first pass runs only the blocks queued before it started: 1 and 2. Block 3 is queued by
    // block 2 during that pass, so it waits for the second pass. With a limit of now, a third pass
    // finds nothing, does not wait, and returns false.
    EXPECT_TRUE(loop.runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now()));
    EXPECT_EQ(order, (std::vector<int> {1, 2}));
    EXPECT_TRUE(loop.runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now()));
    EXPECT_EQ(order, (std::vector<int> {1, 2, 3}));
    EXPECT_FALSE(loop.runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now()));
}

TEST(MainRunLoop, WaitsForABlockUntilTheLimit)
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    bool ran = false;
    // The worker may queue its block before or after runMode starts waiting; the loop runs it in
    // either case.
    std::thread worker([&] { loop.performBlock([&] { ran = true; }); });
    // A generous limit: the loop returns as soon as the block has run.
    const bool any = loop.runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    worker.join();
    EXPECT_TRUE(any);
    EXPECT_TRUE(ran);
}

} // namespace
