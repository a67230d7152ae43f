// The host behind the SDK.
//
// Every SDK call of the plug-in ends in one of these services: the objects
// the SDK hands out (session, documents, books, commands, packages) are thin
// forwarding objects that name their host object by a HostObject and ask the
// installed services for everything else. The stand-in host program installs
// its services; tests install a RecordingHost (RecordingHost.h). Without an
// installed host the SDK sees a host that has nothing: no session, no
// utilities, no commands.
//
// All of it runs on the host's main thread.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDFile.h"
#include "IDTypes.h"
#include "PMString.h"

class IPMUnknown;

#include <string>
#include <vector>

typedef uint32 HostID;
enum : HostID { kNoHostID = 0 };

// The kinds of host objects the SDK hands out.
enum class HostObjectKind : int32 {
    kNone,
    kSession,
    kActiveContext,
    kApplication,
    kActionManager,
    kUtilities,
    kPreferences,
    kDocument,
    kBook,
    // A document of a book: fID is its UID in the book, fOwner the book.
    kBookContent,
    // A command made by CmdUtils::CreateCommand.
    kCommand,
    // An object made by CreateObject.
    kObject,
    // The file handler of a document: fID is the document.
    kFileHandler,
};

struct HostObject {
    HostObjectKind fKind = HostObjectKind::kNone;
    HostID fID = kNoHostID;
    HostID fOwner = kNoHostID;

    HostObject() = default;
    HostObject(HostObjectKind kind, HostID id = kNoHostID, HostID owner = kNoHostID)
        : fKind(kind)
        , fID(id)
        , fOwner(owner)
    {
    }
    bool IsNone() const { return fKind == HostObjectKind::kNone; }
    // "document 5", "book content 3 of 2", ...
    std::string ToString() const;

    friend bool operator==(const HostObject& a, const HostObject& b)
    {
        return a.fKind == b.fKind && a.fID == b.fID && a.fOwner == b.fOwner;
    }
    friend bool operator!=(const HostObject& a, const HostObject& b) { return !(a == b); }
    friend bool operator<(const HostObject& a, const HostObject& b);
};

// The settings of PDF export preferences (IPDFExportPrefs), each kept as a
// real (switches as 0 and 1).
enum class PDFExportPref : int32 {
    kUseDocumentBleed,
    kBleedTop,
    kBleedBottom,
    kBleedInside,
    kBleedOutside,
    kIncludeSlug,
    kSpreads,
    kCropMarks,
    kBleedMarks,
    kRegistrationMarks,
    kColorBars,
    kPageInformation,
    kMarkOffset,
    kMarkWeight,
};
const char* PDFExportPrefName(PDFExportPref pref);

// What a book export command is given (IBookExportData::Set).
struct BookExportData {
    IDFile fBookFile;
    std::vector<UID> fDocuments;
    bool fWholeBook = false;
    IDFile fOutputFile;
    bool fUseOutputFile = false;
    ClassID fExportKind = 0;
    int32 fOptions = 0;
};

class HostServices {
public:
    virtual ~HostServices();

    // ---- Objects and their interfaces ----
    virtual bool HasSession() = 0;
    virtual bool HasApplication() = 0;
    virtual bool HasActionManager() = 0;
    // Whether the object has the interface. Asked before the SDK hands out
    // any interface of a host object.
    virtual bool HasInterface(const HostObject& object, PMIID interfaceID) = 0;
    // The last reference on a command, a created object or a file handler
    // was released.
    virtual void ReleaseObject(const HostObject& object) = 0;

    // ---- Actions, menus, shortcuts ----
    virtual bool IsKnownAction(ActionID action) = 0;
    virtual void AddAction(ImplementationID component, ActionID action, const PMString& name,
        const PMString& area, int32 value1, int32 value2, int32 value3, int32 value4)
        = 0;
    virtual void AddMenuItem(
        ActionID action, const PMString& menuPath, PMReal position, int32 value1, int32 value2, int32 value3)
        = 0;
    virtual bool ParseShortcut(const PMString& text, VirtualKey& key, int16& modifiers) = 0;
    virtual void AddShortcut(ActionID action, const PMString& context, VirtualKey key, int16 modifiers) = 0;

    // ---- Modal state, alerts, preferences, texts ----
    virtual ModalStateHandle AcquireModalDialogState() = 0;
    virtual void ReleaseModalDialogState(ModalStateHandle handle) = 0;
    virtual int16 ModalAlert(const PMString& message, const PMString& button1, const PMString& button2,
        const PMString& button3, int16 defaultButton, int16 kind)
        = 0;
    virtual ClassID GetMeasurementUnit() = 0;
    virtual PMString TranslateString(const PMString& text) = 0;

    // ---- Documents ----
    virtual HostID GetFrontDocument() = 0;
    virtual int32 GetOpenDocumentCount() = 0;
    virtual HostID GetOpenDocument(int32 index) = 0;
    virtual HostID FindOpenDocument(const IDFile& file) = 0;
    virtual PMString GetDocumentName(HostID document) = 0;
    virtual IDFile GetDocumentFile(HostID document) = 0;
    virtual bool IsDocumentSaved(HostID document) = 0;
    virtual ErrorCode SaveDocument(HostID document) = 0;
    // `document` receives the opened (or already open) document; kNoHostID
    // when it opened without a database.
    virtual ErrorCode OpenDocument(const IDFile& file, int32 option1, int32 option2, HostID& document) = 0;
    virtual void CloseDocument(HostID document, int32 option) = 0;
    virtual int32 GetPageCount(HostID document) = 0;
    virtual UID GetPageUID(HostID document, int32 index) = 0;
    virtual bool ParsePageRange(HostID document, const PMString& range, int32 option, std::vector<UID>& pages) = 0;
    virtual void UpdateFontUsage(HostID document) = 0;
    virtual int32 GetMissingFontCount(HostID document) = 0;
    virtual PMString GetMissingFontName(HostID document, int32 index) = 0;

    // ---- Books ----
    virtual int32 GetBookCount() = 0;
    virtual HostID GetCurrentBook() = 0;
    virtual HostID FindOpenBook(const IDFile& file) = 0;
    virtual void SetCurrentBook(HostID book) = 0;
    virtual PMString GetBookName(HostID book) = 0;
    virtual IDFile GetBookFile(HostID book) = 0;
    virtual bool IsBookModified(HostID book) = 0;
    virtual ErrorCode SaveBook(HostID book, const IDFile& file) = 0;
    virtual int32 GetBookContentCount(HostID book) = 0;
    virtual UID GetBookContent(HostID book, int32 index) = 0;
    virtual bool GetBookContentFile(HostID book, UID content, IDFile& file) = 0;
    // The book of the Book panel for a nil target, else the book of the
    // target.
    virtual HostID GetTargetBook(const HostObject& target) = 0;
    virtual std::vector<UID> GetSelectedBookContents(HostID book) = 0;

    // ---- Commands ----
    virtual HostID CreateCommand(ClassID commandClass) = 0;
    virtual ErrorCode ProcessCommand(HostID command) = 0;
    virtual ErrorCode LoadPDFExportPrefs(HostID command, const IDFile& jobOptions) = 0;
    virtual void SetPDFExportPref(HostID command, PDFExportPref pref, PMReal value) = 0;
    virtual PMReal GetPDFExportPref(HostID command, PDFExportPref pref) = 0;
    virtual void SetOutputFile(HostID command, const IDFile& file) = 0;
    virtual IDFile GetOutputFile(HostID command) = 0;
    // The pages of `document`, written as spreads when `spreads` is set.
    virtual void SetOutputPages(HostID command, HostID document, const std::vector<UID>& pages, bool spreads) = 0;
    virtual void SetOutputName(HostID command, const PMString& name) = 0;
    virtual void SetBookExportData(HostID command, const BookExportData& data) = 0;

    // ---- Created objects: packages and package reports ----
    virtual HostID CreateObject(ClassID objectClass, PMIID interfaceID) = 0;
    virtual void SetPackageDocument(HostID package, HostID document) = 0;
    virtual void SetPackageBook(HostID package, HostID book) = 0;
    virtual void SetPackageFolder(HostID package, const IDFile& folder) = 0;
    // `option` counts from 1 in the package interface's order.
    virtual void SetPackageOption(HostID package, int32 option, bool on) = 0;
    virtual ErrorCode RunPackage(HostID package) = 0;
    virtual int32 RunPackageReport(HostID report, const HostObject& package, int32 value1, int32 value2,
        int32 value3)
        = 0;
};

// Whether the SDK hands out that interface for objects of that kind; the
// host decides object by object whether one has it (HasInterface).
bool IsInterfaceOfKind(HostObjectKind kind, PMIID interfaceID);
// Whether a command of that class has that interface in the host.
bool IsInterfaceOfCommand(ClassID commandClass, PMIID interfaceID);

// Installs the host's services (nil: none). The SDK's objects of the
// previous host end with it, so the plug-in must hold none of them then.
void SetHostServices(HostServices* host);
// The installed services; without any, a host that has nothing.
HostServices& GetHostServices();
bool HasHostServices();

// The references the plug-in holds on host objects the SDK handed out; 0
// once every queried interface was released.
int32 CountHostObjectReferences();
// The host object behind an interface the SDK handed out; none for any other
// object.
HostObject GetHostObject(const IPMUnknown* object);

#pragma GCC visibility pop
