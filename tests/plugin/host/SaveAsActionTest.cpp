// The export of the front document through the recording host: which pages
// go out, where the PDF and the package go, the order of the host calls and
// the text of every failure.
#include "GIDCSPSaveAsAction.h"

#include "HostExportFixture.h"

#include "GCPTAbstractAction.h"
#include "GSignal.h"
#include "GSubject.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using namespace hosttest;
using ::testing::ElementsAre;

namespace fs = std::filesystem;

using Action = Exposed<GIDCSPSaveAsAction>;

// Expected text of every case that leaves no page to export. It goes through PluginError like
// every other plug-in error, so a comparison against the bare word "Pages" would fail.
const std::string cPages = PluginError("Pages");

// The fixture starts each test from its recording host. Tests with case tables call ResetHost for
// each case, so that OnlyCommand and GetCalls see only that case's calls.
class SaveAsActionTest : public HostExportTest {
protected:
    // The names of the calls in `names`, in the order the host got them.
    std::vector<std::string> CallOrder(const std::vector<std::string>& names) const
    {
        // Keeps only the calls named in names and folds a run of one name into a single entry, so
        // three SetPDFExportPref calls in a row count once. A name that comes back after another
        // listed call shows up again, so comparing the whole list also proves that no listed call
        // repeats out of place.
        std::vector<std::string> order;
        for (const HostCall& call : fHost->GetCalls()) {
            if (std::find(names.begin(), names.end(), call.fName) != names.end()
                && (order.empty() || order.back() != call.fName))
                order.push_back(call.fName);
        }
        return order;
    }
};

class EventRecorder : public GObserverT<> {
public:
    // Appends each event number in the order the subject sends them. The using-declaration below
    // keeps the base class's other Update overloads visible, because this override would otherwise
    // hide them.
    void Update(GSubjectT<>*, int event) override { fEvents.push_back(event); }
    using GObserverT<>::Update;
    std::vector<int> fEvents;
};

TEST_F(SaveAsActionTest, ExportsEveryPageOfTheFrontDocument)
{
    // A three-page front document gets page UIDs 101, 102 and 103, in that order. The page-range
    // cases rely on the same numbering, for example page "2" becomes 102.
    const HostID document = AddFrontDocument("Report.indd", 3);
    // The PDF is named after the document, not after its file.
    fHost->GetDocument(document).fFile = File("Report draft.indd");
    Action action;
    ASSERT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_TRUE(action.GetLastError().IsEmpty());

    // The PDF takes the document's name with the extension swapped, so "Report.indd" becomes
    // "Report.pdf" directly in the output folder.
    const std::string pdf = OutputFolder() + "/Report.pdf";
    EXPECT_EQ(Native(action.GetSaveAsPDF()), pdf);
    const RecordingHost::CommandState& command = OnlyCommand(kPDFExportCmdBoss);
    EXPECT_EQ(command.fOutputFile.GetPOSIXPath(), pdf);
    // The pages are set explicitly for the front document even though the request names no range.
    EXPECT_TRUE(command.fPagesSet);
    EXPECT_EQ(command.fPagesDocument, document);
    EXPECT_EQ(command.fPages, (std::vector<UID> {101, 102, 103}));
    // Spreads stay off when neither the settings nor the job options ask for them.
    EXPECT_FALSE(command.fSpreads);
    // The output name given to the host is the document's own name, extension included.
    EXPECT_EQ(command.fOutputName.GetUTF8String(), "Report.indd");
    ASSERT_EQ(command.fLoadedJobOptions.size(), 1u);
    EXPECT_EQ(command.fLoadedJobOptions[0].GetPOSIXPath(), JobOptions());
    // Processed exactly once and released afterwards.
    EXPECT_EQ(command.fProcessCount, 1);
    EXPECT_TRUE(command.fReleased);
    // A saved document is not saved again.
    EXPECT_TRUE(fHost->GetCalls("SaveDocument").empty());
    // The output folder is made, the PDF itself is the host's work.
    EXPECT_TRUE(fs::is_directory(OutputFolder()));

    // First the command and its preferences, then the front document and its save check, then the
    // output file, pages and name. The font check comes last, right before processing.
    EXPECT_EQ(CallOrder({"CreateCommand", "LoadPDFExportPrefs", "SetPDFExportPref", "GetFrontDocument",
                  "IsDocumentSaved", "SetOutputFile", "GetPageCount", "SetOutputPages", "SetOutputName",
                  "GetMissingFontCount", "ProcessCommand"}),
        (std::vector<std::string> {"CreateCommand", "LoadPDFExportPrefs", "SetPDFExportPref",
            "GetFrontDocument", "IsDocumentSaved", "SetOutputFile", "GetPageCount", "SetOutputPages",
            "SetOutputName", "GetMissingFontCount", "ProcessCommand"}));
}

TEST_F(SaveAsActionTest, SpreadsFollowThePreferencesAsRead)
{
    struct Case {
        const char* fLabel;
        bool fSetting;
        double fJobOptions;
        bool fSpreads;
    };
    // Spreads are on when either the settings allow them or the job options set kSpreads. Only
    // when both are off does the export go page by page.
    const std::vector<Case> cases = {
        {"neither", false, 0.0, false},
        {"the settings", true, 0.0, true},
        {"the job options", false, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        AddFrontDocument();
        Settings().SetPrintSpreadsAllow(c.fSetting);
        // The job options file this case reads answers kSpreads with the case's value. With 0.0
        // the settings flag alone decides.
        fHost->fJobOptionsValues[JobOptions()] = {{PDFExportPref::kSpreads, c.fJobOptions}};
        Action action;
        ASSERT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
        EXPECT_EQ(OnlyCommand(kPDFExportCmdBoss).fSpreads, c.fSpreads);
    }
}

TEST_F(SaveAsActionTest, PageRanges)
{
    struct Case {
        const char* fLabel;
        int fPageCount;
        bool fUseRange;
        std::string fRange;
        std::vector<UID> fPages;
    };
    // Ranges count pages from 1, and the pages come out in the order the range lists them. A range
    // that selects nothing ends in the cPages error, with no empty export. This covers page 3 of a
    // two-page document, empty text and unreadable text.
    const std::vector<Case> cases = {
        {"second page", 2, true, "2", {102}},
        {"both pages", 2, true, "1-2", {101, 102}},
        {"pages in the range's order", 3, true, "3, 1", {103, 101}},
        {"a range ignored when not used", 2, false, "7", {101, 102}},
        {"page 3 of two", 2, true, "3", {}},
        {"empty range", 2, true, "", {}},
        {"unreadable range", 2, true, "first", {}},
        {"no pages", 0, false, "", {}},
        {"no pages, with a range", 0, true, "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        AddFrontDocument("Report.indd", c.fPageCount);
        // The flag decides whether the text is read at all. For example, "7" on a two-page
        // document succeeds when the flag is false.
        fRequest->SetPageRange(c.fUseRange, Utf8(c.fRange));
        Action action;
        const bool done = action.SaveAsPDF(*fRequest, Folder());
        EXPECT_EQ(done, !c.fPages.empty());
        if (c.fPages.empty()) {
            EXPECT_EQ(Text(action.GetLastError()), cPages);
            // The command is still created, since OnlyCommand finds exactly one, but it is never
            // processed and no PDF path is recorded.
            EXPECT_EQ(OnlyCommand(kPDFExportCmdBoss).fProcessCount, 0);
            EXPECT_TRUE(action.GetSaveAsPDF().IsEmpty());
        } else {
            EXPECT_EQ(OnlyCommand(kPDFExportCmdBoss).fPages, c.fPages);
        }
        // Checked only where a range is used on a document that has pages. There the host's parser
        // is called once, and the recorded call ends with the raw text followed by a 0 argument.
        if (c.fUseRange && c.fPageCount > 0) {
            const std::vector<std::string> parsed = fHost->GetCalls("ParsePageRange");
            ASSERT_EQ(parsed.size(), 1u);
            EXPECT_THAT(parsed[0], ::testing::EndsWith("\"" + c.fRange + "\", 0)"));
        }
    }
}

TEST_F(SaveAsActionTest, AnUnsavedDocumentIsSavedFirst)
{
    const HostID document = AddFrontDocument();
    // An unsaved front document makes the action call SaveDocument with that document's ID. The
    // next check confirms that the host's save took effect.
    fHost->GetDocument(document).fSaved = false;
    Action action;
    ASSERT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_THAT(
        fHost->GetCalls("SaveDocument"), ElementsAre("SaveDocument(" + std::to_string(document) + ")"));
    EXPECT_TRUE(fHost->GetDocument(document).fSaved);
    // Saved before anything is set for the export.
    EXPECT_EQ(CallOrder({"IsDocumentSaved", "SaveDocument", "SetOutputFile", "ProcessCommand"}),
        (std::vector<std::string> {"IsDocumentSaved", "SaveDocument", "SetOutputFile", "ProcessCommand"}));
}

TEST_F(SaveAsActionTest, MissingFontsStopTheExport)
{
    struct Case {
        std::vector<PMString> fFonts;
        std::string fText;
    };
    // The heading is singular for one font and plural for several. Each font follows on its own
    // line, indented four spaces, numbered from 1 in the order the document reports them, with a
    // closing newline.
    const std::vector<Case> cases = {
        {{"Minion Pro"},
            PluginError("Font is Missing! Correct the following font and try again:")
                + "\n    1. Minion Pro\n"},
        {{"Minion Pro", "Gill Sans"},
            PluginError("Fonts are Missing! Correct the following fonts and try again:")
                + "\n    1. Minion Pro\n    2. Gill Sans\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fText);
        ResetHost();
        fHost->GetDocument(AddFrontDocument()).fMissingFonts = c.fFonts;
        Action action;
        EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
        EXPECT_EQ(Text(action.GetLastError()), c.fText);
        // The missing fonts stop the command before it is processed, yet the command is still
        // released.
        EXPECT_EQ(OnlyCommand(kPDFExportCmdBoss).fProcessCount, 0);
        EXPECT_TRUE(OnlyCommand(kPDFExportCmdBoss).fReleased);
    }
}

TEST_F(SaveAsActionTest, ADocumentWhoseFontsCannotBeReadIsExported)
{
    const HostID document = AddFrontDocument();
    fHost->GetDocument(document).fMissingFonts = {"Minion Pro"};
    // Without the document's font-usage interface the missing fonts cannot be read. The export
    // then goes on as if none were missing and is processed once.
    fHost->RemoveInterface(HostObject(HostObjectKind::kDocument, document), IID_IDOCUMENTFONTUSAGE);
    Action action;
    EXPECT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_TRUE(action.GetLastError().IsEmpty());
    EXPECT_EQ(OnlyCommand(kPDFExportCmdBoss).fProcessCount, 1);
}

TEST_F(SaveAsActionTest, EveryExportFailureHasItsText)
{
    struct Case {
        const char* fLabel;
        // fArrange gets the host, the front document's ID and the job options path, so that a case
        // can break the command, the document or the read of the job options.
        std::function<void(RecordingHost&, HostID document, const std::string& jobOptions)> fArrange;
        std::string fText;
    };
    // Each case breaks one step and expects its text through PluginError. The loop also checks
    // that no PDF path is left behind.
    const std::vector<Case> cases = {
        {"export command missing",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommands.insert(kPDFExportCmdBoss);
            },
            "PDF Export command not found"},
        {"no export preferences",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommandInterfaces.insert({kPDFExportCmdBoss, IID_IPDFEXPORTPREFS});
            },
            "Unable to retrieve PDF Export preferences"},
        {"job options unreadable",
            [](RecordingHost& host, HostID, const std::string& jobOptions) {
                host.fJobOptionsResults[jobOptions] = kFailure;
            },
            "Unable to read job options. Reselect the job options setting under the Printer tab and recreate "
            "the "
            "Ostrelet again."},
        {"no system file data",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommandInterfaces.insert({kPDFExportCmdBoss, IID_ISYSFILEDATA});
            },
            "Unable to retrieve system file data"},
        {"no front document",
            [](RecordingHost& host, HostID, const std::string&) { host.fFrontDocument = kNoHostID; },
            "No current document"},
        {"save fails",
            [](RecordingHost& host, HostID document, const std::string&) {
                host.GetDocument(document).fSaved = false;
                host.GetDocument(document).fSaveResult = kFailure;
            },
            "Unable to save current document. Save the document and try again."},
        {"no pages",
            [](RecordingHost& host, HostID document, const std::string&) {
                // An empty page list and a missing page-list interface both report "Pages", the
                // same text as a range that selects nothing.
                host.GetDocument(document).fPages.clear();
            },
            "Pages"},
        {"no page list",
            [](RecordingHost& host, HostID document, const std::string&) {
                host.RemoveInterface(HostObject(HostObjectKind::kDocument, document), IID_IPAGELIST);
            },
            "Pages"},
        // A command that cannot take the pages cannot export them.
        {"no output pages",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommandInterfaces.insert({kPDFExportCmdBoss, IID_IOUTPUTPAGES});
            },
            "PDF Export command not found"},
        {"export fails",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fProcessResults[kPDFExportCmdBoss] = kFailure;
            },
            "Unable to execute PDF Export command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        const HostID document = AddFrontDocument();
        // Arranged after AddFrontDocument, so the document exists to be broken.
        c.fArrange(*fHost, document, JobOptions());
        Action action;
        // An older error is replaced.
        EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
        EXPECT_EQ(Text(action.GetLastError()), PluginError(c.fText));
        EXPECT_TRUE(action.GetSaveAsPDF().IsEmpty());
        EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
        EXPECT_EQ(Text(action.GetLastError()), PluginError(c.fText));
        // When the command could not be created this loop checks nothing. Otherwise every export
        // command the host made must have been released, after both runs.
        for (HostID command : fHost->GetCommands(kPDFExportCmdBoss))
            EXPECT_TRUE(fHost->GetCommand(command).fReleased);
    }
}

TEST_F(SaveAsActionTest, APDFThatExistsGoesIntoANewSubfolder)
{
    AddFrontDocument("Report.indd");
    fs::create_directories(OutputFolder());
    // An existing Report.pdf forces the clash; its contents do not matter.
    ASSERT_TRUE(testsupport::WriteFile(OutputFolder() + "/Report.pdf", "%PDF-1.4\n"));
    Action action;
    ASSERT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    const fs::path pdf = Native(action.GetSaveAsPDF());
    EXPECT_EQ(pdf.filename(), "Report.pdf");
    EXPECT_EQ(pdf.parent_path().parent_path(), fs::path(OutputFolder()));
    // The new subfolder sits directly in the output folder and has a five-character name. The PDF
    // inside keeps the name Report.pdf, and the host is given that full path.
    EXPECT_EQ(pdf.parent_path().filename().string().size(), 5u);
    EXPECT_TRUE(fs::is_directory(pdf.parent_path()));
    EXPECT_EQ(OnlyCommand(kPDFExportCmdBoss).fOutputFile.GetPOSIXPath(), pdf.string());
}

TEST_F(SaveAsActionTest, PackageWithReport)
{
    const HostID document = AddFrontDocument("Report.indd");
    // The package is named after the document, not after its file.
    fHost->GetDocument(document).fFile = File("Report draft.indd");
    Action action;
    // CreatePackage takes only the destination folder; the package is made from the front
    // document.
    ASSERT_TRUE(action.CreatePackage(Folder()));
    EXPECT_TRUE(action.GetLastError().IsEmpty());
    // The package folder is the document's name without its extension, plus " Folder".
    const std::string folder = OutputFolder() + "/Report Folder";
    EXPECT_EQ(Native(action.GetPackagePath()), folder);

    const std::vector<HostID> packages = fHost->GetObjects(kDocumentPackageBoss);
    ASSERT_EQ(packages.size(), 1u);
    const RecordingHost::ObjectState& package = fHost->GetObject(packages[0]);
    EXPECT_EQ(package.fInterface, static_cast<PMIID>(IID_IDOCUMENTPACKAGE));
    EXPECT_EQ(package.fDocument, document);
    EXPECT_EQ(package.fFolder.GetPOSIXPath(), folder);
    // Compared as an ordered list, so the action must set the options in exactly this order, with
    // 8 between 5 and 6.
    EXPECT_EQ(package.fOptions,
        (std::vector<std::pair<int32, bool>> {
            {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {8, false}, {6, true}, {7, false}}));
    EXPECT_EQ(package.fRunCount, 1);
    EXPECT_TRUE(package.fReleased);

    const std::vector<HostID> reports = fHost->GetObjects(kPackageReportBoss);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(fHost->GetObject(reports[0]).fInterface, static_cast<PMIID>(IID_IPACKAGEREPORT));
    // The report runs once, on its own object, and is handed the package object. The expected text
    // is built from the recorded IDs.
    EXPECT_THAT(fHost->GetCalls("RunPackageReport"),
        ElementsAre("RunPackageReport(" + std::to_string(reports[0]) + ", "
            + HostObject(HostObjectKind::kObject, packages[0]).ToString() + ", 0, 0, 1)"));
    // The package is set up completely, then made, then reported.
    EXPECT_EQ(CallOrder({"SetPackageDocument", "SetPackageFolder", "SetPackageOption", "RunPackage",
                  "RunPackageReport"}),
        (std::vector<std::string> {
            "SetPackageDocument", "SetPackageFolder", "SetPackageOption", "RunPackage", "RunPackageReport"}));
}

TEST_F(SaveAsActionTest, APackageFolderThatExistsGetsAUniqueParent)
{
    AddFrontDocument("Report.indd");
    // An existing "Report Folder" pushes the package one level down, under a new five-character
    // folder, as in the PDF clash.
    fs::create_directories(OutputFolder() + "/Report Folder");
    Action action;
    ASSERT_TRUE(action.CreatePackage(Folder()));
    const fs::path folder = Native(action.GetPackagePath());
    EXPECT_EQ(folder.filename(), "Report Folder");
    EXPECT_EQ(folder.parent_path().parent_path(), fs::path(OutputFolder()));
    EXPECT_EQ(folder.parent_path().filename().string().size(), 5u);
}

TEST_F(SaveAsActionTest, EveryPackageFailureHasItsText)
{
    struct Case {
        const char* fLabel;
        std::function<void(RecordingHost&)> fArrange;
        std::string fText;
        // Whether GetPackagePath is set after the failure. It is set once the package itself has
        // run, even when the report afterwards fails.
        bool fPackageRecorded;
    };
    const std::vector<Case> cases = {
        {"package command missing",
            [](RecordingHost& host) {
                host.fMissingObjects.insert({kDocumentPackageBoss, IID_IDOCUMENTPACKAGE});
            },
            "Create Package command not found", false},
        {"no front document", [](RecordingHost& host) { host.fFrontDocument = kNoHostID; },
            "No current document", false},
        {"package fails", [](RecordingHost& host) { host.fPackageResults[kDocumentPackageBoss] = kFailure; },
            "Unable to execute Create Package command", false},
        // The package exists and is recorded, but the export fails.
        {"report command missing",
            [](RecordingHost& host) {
                host.fMissingObjects.insert({kPackageReportBoss, IID_IPACKAGEREPORT});
            },
            "Create Package Report command not found", true},
        {"report fails", [](RecordingHost& host) { host.fPackageReportResult = 0; },
            "Unable to execute Create Package Report command", true},
        {"report answers 2", [](RecordingHost& host) { host.fPackageReportResult = 2; },
            "Unable to execute Create Package Report command", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        AddFrontDocument();
        c.fArrange(*fHost);
        Action action;
        EXPECT_FALSE(action.CreatePackage(Folder()));
        EXPECT_EQ(Text(action.GetLastError()), PluginError(c.fText));
        EXPECT_EQ(!action.GetPackagePath().IsEmpty(), c.fPackageRecorded);
    }
}

TEST_F(SaveAsActionTest, AnExportRequestRunsPDFAndPackage)
{
    AddFrontDocument("Report.indd");
    // With file packages included, a single export request produces both the PDF and the package.
    Settings().IncludeFilePackage(true);
    Action action;
    action.SetEnabled(true);
    EventRecorder events;
    action.Attach(&events, 1);
    // The request arrives through the signal registered under cSaveAsSignalID rather than by a
    // direct call, so this also checks that the action listens on it.
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(*fRequest);
    EXPECT_EQ(events.fEvents, std::vector<int> {cSaveAsSucceeded});
    EXPECT_EQ(Native(action.GetSaveAsPDF()), OutputFolder() + "/Report.pdf");
    EXPECT_EQ(Native(action.GetPackagePath()), OutputFolder() + "/Report Folder");

    // A failure reaches the observers with its text.
    fHost->fProcessResults[kPDFExportCmdBoss] = kFailure;
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(*fRequest);
    // Events accumulate in the recorder, success and then failure, and the failure's text stays
    // readable afterwards.
    EXPECT_EQ(events.fEvents, (std::vector<int> {cSaveAsSucceeded, cSaveAsFailed}));
    EXPECT_EQ(Text(action.GetLastError()), PluginError("Unable to execute PDF Export command"));
    // Detached before the recorder goes out of scope at the end of the test.
    action.Detach(&events);
}

} // namespace
