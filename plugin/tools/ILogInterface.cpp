/*
 * Keeps the process-wide logging state in two statics: one owned global logger pointer, and a set
 * of auto-registered instances that each such instance joins in its constructor and leaves in its
 * destructor. Log hands one report first to the global logger, then to each registered instance.
 * The severity helpers and the two-argument Log only pick a severity and forward to it.
 */
#include "ILogInterface.h"

#include <set>
#include <vector>

namespace Brevane {

namespace {

ILogInterface* sGlobalLogger = nullptr;

// A function-local static is built on first call, so the set exists whenever a constructor first
// inserts into it.
std::set<ILogInterface*>& AutoRegistered()
{
    static std::set<ILogInterface*> sLoggers;
    return sLoggers;
}

} // namespace

ILogInterface::ILogInterface(bool autoRegister)
    : fAutoRegistered(autoRegister)
{
    if (fAutoRegistered)
        AutoRegistered().insert(this);
}

ILogInterface::~ILogInterface()
{
    if (fAutoRegistered)
        AutoRegistered().erase(this);
}

void ILogInterface::InitializeGlobalLogger(ILogInterface* logger)
{
    // Reinstalling the present logger returns here; otherwise it would be deleted and then left
    // installed as a dangling pointer.
    if (logger == sGlobalLogger)
        return;
    // Deleting nullptr does nothing, so the first install needs no check.
    delete sGlobalLogger;
    sGlobalLogger = logger;
}

void ILogInterface::FinalizeGlobalLogger()
{
    delete sGlobalLogger;
    sGlobalLogger = nullptr;
}

ILogInterface* ILogInterface::GetGlobalLogger()
{
    return sGlobalLogger;
}

void ILogInterface::Log(Severity severity, const QString& message, const QString& location)
{
    if (sGlobalLogger != nullptr)
        sGlobalLogger->WriteLog(severity, message, location);
    // A copy, so that a logger may register or leave while it writes.
    const std::vector<ILogInterface*> loggers(AutoRegistered().begin(), AutoRegistered().end());
    for (ILogInterface* logger : loggers) {
        // A logger destroyed by an earlier WriteLog in this loop has left the set and is skipped.
        // A logger that is both global and auto-registered gets each report twice.
        if (AutoRegistered().count(logger) != 0)
            logger->WriteLog(severity, message, location);
    }
}

void ILogInterface::Log(const QString& message, const QString& location)
{
    Log(kSeverityInfo, message, location);
}

void log_assert(const QString& message, const QString& location)
{
    ILogInterface::Log(ILogInterface::kSeverityAssert, message, location);
}

void log_debug(const QString& message, const QString& location)
{
    ILogInterface::Log(ILogInterface::kSeverityDebug, message, location);
}

void log_error(const QString& message, const QString& location)
{
    ILogInterface::Log(ILogInterface::kSeverityError, message, location);
}

} // namespace Brevane
