// GQUIModalLoopGuard: tells the host that a modal window or panel runs, and
// that it ended, on every way out of the scope (an exception too). A hook
// that throws at the end is swallowed: the window's own result or exception
// is what the caller gets.
#pragma once

#include <functional>

class GQUIModalLoopGuard {
public:
    // The host's start- and stop-modal hooks with the window's id (null: a
    // panel without a window of the toolkit's).
    explicit GQUIModalLoopGuard(void* windowId);
    // Any start and stop; stop runs only when start returned.
    GQUIModalLoopGuard(const std::function<void()>& start, std::function<void()> stop);
    ~GQUIModalLoopGuard();

    GQUIModalLoopGuard(const GQUIModalLoopGuard&) = delete;
    GQUIModalLoopGuard& operator=(const GQUIModalLoopGuard&) = delete;

private:
    std::function<void()> fStop;
};
