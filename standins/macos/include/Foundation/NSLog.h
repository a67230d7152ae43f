// Diagnostics of the Foundation stand-in. NSLog writes the message to the
// standard error stream with the time, the process name and its ids in
// front, as the platform does when no system log is listening; the caller
// formats the message itself.
#pragma once

#include <functional>
#include <string>

void NSLog(const std::string& message);

// Where messages go instead of the standard error stream (the bare message,
// without the prefix); an empty handler restores the stream. Returns the
// handler that was set before. For tests, which read what was logged.
using NSLogHandler = std::function<void(const std::string& message)>;
NSLogHandler NSLogSetHandler(NSLogHandler handler);
