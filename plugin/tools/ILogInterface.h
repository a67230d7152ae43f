// Brevane::ILogInterface: a pluggable logger for the archive tools.
//
// Reports go to one global logger (owned here) and to every logger made with
// auto-registration, in that order. Nothing installs a logger by default, so
// a report then reaches nobody. The state is process-wide and unguarded:
// loggers are installed before use, from the thread that reports.
#pragma once

#include <QString>

namespace Brevane {

class ILogInterface {
public:
    enum Severity : int {
        kSeverityAssert = -2,
        kSeverityDebug = -1,
        kSeverityInfo = 1,
        kSeverityError = 3,
    };

    // With `autoRegister` the logger receives every report while it lives.
    explicit ILogInterface(bool autoRegister);
    virtual ~ILogInterface();
    ILogInterface(const ILogInterface&) = delete;
    ILogInterface& operator=(const ILogInterface&) = delete;

    virtual void WriteLog(Severity severity, const QString& message, const QString& location) = 0;

    // Deletes the present global logger and installs `logger` (owned from now).
    static void InitializeGlobalLogger(ILogInterface* logger);
    // Deletes the global logger; none is installed afterwards.
    static void FinalizeGlobalLogger();
    static ILogInterface* GetGlobalLogger();

    static void Log(Severity severity, const QString& message, const QString& location);
    // Severity kSeverityInfo.
    static void Log(const QString& message, const QString& location);

private:
    bool fAutoRegistered;
};

void log_assert(const QString& message, const QString& location);
void log_debug(const QString& message, const QString& location);
void log_error(const QString& message, const QString& location);

} // namespace Brevane
