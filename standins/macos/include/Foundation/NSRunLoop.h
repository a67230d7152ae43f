// The main run loop of the Foundation stand-in: work handed to the main
// thread (the process's initial thread) waits in a queue until the main
// thread runs the loop. Notifications that the platform delivers "on the
// main run loop" (the end of a Spotlight gathering) arrive this way, so they
// reach their observers only while the host application runs the loop, as
// on the platform.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

extern const char* const NSDefaultRunLoopMode;

class NSRunLoop {
public:
    using Block = std::function<void()>;
    using Date = std::chrono::steady_clock::time_point;

    static NSRunLoop& mainRunLoop();

    // Queues `block` to run on the main thread; any thread may call this.
    void performBlock(Block block);

    // One pass of the loop, on the main thread: runs every block queued at
    // that moment, first waiting up to `limitDate` when none is. True when a
    // block ran; false when none came in time or when called off the main
    // thread (nothing runs there). The mode is accepted for the platform's
    // signature; there is only one.
    bool runMode(const char* mode, Date limitDate);

    // Whether blocks wait in the queue.
    bool hasPendingBlocks() const;

private:
    NSRunLoop() = default;

    mutable std::mutex fMutex;
    std::condition_variable fQueued;
    std::deque<Block> fBlocks;
};
