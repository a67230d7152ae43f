// Ends the test program when a step hangs where no event loop runs (so that
// no Qt timer can end it): after the time limit it prints what hung and
// aborts, so the test fails instead of holding up the whole run.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qttest {

class HangWatchdog {
public:
    HangWatchdog(const std::string& what, int limitMs);
    // Disarms the watchdog.
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    std::mutex fMutex;
    std::condition_variable fDone;
    bool fFinished = false;
    std::thread fThread;
};

} // namespace qttest
