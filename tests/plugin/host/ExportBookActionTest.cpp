// The export of the current book through the recording host: the font check
// over the book's documents (and which of them it closes again), the book
// export data for the Book panel's selection, the current book while the
// command runs, the book package and the text of every failure.
#include "GIDCSPExportBookAction.h"

#include "AcquireCurrentBook.h"
#include "HostExportFixture.h"

#include "IBook.h"
#include "UIDList.h"

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace hosttest;
using ::testing::ElementsAre;

namespace fs = std::filesystem;

using Action = Exposed<GIDCSPExportBookAction>;

// One document of a test book: its name (also used as its file), the fonts the host reports
// missing for it, and whether it is already open. The defaulted constructor parameters let cases
// write {"A.indd"}, {"B.indd", {"Minion Pro"}} or {"Open.indd", {"Minion Pro"}, true}.
struct BookDocument {
    BookDocument(const char* name, std::vector<PMString> missingFonts = {}, bool open = false)
        : fName(name)
        , fMissingFonts(std::move(missingFonts))
        , fOpen(open)
    {
    }

    // Used both as the document's shown name and as its File, so the names in error texts match
    // the files that are opened.
    std::string fName;
    // Copied into the host's document state; the action's error text lists these in order,
    // numbered from 1.
    std::vector<PMString> fMissingFonts;
    // Open in the host before the export (the user's window).
    bool fOpen;
};

// A host whose calls fail by throwing, as host calls may.
class ThrowingHost : public RecordingHost {
public:
    // The call is recorded before the throw, so GetCalls("CloseDocument") still shows an attempt
    // that failed.
    void CloseDocument(HostID document, int32 option) override
    {
        RecordingHost::CloseDocument(document, option);
        if (fCloseThrows)
            throw std::runtime_error("close refused");
    }
    // Each call is recorded and counted, and only the call whose count equals
    // fSetCurrentBookThrowsAt throws. The default 0 never matches, because the count reaches 1 on
    // the first call. Example: with 2, the first call (making the panel book current) passes and
    // the second (giving the previous book back) throws.
    void SetCurrentBook(HostID book) override
    {
        RecordingHost::SetCurrentBook(book);
        if (++fSetCurrentBookCalls == fSetCurrentBookThrowsAt)
            throw std::runtime_error("book refused");
    }
    // Throws before delegating, so a refused selection reaches the recording host not at all.
    std::vector<UID> GetSelectedBookContents(HostID book) override
    {
        if (fSelectionThrows)
            throw std::runtime_error("selection refused");
        return RecordingHost::GetSelectedBookContents(book);
    }

    // With these defaults the host behaves like a plain RecordingHost until a case changes them.
    bool fCloseThrows = false;
    // The SetCurrentBook call (counted from 1) that throws.
    int fSetCurrentBookThrowsAt = 0;
    // Counts every SetCurrentBook call, including the one that throws.
    int fSetCurrentBookCalls = 0;
    bool fSelectionThrows = false;
};

// Adds a helper that builds books in the recording host and a helper that spells out expected
// recorded calls.
class ExportBookActionTest : public HostExportTest {
protected:
    // A book of those documents (UIDs 11, 12, ... in the book), current and
    // shown in the Book panel; the documents' host ids go to fDocuments.
    HostID AddBook(const std::string& name, const std::vector<BookDocument>& documents)
    {
        // The book gets the given name and a File of that name; each document gets a host document
        // plus a book entry pointing at the same file.
        RecordingHost::BookState book;
        book.fName = PMString(name.c_str(), -1, PMString::kEncodingUTF8);
        book.fFile = File(name);
        // Cleared on each call, so after two AddBook calls fDocuments holds only the second book's
        // documents.
        fDocuments.clear();
        for (size_t i = 0; i < documents.size(); ++i) {
            RecordingHost::DocumentState document;
            document.fName = PMString(documents[i].fName.c_str(), -1, PMString::kEncodingUTF8);
            document.fFile = File(documents[i].fName);
            document.fOpen = documents[i].fOpen;
            // One page per document, UID 201 + i: the third document's page is 203.
            document.fPages = {static_cast<UID>(201 + i)};
            document.fMissingFonts = documents[i].fMissingFonts;
            // The host id is assigned by the host and has no relation to the entry's UID in the
            // book.
            fDocuments.push_back(fHost->AddDocument(document));
            RecordingHost::BookContent content;
            // Entry UIDs run 11, 12, 13, ... in document order; these are the values the selection
            // cases use.
            content.fUID = static_cast<UID>(11 + i);
            // The entry shares the document's file, the path the font check passes to
            // OpenDocument.
            content.fFile = document.fFile;
            book.fContents.push_back(content);
        }
        const HostID id = fHost->AddBook(book);
        // The new book becomes both current and shown in the panel; tests that need two different
        // books reassign these afterwards.
        fHost->fCurrentBook = id;
        fHost->fPanelBook = id;
        return id;
    }

    // Builds expected call strings in the recorder's form: Calls("CloseDocument", {5, 6}, ", 0")
    // gives "CloseDocument(5, 0)" and "CloseDocument(6, 0)".
    std::vector<std::string> Calls(
        const char* name, const std::vector<HostID>& ids, const char* tail = "") const
    {
        std::vector<std::string> calls;
        for (HostID id : ids)
            calls.push_back(std::string(name) + "(" + std::to_string(id) + tail + ")");
        return calls;
    }

    // The host ids of the documents of the book added last, in book order.
    std::vector<HostID> fDocuments;
};

TEST_F(ExportBookActionTest, ExportsTheWholeBook)
{
    // No document has missing fonts and none is open, so the check opens and closes both and the
    // export goes ahead.
    const HostID book = AddBook("Catalog.indb", {{"Chapter 1.indd"}, {"Chapter 2.indd"}});
    // The PDF is named after the book's name, the export reads its file.
    fHost->GetBook(book).fFile = File("Catalog 2.indb");
    Action action;
    ASSERT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_TRUE(action.GetLastError().IsEmpty());
    // The PDF is "Catalog.pdf" from the book's name "Catalog.indb", although its file is now
    // "Catalog 2.indb".
    const std::string pdf = OutputFolder() + "/Catalog.pdf";
    EXPECT_EQ(Native(action.GetSaveAsPDF()), pdf);

    // The preferences go to the host first, through their own command.
    const RecordingHost::CommandState& prefs = OnlyCommand(kPDFExportPrefsCmdBoss);
    // Exactly one job options file is loaded, the one the fixture's JobOptions() names.
    ASSERT_EQ(prefs.fLoadedJobOptions.size(), 1u);
    EXPECT_EQ(prefs.fLoadedJobOptions[0].GetPOSIXPath(), JobOptions());
    EXPECT_EQ(prefs.fPrefs.at(PDFExportPref::kMarkWeight), 0.25);
    EXPECT_EQ(prefs.fProcessCount, 1);

    // The export data carries the renamed file, and with no Book panel selection an empty document
    // list and the whole-book flag.
    const RecordingHost::CommandState& command = OnlyCommand(kBookExportCmdBoss);
    ASSERT_TRUE(command.fBookExportDataSet);
    const BookExportData& data = command.fBookExportData;
    EXPECT_EQ(data.fBookFile, File("Catalog 2.indb"));
    EXPECT_TRUE(data.fDocuments.empty());
    EXPECT_TRUE(data.fWholeBook);
    EXPECT_EQ(data.fOutputFile.GetPOSIXPath(), pdf);
    EXPECT_TRUE(data.fUseOutputFile);
    EXPECT_EQ(data.fExportKind, 9640u);
    EXPECT_EQ(data.fOptions, 0xFF);
    EXPECT_EQ(command.fProcessCount, 1);
    // The book is the panel book and already current, so it is current when the command is
    // processed.
    EXPECT_EQ(command.fCurrentBookWhenProcessed, book);
    // Both commands are released once used.
    EXPECT_TRUE(command.fReleased);
    EXPECT_TRUE(prefs.fReleased);

    // Each document was opened for the check, with no open options, and
    // closed once.
    EXPECT_THAT(fHost->GetCalls("OpenDocument"),
        ElementsAre("OpenDocument(\"" + File("Chapter 1.indd").GetPOSIXPath() + "\", 0, 0)",
            "OpenDocument(\"" + File("Chapter 2.indd").GetPOSIXPath() + "\", 0, 0)"));
    // The documents are closed in the order they were opened, each with option 0.
    EXPECT_EQ(fHost->GetCalls("CloseDocument"), Calls("CloseDocument", fDocuments, ", 0"));
    for (HostID document : fDocuments)
        EXPECT_FALSE(fHost->GetDocument(document).fOpen);
    // The preferences command runs before the export command is made.
    const std::vector<std::string> created = fHost->GetCalls("CreateCommand");
    // The creation order shows the preferences command is made and run before the export command
    // exists.
    EXPECT_THAT(created, ElementsAre("CreateCommand(9479)", "CreateCommand(65563)"));
}

TEST_F(ExportBookActionTest, TheBookPanelSelectionDecidesTheDocuments)
{
    struct Case {
        const char* fLabel;
        std::vector<UID> fSelection;
        bool fWholeBook;
    };
    // The export data always carries the selection as given; only an empty selection or one of
    // every entry counts as the whole book, so "all selected" keeps {11, 12, 13} in the list and
    // still sets fWholeBook.
    const std::vector<Case> cases = {
        {"none selected", {}, true},
        {"all selected", {11, 12, 13}, true},
        {"some selected", {11, 13}, false},
        {"one selected", {12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // Each case starts over with a new host, so only that case's single export command is
        // inspected.
        ResetHost();
        const HostID book = AddBook("Catalog.indb", {{"A.indd"}, {"B.indd"}, {"C.indd"}});
        fHost->GetBook(book).fSelection = c.fSelection;
        Action action;
        ASSERT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
        const BookExportData& data = OnlyCommand(kBookExportCmdBoss).fBookExportData;
        EXPECT_EQ(data.fDocuments, c.fSelection);
        EXPECT_EQ(data.fWholeBook, c.fWholeBook);
    }
}

TEST_F(ExportBookActionTest, ThePanelBookIsCurrentOnlyWhileTheCommandRuns)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "export fails" : "export succeeds");
        ResetHost();
        // The second AddBook leaves Current.indb current and shown; the next two lines move the
        // panel to the other book so the two differ.
        const HostID panel = AddBook("Panel.indb", {{"P.indd"}});
        const HostID current = AddBook("Current.indb", {{"C.indd"}});
        fHost->fCurrentBook = current;
        fHost->fPanelBook = panel;
        if (fails)
            fHost->fProcessResults[kBookExportCmdBoss] = kFailure;
        Action action;
        EXPECT_EQ(action.SaveAsPDF(*fRequest, Folder()), !fails);
        const RecordingHost::CommandState& command = OnlyCommand(kBookExportCmdBoss);
        // The command runs with the panel book current, while the export data names the file of
        // the book that was current before.
        EXPECT_EQ(command.fCurrentBookWhenProcessed, panel);
        EXPECT_EQ(command.fBookExportData.fBookFile, File("Current.indb"));
        EXPECT_EQ(fHost->fCurrentBook, current);
        // Exactly two calls in either outcome: one to make the panel book current and one to give
        // the previous book back.
        EXPECT_EQ(fHost->GetCalls("SetCurrentBook").size(), 2u);
        if (fails) {
            // A command that exists and fails is not a missing command.
            EXPECT_EQ(Text(action.GetLastError()), PluginError("Unable to execute PDF Export command"));
            EXPECT_TRUE(action.GetSaveAsPDF().IsEmpty());
        }
    }
}

TEST_F(ExportBookActionTest, MissingFontsAreListedPerDocument)
{
    // The header is singular only when the whole book has one missing font: one font in each of
    // two documents still takes the plural form.
    const std::string one = "Font is Missing! Correct the following font and try again:";
    const std::string many = "Fonts are Missing! Correct the following fonts and try again:";
    struct Case {
        const char* fLabel;
        std::vector<BookDocument> fDocuments;
        std::string fText;
    };
    // After the header, each document with missing fonts adds "\n<name> : \n" and one "    N.
    // font\n" line per font, numbering from 1 again for each document; documents without missing
    // fonts are left out.
    const std::vector<Case> cases = {
        {"one font in one document", {{"Chapter 1.indd"}, {"Chapter 2.indd", {"Minion Pro"}}},
            PluginError(one) + "\nChapter 2.indd : \n    1. Minion Pro\n"},
        {"two fonts in one document", {{"Chapter 1.indd", {"Minion Pro", "Gill Sans"}}},
            PluginError(many) + "\nChapter 1.indd : \n    1. Minion Pro\n    2. Gill Sans\n"},
        {"one font in each of two documents",
            {{"Chapter 1.indd", {"Minion Pro"}}, {"Chapter 2.indd"}, {"Chapter 3.indd", {"Gill Sans"}}},
            PluginError(many)
                + "\nChapter 1.indd : \n    1. Minion Pro\n\nChapter 3.indd : \n    1. Gill Sans\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        AddBook("Catalog.indb", c.fDocuments);
        Action action;
        EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
        EXPECT_EQ(Text(action.GetLastError()), c.fText);
        // Neither command is created, since the font check comes before the preferences.
        EXPECT_TRUE(fHost->GetCommands(kBookExportCmdBoss).empty());
        EXPECT_TRUE(fHost->GetCommands(kPDFExportPrefsCmdBoss).empty());
        // Every document was checked, and closed again.
        EXPECT_EQ(fHost->GetCalls("CloseDocument"), Calls("CloseDocument", fDocuments, ", 0"));
    }
}

TEST_F(ExportBookActionTest, TheCheckClosesOnlyTheDocumentsItOpened)
{
    // The first and third documents are open already, so the check opens only the second and
    // closes only that one; the user's document with missing fonts stays open.
    AddBook(
        "Catalog.indb", {{"Open.indd", {"Minion Pro"}, true}, {"Closed.indd"}, {"Also open.indd", {}, true}});
    Action action;
    EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_EQ(Text(action.GetLastError()),
        PluginError("Font is Missing! Correct the following font and try again:")
            + "\nOpen.indd : \n    1. Minion Pro\n");
    EXPECT_EQ(fHost->GetCalls("CloseDocument"), Calls("CloseDocument", {fDocuments[1]}, ", 0"));
    EXPECT_EQ(fHost->GetCalls("OpenDocument").size(), 1u);
    EXPECT_TRUE(fHost->GetDocument(fDocuments[0]).fOpen);
    EXPECT_FALSE(fHost->GetDocument(fDocuments[1]).fOpen);
    EXPECT_TRUE(fHost->GetDocument(fDocuments[2]).fOpen);
}

TEST_F(ExportBookActionTest, WhenTheHostCannotTellWhatIsOpenNothingIsClosed)
{
    // The document might be the user's, with unsaved changes: left open.
    AddBook("Catalog.indb", {{"A.indd"}, {"B.indd", {"Minion Pro"}}});
    // Without the application's document list the host cannot say which documents are open, so
    // both are opened for the check and neither is closed.
    fHost->RemoveInterface(HostObject(HostObjectKind::kApplication), IID_IDOCUMENTLIST);
    Action action;
    EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_EQ(Text(action.GetLastError()),
        PluginError("Font is Missing! Correct the following font and try again:")
            + "\nB.indd : \n    1. Minion Pro\n");
    EXPECT_TRUE(fHost->GetCalls("CloseDocument").empty());
    EXPECT_EQ(fHost->GetCalls("OpenDocument").size(), 2u);
}

TEST_F(ExportBookActionTest, DocumentsThatCannotBeCheckedEndTheExport)
{
    const std::string cannotOpen = PluginError("Unable to open document.");
    const std::string invalid = PluginError("Invalid document.");
    const std::string oneFont = PluginError("Font is Missing! Correct the following font and try again:");
    struct Case {
        const char* fLabel;
        std::vector<BookDocument> fDocuments;
        // Arranged on the second document.
        std::function<void(RecordingHost&, HostID book, HostID document)> fArrange;
        std::string fText;
        // The documents (by index) that are closed, in order.
        std::vector<size_t> fClosed;
    };
    // In every case the second document fails while the first was checked and closed; the third is
    // never reached.
    const std::vector<Case> cases = {
        {"cannot be opened", {{"A.indd"}, {"B.indd"}, {"C.indd"}},
            [](RecordingHost& host, HostID, HostID document) {
                host.GetDocument(document).fOpenResult = kFailure;
            },
            cannotOpen, {0}},
        {"fonts found before win over a later failure", {{"A.indd", {"Minion Pro"}}, {"B.indd"}, {"C.indd"}},
            [](RecordingHost& host, HostID, HostID document) {
                host.GetDocument(document).fOpenResult = kFailure;
            },
            oneFont + "\nA.indd : \n    1. Minion Pro\n", {0}},
        {"opened without a database", {{"A.indd"}, {"B.indd"}, {"C.indd"}},
            [](RecordingHost& host, HostID, HostID document) {
                // A document that opens without a database is reported invalid and is not among
                // the closed documents.
                host.GetDocument(document).fOpensWithoutDataBase = true;
            },
            invalid, {0}},
        // What was opened is closed again, also when it is no document.
        {"opened without a document", {{"A.indd"}, {"B.indd"}, {"C.indd"}},
            [](RecordingHost& host, HostID, HostID document) {
                // Here the opened object lacks IID_IDOCUMENT; it is still closed, so the closed
                // list has both indexes.
                host.RemoveInterface(HostObject(HostObjectKind::kDocument, document), IID_IDOCUMENT);
            },
            invalid, {0, 1}},
        // The book cannot say where the document is.
        {"no data link", {{"A.indd"}, {"B.indd"}, {"C.indd"}},
            [](RecordingHost& host, HostID book, HostID) {
                // Index 1 is the second entry; with no data link it is reported as a document that
                // cannot be opened.
                host.GetBook(book).fContents[1].fHasDataLink = false;
            },
            cannotOpen, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        const HostID book = AddBook("Catalog.indb", c.fDocuments);
        c.fArrange(*fHost, book, fDocuments[1]);
        Action action;
        EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
        EXPECT_EQ(Text(action.GetLastError()), c.fText);
        std::vector<HostID> closed;
        for (size_t index : c.fClosed)
            closed.push_back(fDocuments[index]);
        EXPECT_EQ(fHost->GetCalls("CloseDocument"), Calls("CloseDocument", closed, ", 0"));
        for (HostID document : fDocuments)
            EXPECT_FALSE(fHost->GetDocument(document).fOpen);
        // The documents after the failing one are not opened.
        EXPECT_LE(fHost->GetCalls("OpenDocument").size(), 2u);
        EXPECT_TRUE(fHost->GetCommands(kBookExportCmdBoss).empty());
    }
}

TEST_F(ExportBookActionTest, EmptyEntriesAndEmptyBooks)
{
    // An entry without a document is skipped.
    const HostID book = AddBook("Catalog.indb", {{"A.indd"}, {"B.indd"}});
    // The first entry has no document: it is skipped, only B.indd is opened, and the export still
    // succeeds.
    fHost->GetBook(book).fContents[0].fUID = kInvalidUID;
    Action action;
    EXPECT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_EQ(fHost->GetCalls("OpenDocument").size(), 1u);

    // A book without documents goes straight to the export.
    ResetHost();
    AddBook("Empty.indb", {});
    // The same action object is reused on a new host; an empty book has nothing to check and the
    // export command is processed once.
    EXPECT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    EXPECT_TRUE(fHost->GetCalls("OpenDocument").empty());
    EXPECT_EQ(OnlyCommand(kBookExportCmdBoss).fProcessCount, 1);
}

TEST_F(ExportBookActionTest, AModifiedBookIsSavedToItsFileWithoutACheck)
{
    CaptureTrace();
    for (const ErrorCode result : {kSuccess, kFailure}) {
        SCOPED_TRACE(result);
        ResetHost();
        // The trace is emptied for each result, so the search below sees only this iteration's
        // output.
        fTrace = GBuffer();
        const HostID book = AddBook("Catalog.indb", {{"A.indd"}});
        // A modified book is saved to its own file once, whatever the save returns.
        fHost->GetBook(book).fModified = true;
        fHost->GetBook(book).fSaveResult = result;
        Action action;
        // The export succeeds for both save results.
        EXPECT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
        EXPECT_THAT(fHost->GetCalls("SaveBook"),
            ElementsAre(
                "SaveBook(" + std::to_string(book) + ", \"" + File("Catalog.indb").GetPOSIXPath() + "\")"));
        // A failed save does not stop the export, but it is kept in the trace.
        EXPECT_EQ(TraceText().find("the book could not be saved") != std::string::npos, result != kSuccess)
            << TraceText();
    }
}

TEST_F(ExportBookActionTest, HostFailuresWhereNothingMayThrowAreTraced)
{
    struct Case {
        const char* fLabel;
        std::function<void(ThrowingHost&)> fArrange;
        std::string fTraced;
    };
    // Each case makes a host call fail in a step where the action catches the exception: the close
    // after the check, the close without a utilities interface, and the second SetCurrentBook.
    const std::vector<Case> cases = {
        {"closing a checked document throws", [](ThrowingHost& host) { host.fCloseThrows = true; },
            "closing a book document after its font check: close refused"},
        {"no way to close a checked document",
            [](ThrowingHost& host) {
                host.RemoveInterface(HostObject(HostObjectKind::kUtilities), IID_IDOCUMENTUTILS);
            },
            "closing a book document after its font check: the host has no file handler for it"},
        {"giving the current book back throws", [](ThrowingHost& host) { host.fSetCurrentBookThrowsAt = 2; },
            "making the previous book current again: book refused"},
    };
    CaptureTrace();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // The host is configured before the fixture takes it over, since ownership moves into
        // ResetHost.
        auto host = std::make_unique<ThrowingHost>();
        c.fArrange(*host);
        ResetHost(std::move(host));
        fTrace = GBuffer();
        const HostID panel = AddBook("Panel.indb", {{"P.indd"}});
        const HostID current = AddBook("Current.indb", {{"C.indd"}});
        fHost->fPanelBook = panel;
        fHost->fCurrentBook = current;
        Action action;
        // The export's outcome is its own; the failure goes to the trace.
        EXPECT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
        // Each traced failure carries the "PluginHost" text along with the case's message.
        EXPECT_THAT(TraceText(), ::testing::HasSubstr("PluginHost"));
        EXPECT_THAT(TraceText(), ::testing::HasSubstr(c.fTraced));
    }
}

TEST_F(ExportBookActionTest, AHostFailureWhileAcquiringThePanelBookGivesTheCurrentBookBack)
{
    auto host = std::make_unique<ThrowingHost>();
    // The selection is read while the panel book is being made current, so the exception comes
    // from inside that step.
    host->fSelectionThrows = true;
    ResetHost(std::move(host));
    const HostID panel = AddBook("Panel.indb", {{"P.indd"}});
    const HostID current = AddBook("Current.indb", {});
    fHost->fPanelBook = panel;
    fHost->fCurrentBook = current;
    Action action;
    // Host exceptions pass; the current book is what it was.
    EXPECT_THROW(action.SaveAsPDF(*fRequest, Folder()), std::runtime_error);
    EXPECT_EQ(fHost->fCurrentBook, current);
    EXPECT_THAT(fHost->GetCalls("SetCurrentBook"),
        ElementsAre("SetCurrentBook(" + std::to_string(panel) + ")",
            "SetCurrentBook(" + std::to_string(current) + ")"));
}

TEST_F(ExportBookActionTest, EveryBookExportFailureHasItsText)
{
    struct Case {
        const char* fLabel;
        std::function<void(RecordingHost&, HostID book, const std::string& jobOptions)> fArrange;
        std::string fText;
    };
    // Several causes share a text: the four book failures give "Book is either empty or invalid.",
    // a missing command or missing export data give "PDF Export command not found", and a failed
    // process of either command gives "Unable to execute PDF Export command".
    const std::vector<Case> cases = {
        {"no current book",
            [](RecordingHost& host, HostID, const std::string&) { host.fCurrentBook = kNoHostID; },
            "Book is either empty or invalid."},
        {"no open book",
            [](RecordingHost& host, HostID book, const std::string&) { host.GetBook(book).fOpen = false; },
            "Book is either empty or invalid."},
        {"no session", [](RecordingHost& host, HostID, const std::string&) { host.fHasSession = false; },
            "Book is either empty or invalid."},
        {"no book contents",
            [](RecordingHost& host, HostID book, const std::string&) {
                host.RemoveInterface(HostObject(HostObjectKind::kBook, book), IID_IBOOKCONTENTMGR);
            },
            "Book is either empty or invalid."},
        {"preferences command missing",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommands.insert(kPDFExportPrefsCmdBoss);
            },
            "PDF Export command not found"},
        {"no export preferences",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommandInterfaces.insert({kPDFExportPrefsCmdBoss, IID_IPDFEXPORTPREFS});
            },
            "Unable to retrieve PDF Export preferences"},
        {"job options unreadable",
            [](RecordingHost& host, HostID, const std::string& jobOptions) {
                // Keyed by the job options path, the same string the loop passes from
                // JobOptions().
                host.fJobOptionsResults[jobOptions] = kFailure;
            },
            "Unable to read job options. Reselect the job options setting under the Printer tab and recreate "
            "the "
            "Ostrelet again."},
        {"preferences command fails",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fProcessResults[kPDFExportPrefsCmdBoss] = kFailure;
            },
            "Unable to execute PDF Export command"},
        {"book export command missing",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommands.insert(kBookExportCmdBoss);
            },
            "PDF Export command not found"},
        {"no book export data",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fMissingCommandInterfaces.insert({kBookExportCmdBoss, IID_IBOOKEXPORTDATA});
            },
            "PDF Export command not found"},
        {"book export fails",
            [](RecordingHost& host, HostID, const std::string&) {
                host.fProcessResults[kBookExportCmdBoss] = kFailure;
            },
            "Unable to execute PDF Export command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        const HostID book = AddBook("Catalog.indb", {{"A.indd"}});
        // The book and the job options path are passed in so the arranging lambda can alter what
        // the action will use.
        c.fArrange(*fHost, book, JobOptions());
        Action action;
        EXPECT_FALSE(action.SaveAsPDF(*fRequest, Folder()));
        // Each expected text is wrapped by PluginError just as the action's error is.
        EXPECT_EQ(Text(action.GetLastError()), PluginError(c.fText));
        EXPECT_TRUE(action.GetSaveAsPDF().IsEmpty());
        // The current book is what it was.
        EXPECT_EQ(fHost->fCurrentBook, c.fLabel == std::string("no current book") ? kNoHostID : book);
    }
}

TEST_F(ExportBookActionTest, ABookPDFThatExistsGoesIntoANewSubfolder)
{
    AddBook("Catalog.indb", {});
    // An existing Catalog.pdf makes the export keep the file name but move one folder deeper, into
    // a new folder directly inside the output folder.
    fs::create_directories(OutputFolder());
    ASSERT_TRUE(testsupport::WriteFile(OutputFolder() + "/Catalog.pdf", "%PDF-1.4\n"));
    Action action;
    ASSERT_TRUE(action.SaveAsPDF(*fRequest, Folder()));
    const fs::path pdf = Native(action.GetSaveAsPDF());
    EXPECT_EQ(pdf.filename(), "Catalog.pdf");
    EXPECT_EQ(pdf.parent_path().parent_path(), fs::path(OutputFolder()));
    // The export command is given that same deeper path.
    EXPECT_EQ(OnlyCommand(kBookExportCmdBoss).fBookExportData.fOutputFile.GetPOSIXPath(), pdf.string());
}

TEST_F(ExportBookActionTest, BookPackageWithoutReport)
{
    const HostID book = AddBook("Catalog.indb", {{"A.indd"}});
    // The book package is named after the book's file, not its name.
    fHost->GetBook(book).fName = PMString("Shown.indb");
    Action action;
    ASSERT_TRUE(action.CreatePackage(Folder()));
    const std::string folder = OutputFolder() + "/Catalog Folder";
    EXPECT_EQ(Native(action.GetPackagePath()), folder);
    // Exactly one package object is made, bound to the book and the folder.
    const std::vector<HostID> packages = fHost->GetObjects(kBookPackageBoss);
    ASSERT_EQ(packages.size(), 1u);
    const RecordingHost::ObjectState& package = fHost->GetObject(packages[0]);
    EXPECT_EQ(package.fInterface, static_cast<PMIID>(IID_IBOOKPACKAGE));
    EXPECT_EQ(package.fBook, book);
    EXPECT_EQ(package.fFolder.GetPOSIXPath(), folder);
    // Compared as a vector, so both the values and the order of setting, including 8 before 6 and
    // 7, must match.
    EXPECT_EQ(package.fOptions,
        (std::vector<std::pair<int32, bool>> {
            {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {8, false}, {6, true}, {7, false}}));
    EXPECT_EQ(package.fRunCount, 1);
    // No package report object is created.
    EXPECT_TRUE(fHost->GetObjects(kPackageReportBoss).empty());

    // A folder of that name exists: a unique parent.
    fs::create_directories(folder);
    ResetHost();
    AddBook("Catalog.indb", {});
    ASSERT_TRUE(action.CreatePackage(Folder()));
    const fs::path second = Native(action.GetPackagePath());
    EXPECT_EQ(second.filename(), "Catalog Folder");
    EXPECT_EQ(second.parent_path().parent_path(), fs::path(OutputFolder()));
}

TEST_F(ExportBookActionTest, EveryBookPackageFailureHasItsText)
{
    struct Case {
        const char* fLabel;
        std::function<void(RecordingHost&)> fArrange;
        std::string fText;
    };
    const std::vector<Case> cases = {
        {"package command missing",
            [](RecordingHost& host) {
                // The package object cannot be created with IID_IBOOKPACKAGE, which is reported as
                // a missing command.
                host.fMissingObjects.insert({kBookPackageBoss, IID_IBOOKPACKAGE});
            },
            "Create Package command not found"},
        {"no current book", [](RecordingHost& host) { host.fCurrentBook = kNoHostID; },
            "Book is either empty or invalid."},
        {"package fails", [](RecordingHost& host) { host.fPackageResults[kBookPackageBoss] = kFailure; },
            "Unable to execute Create Package command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ResetHost();
        AddBook("Catalog.indb", {});
        c.fArrange(*fHost);
        Action action;
        EXPECT_FALSE(action.CreatePackage(Folder()));
        EXPECT_EQ(Text(action.GetLastError()), PluginError(c.fText));
        // On each failure no package path is kept.
        EXPECT_TRUE(action.GetPackagePath().IsEmpty());
    }
}

TEST_F(ExportBookActionTest, AcquiringThePanelBook)
{
    // The panel book has three entries with only UID 12 selected; the second AddBook leaves
    // Current.indb current, and the panel is pointed back at the first book.
    const HostID panel = AddBook("Panel.indb", {{"A.indd"}, {"B.indd"}, {"C.indd"}});
    fHost->GetBook(panel).fSelection = {12};
    const HostID current = AddBook("Current.indb", {});
    fHost->fPanelBook = panel;
    {
        // While this object lives the panel book is current; leaving the block makes the previous
        // book current again.
        AcquireCurrentBook acquired;
        EXPECT_EQ(fHost->fCurrentBook, panel);
        ASSERT_NE(acquired.GetDocumentList(), nullptr);
        // The list holds only the selected entry: one listed document of three, so not the whole
        // book.
        EXPECT_EQ(acquired.GetDocumentList()->Length(), 1);
        EXPECT_EQ(acquired.GetDocumentList()->At(0), 12u);
        EXPECT_EQ(acquired.GetListedDocumentCount(), 1);
        EXPECT_EQ(acquired.GetBookDocumentCount(), 3);
        EXPECT_FALSE(acquired.IsWholeBook());
        EXPECT_EQ(GetHostObject(acquired.GetBook()), HostObject(HostObjectKind::kBook, panel));
    }
    EXPECT_EQ(fHost->fCurrentBook, current);

    // No book in the panel: nothing changes.
    fHost->fPanelBook = kNoHostID;
    // Calls are cleared so the SetCurrentBook check below sees only this block.
    fHost->ClearCalls();
    {
        AcquireCurrentBook acquired;
        // With no panel book nothing is acquired: no list, no book, and the current book is not
        // touched.
        EXPECT_EQ(acquired.GetDocumentList(), nullptr);
        EXPECT_EQ(acquired.GetBook(), nullptr);
    }
    EXPECT_TRUE(fHost->GetCalls("SetCurrentBook").empty());
    EXPECT_EQ(fHost->fCurrentBook, current);
}

} // namespace
