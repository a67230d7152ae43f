// The common ground of the host export tests: the framework, the toolkit
// (whose table holds "Pages") and the plug-in's tools layer up in a sandbox,
// one registered Ostrelet "Proof" with its job options, and a recording host
// installed in place of the application. The actions' two export steps are
// reached directly through Exposed.
#pragma once

#include "GCPTSaveAsProperties.h"
#include "GGPCPluginCSSettings.h"
#include "GMemoryOutStream.h"
#include "GPathName.h"
#include "GTrace.h"
#include "PSystem.h"

#include "HostServices.h"
#include "IDClassIDs.h"
#include "IDInterfaceIDs.h"
#include "RecordingHost.h"

#include "OstreletWorld.h"
#include "PathProbes.h"
#include "PluginToolsWorld.h"
#include "TextProbes.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

using testsupport::Native;
using testsupport::Text;
using testsupport::Utf8;

// An action with its two export steps open to the test.
template <class Action> class Exposed : public Action {
public:
    using Action::CreatePackage;
    using Action::SaveAsPDF;
};

inline std::string Logon()
{
    GString logon;
    PSystem::GetLogonName(logon);
    return Text(logon);
}

// "Plug-in Error: " and the text.
inline std::string PluginError(const std::string& text)
{
    return "Plug-in Error: " + text;
}

class HostExportTest : public qttest::ToolkitTest {
protected:
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        fTemp = fSandbox.Path("global-temp");
        ASSERT_TRUE(testsupport::StartPluginTools(fTemp));

        testsupport::OstreletSetup proof;
        proof.fName = "Proof";
        proof.fGuid = "GUID-PROOF";
        proof.fBuild = 637640;
        proof.fDefaultProjectPrefs = false;
        proof.fProjectPrefs = testsupport::PluginSettingsText({{"IncludeFilePackage", "false"}});
        ASSERT_TRUE(testsupport::BuildOstreletWorld({proof}));
        fRequest = std::make_unique<GCPTSaveAsProperties>(Utf8("Proof"));
        ASSERT_FALSE(fRequest->GetJobOptionsFile().IsEmpty());

        ResetHost();
    }
    void TearDown() override
    {
        // Every interface the export queried was released again.
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(nullptr);
        fHostStore.reset();
        fRequest.reset();
        testsupport::StopPluginTools();
        qttest::ToolkitTest::TearDown();
    }

    // A fresh recording host (or `host`) in place of the last one.
    void ResetHost(std::unique_ptr<RecordingHost> host = nullptr)
    {
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(nullptr);
        fHostStore = host ? std::move(host) : std::make_unique<RecordingHost>();
        fHost = fHostStore.get();
        SetHostServices(fHost);
    }

    // From here on every trace line of the test goes to TraceText().
    void CaptureTrace()
    {
        const std::string folder = fSandbox.Path("debug");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_TRUE(testsupport::WriteFile(folder + "/HostExport.tpr",
            "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r"));
        GTrace::SetInstance(new GTrace(GPathName(Utf8(folder)), GString("HostExport"),
            GAutoPtr<GOutStream, GDeletePtr>(new GMemoryOutStream(fTrace), true)));
    }
    std::string TraceText() const
    {
        return std::string(
            reinterpret_cast<const char*>(fTrace.GetBytes()), static_cast<size_t>(fTrace.GetLength()));
    }

    GGPCPluginCSSettings& Settings() { return fRequest->GetPluginSettings(); }
    std::string JobOptions() const { return Native(fRequest->GetJobOptionsFile()); }
    // Where the exports of this test go.
    GPathName Folder() const { return GPathName(Utf8(OutputFolder())); }
    std::string OutputFolder() const { return fTemp + "/" + Logon() + "/Proof"; }
    IDFile File(const std::string& name) const { return IDFile::FromPOSIXPath(fSandbox.Path(name)); }

    // An open document with pages 101, 102, ... that is the front document.
    HostID AddFrontDocument(const std::string& name = "Report.indd", int pages = 2)
    {
        RecordingHost::DocumentState document;
        document.fName = PMString(name.c_str(), -1, PMString::kEncodingUTF8);
        document.fFile = File(name);
        for (int i = 0; i < pages; ++i)
            document.fPages.push_back(static_cast<UID>(101 + i));
        fHost->fFrontDocument = fHost->AddDocument(document);
        return fHost->fFrontDocument;
    }

    // The single command of that class the export made.
    const RecordingHost::CommandState& OnlyCommand(ClassID commandClass) const
    {
        const std::vector<HostID> commands = fHost->GetCommands(commandClass);
        EXPECT_EQ(commands.size(), 1u);
        static const RecordingHost::CommandState none;
        return commands.empty() ? none : fHost->GetCommand(commands.front());
    }

    std::string fTemp;
    RecordingHost* fHost = nullptr;
    std::unique_ptr<RecordingHost> fHostStore;
    std::unique_ptr<GCPTSaveAsProperties> fRequest;
    GBuffer fTrace;
};

} // namespace hosttest
