#include "GIDCSPExportBookAction.h"

#include "AcquireCurrentBook.h"
#include "GIDCSConvertMethods.h"
#include "GIDCSPHostAccess.h"
#include "GIDCSPHelperMethods.h"

#include "GBuffer.h"
#include "GCPTSaveAsProperties.h"
#include "GPathName.h"
#include "GShutdownStep.h"

#include "CmdUtils.h"
#include "CreateObject.h"
#include "IApplication.h"
#include "IBook.h"
#include "IBookContentMgr.h"
#include "IBookExportData.h"
#include "IBookManager.h"
#include "IBookPackage.h"
#include "ICommand.h"
#include "IDClassIDs.h"
#include "IDataLink.h"
#include "IDocFileHandler.h"
#include "IDocument.h"
#include "IDocumentList.h"
#include "IDocumentUtils.h"
#include "IOpenDocumentUtils.h"
#include "IPDFExportPrefs.h"
#include "ISession.h"
#include "InterfacePtr.h"
#include "UIDList.h"
#include "UIDRef.h"
#include "UtilsBoss.h"

#include <stdexcept>

namespace {

// What the book export writes: PDF, with the host's export options.
const ClassID cExportKind = kPDFExportKind;
const int32 cExportOptions = 0xFF;

using H = GIDCSPHelperMethods;

GString ToGString(const PMString& text)
{
    GString out;
    GIDCSConvertMethods::ConvertToGString(text, out);
    return out;
}

// Whether the user has the document of that file open, as far as the host
// can tell; nil when it is not open. `known` is false when the host cannot
// tell.
IDocument* FindOpenDocument(const IDFile& file, bool& known)
{
    known = false;
    InterfacePtr<IApplication> application(GIDCSPHostAccess::QueryApplication());
    InterfacePtr<IDocumentList> documents(application, IID_IDOCUMENTLIST);
    if (!documents)
        return nullptr;
    known = true;
    return documents->FindDocument(file);
}

// A book document the font check opened itself: closed again whatever way
// the check of it ends.
class OpenedDocument {
public:
    OpenedDocument() = default;
    ~OpenedDocument()
    {
        // Nothing may leave a destructor; a document left open is traced.
        GRunShutdownStep("PluginHost", GCodeLocation {__FILE__, "OpenedDocument::~OpenedDocument", __LINE__},
            "closing a book document after its font check", [this] {
                if (!Close())
                    throw std::runtime_error("the host has no file handler for it");
            });
    }
    OpenedDocument(const OpenedDocument&) = delete;
    OpenedDocument& operator=(const OpenedDocument&) = delete;

    UIDRef& Ref() { return fRef; }
    // Leaves the document open when it ends.
    void Keep() { fKeep = true; }

private:
    // False when the document is open and cannot be closed.
    bool Close()
    {
        if (fKeep || !fRef.GetDataBase())
            return true;
        InterfacePtr<IDocumentUtils> documentUtils(UtilsBoss::Query<IDocumentUtils>());
        InterfacePtr<IDocFileHandler> handler(
            documentUtils ? documentUtils->QueryDocFileHandler(fRef) : nullptr);
        if (!handler)
            return false;
        handler->Close(fRef, 0);
        fRef = UIDRef();
        return true;
    }

    UIDRef fRef;
    bool fKeep = false;
};

// Adds a document's missing fonts to the book's total and its list, under
// the document's file name, to `extra`.
void AddMissingFonts(IDocument* document, GString& extra, int& total)
{
    int ignoredId = 0;
    GString list;
    const int missing = H::GetMissingFontsInfo(document, ignoredId, list);
    if (missing <= 0)
        return;
    extra += GString("\n");
    extra += GPathName(ToGString(document->GetName())).GetLeaf();
    extra += GString(" : ");
    extra += list;
    total += missing;
}

} // namespace

IBook* GIDCSPExportBookAction::GetCurrentBook(int& errorId)
{
    InterfacePtr<IBookManager> bookManager(GetExecutionContextSession(), IID_IBOOKMANAGER);
    IBook* book = nullptr;
    if (bookManager && bookManager->GetBookCount() > 0)
        book = bookManager->GetCurrentBook();
    errorId = book ? 0 : static_cast<int>(H::cNoBookID);
    return book;
}

void GIDCSPExportBookAction::CheckDocumentFonts(const IDFile& file, int& errorId, GString& extra, int& total)
{
    bool known = false;
    if (IDocument* open = FindOpenDocument(file, known)) {
        AddMissingFonts(open, extra, total);
        return;
    }

    InterfacePtr<IOpenDocumentUtils> opener(UtilsBoss::Query<IOpenDocumentUtils>());
    if (!opener) {
        errorId = H::cDocumentNotOpenedID;
        return;
    }
    OpenedDocument opened;
    // Without the host's list of open documents the check cannot know
    // whether the user had this one open: it is left open rather than
    // closed under the user.
    if (!known)
        opened.Keep();
    if (opener->OpenDocument(file, opened.Ref(), 0, 0) != kSuccess) {
        errorId = H::cDocumentNotOpenedID;
        return;
    }
    InterfacePtr<IDocument> document(opened.Ref(), IID_IDOCUMENT);
    if (!document) {
        errorId = H::cInvalidDocumentID;
        return;
    }
    AddMissingFonts(document, extra, total);
}

void GIDCSPExportBookAction::CheckBookFonts(
    const IBookContentMgr& contents, IDataBase* dataBase, int& errorId, GString& extra, int& total)
{
    const int32 count = contents.GetContentCount();
    for (int32 i = 0; i < count && errorId == 0; ++i) {
        const UID uid = contents.GetNthContent(i);
        if (uid == kInvalidUID)
            continue;
        // A document the book cannot locate cannot be checked: the export
        // stops as for one that cannot be opened.
        InterfacePtr<IDataLink> link(UIDRef(dataBase, uid), IID_IDATALINK);
        IDFile file;
        if (!link || !link->GetFile(file)) {
            errorId = H::cDocumentNotOpenedID;
            break;
        }
        CheckDocumentFonts(file, errorId, extra, total);
    }
}

bool GIDCSPExportBookAction::SaveAsPDF(const GCPTSaveAsProperties& request, const GPathName& folder)
{
    int errorId = 0;
    IBook* book = GetCurrentBook(errorId);
    if (!book)
        return Fail(errorId);
    InterfacePtr<IBookContentMgr> contents(book, IID_IBOOKCONTENTMGR);
    if (!contents)
        return Fail(H::cNoBookID);

    GString extra;
    int total = 0;
    if (contents->GetContentCount() > 0)
        CheckBookFonts(*contents, GetDataBase(book), errorId, extra, total);
    if (total > 0)
        return Fail(total == 1 ? H::cFontMissingID : H::cFontsMissingID, extra);
    if (errorId != 0)
        return Fail(errorId);

    // The book is exported whether or not it could be saved; the trace keeps
    // that it was not.
    if (book->IsModified() && book->Save(book->GetBookFile()) != kSuccess)
        GTraceQuietly("PluginHost", GCodeLocation {__FILE__, "GIDCSPExportBookAction::SaveAsPDF", __LINE__},
            "the book could not be saved before its export");

    {
        InterfacePtr<ICommand> prefsCommand(CmdUtils::CreateCommand(kPDFExportPrefsCmdBoss));
        if (!prefsCommand)
            return Fail(H::cExportCommandNotFoundID);
        InterfacePtr<IPDFExportPrefs> prefs(prefsCommand, IID_IPDFEXPORTPREFS);
        if (!prefs)
            return Fail(H::cNoExportPrefsID);
        if (!H::ToExportPrefs(request, prefs, errorId))
            return Fail(errorId);
        if (CmdUtils::ProcessCommand(prefsCommand) != kSuccess)
            return Fail(H::cExportCommandFailedID);
    }

    GPathName output;
    if (!ReservePDFFilePath(folder, GPathName(ToGString(book->GetBookName())).GetLeafWithoutExtension(), output))
        return false;
    const IDFile bookFile = book->GetBookFile();
    const IDFile outputFile = GIDCSConvertMethods::ConvertToIDFile(output);

    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kBookExportCmdBoss));
    if (!command)
        return Fail(H::cExportCommandNotFoundID);
    InterfacePtr<IBookExportData> data(command, IID_IBOOKEXPORTDATA);
    if (!data)
        return Fail(H::cExportCommandNotFoundID);
    ErrorCode result = kFailure;
    {
        // The Book panel's book is current only while the command runs.
        AcquireCurrentBook current;
        const UIDList none;
        const UIDList* documents = current.GetDocumentList() ? current.GetDocumentList() : &none;
        data->Set(bookFile, *documents, current.IsWholeBook(), outputFile, !outputFile.GetPOSIXPath().empty(),
            cExportKind, cExportOptions);
        result = CmdUtils::ProcessCommand(command);
    }
    if (result != kSuccess)
        return Fail(H::cExportCommandFailedID);
    SetSaveAsPDF(output);
    return true;
}

bool GIDCSPExportBookAction::CreatePackage(const GPathName& folder)
{
    InterfacePtr<IBookPackage> package(CreateObject2<IBookPackage>(kBookPackageBoss));
    if (!package)
        return Fail(H::cPackageCommandNotFoundID);
    int errorId = 0;
    IBook* book = GetCurrentBook(errorId);
    if (!book)
        return Fail(errorId);
    package->SetBook(book);

    const GString name = GPathName(ToGString(book->GetBookFile().GetFileName())).GetLeafWithoutExtension();
    return RunPackage(*package, folder, name);
}
