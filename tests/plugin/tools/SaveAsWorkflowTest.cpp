// test-resource-lock: GIPC_PP
// One export from request to announcement over a sandboxed Ostrelet world:
// which action acts on a request, where the results go (and where they may
// not), what the user is told when something fails, and what a listening
// stand-in Ostrelet gets for the PDF and the package.
#include "GCPTSaveAsAction.h"
#include "GCPTSaveAsTool.h"

#include "ChildProcess.h"
#include "DEZarizoTools.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GGPCPluginCSSettings.h"
#include "GPPActorRegistry.h"
#include "GPPJobInfo.h"
#include "GPPSettings.h"
#include "PUNIXIPMutexImp.h"
#include "PUNIXSharedMemoryObject.h"
#include "GUTF8Encoding.h"
#include "GUserMessage.h"
#include "OstreletLog.h"
#include "OstreletWorld.h"
#include "PSystem.h"
#include "Sandbox.h"
#include "PathProbes.h"
#include "PluginToolsWorld.h"
#include "RecordingUserMessage.h"
#include "TextProbes.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::Native;
using testsupport::Text;
using testsupport::Utf8;

namespace fs = std::filesystem;

// Returns the user's logon name as a std::string; every per-user output folder checked below is
// named after it, as fTemp/<logon>/<Ostrelet folder>.
std::string Logon()
{
    GString logon;
    PSystem::GetLogonName(logon);
    return Text(logon);
}

// An action whose "export" writes a real file into the folder it is given,
// as the host does: the PDF named after the document, the package folder
// named after it plus " Folder".
class FileAction : public GCPTSaveAsAction {
public:
    // The document name is the base of both outputs: with the default "Report" the PDF becomes
    // "Report.pdf" and the package "Report Folder", which are the names the tests expect.
    explicit FileAction(const std::string& document = "Report")
        : fDocument(document)
    {
    }

    // Counts every call to SaveAsPDF, failing ones included, so a test can tell whether the export
    // reached the action at all or stopped earlier, for example while extracting the job options.
    int fExports = 0;
    // When false, SaveAsPDF records fFailureText as the last error and returns false without
    // writing anything.
    bool fPDFResult = true;
    std::string fFailureText;
    // Each folder SaveAsPDF was given, in call order; it is recorded before any failure path, so
    // the tests can check where an export would have written.
    std::vector<std::string> fFolders;
    // Called inside SaveAsPDF, while the export runs.
    std::function<void()> fDuringExport;

protected:
    bool SaveAsPDF(const GCPTSaveAsProperties& request, const GPathName& folder) override
    {
        ++fExports;
        // Recorded first, so even an export that fails or is stopped leaves its folder in
        // fFolders.
        fFolders.push_back(Native(folder));
        // Runs before the request is read, so a signal sent from inside the export (as the stop
        // test does) can be checked not to disturb the request still being served.
        if (fDuringExport)
            fDuringExport();
        // The request must still be whole here.
        fSeenName = Text(request.GetName());
        if (!fPDFResult) {
            SetLastError(Utf8(fFailureText));
            return false;
        }
        GPathName pdf;
        // GetUniquePDFFilePath picks a free PDF name in the folder; the file's body carries the
        // request's name so its content ties back to this export.
        GetUniquePDFFilePath(folder, Utf8(fDocument), pdf);
        EXPECT_TRUE(testsupport::WriteFile(Native(pdf), "%PDF-1.4\n" + fSeenName + "\n"));
        // Hands the path back to the base class, where the tests read it through GetSaveAsPDF.
        SetSaveAsPDF(pdf);
        return true;
    }
    bool CreatePackage(const GPathName& folder) override
    {
        GPathName package;
        // GetUniqueFolderPath only chooses the path and never creates its leaf, as
        // UniqueFolderPathLeavesTheFolderToTheCaller shows, so CreateFolder on the next line is
        // what makes the package exist.
        GetUniqueFolderPath(folder, Utf8(fDocument + " Folder"), package);
        GFileSystem::CreateFolder(package);
        SetPackagePath(package);
        return true;
    }

public:
    // The name read from the request during the last export; it stays empty when SaveAsPDF was
    // never reached.
    std::string fSeenName;

private:
    std::string fDocument;
};

// An action that reserves its PDF's name as the host's actions do, and then
// ends the way it is told: written (in place) or not, failed, or thrown.
class ReservingAction : public GCPTSaveAsAction {
public:
    // cExported writes the PDF and succeeds, cFailed fails with nothing written,
    // cFailedAfterWriting writes and then fails, and cThrown throws before writing anything.
    enum class End { cExported, cFailed, cFailedAfterWriting, cThrown };
    End fEnd = End::cExported;
    // Path of the reserved PDF; it is cleared at the start of every call, so it stays empty when
    // the reservation itself fails, and the test rejects that outcome.
    std::string fReserved;

protected:
    bool SaveAsPDF(const GCPTSaveAsProperties&, const GPathName& folder) override
    {
        fReserved.clear();
        GPathName pdf;
        // A failed reservation ends the export without setting a last error of its own.
        if (!ReservePDFFilePath(folder, Utf8("Report"), pdf))
            return false;
        fReserved = Native(pdf);
        // The reservation must leave either the PDF file itself or at least an existing folder for
        // it.
        EXPECT_TRUE(fs::is_regular_file(fReserved) || fs::is_directory(fs::path(fReserved).parent_path()));
        if (fEnd == End::cExported || fEnd == End::cFailedAfterWriting) {
            EXPECT_TRUE(testsupport::WriteFile(fReserved, "%PDF-1.4\n"));
        }
        if (fEnd == End::cThrown)
            throw GSimpleException(cGeneralExceptionID);
        if (fEnd != End::cExported) {
            SetLastError(Utf8("failed"));
            return false;
        }
        SetSaveAsPDF(pdf);
        return true;
    }
    bool CreatePackage(const GPathName&) override { return true; }
};

// Keeps every event code the subject reports, in the order received, so the tests can compare
// whole sequences.
class EventRecorder : public GObserverT<> {
public:
    void Update(GSubjectT<>*, int event) override { fEvents.push_back(event); }
    using GObserverT<>::Update;
    std::vector<int> fEvents;
};

// Builds the description of one registered Ostrelet; the GUID depends only on the build and the
// name's length ("Proof" at 637640 gives "GUID-637640-5"), so calling it again with the same
// arguments finds the same context archive.
testsupport::OstreletSetup Ostrelet(const std::string& name, int build, bool package = false)
{
    testsupport::OstreletSetup setup;
    setup.fName = name;
    setup.fGuid = "GUID-" + std::to_string(build) + "-" + std::to_string(name.size());
    setup.fBuild = build;
    setup.fDefaultProjectPrefs = false;
    // Only IncludeFilePackage is written to the project preferences; the package argument decides
    // whether exports also make a package folder.
    setup.fProjectPrefs = testsupport::PluginSettingsText({{"IncludeFilePackage", package ? "true" : "false"}});
    return setup;
}

class SaveAsWorkflowTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // The plug-in tools run against a temporary folder inside the sandbox, so every extraction
        // and output folder can be listed and checked.
        fTemp = fSandbox.Path("global-temp");
        ASSERT_TRUE(testsupport::StartPluginTools(fTemp));
        // Messages shown to the user are collected in fShown instead of opening boxes; TearDown
        // clears the instance before stopping the tools.
        GUserMessage::SetInstance(new testsupport::RecordingUserMessage(fShown));
    }
    void TearDown() override
    {
        GUserMessage::SetInstance(nullptr);
        testsupport::StopPluginTools();
    }

    // For example, with the Ostrelet "Proof" this is fTemp/<logon>/Proof, the folder the first
    // export of that Ostrelet writes into.
    std::string OutputFolder(const std::string& ostrelet) const { return fTemp + "/" + Logon() + "/" + ostrelet; }

    // A stand-in Ostrelet that listens until it has logged `jobs` records.
    std::unique_ptr<testsupport::ChildProcess> StartOstrelet(int jobs)
    {
        // The child logs each job it receives to LogPath, checks every 5 ms and exits after `jobs`
        // records; waiting until it is ready keeps the export from running before it listens.
        auto child = std::make_unique<testsupport::ChildProcess>(PRINTER_PROCESSOR_PATH,
            std::vector<std::string>{"--log", LogPath(), "--tick-ms", "5", "--exit-after", std::to_string(jobs)});
        EXPECT_TRUE(testsupport::WaitUntilReady(*child));
        return child;
    }
    std::string LogPath() const { return fSandbox.Path("ostrelet.log"); }

    // The logged records, each split into its tab-separated fields.
    std::vector<std::vector<std::string>> LogRecords() const
    {
        // Parses the whole log file on each call, so the result holds every record written since
        // the file was last removed.
        return testsupport::OstreletLogRecords(testsupport::ReadFile(LogPath()));
    }

    std::string fTemp;
    testsupport::ShownMessages fShown;
};

// The text shown when nothing takes the hand-off because no Ostrelet is listening.
const std::string cLaunchManually =
    "Unable to automatically launch Ostrelet. Launch the Ostrelet manually and try again.";
const std::string cErrorTitle = "Export to Ostrelet error";

// A request names an Ostrelet; only the enabled action exports, emits cSaveAsSucceeded and nothing
// else, and a request with an empty name reaches no action.
TEST_F(SaveAsWorkflowTest, OnlyTheEnabledActionActsOnANamedRequest)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640)}));
    struct Case {
        const char* fLabel;
        bool fDocumentEnabled;
        bool fBookEnabled;
        const char* fName;
        int fDocumentExports;
        int fBookExports;
        std::vector<int> fDocumentEvents;
        std::vector<int> fBookEvents;
    };
    const std::vector<Case> cases = {
        {"document", true, false, "Proof", 1, 0, {cSaveAsSucceeded}, {}},
        {"book", false, true, "Proof", 0, 1, {}, {cSaveAsSucceeded}},
        {"neither", false, false, "Proof", 0, 0, {}, {}},
        {"empty name", true, false, "", 0, 0, {}, {}},
    };
    // Each case builds fresh actions and observers, so counts and events never carry over from an
    // earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        FileAction document;
        FileAction book("Catalog");
        document.SetEnabled(c.fDocumentEnabled);
        book.SetEnabled(c.fBookEnabled);
        EventRecorder documentEvents;
        EventRecorder bookEvents;
        document.Attach(&documentEvents, 1);
        book.Attach(&bookEvents, 1);
        // Both actions receive the same request through the shared signal; the case table decides
        // which of them should act on it.
        const GCPTSaveAsProperties request(Utf8(c.fName));
        GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request);
        EXPECT_EQ(document.fExports, c.fDocumentExports);
        EXPECT_EQ(book.fExports, c.fBookExports);
        EXPECT_EQ(documentEvents.fEvents, c.fDocumentEvents);
        EXPECT_EQ(bookEvents.fEvents, c.fBookEvents);
    }
}

TEST_F(SaveAsWorkflowTest, ASecondExportGoesIntoANewSubfolder)
{
    // The Ostrelet is registered with the file package included, so every export here also makes a
    // package folder.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640, true)}));
    FileAction action;
    GCPTSaveAsProperties request(Utf8("Proof"));
    // The request takes its build number and plug-in settings from the registered Ostrelet.
    EXPECT_EQ(request.GetBuildNumber(), 637640);
    ASSERT_TRUE(request.GetPluginSettings().IsFilePackageIncluded());

    const std::string folder = OutputFolder("Proof");
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request);
    EXPECT_EQ(Native(action.GetSaveAsPDF()), folder + "/Report.pdf");
    EXPECT_EQ(Native(action.GetPackagePath()), folder + "/Report Folder");
    EXPECT_TRUE(fs::is_regular_file(folder + "/Report.pdf"));
    EXPECT_TRUE(fs::is_directory(folder + "/Report Folder"));
    // Nobody else may look into the user's output folder.
    struct stat info {};
    // lstat is used so the check applies to the folder itself and not to a link target.
    ASSERT_EQ(lstat((fTemp + "/" + Logon()).c_str(), &info), 0);
    // A mask of 077 keeps the group and other permission bits; all of them must be clear.
    EXPECT_EQ(info.st_mode & 077, 0u);

    // The same request again: "Report.pdf" is already taken in the Ostrelet's folder, so the
    // export goes into a new subfolder with a 5-character name, for example folder/<5
    // chars>/Report.pdf.
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request);
    const fs::path second = Native(action.GetSaveAsPDF());
    EXPECT_EQ(second.filename(), "Report.pdf");
    EXPECT_EQ(second.parent_path().parent_path(), fs::path(folder));
    EXPECT_EQ(second.parent_path().filename().string().size(), 5u);
    EXPECT_TRUE(fs::is_regular_file(second));
    // The package follows its PDF: the folder holding the PDF.
    EXPECT_EQ(fs::path(Native(action.GetPackagePath())), second.parent_path() / "Report Folder");
    // The first export's PDF is left where it was.
    EXPECT_TRUE(fs::is_regular_file(folder + "/Report.pdf"));
    EXPECT_TRUE(fShown.fErrors.empty());

    // The exports use the request's job options, extracted once with the
    // request: only that folder stays beside the user's, not one per export.
    std::vector<std::string> items;
    for (const auto& entry : fs::directory_iterator(fTemp))
        items.push_back(entry.path().filename().string());
    std::sort(items.begin(), items.end());
    // The job options folder is the first path component of the request's job options file, taken
    // relative to fTemp.
    const std::string jobOptionsFolder =
        fs::path(Native(request.GetJobOptionsFile())).lexically_relative(fTemp).begin()->string();
    std::vector<std::string> expected = {jobOptionsFolder, Logon()};
    std::sort(expected.begin(), expected.end());
    // Exactly two entries may stay in fTemp: that extraction folder and the user's output folder.
    EXPECT_EQ(items, expected);
}

// An error that stops the extraction (here the registry's application path,
// from which no build number can be read) is named as itself, not as an
// Ostrelet that is not there, and leaves no extraction folder behind.
TEST_F(SaveAsWorkflowTest, AnErrorThatStopsTheExtractionKeepsItsOwnCause)
{
    // The registry entry is changed after the world is built, so the Ostrelet exists but its
    // application path is relative.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640)}));
    {
        GPPActorRegistry registry;
        GPPSettings settings;
        ASSERT_TRUE(registry.GetActor(Utf8("Proof"), settings));
        // The relative path is what the error below reports as "not absolute".
        settings.ApplicationPath = GPathName(Utf8("Applications/Proof.app"));
        ASSERT_TRUE(registry.Update(Utf8("Proof"), settings));
    }
    FileAction action;
    GCPTSaveAsTool tool(action, nullptr);
    tool.SetPrinterName(Utf8("Proof"));
    // The export is started through the tool, so extraction runs first and the action is never
    // reached.
    tool.ExportToPDF();
    EXPECT_EQ(action.fExports, 0);
    ASSERT_EQ(fShown.fErrors.size(), 1u);
    EXPECT_EQ(fShown.fErrors[0].first, cErrorTitle);
    EXPECT_EQ(fShown.fErrors[0].second.rfind("Plug-in Error: ", 0), 0u) << fShown.fErrors[0].second;
    EXPECT_NE(fShown.fErrors[0].second.find("not absolute"), std::string::npos) << fShown.fErrors[0].second;
    // The failed extraction leaves nothing in fTemp except the user's output folder.
    for (const auto& entry : fs::directory_iterator(fTemp))
        EXPECT_EQ(entry.path().filename().string(), Logon());
}

// What an export reserved for its PDF (the name at the top, or a numbered
// folder when an earlier export has the name) goes again when the export
// fails or an exception ends it, unless something was written into it; a
// finished export's PDF stays. The list of items to delete keeps none of it.
TEST_F(SaveAsWorkflowTest, WhatAnExportReservedGoesWithItUnlessWrittenInto)
{
    using End = ReservingAction::End;
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640)}));
    const std::string folder = OutputFolder("Proof");
    // The plug-in's preference file, which holds the list of items to delete.
    const std::string prefs = fSandbox.Home()
        + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign/OstrelPlugins.pref";
    // Whether the list names anything in the Ostrelet's folder (the
    // request's extraction folder lies elsewhere).
    const auto listed = [&prefs, &folder] {
        // The file is read as UTF-16 and searched for the Ostrelet's output folder; any trailing
        // odd byte is dropped by the division by 2.
        const std::string bytes = testsupport::ReadFile(prefs);
        return QString::fromUtf16(reinterpret_cast<const ushort*>(bytes.data()), int(bytes.size() / 2))
            .contains(QString::fromStdString(folder));
    };
    const struct {
        const char* what;
        End end;
        bool stays;
    } cases[] = {
        {"exported", End::cExported, true},
        {"failed", End::cFailed, false},
        {"failed after writing", End::cFailedAfterWriting, true},
        {"thrown", End::cThrown, false},
    };
    // Every case runs twice, once with "Report.pdf" free and once with it already taken by an
    // earlier export.
    for (const bool taken : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (taken ? ", the name taken" : ", the name free"));
            // A clean folder for each case, so a reservation left over from an earlier case cannot
            // be mistaken for this one.
            fs::remove_all(folder);
            fs::create_directories(folder);
            if (taken) {
                ASSERT_TRUE(testsupport::WriteFile(folder + "/Report.pdf", "%PDF-1.4\nearlier\n"));
            }
            ReservingAction action;
            action.SetEnabled(true);
            action.fEnd = c.end;
            const GCPTSaveAsProperties request(Utf8("Proof"));
            if (c.end == End::cThrown) {
                // Only the thrown case lets the exception through the signal to the caller; the
                // failing cases return normally.
                EXPECT_THROW(GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request), GException);
            } else {
                GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request);
            }
            ASSERT_FALSE(action.fReserved.empty());
            const fs::path reserved = action.fReserved;
            // With the name free the reservation sits directly in the Ostrelet's folder; with it
            // taken it sits in a numbered subfolder.
            EXPECT_EQ(reserved.parent_path() == fs::path(folder), !taken) << reserved;
            EXPECT_EQ(fs::exists(reserved), c.stays) << reserved;
            // The reserved file's folder survives when the file stays, or when it is the
            // Ostrelet's folder itself; with the name taken and nothing written, the numbered
            // subfolder goes too.
            EXPECT_EQ(fs::exists(reserved.parent_path()), c.stays || !taken) << reserved;
            if (taken) {
                // The earlier export's PDF keeps its contents in every case.
                EXPECT_EQ(testsupport::ReadFile(folder + "/Report.pdf"), "%PDF-1.4\nearlier\n");
            }
            EXPECT_FALSE(listed());
        }
    }
}

TEST_F(SaveAsWorkflowTest, UniqueFolderPathLeavesTheFolderToTheCaller)
{
    // None of these folders exists yet when the test starts.
    const GPathName folder(Utf8(fSandbox.Path("deep/new/folder")));
    GPathName out;
    GCPTSaveAsAction::GetUniqueFolderPath(folder, Utf8("Report Folder"), out);
    EXPECT_EQ(Native(out), fSandbox.Path("deep/new/folder/Report Folder"));
    // The parent folders are created on the way, but the returned leaf is not.
    EXPECT_TRUE(fs::is_directory(fSandbox.Path("deep/new/folder")));
    EXPECT_FALSE(fs::exists(Native(out)));
    fs::create_directory(Native(out));
    // Once "Report Folder" exists, the same call returns a different path whose leaf still has
    // that name, which places it in another folder.
    GCPTSaveAsAction::GetUniqueFolderPath(folder, Utf8("Report Folder"), out);
    EXPECT_EQ(fs::path(Native(out)).filename(), "Report Folder");
    EXPECT_NE(Native(out), fSandbox.Path("deep/new/folder/Report Folder"));
}

TEST_F(SaveAsWorkflowTest, AnOstreletNameIsOneHarmlessFolder)
{
    // Each slash and each tab becomes "_", a name made only of dots has each dot replaced, and
    // dots inside a longer name stay, so "../../etc" becomes ".._.._etc"; accented letters are
    // kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Proof Desk", "Proof Desk"},
        {"../../etc", ".._.._etc"},
        {"..", "__"},
        {".", "_"},
        {"a/b", "a_b"},
        {"tab\there", "tab_here"},
        {"Épreuve", "Épreuve"},
    };
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Text(GCPTSaveAsAction::GetOutputFolderName(Utf8(name))), folder);
    }

    // Registered under a name that climbs: the results stay in the user's folder.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("../Escape", 637640)}));
    FileAction action;
    const GCPTSaveAsProperties request(Utf8("../Escape"));
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request);
    ASSERT_EQ(action.fFolders.size(), 1u);
    // The export is given fTemp/<logon>/.._Escape, and nothing appears beside the user's folder.
    EXPECT_EQ(action.fFolders[0], OutputFolder(".._Escape"));
    EXPECT_FALSE(fs::exists(fTemp + "/Escape"));
}

TEST_F(SaveAsWorkflowTest, AForeignOrLinkedOutputFolderIsRefused)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640)}));
    const std::string elsewhere = fSandbox.Path("elsewhere");
    fs::create_directories(elsewhere);
    // The user's own output folder; every case replaces it with a link or a folder in a state that
    // must be refused.
    const std::string own = fTemp + "/" + Logon();
    struct Case {
        const char* fLabel;
        std::function<bool()> fPrepare;
    };
    const std::vector<Case> cases = {
        {"user folder is a link", [&] { fs::create_directory_symlink(elsewhere, own); return true; }},
        {"Ostrelet folder is a link",
            [&] {
                fs::create_directory(own);
                fs::create_directory_symlink(elsewhere, own + "/Proof");
                return true;
            }},
        {"user folder of another user",
            [&] {
                fs::create_directory(own);
                // chown to another owner succeeds only for root; otherwise the case reports false
                // and is skipped.
                return geteuid() == 0 && chown(own.c_str(), 65534, 65534) == 0;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // The user's folder is removed between cases so each case prepares it from nothing.
        testsupport::RemoveTree(own);
        fShown.fErrors.clear();
        if (!c.fPrepare())
            continue;  // only root can give a folder away
        FileAction action;
        GCPTSaveAsTool tool(action, nullptr);
        tool.SetPrinterName(Utf8("Proof"));
        tool.ExportToPDF();
        EXPECT_EQ(action.fExports, 0);
        // Nothing may be written through a link into the folder it points to.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // All three cases end with the same access error text, shown once under the common title.
        EXPECT_EQ(Text(action.GetLastError()), "Plug-in Error: User does not have the correct access to the file");
        ASSERT_EQ(fShown.fErrors.size(), 1u);
        EXPECT_EQ(fShown.fErrors[0].first, cErrorTitle);
    }
}

TEST_F(SaveAsWorkflowTest, AnArchiveGoneWhenTheOstreletIsChosenFailsTheExportWithItsText)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640), Ostrelet("Proof Desk", 637640)}));
    FileAction action;
    GCPTSaveAsTool tool(action, nullptr);
    EventRecorder events;
    // The observer sees both exports, so the two failures can be checked in order.
    action.Attach(&events, -1);

    // A failure of the host first, then the archive gone: the newer text wins.
    action.fPDFResult = false;
    action.fFailureText = "Plug-in Error: PDF Export command not found";
    tool.SetPrinterName(Utf8("Proof Desk"));
    tool.ExportToPDF();
    action.fPDFResult = true;
    // The context archive is removed after the Ostrelet was registered, so only the second export
    // finds it gone.
    fs::remove(testsupport::ContextArchivePath(Ostrelet("Proof Desk", 637640).fGuid));
    tool.SetPrinterName(Utf8("Proof Desk"));
    tool.ExportToPDF();

    EXPECT_EQ(events.fEvents, (std::vector<int>{cSaveAsFailed, cSaveAsFailed}));
    // Only the first export reached SaveAsPDF; the second stopped at the missing archive.
    EXPECT_EQ(action.fExports, 1);
    const std::string gone = "Unable to read the context archive of Proof Desk: the archive is missing. Recreate "
                             "the Ostrelet and try again.";
    // The last error now holds the archive's text and no longer the earlier failure's.
    EXPECT_EQ(Text(action.GetLastError()), gone);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {cErrorTitle, "Plug-in Error: PDF Export command not found"},
        {cErrorTitle, gone},
    };
    EXPECT_EQ(fShown.fErrors, expected);
}

std::string ArchivePassword()
{
    // The password the context archives are made with, used both to build valid archives and to
    // test candidate passwords against.
    return DEZarizoTools::GetArchivePassword().toLatin1().toStdString();
}

// A password other than the archives' own that fails (or passes) the check
// byte of the first entry of an archive of `entries` made with it.
std::string WrongPasswordFor(const std::string& scratch, std::vector<testsupport::ZipEntry> entries, bool passes)
{
    // Tries at most 5000 candidates; each one rewrites the scratch archive with every entry under
    // that candidate and asks which entries pass the check byte under the archives' own password.
    for (int i = 0; i < 5000; ++i) {
        const std::string candidate = "Wrong-" + std::to_string(i);
        for (auto& entry : entries)
            entry.fPassword = candidate;
        // An archive that cannot be written ends the search with an empty string, which the caller
        // rejects.
        if (!testsupport::WriteZipArchive(scratch, entries))
            return std::string();
        const std::vector<bool> checks = testsupport::ZipPasswordCheckResults(scratch, ArchivePassword());
        // The first candidate whose first entry gives the wanted check result is returned.
        if (!checks.empty() && checks[0] == passes)
            return candidate;
    }
    // No candidate gave the wanted result within the tries.
    return std::string();
}

// The file-size limit of this process for the length of a scope: a write
// past it fails (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &fOld);
        // SIGXFSZ is ignored before the limit is lowered, so the first write past the limit
        // already fails with EFBIG instead of ending the process.
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        // Only the soft limit changes; the hard limit is kept from the old values.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit first and then the old signal handler, the reverse of the
    // constructor.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }

private:
    // The limits in force before this object, restored by the destructor.
    rlimit fOld {};
    void (*fOldHandler)(int) = nullptr;
};

// Every way the job options can fail to come out of the context archive
// ends the export with a text of its own, names the Ostrelet, and leaves
// no extraction folder behind.
TEST_F(SaveAsWorkflowTest, EveryArchiveProblemEndsTheExportWithItsOwnText)
{
    using testsupport::ZipEntry;
    // Entries made with this password open normally; the cases replace it where they need a wrong
    // one.
    const std::string pw = ArchivePassword();
    const std::string prefs = testsupport::PluginSettingsText({{"IncludeFilePackage", "false"}});
    const ZipEntry settings = ZipEntry::File("Project/Project.prefs", prefs, 0644, pw);
    const std::string scratch = fSandbox.Path("scratch.zip");
    const std::vector<ZipEntry> plain = {ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw), settings};
    // Two wrong passwords for the same entries: one that the check byte rejects, and one that
    // passes the check byte but still cannot open the entry.
    const std::string failsCheck = WrongPasswordFor(scratch, plain, false);
    const std::string passesCheck = WrongPasswordFor(scratch, plain, true);
    ASSERT_FALSE(failsCheck.empty());
    ASSERT_FALSE(passesCheck.empty());
    ZipEntry damaged = ZipEntry::File("PrinterFiles/A.joboptions", "A damaged entry", 0644);
    // The stored CRC no longer matches the contents, so reading the entry fails its check; the
    // entry has no password, so only the CRC is wrong.
    damaged.fForcedCrc = 0x12345678;

    const std::string recreate = " Recreate the Ostrelet and try again.";
    const std::string unable = "Unable to read the context archive of ";
    struct Case {
        // Used only in SCOPED_TRACE, so a failure names its case.
        const char* label;
        // The archive's entries; none: the file is `bytes` (no archive when
        // that is empty too).
        std::optional<std::vector<ZipEntry>> entries;
        std::string bytes;
        std::string password;  // for every entry of `entries`, when set
        // A nonzero value limits the file size only while the Ostrelet is chosen and the export
        // starts.
        size_t fileSizeLimit;  // 0: none
        std::string text;      // %1 stands for the Ostrelet's name
    };
    // Each case damages the archive in one way and expects its own text; the wrong password, the
    // damaged entry and the too-large entry are told apart.
    const std::vector<Case> cases = {
        {"archive missing", std::nullopt, "", "", 0, unable + "%1: the archive is missing." + recreate},
        {"not an archive", std::nullopt, "PK\x03\x04 cut short", "", 0,
            unable + "%1: it is not a ZIP archive or it is incomplete." + recreate},
        {"wrong password", plain, "", failsCheck, 0, unable + "%1: the password is wrong." + recreate},
        {"wrong password or damaged", plain, "", passesCheck, 0,
            unable + "%1: the password is wrong or the archive is damaged." + recreate},
        {"damaged entry", std::vector<ZipEntry> {damaged, settings}, "", "", 0,
            unable + "%1: an entry is damaged." + recreate},
        {"entry too large",
            std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", std::string(4 << 20, '\0'), 0644, pw),
                settings},
            "", "", 0, unable + "%1: an entry is too large." + recreate},
        {"name refused",
            std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/../../../A.joboptions", "A", 0644, pw), settings},
            "", "", 0,
            unable + "%1: an entry name cannot be used (it leads outside its folder or is too long or too deep)."
                + recreate},
        {"no job options", std::vector<ZipEntry> {ZipEntry::Folder("PrinterFiles/"), settings}, "", "", 0,
            "Unable to read job options. Reselect the job options setting under the Printer tab and recreate the "
            "Ostrelet again."},
        {"write failed",
            std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", std::string(256 << 10, 'j'), 0644, pw),
                settings},
            "", "", 64 << 10,
            "Unable to write the job options of %1 to the temporary folder. Check the free disk space and try "
            "again."},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a new Ostrelet, "Desk 1", "Desk 2" and so on, and a freshly built world.
        const std::string name = "Desk " + std::to_string(++number);
        testsupport::OstreletSetup setup = Ostrelet(name, 637640);
        ASSERT_TRUE(testsupport::BuildOstreletWorld({setup}));
        const std::string archive = testsupport::ContextArchivePath(setup.fGuid);
        // The archive comes from entries, from raw bytes, or is removed, depending on which field
        // the case sets.
        if (c.entries) {
            std::vector<ZipEntry> entries = *c.entries;
            // The case's password, when set, replaces the one on every entry.
            if (!c.password.empty())
                for (auto& entry : entries)
                    entry.fPassword = c.password;
            ASSERT_TRUE(testsupport::WriteZipArchive(archive, entries));
        } else if (!c.bytes.empty()) {
            ASSERT_TRUE(testsupport::WriteFile(archive, c.bytes));
        } else {
            fs::remove(archive);
        }

        // Messages from the previous case are cleared before this export.
        fShown = testsupport::ShownMessages();
        FileAction action;
        EventRecorder events;
        action.Attach(&events, 0);
        GCPTSaveAsTool tool(action, nullptr);
        {
            // The job options are extracted when the Ostrelet is chosen.
            std::optional<FileSizeLimit> limit;
            // The limit lives in this block only, so the checks and files after it are not
            // limited.
            if (c.fileSizeLimit != 0)
                limit.emplace(c.fileSizeLimit);
            tool.SetPrinterName(Utf8(name));
            tool.ExportToPDF();
        }
        std::string text = c.text;
        // Only the first "%1" is replaced, and only when the text has one.
        if (text.find("%1") != std::string::npos)
            text.replace(text.find("%1"), 2, name);
        EXPECT_EQ(fShown.fErrors, (std::vector<std::pair<std::string, std::string>> {{cErrorTitle, text}}));
        EXPECT_TRUE(fShown.fWarnings.empty());
        EXPECT_EQ(action.fExports, 0);
        // Every failure is reported to observers as exactly one cSaveAsFailed.
        EXPECT_EQ(events.fEvents, std::vector<int> {cSaveAsFailed});
        // No extraction folder stays: only the user's output folder.
        for (const auto& entry : fs::directory_iterator(fTemp))
            EXPECT_EQ(entry.path().filename().string(), Logon());
        // The climbing entry name did not write its file above its folder.
        EXPECT_FALSE(fs::exists(fSandbox.Path("A.joboptions")));
    }
}

// When another user holds every name an extraction folder could take, the
// export ends with its own text, at once, and nothing is thrown to the host.
TEST_F(SaveAsWorkflowTest, WhenEveryExtractionFolderNameIsTakenTheExportSaysSo)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640)}));
    // Fills fTemp with links named 00000 to 99999, taking every extraction folder name the test
    // expects the tool to try.
    for (int n = 0; n < 100000; ++n) {
        char leaf[16];
        std::snprintf(leaf, sizeof leaf, "%05d", n);
        // Each link points to a path that does not exist, so it can never be used as a folder.
        ASSERT_EQ(::symlink("/nowhere", (fTemp + "/" + leaf).c_str()), 0) << leaf;
    }
    FileAction action;
    GCPTSaveAsTool tool(action, nullptr);
    tool.SetPrinterName(Utf8("Proof"));
    // The tool must report the failure through a message and must not throw it to the caller.
    EXPECT_NO_THROW(tool.ExportToPDF());
    EXPECT_EQ(action.fExports, 0);
    EXPECT_EQ(fShown.fErrors,
        (std::vector<std::pair<std::string, std::string>> {{cErrorTitle,
            "Unable to create a temporary folder for the job options of Proof. Check the temporary folder and try "
            "again."}}));
}

// Plug-in settings that cannot be read are named in a warning before the
// export goes on with the default settings; Cancel stops the export there.
TEST_F(SaveAsWorkflowTest, UnreadableSettingsAreAWarningBeforeTheExportGoesOn)
{
    using testsupport::ZipEntry;
    const std::string pw = ArchivePassword();
    const ZipEntry jobOptions = ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw);
    // The settings entry has no password, and its stored CRC is set so it fails its check.
    ZipEntry damaged = ZipEntry::File("Project/Project.prefs", testsupport::PluginSettingsText({{"Trim", "true"}}));
    damaged.fForcedCrc = 0x12345678;
    const std::string defaults
        = " Click OK to export with the default settings (no bleed, no printer marks) or Cancel to stop.";
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        std::string text;
    };
    // An absent settings file, an empty one and a folder of that name all count as no settings; a
    // damaged entry and a too-large one each get their own text.
    const std::vector<Case> cases = {
        {"missing", {jobOptions}, "The context archive of %1 holds no plug-in settings." + defaults},
        {"empty", {jobOptions, ZipEntry::File("Project/Project.prefs", "", 0644, pw)},
            "The context archive of %1 holds no plug-in settings." + defaults},
        {"a folder of that name", {ZipEntry::Folder("Project/Project.prefs/"), jobOptions},
            "The context archive of %1 holds no plug-in settings." + defaults},
        {"damaged", {jobOptions, damaged},
            "The plug-in settings in the context archive of %1 are damaged." + defaults},
        {"too large",
            {jobOptions, ZipEntry::File("Project/Project.prefs", std::string(20 << 20, ' '), 0644, pw)},
            "The plug-in settings in the context archive of %1 are too large to be read." + defaults},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Each case is answered once with OK and once with Cancel, so ten Ostrelets in all, "Desk
        // 1" to "Desk 10".
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (ok ? " OK" : " Cancel"));
            const std::string name = "Desk " + std::to_string(++number);
            testsupport::OstreletSetup setup = Ostrelet(name, 637640);
            ASSERT_TRUE(testsupport::BuildOstreletWorld({setup}));
            ASSERT_TRUE(testsupport::WriteZipArchive(testsupport::ContextArchivePath(setup.fGuid), c.entries));

            fShown = testsupport::ShownMessages();
            // The recorded warning box returns this answer: true for OK, false for Cancel.
            fShown.fWarningAnswer = ok;
            FileAction action;
            EventRecorder events;
            action.Attach(&events, 0);
            GCPTSaveAsTool tool(action, nullptr);
            tool.SetPrinterName(Utf8(name));
            tool.ExportToPDF();
            std::string text = c.text;
            text.replace(text.find("%1"), 2, name);
            EXPECT_EQ(fShown.fWarnings,
                (std::vector<std::pair<std::string, std::string>> {{"Export to Ostrelet warning", text}}));
            // OK goes on to one export; Cancel stops before the action is reached and ends with
            // cSaveAsStopped.
            EXPECT_EQ(action.fExports, ok ? 1 : 0);
            EXPECT_EQ(events.fEvents, std::vector<int> {ok ? cSaveAsSucceeded : cSaveAsStopped});
            // Default settings: no trim marks. OK without a listening
            // Ostrelet ends with the launch message, Cancel with nothing.
            EXPECT_FALSE(tool.GetPluginSettings().IsMarkTrimAllowed());
            // After OK the export reaches the hand-off, and with no listening Ostrelet that ends
            // in one error.
            EXPECT_EQ(fShown.fErrors.size(), ok ? 1u : 0u);
        }
    }
}

TEST_F(SaveAsWorkflowTest, AStopDuringTheExportKeepsTheRequestInUse)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640), Ostrelet("Other", 637640)}));
    FileAction action;
    EventRecorder events;
    action.Attach(&events, 0);
    // While the export runs, a stop is sent for another Ostrelet's request; the failing export
    // still ends as stopped.
    action.fDuringExport = [] {
        const GCPTSaveAsProperties other(Utf8("Other"));
        GSignal<GCPTSaveAsProperties>::GetSignal(cStopSaveAsSignalID)->Send(other);
    };
    // The export fails, so the stop that arrived meanwhile decides the outcome.
    action.fPDFResult = false;
    const GCPTSaveAsProperties request(Utf8("Proof"));
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request);
    // The request being served was not replaced by the stop's request, either for the action or
    // for its printer name.
    EXPECT_EQ(action.fSeenName, "Proof");
    EXPECT_EQ(Text(action.GetPrinterName()), "Proof");
    EXPECT_EQ(events.fEvents, std::vector<int>{cSaveAsStopped});
    // The stop flag is cleared once the stopped export has ended.
    EXPECT_FALSE(action.IsStopRequested());

    // A stop that comes too late for a successful export changes nothing.
    action.fPDFResult = true;
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(request);
    EXPECT_EQ(events.fEvents, (std::vector<int>{cSaveAsStopped, cSaveAsSucceeded}));
}

TEST_F(SaveAsWorkflowTest, APackageIsAURLForNewerBuildsOnly)
{
    struct Case {
        int fBuild;
        bool fURL;
    };
    const std::vector<Case> cases = {
        {0, false}, {-1, false}, {665, false}, {666, true}, {667, false},
        {637639, false}, {637640, true}, {999999, true},
    };
    const GPathName package(Utf8("/tmp/u/Proof/A b%#é Folder"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fBuild);
        EXPECT_EQ(Text(GCPTSaveAsTool::GetPackageText(package, c.fBuild)),
            c.fURL ? "file:///tmp/u/Proof/A%20b%25%23%C3%A9%20Folder?isinddpkg=true" : "/tmp/u/Proof/A b%#é Folder");
    }
}

TEST_F(SaveAsWorkflowTest, TheOstreletGetsThePDFThenThePackage)
{
    struct Case {
        int fBuild;
        bool fPackage;
        bool fURL;
    };
    const std::vector<Case> cases = {
        {637640, false, false},
        {637639, true, false},
        {637640, true, true},
        {666, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fBuild) + (c.fPackage ? " with package" : ""));
        // A distinct name per case, so each case writes into its own output folder.
        const std::string name = "Proof " + std::to_string(c.fBuild) + (c.fPackage ? " P" : "");
        ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet(name, c.fBuild, c.fPackage)}));
        // The log is removed first, so only this case's records are read.
        fs::remove(LogPath());
        FileAction action("A b");
        GCPTSaveAsTool tool(action, nullptr);
        tool.SetPrinterName(Utf8(name));
        // One record for the PDF, plus one for the package when it is included.
        const int jobs = c.fPackage ? 2 : 1;
        auto ostrelet = StartOstrelet(jobs);
        tool.ExportToPDF();
        // The Ostrelet exits by itself once it has logged `jobs` records, so a zero exit within 20
        // s shows everything arrived.
        ASSERT_EQ(ostrelet->Wait(20000), 0);
        EXPECT_TRUE(fShown.fErrors.empty());

        const std::string folder = OutputFolder(name);
        std::vector<std::string> paths = {folder + "/A b.pdf"};
        if (c.fPackage) {
            const std::string package = folder + "/A b Folder";
            EXPECT_TRUE(fs::is_directory(package));
            // Only spaces need encoding in this expected URL.
            std::string url = "file://";
            for (const char ch : package)
                url += ch == ' ' ? std::string("%20") : std::string(1, ch);
            paths.push_back(c.fURL ? url + "?isinddpkg=true" : package);
        }
        const auto records = LogRecords();
        ASSERT_EQ(records.size(), paths.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // The expected last field is the record that GPPJobInfo serializes for the same job,
            // so both sides are built the same way.
            const GPPJobInfo job(Utf8(Logon()), GPathName(Utf8(paths[i])), Utf8(name), Utf8("10987"), 1, GString());
            GString record;
            job.ToGString(record);
            // The fields in order: a fixed code, this process's id, the logon, the path, the
            // Ostrelet's name, fixed values, "valid", and the serialized record.
            const std::vector<std::string> expected = {"145", std::to_string(::getpid()), Logon(), paths[i], name,
                "10987", "1", "", "valid", Text(record)};
            EXPECT_EQ(records[i], expected);
        }
    }
}

TEST_F(SaveAsWorkflowTest, WithoutAListeningOstreletTheUserIsAskedToLaunchIt)
{
    // The package is included, yet only one message is expected.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640, true)}));
    FileAction action;
    GCPTSaveAsTool tool(action, nullptr);
    tool.SetPrinterName(Utf8("Proof"));
    tool.ExportToPDF();
    // The PDF is written before the hand-off fails.
    EXPECT_TRUE(fs::is_regular_file(OutputFolder("Proof") + "/Report.pdf"));
    // One box for the PDF; the package is not announced after it.
    const std::vector<std::pair<std::string, std::string>> expected = {{cErrorTitle, cLaunchManually}};
    EXPECT_EQ(fShown.fErrors, expected);
}

// The file of a shared-memory object of the sandbox.
std::string ObjectFile(const char* name)
{
    // MakeObjectName turns the short name into the object's full name, and the object's file lies
    // under /dev/shm.
    const GBuffer full = PUNIXSharedMemoryObject::MakeObjectName(GBuffer(name));
    return "/dev/shm" + std::string(reinterpret_cast<const char*>(full.GetBytes()), size_t(full.GetLength()));
}

TEST_F(SaveAsWorkflowTest, WhatBlocksTheHandOffIsNamedToTheUser)
{
    const struct {
        const char* what;
        bool anotherUser;
        std::string text;
    } cases[] = {
        {"an Ostrelet holding the list's lock", false,
            "An Ostrelet that does not respond blocks the hand-off. Quit the Ostrelets and try again."},
        {"another user's list", true,
            "Another user's shared messaging object blocks the hand-off to the Ostrelets. Ask that user to quit "
            "their Ostrelets, or restart the computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving the object to another owner needs root, so that case is skipped otherwise.
        if (c.anotherUser && ::geteuid() != 0)
            continue;
        ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", 637640, false)}));
        fShown.fErrors.clear();
        // Both cases check the file of the same lock object.
        const std::string lockObject = ObjectFile("BrvShLGIPC_PP");
        if (c.anotherUser) {
            // Another user made the list's lock before this user's first
            // start: the tools still start, and the export says why the
            // Ostrelets get nothing.
            testsupport::StopPluginTools();
            ::unlink(lockObject.c_str());
            ::unlink(ObjectFile("BrvShDGIPC_PP").c_str());
            ASSERT_TRUE(testsupport::WriteFile(lockObject, std::string(80, '\0')));
            // The file is handed to another owner, so this user cannot take it.
            ASSERT_EQ(::chown(lockObject.c_str(), 65534, 65534), 0);
            // The tools must still start while the object belongs to someone else.
            ASSERT_TRUE(testsupport::StartPluginTools(fTemp));
        }
        // A "PrinterProcessor" that holds the list's lock (a hung Ostrelet),
        // or one that merely runs.
        testsupport::ChildProcess ostrelet(
            PRINTER_PROCESSOR_PATH, {"--hold-mutex", c.anotherUser ? "Unrelated" : "GIPC_PP"});
        ASSERT_TRUE(testsupport::WaitUntilReady(ostrelet));
        // A 300 ms bound makes the blocked hand-off give up quickly; it is set back to 0 right
        // after the export, before any check can fail.
        PUNIXIPMutexImp::SetWaitBoundMilliseconds(300);
        FileAction action;
        GCPTSaveAsTool tool(action, nullptr);
        tool.SetPrinterName(Utf8("Proof"));
        tool.ExportToPDF();
        PUNIXIPMutexImp::SetWaitBoundMilliseconds(0);
        const std::vector<std::pair<std::string, std::string>> expected = {{cErrorTitle, c.text}};
        EXPECT_EQ(fShown.fErrors, expected);
        // The child is ended with SIGTERM and must exit cleanly within 20 s.
        ostrelet.Kill(SIGTERM);
        EXPECT_EQ(ostrelet.Wait(20000), 0);
        // The foreign-owned object is removed and the tools restarted, so the next case starts
        // from an object this user owns.
        if (c.anotherUser) {
            testsupport::StopPluginTools();
            ::unlink(lockObject.c_str());
            ASSERT_TRUE(testsupport::StartPluginTools(fTemp));
        }
    }
}

} // namespace
