// The SDK surface over the recording host: every call reaches the host in
// order with its arguments, and the answers come from the state a test sets
// (documents and their pages and fonts, books and their contents, command,
// package and report results).
#include "CAlert.h"
#include "CmdUtils.h"
#include "CreateObject.h"
#include "IActionManager.h"
#include "IApplication.h"
#include "IBook.h"
#include "IBookContentMgr.h"
#include "IBookExportData.h"
#include "IBookManager.h"
#include "IBookPackage.h"
#include "IBookUtils.h"
#include "ICommand.h"
#include "IDClassIDs.h"
#include "IDataLink.h"
#include "IDocFileHandler.h"
#include "IDocument.h"
#include "IDocumentFontUsage.h"
#include "IDocumentList.h"
#include "IDocumentPackage.h"
#include "IDocumentUtils.h"
#include "ILayoutUtils.h"
#include "IMeasurementUnitPrefs.h"
#include "IMenuManager.h"
#include "IModalDialogUtils.h"
#include "IOpenDocumentUtils.h"
#include "IOutputPages.h"
#include "IPDFExportPrefs.h"
#include "IPackageReport.h"
#include "IPageList.h"
#include "ISession.h"
#include "IShortcutManager.h"
#include "IShortcutUtils.h"
#include "ISysFileData.h"
#include "InterfacePtr.h"
#include "PreferenceUtils.h"
#include "RecordingHost.h"
#include "Sandbox.h"
#include "UIDList.h"
#include "UtilsBoss.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

PMString Text(const char* text)
{
    // Builds from UTF-8 rather than the system encoding of the one-argument constructor, so the
    // test text does not depend on OSTREL_SYSTEM_ENCODING.
    return PMString(text, -1, PMString::kEncodingUTF8);
}

class RecordingHostTest : public testsupport::SandboxTest {
protected:
    // Installed before each test body so every SDK call made by the test reaches this fixture's
    // host.
    void SetUp() override { SetHostServices(&fHost); }
    void TearDown() override
    {
        // Every interface a test queried is released again.
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(nullptr);
    }

    // Turns a sandbox-relative name into the IDFile of its absolute POSIX path, so host state and
    // expectations name the same file.
    IDFile File(const std::string& name) const { return IDFile::FromPOSIXPath(fSandbox.Path(name)); }

    template <class T>
    static T* Utils()
    {
        // Callers wrap each result in an InterfacePtr, which releases the reference TearDown
        // counts.
        return UtilsBoss::Query<T>();
    }

    RecordingHost fHost;
};

TEST_F(RecordingHostTest, MenuRegistrationReachesTheHostInOrderAndOnlyOnce)
{
    // Running the registration twice shows the IsKnownAction guard: the second pass queries the
    // same chain but adds nothing.
    for (int run = 0; run < 2; ++run) {
        ISession* session = GetExecutionContextSession();
        ASSERT_NE(session, nullptr);
        InterfacePtr<IApplication> application(session->QueryApplication());
        ASSERT_TRUE(application);
        InterfacePtr<IActionManager> actions(application->QueryActionManager());
        ASSERT_TRUE(actions);
        InterfacePtr<IMenuManager> menus(actions, IID_IMENUMANAGER);
        ASSERT_TRUE(menus);
        // 0x198C04 is logged as 1674244 and 0x198C00 as 1674240; the guard keeps AddAction and
        // AddMenuItem to the first pass.
        if (!actions->IsKnownAction(0x198C04)) {
            actions->AddAction(0x198C00, 0x198C04, PMString(), Text("KBSCE File menu"), 0, 1, 0, 1);
            // The position 1301.0 is logged as 1301, and the log shows three further arguments as
            // 0 beyond the three passed here.
            menus->AddMenuItem(0x198C04, Text("Main:&File"), 1301.0);
        }
    }
    EXPECT_THAT(fHost.GetActingCalls(),
        ElementsAre("HasSession()", "HasApplication()", "HasActionManager()", "IsKnownAction(1674244)",
            "AddAction(1674240, 1674244, \"\", \"KBSCE File menu\", 0, 1, 0, 1)",
            "AddMenuItem(1674244, \"Main:&File\", 1301, 0, 0, 0)", "HasSession()", "HasApplication()",
            "HasActionManager()", "IsKnownAction(1674244)"));
}

TEST_F(RecordingHostTest, MissingHostPartsGiveNothingAtTheirStep)
{
    // The expect flags show that a missing part gives null at its own step and at every step after
    // it.
    struct Case {
        const char* name;
        bool session;
        bool application;
        bool actionManager;
        PMIID removed;
        bool expectSession;
        bool expectApplication;
        bool expectActionManager;
        bool expectMenus;
    };
    const Case cases[] = {
        {"all there", true, true, true, 0, true, true, true, true},
        {"no session", false, true, true, 0, false, false, false, false},
        {"no application", true, false, true, 0, true, false, false, false},
        {"no action manager", true, true, false, 0, true, true, false, false},
        {"no menu manager", true, true, true, IID_IMENUMANAGER, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fHost.fHasSession = c.session;
        fHost.fHasApplication = c.application;
        fHost.fHasActionManager = c.actionManager;
        // Only the menu manager interface of the action manager object is hidden; it is restored
        // at the end of the round so later cases see it again.
        if (c.removed)
            fHost.RemoveInterface(HostObject(HostObjectKind::kActionManager), c.removed);
        ISession* session = GetExecutionContextSession();
        EXPECT_EQ(session != nullptr, c.expectSession);
        // Each step queries only when the previous one succeeded; otherwise the InterfacePtr is
        // built from null.
        InterfacePtr<IApplication> application(session ? session->QueryApplication() : nullptr);
        EXPECT_EQ(application != nullptr, c.expectApplication);
        InterfacePtr<IActionManager> actions(application ? application->QueryActionManager() : nullptr);
        EXPECT_EQ(actions != nullptr, c.expectActionManager);
        // Querying from a null InterfacePtr must itself give null, which the rows without session,
        // application or action manager rely on.
        InterfacePtr<IMenuManager> menus(actions, IID_IMENUMANAGER);
        EXPECT_EQ(menus != nullptr, c.expectMenus);
        if (c.removed)
            fHost.RestoreInterface(HostObject(HostObjectKind::kActionManager), c.removed);
    }
}

TEST_F(RecordingHostTest, ShortcutsModalStateAlertsAndUnitsAnswerFromTheHost)
{
    InterfacePtr<IShortcutUtils> shortcuts(Utils<IShortcutUtils>());
    ASSERT_TRUE(shortcuts);
    VirtualKey key = 0;
    int16 modifiers = 0;
    // The parsed key and modifiers are passed unchanged to AddShortcut; the log shows them as 69,
    // the character code of 'E', and 3 for Option with Shift.
    ASSERT_TRUE(shortcuts->ParseShortcutString(Text("Opt+Shift+E"), key, modifiers));
    {
        ISession* session = GetExecutionContextSession();
        InterfacePtr<IApplication> application(session->QueryApplication());
        InterfacePtr<IActionManager> actions(application->QueryActionManager());
        InterfacePtr<IShortcutManager> manager(actions, IID_ISHORTCUTMANAGER);
        ASSERT_TRUE(manager);
        manager->AddShortcut(0x198C04, Text("DefaultContext"), key, modifiers);
    }
    EXPECT_THAT(fHost.GetCalls("AddShortcut"), ElementsAre("AddShortcut(1674244, \"DefaultContext\", 69, 3)"));

    InterfacePtr<IModalDialogUtils> modal(Utils<IModalDialogUtils>());
    ASSERT_TRUE(modal);
    // Each acquire gives a new non-null handle; the host tracks the held ones, so releasing the
    // first leaves only the second and releasing both leaves none.
    const ModalStateHandle first = modal->AcquireModalDialogState();
    const ModalStateHandle second = modal->AcquireModalDialogState();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    modal->ReleaseModalDialogState(first);
    EXPECT_THAT(fHost.GetHeldModalStates(), ElementsAre(second));
    modal->ReleaseModalDialogState(second);
    EXPECT_TRUE(fHost.GetHeldModalStates().empty());

    // Before fAlertAnswer is set this alert returns 1; missing buttons passed as empty PMStrings
    // are logged as empty quoted strings.
    EXPECT_EQ(CAlert::ModalAlert(Text("Ostrel_CC2023,Version 23"), Text("OK"), PMString(), PMString(), 1, 1), 1);
    // The alert's return value comes from fAlertAnswer.
    fHost.fAlertAnswer = 2;
    EXPECT_EQ(CAlert::ModalAlert(Text("?"), Text("OK"), Text("Cancel"), PMString(), 1, 2), 2);
    EXPECT_EQ(fHost.GetCalls("ModalAlert")[0], "ModalAlert(\"Ostrel_CC2023,Version 23\", \"OK\", \"\", \"\", 1, 1)");

    fHost.fMeasurementUnit = 4613;
    ISession* session = GetExecutionContextSession();
    InterfacePtr<IMeasurementUnitPrefs> units(
        static_cast<IMeasurementUnitPrefs*>(QueryPreferences(IID_IMEASUREMENTUNITPREFS, session->GetActiveContext())));
    ASSERT_TRUE(units);
    EXPECT_EQ(units->GetUnit(), 4613u);
}

TEST_F(RecordingHostTest, DocumentsSavePagesAndFontsAnswerFromTheirState)
{
    RecordingHost::DocumentState state;
    state.fName = Text("Report.indd");
    state.fFile = File("Report.indd");
    state.fSaved = false;
    // SaveDocument returns fSaveResult as it is, and only a success result marks the document
    // saved.
    state.fSaveResult = 5;
    state.fPages = {21, 22};
    // fPages lists page UIDs in page order, and fPageRanges maps a range name to UIDs, so
    // ParsePageRange accepts that name as well as numbers.
    state.fPageRanges[Text("A1")] = {22};
    state.fMissingFonts = {Text("Minion Pro Bold"), Text("Frutiger")};
    const HostID id = fHost.AddDocument(state);
    // fFrontDocument decides which document GetFrontDocument returns.
    fHost.fFrontDocument = id;

    InterfacePtr<ILayoutUtils> layout(Utils<ILayoutUtils>());
    // This pointer is used raw and never released, and TearDown's zero count expects that of this
    // getter.
    IDocument* document = layout->GetFrontDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetName(), Text("Report.indd"));
    EXPECT_EQ(document->GetFile(), File("Report.indd"));

    // A failed save leaves the changes unsaved; a good one saves them.
    InterfacePtr<IDocumentUtils> documents(Utils<IDocumentUtils>());
    EXPECT_FALSE(document->IsSaved());
    EXPECT_EQ(documents->SaveDocument(GetUIDRef(document)), 5);
    EXPECT_FALSE(document->IsSaved());
    fHost.GetDocument(id).fSaveResult = kSuccess;
    EXPECT_EQ(documents->SaveDocument(GetUIDRef(document)), kSuccess);
    EXPECT_TRUE(document->IsSaved());

    InterfacePtr<IPageList> pages(document, IID_IPAGELIST);
    ASSERT_TRUE(pages);
    // GetNthPageUID is 0-based: index 1 gives the second UID, 22, and index 2 is past the two
    // pages.
    EXPECT_EQ(pages->GetNthPageUID(1), 22u);
    EXPECT_EQ(pages->GetNthPageUID(2), kInvalidUID);
    struct Range {
        const char* text;
        bool read;
        std::vector<UID> pages;
    };
    // Numbers are 1-based positions in fPages turned into UIDs in typed order; any position
    // outside 1..2, a sign or unknown text fails.
    const Range ranges[] = {
        {"1-2", true, {21, 22}},
        {" 2 , 1 ", true, {22, 21}},
        {"2-1", true, {22, 21}},
        {"A1", true, {22}},
        {"3", false, {}},
        {"0", false, {}},
        {"1-3", false, {}},
        {"+1", false, {}},
        {"x", false, {}},
        {"", false, {}},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.text);
        // A fresh list each case shows that a failed parse appends nothing.
        UIDList list(GetDataBase(document));
        EXPECT_EQ(pages->ParsePageRange(Text(range.text), list, 0), range.read);
        EXPECT_EQ(list.GetUIDs().Items(), range.pages);
    }

    InterfacePtr<IDocumentFontUsage> fonts(document, IID_IDOCUMENTFONTUSAGE);
    ASSERT_TRUE(fonts);
    // Update is logged as UpdateFontUsage; the count and names then come from fMissingFonts in
    // order.
    fonts->Update();
    ASSERT_EQ(fonts->GetMissingFontCount(), 2);
    EXPECT_EQ(fonts->GetNthMissingFontName(0), Text("Minion Pro Bold"));
    EXPECT_EQ(fonts->GetNthMissingFontName(1), Text("Frutiger"));

    const std::string document1 = std::to_string(id);
    // Only the first ParsePageRange call is checked: the document appears as its HostID and the
    // last argument 0 is passed through.
    EXPECT_THAT(fHost.GetCalls("ParsePageRange")[0], "ParsePageRange(" + document1 + ", \"1-2\", 0)");
    EXPECT_THAT(fHost.GetCalls("UpdateFontUsage"), ElementsAre("UpdateFontUsage(" + document1 + ")"));
}

TEST_F(RecordingHostTest, OpeningFindsOpenDocumentsAndClosingEndsTheOnesItOpened)
{
    // Four documents cover the open paths: one already open, one closed, one whose open fails with
    // 7, and one that opens without a database.
    RecordingHost::DocumentState open;
    open.fFile = File("Open.indd");
    const HostID openID = fHost.AddDocument(open);
    RecordingHost::DocumentState closed;
    closed.fFile = File("Closed.indd");
    closed.fOpen = false;
    const HostID closedID = fHost.AddDocument(closed);
    RecordingHost::DocumentState broken = closed;
    broken.fFile = File("Broken.indd");
    broken.fOpenResult = 7;
    fHost.AddDocument(broken);
    RecordingHost::DocumentState hollow = closed;
    hollow.fFile = File("Hollow.indd");
    hollow.fOpensWithoutDataBase = true;
    fHost.AddDocument(hollow);

    ISession* session = GetExecutionContextSession();
    InterfacePtr<IApplication> application(session->QueryApplication());
    InterfacePtr<IDocumentList> list(application, IID_IDOCUMENTLIST);
    ASSERT_TRUE(list);
    // Only documents with fOpen set are in the list, so the closed one is not found before it is
    // opened.
    EXPECT_EQ(list->GetDocCount(), 1);
    EXPECT_EQ(list->FindDocument(File("Closed.indd")), nullptr);

    InterfacePtr<IOpenDocumentUtils> opener(Utils<IOpenDocumentUtils>());
    ASSERT_TRUE(opener);
    struct Case {
        const char* name;
        HostID found;
        ErrorCode result;
        bool hasDataBase;
    };
    // The broken and hollow opens both give a null database and no host document, and an unknown
    // file fails with kFailure.
    const Case cases[] = {
        {"Open.indd", openID, kSuccess, true},
        {"Closed.indd", closedID, kSuccess, true},
        {"Broken.indd", kNoHostID, 7, false},
        {"Hollow.indd", kNoHostID, kSuccess, false},
        {"Unknown.indd", kNoHostID, kFailure, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIDRef ref;
        EXPECT_EQ(opener->OpenDocument(File(c.name), ref), c.result);
        EXPECT_EQ(ref.GetDataBase() != nullptr, c.hasDataBase);
        // With a null database the query gives null, and the test expects GetHostObject of it to
        // report kNoHostID.
        InterfacePtr<IDocument> document(ref, IID_IDOCUMENT);
        EXPECT_EQ(GetHostObject(document).fID, c.found);
    }
    // Opening Closed.indd adds it to the list, taking the count from 1 to 2; the failed and hollow
    // opens add nothing.
    EXPECT_EQ(list->GetDocCount(), 2);
    IDocument* reopened = list->FindDocument(File("Closed.indd"));
    ASSERT_NE(reopened, nullptr);

    InterfacePtr<IDocumentUtils> documents(Utils<IDocumentUtils>());
    {
        InterfacePtr<IDocFileHandler> handler(documents->QueryDocFileHandler(GetUIDRef(reopened)));
        ASSERT_TRUE(handler);
        handler->Close(GetUIDRef(reopened), 0);
    }
    // Closing clears fOpen for that document only and drops it from the list.
    EXPECT_FALSE(fHost.GetDocument(closedID).fOpen);
    EXPECT_TRUE(fHost.GetDocument(openID).fOpen);
    EXPECT_EQ(list->GetDocCount(), 1);
    const std::string closedText = std::to_string(closedID);
    EXPECT_THAT(fHost.GetCalls("CloseDocument"), ElementsAre("CloseDocument(" + closedText + ", 0)"));
    EXPECT_THAT(fHost.GetCalls("ReleaseObject"),
        ElementsAre("ReleaseObject(file handler of document " + closedText + ")"));
}

TEST_F(RecordingHostTest, BooksTheirDocumentsAndThePanelSelection)
{
    RecordingHost::BookState other;
    other.fName = Text("Other.indb");
    other.fFile = File("Other.indb");
    const HostID otherID = fHost.AddBook(other);
    RecordingHost::BookState catalog;
    catalog.fName = Text("Catalog.indb");
    catalog.fFile = File("Catalog.indb");
    catalog.fModified = true;
    const HostID catalogID = fHost.AddBook(catalog);
    // A document UID equal to the book's own id still names the document.
    fHost.GetBook(catalogID).fContents = {{catalogID, File("A.indd"), true}, {9, File("B.indd"), false}};
    fHost.GetBook(catalogID).fSelection = {9};
    fHost.fCurrentBook = otherID;
    // The current book and the panel book differ, so GetTargetBook(nullptr) is shown to pick the
    // panel book rather than the current one.
    fHost.fPanelBook = catalogID;

    ISession* session = GetExecutionContextSession();
    InterfacePtr<IBookManager> books(session, IID_IBOOKMANAGER);
    ASSERT_TRUE(books);
    EXPECT_EQ(books->GetBookCount(), 2);
    EXPECT_EQ(GetHostObject(books->GetCurrentBook()).fID, otherID);

    InterfacePtr<IBookUtils> bookUtils(Utils<IBookUtils>());
    IBook* panelBook = bookUtils->GetTargetBook(nullptr);
    ASSERT_NE(panelBook, nullptr);
    EXPECT_EQ(books->FindBook(File("Catalog.indb")), panelBook);
    // Given a book, GetTargetBook returns that same book.
    EXPECT_EQ(bookUtils->GetTargetBook(panelBook), panelBook);
    books->SetCurrentBook(panelBook);
    EXPECT_EQ(books->GetCurrentBook(), panelBook);

    UIDList selected(GetDataBase(panelBook));
    // The result is the number of selected documents, and the list receives their UIDs from
    // fSelection.
    EXPECT_EQ(bookUtils->GetSelectedDocuments(panelBook, selected), 1);
    EXPECT_EQ(selected.GetUIDs().Items(), std::vector<UID> {9});
    EXPECT_EQ(bookUtils->GetDocumentCount(panelBook), 2);

    InterfacePtr<IBookContentMgr> contents(panelBook, IID_IBOOKCONTENTMGR);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->GetContentCount(), 2);
    IDataBase* dataBase = GetDataBase(panelBook);
    {
        // Content UIDs are looked up in the book's database; the first one equals the book's
        // HostID yet still yields the document's link.
        InterfacePtr<IDataLink> link(UIDRef(dataBase, contents->GetNthContent(0)), IID_IDATALINK);
        ASSERT_TRUE(link);
        IDFile file;
        EXPECT_TRUE(link->GetFile(file));
        EXPECT_EQ(file, File("A.indd"));
    }
    // The second entry was added with false as its third value, and its data link query gives
    // null.
    InterfacePtr<IDataLink> missing(UIDRef(dataBase, contents->GetNthContent(1)), IID_IDATALINK);
    EXPECT_FALSE(missing);

    EXPECT_TRUE(panelBook->IsModified());
    // Saving clears the modified flag, and the log records the book's id with the file as its
    // sandbox path.
    EXPECT_EQ(panelBook->Save(panelBook->GetBookFile()), kSuccess);
    EXPECT_FALSE(panelBook->IsModified());
    EXPECT_THAT(fHost.GetCalls("SaveBook"),
        ElementsAre("SaveBook(" + std::to_string(catalogID) + ", \"" + fSandbox.Path("Catalog.indb") + "\")"));
}

TEST_F(RecordingHostTest, ExportCommandsCarryTheirDataToTheHost)
{
    // A job options file has to exist and have a host entry: Missing fails with kFailure, Damaged
    // returns its configured 12, and Press loads its values.
    ASSERT_TRUE(testsupport::WriteFile(fSandbox.Path("Press.joboptions"), "settings"));
    fHost.fJobOptionsValues[fSandbox.Path("Press.joboptions")] = {{PDFExportPref::kBleedTop, 9.0}};
    fHost.fJobOptionsResults[fSandbox.Path("Damaged.joboptions")] = 12;
    ASSERT_TRUE(testsupport::WriteFile(fSandbox.Path("Damaged.joboptions"), "x"));
    RecordingHost::DocumentState state;
    state.fPages = {31, 32};
    const HostID documentID = fHost.AddDocument(state);
    fHost.fFrontDocument = documentID;
    // fProcessResults sets what ProcessCommand returns for this command class.
    fHost.fProcessResults[kPDFExportCmdBoss] = 3;

    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kPDFExportCmdBoss));
    ASSERT_TRUE(command);
    const HostID commandID = GetHostObject(command).fID;
    InterfacePtr<IPDFExportPrefs> prefs(command, IID_IPDFEXPORTPREFS);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->LoadFromFile(File("Missing.joboptions")), kFailure);
    EXPECT_EQ(prefs->LoadFromFile(File("Damaged.joboptions")), 12);
    // Failed loads are not recorded, so fLoadedJobOptions ends with Press only.
    EXPECT_EQ(prefs->LoadFromFile(File("Press.joboptions")), kSuccess);
    EXPECT_EQ(prefs->GetBleedTop(), 9.0);
    prefs->SetSpreads(true);
    prefs->SetMarkWeight(0.125);
    // GetSpreads reports true as 1, and preferences never set, such as crop marks, read 0.
    EXPECT_EQ(prefs->GetSpreads(), 1);
    EXPECT_EQ(prefs->GetCropMarks(), 0);

    InterfacePtr<ISysFileData> output(command, IID_ISYSFILEDATA);
    ASSERT_TRUE(output);
    output->Set(File("Out/Report.pdf"));
    InterfacePtr<IOutputPages> pages(command, IID_IOUTPUTPAGES);
    ASSERT_TRUE(pages);
    InterfacePtr<ILayoutUtils> layout(Utils<ILayoutUtils>());
    // The page list is built in the front document's database, and the host records that document
    // as fPagesDocument.
    UIDList list(GetDataBase(layout->GetFrontDocument()));
    list.Append(32);
    pages->InitializeFrom(list, true);
    pages->SetName(Text("Report.indd"));
    EXPECT_EQ(CmdUtils::ProcessCommand(command), 3);

    const RecordingHost::CommandState& recorded = fHost.GetCommand(commandID);
    EXPECT_EQ(recorded.fLoadedJobOptions, std::vector<IDFile> {File("Press.joboptions")});
    EXPECT_EQ(recorded.fPrefs.at(PDFExportPref::kMarkWeight), 0.125);
    EXPECT_EQ(recorded.fOutputFile, File("Out/Report.pdf"));
    EXPECT_EQ(recorded.fPagesDocument, documentID);
    EXPECT_EQ(recorded.fPages, std::vector<UID> {32});
    EXPECT_TRUE(recorded.fSpreads);
    EXPECT_EQ(recorded.fOutputName, Text("Report.indd"));
    EXPECT_EQ(recorded.fProcessCount, 1);
    const std::string c = std::to_string(commandID);
    // Only the two setters called here are logged, in call order; values taken from the job
    // options file, such as BleedTop, are not.
    EXPECT_THAT(fHost.GetCalls("SetPDFExportPref"),
        ElementsAre("SetPDFExportPref(" + c + ", Spreads, 1)", "SetPDFExportPref(" + c + ", MarkWeight, 0.125)"));

    // The preferences command has preferences only.
    InterfacePtr<ICommand> prefsCommand(CmdUtils::CreateCommand(kPDFExportPrefsCmdBoss));
    ASSERT_TRUE(prefsCommand);
    EXPECT_TRUE(InterfacePtr<IPDFExportPrefs>(prefsCommand, IID_IPDFEXPORTPREFS));
    EXPECT_FALSE(InterfacePtr<ISysFileData>(prefsCommand, IID_ISYSFILEDATA));

    // A command can be made to lack one of its class's interfaces.
    fHost.fMissingCommandInterfaces.insert({kPDFExportPrefsCmdBoss, IID_IPDFEXPORTPREFS});
    EXPECT_FALSE(InterfacePtr<IPDFExportPrefs>(prefsCommand, IID_IPDFEXPORTPREFS));
    EXPECT_TRUE(InterfacePtr<ICommand>(prefsCommand, IID_ICOMMAND));

    // A class in fMissingCommands makes CreateCommand return null.
    fHost.fMissingCommands.insert(kBookExportCmdBoss);
    EXPECT_EQ(CmdUtils::CreateCommand(kBookExportCmdBoss), nullptr);
}

TEST_F(RecordingHostTest, BookExportDataAndTheCurrentBookWhileProcessing)
{
    RecordingHost::BookState catalog;
    catalog.fFile = File("Catalog.indb");
    const HostID catalogID = fHost.AddBook(catalog);
    // fCurrentBook gives the book whose database holds the document UIDs, and the host records
    // which book is current when the command is processed.
    fHost.fCurrentBook = catalogID;

    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kBookExportCmdBoss));
    ASSERT_TRUE(command);
    InterfacePtr<IBookExportData> data(command, IID_IBOOKEXPORTDATA);
    ASSERT_TRUE(data);
    ISession* session = GetExecutionContextSession();
    InterfacePtr<IBookManager> books(session, IID_IBOOKMANAGER);
    UIDList documents(GetDataBase(books->GetCurrentBook()));
    documents.Append(4);
    documents.Append(5);
    // The log prints booleans as words, UID lists in brackets, kPDFExportKind as 9640 and 0xFF as
    // 255.
    data->Set(File("Catalog.indb"), documents, false, File("Catalog.pdf"), true, kPDFExportKind, 0xFF);
    EXPECT_EQ(CmdUtils::ProcessCommand(command), kSuccess);

    const RecordingHost::CommandState& recorded = fHost.GetCommand(GetHostObject(command).fID);
    ASSERT_TRUE(recorded.fBookExportDataSet);
    EXPECT_EQ(recorded.fBookExportData.fDocuments, (std::vector<UID> {4, 5}));
    EXPECT_EQ(recorded.fCurrentBookWhenProcessed, catalogID);
    EXPECT_THAT(fHost.GetCalls("SetBookExportData"),
        ElementsAre("SetBookExportData(" + std::to_string(GetHostObject(command).fID) + ", \""
            + fSandbox.Path("Catalog.indb") + "\", [4, 5], false, \"" + fSandbox.Path("Catalog.pdf")
            + "\", true, 9640, 255)"));
}

TEST_F(RecordingHostTest, PackagesKeepTheirOptionsInOrderAndReportsAnswerFromTheHost)
{
    RecordingHost::DocumentState state;
    const HostID documentID = fHost.AddDocument(state);
    fHost.fFrontDocument = documentID;
    InterfacePtr<ILayoutUtils> layout(Utils<ILayoutUtils>());

    InterfacePtr<IDocumentPackage> package(CreateObject2<IDocumentPackage>(kDocumentPackageBoss));
    ASSERT_TRUE(package);
    package->SetDocument(layout->GetFrontDocument());
    package->SetFolder(File("Report Folder"));
    package->SetOption1(true);
    package->SetOption8(false);
    package->SetOption6(true);
    // The recorded options keep the order they were set in, 1, 8, 6, rather than being sorted by
    // number.
    EXPECT_EQ(package->Run(), kSuccess);

    const HostID packageID = GetHostObject(package).fID;
    const RecordingHost::ObjectState& recorded = fHost.GetObject(packageID);
    EXPECT_EQ(recorded.fDocument, documentID);
    EXPECT_EQ(recorded.fFolder, File("Report Folder"));
    EXPECT_EQ(recorded.fOptions,
        (std::vector<std::pair<int32, bool>> {{1, true}, {8, false}, {6, true}}));

    // fPackageReportResult sets what the report's Run returns.
    fHost.fPackageReportResult = 0;
    InterfacePtr<IPackageReport> report(CreateObject2<IPackageReport>(kPackageReportBoss));
    ASSERT_TRUE(report);
    // The package argument is logged as object followed by its HostID.
    EXPECT_EQ(report->Run(package, 0, 0, 1), 0);
    EXPECT_THAT(fHost.GetCalls("RunPackageReport"),
        ElementsAre("RunPackageReport(" + std::to_string(GetHostObject(report).fID) + ", object "
            + std::to_string(packageID) + ", 0, 0, 1)"));

    // fPackageResults sets the Run result per package class.
    fHost.fPackageResults[kBookPackageBoss] = 4;
    InterfacePtr<IBookPackage> bookPackage(CreateObject2<IBookPackage>(kBookPackageBoss));
    ASSERT_TRUE(bookPackage);
    EXPECT_EQ(bookPackage->Run(), 4);

    // An entry in fMissingObjects keyed by class and IID makes CreateObject2 return null.
    fHost.fMissingObjects.insert({kPackageReportBoss, IID_IPACKAGEREPORT});
    EXPECT_EQ(CreateObject2<IPackageReport>(kPackageReportBoss), nullptr);
}

} // namespace
