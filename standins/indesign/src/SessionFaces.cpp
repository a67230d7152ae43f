// The faces of the session, the active context, the application, the action
// manager and the preferences.
#include "HostBoss.h"

#include "IActionManager.h"
#include "IActiveContext.h"
#include "IApplication.h"
#include "IBook.h"
#include "IBookManager.h"
#include "IDocument.h"
#include "IDocumentList.h"
#include "IMeasurementUnitPrefs.h"
#include "IMenuManager.h"
#include "ISession.h"
#include "IShortcutManager.h"

namespace {

// Query is used for the application, and Borrow is used for the active context.
class SessionFace : public Face<ISession> {
public:
    using Face::Face;
    // Returns nullptr when the host reports no application, before any host object is asked for
    // it.
    IApplication* QueryApplication() const override
    {
        if (!Host().HasApplication())
            return nullptr;
        return HostBoss::Query<IApplication>(HostObject(HostObjectKind::kApplication));
    }
    // There is no presence check here: the active context object is borrowed whatever the host
    // holds.
    IActiveContext* GetActiveContext() const override
    {
        return HostBoss::Borrow<IActiveContext>(HostObject(HostObjectKind::kActiveContext));
    }
};

// Adds no methods, but gives MakeSessionFace a face to return for IID_IACTIVECONTEXT.
class ActiveContextFace : public Face<IActiveContext> {
public:
    using Face::Face;
};

class ApplicationFace : public Face<IApplication> {
public:
    using Face::Face;
    // Returns nullptr when the host has no action manager; otherwise the host's action manager
    // object is queried.
    IActionManager* QueryActionManager() const override
    {
        if (!Host().HasActionManager())
            return nullptr;
        return HostBoss::Query<IActionManager>(HostObject(HostObjectKind::kActionManager));
    }
};

// Wraps a document's host ID as a document object and borrows its IDocument; the document list
// uses it for index and file lookups alike.
IDocument* BorrowDocument(HostID document)
{
    return HostBoss::Borrow<IDocument>(HostObject(HostObjectKind::kDocument, document));
}

// Wraps a book's host ID as a book object and borrows its IBook; used for the current book and for
// book lookups.
IBook* BorrowBook(HostID book)
{
    return HostBoss::Borrow<IBook>(HostObject(HostObjectKind::kBook, book));
}

class DocumentListFace : public Face<IDocumentList> {
public:
    using Face::Face;
    int32 GetDocCount() const override { return Host().GetOpenDocumentCount(); }
    // The index goes to the host unchecked, and whatever ID comes back is borrowed.
    IDocument* GetNthDoc(int32 index) const override { return BorrowDocument(Host().GetOpenDocument(index)); }
    IDocument* FindDocument(const IDFile& file) const override
    {
        return BorrowDocument(Host().FindOpenDocument(file));
    }
};

class BookManagerFace : public Face<IBookManager> {
public:
    using Face::Face;
    int32 GetBookCount() const override { return Host().GetBookCount(); }
    IBook* GetCurrentBook() const override { return BorrowBook(Host().GetCurrentBook()); }
    IBook* FindBook(const IDFile& file) const override { return BorrowBook(Host().FindOpenBook(file)); }
    // The book pointer is turned into a host ID of book kind before it is handed to the host.
    void SetCurrentBook(IBook* book) override { Host().SetCurrentBook(HostIDOf(book, HostObjectKind::kBook)); }
};

class ActionManagerFace : public Face<IActionManager> {
public:
    using Face::Face;
    bool IsKnownAction(ActionID action) const override { return Host().IsKnownAction(action); }
    // All eight arguments pass to the host unchanged.
    void AddAction(ImplementationID component, ActionID action, const PMString& name, const PMString& area,
        int32 value1, int32 value2, int32 value3, int32 value4) override
    {
        Host().AddAction(component, action, name, area, value1, value2, value3, value4);
    }
};

class MenuManagerFace : public Face<IMenuManager> {
public:
    using Face::Face;
    void AddMenuItem(ActionID action, const PMString& menuPath, PMReal position, int32 value1, int32 value2,
        int32 value3) override
    {
        Host().AddMenuItem(action, menuPath, position, value1, value2, value3);
    }
};

class ShortcutManagerFace : public Face<IShortcutManager> {
public:
    using Face::Face;
    void AddShortcut(ActionID action, const PMString& context, VirtualKey key, int16 modifiers) override
    {
        Host().AddShortcut(action, context, key, modifiers);
    }
};

class MeasurementUnitPrefsFace : public Face<IMeasurementUnitPrefs> {
public:
    using Face::Face;
    // The unit comes straight from the host as a ClassID.
    ClassID GetUnit() const override { return Host().GetMeasurementUnit(); }
};

} // namespace

// Chooses the face class for an interface ID of a session boss; any other ID yields nullptr.
std::unique_ptr<BossFace> MakeSessionFace(HostBoss& boss, PMIID interfaceID)
{
    switch (interfaceID) {
    case IID_ISESSION:
        return std::make_unique<SessionFace>(boss);
    case IID_IBOOKMANAGER:
        return std::make_unique<BookManagerFace>(boss);
    case IID_IACTIVECONTEXT:
        return std::make_unique<ActiveContextFace>(boss);
    case IID_IAPPLICATION:
        return std::make_unique<ApplicationFace>(boss);
    case IID_IDOCUMENTLIST:
        return std::make_unique<DocumentListFace>(boss);
    case IID_IACTIONMANAGER:
        return std::make_unique<ActionManagerFace>(boss);
    case IID_IMENUMANAGER:
        return std::make_unique<MenuManagerFace>(boss);
    case IID_ISHORTCUTMANAGER:
        return std::make_unique<ShortcutManagerFace>(boss);
    case IID_IMEASUREMENTUNITPREFS:
        return std::make_unique<MeasurementUnitPrefsFace>(boss);
    }
    return nullptr;
}
