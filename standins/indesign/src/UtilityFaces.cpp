// The faces of the utilities and of a document's file handler.
#include "HostBoss.h"

#include "IBook.h"
#include "IBookUtils.h"
#include "IDocFileHandler.h"
#include "IDocument.h"
#include "IDocumentUtils.h"
#include "ILayoutUtils.h"
#include "IModalDialogUtils.h"
#include "IOpenDocumentUtils.h"
#include "IShortcutUtils.h"
#include "UIDList.h"

namespace {

class LayoutUtilsFace : public Face<ILayoutUtils> {
public:
    using Face::Face;
    // The host's front document ID is wrapped as a document object and borrowed as IDocument.
    IDocument* GetFrontDocument() const override
    {
        return HostBoss::Borrow<IDocument>(HostObject(HostObjectKind::kDocument, Host().GetFrontDocument()));
    }
};

class ShortcutUtilsFace : public Face<IShortcutUtils> {
public:
    using Face::Face;
    // Parsing is left entirely to the host's ParseShortcut.
    bool ParseShortcutString(const PMString& text, VirtualKey& key, int16& modifiers) const override
    {
        return Host().ParseShortcut(text, key, modifiers);
    }
};

class ModalDialogUtilsFace : public Face<IModalDialogUtils> {
public:
    using Face::Face;
    // The handle returned here is the one ReleaseModalDialogState expects back.
    ModalStateHandle AcquireModalDialogState() override { return Host().AcquireModalDialogState(); }
    void ReleaseModalDialogState(ModalStateHandle handle) override { Host().ReleaseModalDialogState(handle); }
};

class DocumentUtilsFace : public Face<IDocumentUtils> {
public:
    using Face::Face;
    // DocumentOf turns the UIDRef into the host's document ID before saving.
    ErrorCode SaveDocument(const UIDRef& document) override { return Host().SaveDocument(DocumentOf(document)); }
    // A UIDRef that names no document returns nullptr before any transient boss is made. Otherwise
    // a transient file-handler boss keyed by the document ID is created, with 0 as its second
    // argument, and queried for IDocFileHandler through QueryTransient.
    IDocFileHandler* QueryDocFileHandler(const UIDRef& document) override
    {
        const HostID id = DocumentOf(document);
        if (id == kNoHostID)
            return nullptr;
        HostBoss* handler = HostBoss::MakeTransient(HostObject(HostObjectKind::kFileHandler, id), 0);
        return static_cast<IDocFileHandler*>(HostBoss::QueryTransient(handler, IID_IDOCFILEHANDLER));
    }
};

class DocFileHandlerFace : public Face<IDocFileHandler> {
public:
    using Face::Face;
    void Close(const UIDRef& document, int32 option) override
    {
        Host().CloseDocument(DocumentOf(document), option);
    }
};

class OpenDocumentUtilsFace : public Face<IOpenDocumentUtils> {
public:
    using Face::Face;
    // opened starts at kNoHostID, and document is reset to an empty UIDRef before the lookup. If
    // no document boss exists for the ID the host returns, the caller gets an empty reference. The
    // host's error code is returned in every case.
    ErrorCode OpenDocument(const IDFile& file, UIDRef& document, int32 option1, int32 option2) override
    {
        HostID opened = kNoHostID;
        const ErrorCode result = Host().OpenDocument(file, option1, option2, opened);
        document = UIDRef();
        if (HostBoss* boss = HostBoss::Get(HostObject(HostObjectKind::kDocument, opened)))
            document = UIDRef(boss->GetDataBase(), opened);
        return result;
    }
};

class BookUtilsFace : public Face<IBookUtils> {
public:
    using Face::Face;
    IBook* GetTargetBook(const IPMUnknown* target) const override
    {
        // The target's host object is passed to the host, which picks the book.
        const HostID book = Host().GetTargetBook(GetHostObject(target));
        return HostBoss::Borrow<IBook>(HostObject(HostObjectKind::kBook, book));
    }
    // Appends to documents without clearing it, so the returned count is the number added by this
    // call, not the list's size.
    int32 GetSelectedDocuments(const IBook* book, UIDList& documents) const override
    {
        const std::vector<UID> selected = Host().GetSelectedBookContents(HostIDOf(book, HostObjectKind::kBook));
        for (UID uid : selected)
            documents.Append(uid);
        return static_cast<int32>(selected.size());
    }
    int32 GetDocumentCount(const IBook* book) const override
    {
        // The book pointer is turned into a host ID of book kind before the count is asked for.
        return Host().GetBookContentCount(HostIDOf(book, HostObjectKind::kBook));
    }
};

} // namespace

// Chooses the face class for a utility interface ID; any other ID yields nullptr.
std::unique_ptr<BossFace> MakeUtilityFace(HostBoss& boss, PMIID interfaceID)
{
    switch (interfaceID) {
    case IID_ILAYOUTUTILS:
        return std::make_unique<LayoutUtilsFace>(boss);
    case IID_ISHORTCUTUTILS:
        return std::make_unique<ShortcutUtilsFace>(boss);
    case IID_IMODALDIALOGUTILS:
        return std::make_unique<ModalDialogUtilsFace>(boss);
    case IID_IDOCUMENTUTILS:
        return std::make_unique<DocumentUtilsFace>(boss);
    case IID_IOPENDOCUMENTUTILS:
        return std::make_unique<OpenDocumentUtilsFace>(boss);
    case IID_IBOOKUTILS:
        return std::make_unique<BookUtilsFace>(boss);
    case IID_IDOCFILEHANDLER:
        return std::make_unique<DocFileHandlerFace>(boss);
    }
    return nullptr;
}
