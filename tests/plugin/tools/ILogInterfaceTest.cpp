// Reports reach the global logger, then every auto-registered logger, with
// the severity of the function that made them; loggers come and go safely.
#include "ILogInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Brevane::ILogInterface;

// One list is shared by every NamedLogger, so the order of reports across all loggers can be
// compared in a single check.
std::vector<std::string> gHeard;

class NamedLogger : public ILogInterface {
public:
    // With autoRegister true, the logger joins the loggers that receive every report; with false,
    // it hears reports only when installed as the global logger.
    NamedLogger(std::string name, bool autoRegister, bool* deleted = nullptr)
        : ILogInterface(autoRegister)
        , fName(std::move(name))
        , fDeleted(deleted)
    {
    }
    ~NamedLogger() override
    {
        // The flag lets the test see when the global logger is deleted by the code that owns it.
        if (fDeleted)
            *fDeleted = true;
    }
    void WriteLog(Severity severity, const QString& message, const QString& location) override
    {
        gHeard.push_back(fName + " " + std::to_string(severity) + " " + message.toStdString() + "@"
                         + location.toStdString());
    }

private:
    std::string fName;
    bool* fDeleted;
};

TEST(ILogInterfaceTest, DistributesEveryReportWithItsSeverity)
{
    gHeard.clear();
    ILogInterface::Log(QStringLiteral("nobody"), QStringLiteral("here"));
    EXPECT_TRUE(gHeard.empty());

    bool globalDeleted = false;
    // The logger is allocated with new, and the deletion flags below show that
    // InitializeGlobalLogger takes ownership of it.
    ILogInterface::InitializeGlobalLogger(new NamedLogger("global", false, &globalDeleted));
    {
        NamedLogger listener("listener", true);
        NamedLogger bystander("bystander", false);
        Brevane::log_assert(QStringLiteral("a"), QStringLiteral("A"));
        Brevane::log_debug(QStringLiteral("d"), QStringLiteral("D"));
        ILogInterface::Log(QStringLiteral("i"), QStringLiteral("I"));
        Brevane::log_error(QStringLiteral("e"), QStringLiteral("E"));
    }
    Brevane::log_error(QStringLiteral("after"), QStringLiteral("X"));
    // The global logger hears each report first, then the listener. Severities are -2 for assert,
    // -1 for debug, 1 for Log and 3 for error. Once the listener's scope ends, only the global
    // logger hears "after", and the bystander hears nothing.
    EXPECT_EQ(gHeard, (std::vector<std::string> {"global -2 a@A", "listener -2 a@A", "global -1 d@D",
                                                  "listener -1 d@D", "global 1 i@I", "listener 1 i@I",
                                                  "global 3 e@E", "listener 3 e@E", "global 3 after@X"}));

    // Installing the same logger again keeps it; a new one replaces it.
    ILogInterface* global = ILogInterface::GetGlobalLogger();
    ILogInterface::InitializeGlobalLogger(global);
    EXPECT_FALSE(globalDeleted);
    bool secondDeleted = false;
    ILogInterface::InitializeGlobalLogger(new NamedLogger("second", false, &secondDeleted));
    EXPECT_TRUE(globalDeleted);
    ILogInterface::FinalizeGlobalLogger();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(ILogInterface::GetGlobalLogger(), nullptr);
}

} // namespace
