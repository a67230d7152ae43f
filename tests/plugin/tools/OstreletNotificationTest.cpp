// test-resource-lock: GIPC_PP
// A finished file announced to a listening Ostrelet (the stand-in Ostrelet
// program of tools/) as the plug-in announces it: the user's logon name, the
// file, the Ostrelet's name, the plug-in's port, one copy, no printer.
#include "DEZarizoTools.h"

#include "ChildProcess.h"
#include "GPPPrinterProcessorLayer.h"
#include "GUTF8Encoding.h"
#include "OstreletLog.h"
#include "PSystem.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::Text;
using testsupport::Utf8;

class OstreletNotificationTest : public testsupport::SandboxTest {
protected:
    void SetUp() override { ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize()); }
    void TearDown() override { GPPPrinterProcessorLayer::Finalize(); }
};

TEST_F(OstreletNotificationTest, AListeningOstreletGetsTheFileUnderThePluginsPort)
{
    const std::string log = fSandbox.Path("ostrelet.log");
    testsupport::ChildProcess ostrelet(PRINTER_PROCESSOR_PATH,
                                       {"--log", log, "--tick-ms", "5", "--exit-after", "1"});
    ASSERT_TRUE(testsupport::WaitUntilReady(ostrelet));

    const std::string pdf = fSandbox.Path("out/Report Ü.pdf");
    EXPECT_TRUE(DEZarizoTools::NotifyPrinterProcessor(Utf8("Proof Desk"), GPathName(Utf8(pdf))));
    ASSERT_EQ(ostrelet.Wait(20000), 0);

    GString logon;
    PSystem::GetLogonName(logon);
    const auto records = testsupport::OstreletLogRecords(testsupport::ReadFile(log));
    ASSERT_FALSE(records.empty());
    const std::vector<std::string>& record = records.front();
    ASSERT_GE(record.size(), 9u);
    const std::vector<std::string> fields(record.begin(), record.begin() + 9);
    const std::vector<std::string> expected = {
        "145", std::to_string(::getpid()), Text(logon), pdf, "Proof Desk", "10987", "1", "", "valid"};
    EXPECT_EQ(fields, expected);
}

} // namespace
