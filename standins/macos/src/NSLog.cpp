/*
 * Writes each log message either to an installed handler or to stderr with a timestamp, process
 * name, process id and thread id. One process-wide mutex guards the stored handler. NSLog copies
 * the handler under the lock and calls it after releasing the lock, so a handler may call
 * NSLogSetHandler itself without deadlock. NSLogSetHandler swaps in a new handler and returns the
 * old one. A handler that tests false sends output back to stderr.
 */
#include <Foundation/NSLog.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::mutex& LogMutex()
{
    // A function-local static is built on first use, so logging during static initialisation still
    // finds a mutex.
    static std::mutex sMutex;
    return sMutex;
}

NSLogHandler& Handler()
{
    static NSLogHandler sHandler;
    return sHandler;
}

std::string ProcessName()
{
    char name[64] = {};
    // Linux keeps the task name here, ended by a newline, which fgets keeps and the loop below
    // strips.
    FILE* file = std::fopen("/proc/self/comm", "r");
    if (!file)
        return "process";
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    std::string text = read ? name : "process";
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

void NSLog(const std::string& message)
{
    NSLogHandler handler;
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        handler = Handler();
    }
    if (handler) {
        handler(message);
        return;
    }
    timeval now {};
    ::gettimeofday(&now, nullptr);
    tm fields {};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &fields);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &fields);
    // Microseconds become milliseconds, so a tv_usec of 123456 prints as ".123".
    std::fprintf(stderr, "%s.%03ld %s[%d:%ld] %s\n", stamp, static_cast<long>(now.tv_usec / 1000),
        ProcessName().c_str(), static_cast<int>(::getpid()), static_cast<long>(::syscall(SYS_gettid)),
        message.c_str());
}

NSLogHandler NSLogSetHandler(NSLogHandler handler)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    NSLogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
