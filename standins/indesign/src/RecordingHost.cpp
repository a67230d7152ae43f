/*
 * Stands in for the host by recording each call as a name and argument texts, and by answering
 * from state set up beforehand. Documents, books, commands and created objects live in maps keyed
 * by IDs from NextID. Flags and sets decide what exists and which interfaces are reported.
 * Commands and objects are marked released rather than erased, so their state can still be read
 * after use. GetCalls and GetActingCalls give the record back as text such as "SaveDocument(5)".
 */
#include "RecordingHost.h"

#include "IDClassIDs.h"
#include "IDInterfaceIDs.h"
#include "PageRangeText.h"
#include "ShortcutText.h"

#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string Arg(const PMString& text)
{
    // Text is quoted but not escaped, so the quotes only mark where the argument starts and ends.
    return "\"" + text.GetUTF8String() + "\"";
}

std::string Arg(const IDFile& file)
{
    return "\"" + file.GetPOSIXPath() + "\"";
}

std::string Arg(int32 value)
{
    return std::to_string(value);
}

std::string Arg(uint32 value)
{
    return std::to_string(value);
}

std::string Arg(int16 value)
{
    return std::to_string(value);
}

std::string Arg(bool value)
{
    return value ? "true" : "false";
}

std::string Arg(double value)
{
    // The recorded calls are compared as text: a point in every locale.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string Arg(const HostObject& object)
{
    return object.ToString();
}

std::string Arg(PDFExportPref pref)
{
    return PDFExportPrefName(pref);
}

std::string Arg(ModalStateHandle handle)
{
    // The handle is recorded by its numeric value; AcquireModalDialogState makes these values from
    // a counter.
    return "handle " + std::to_string(reinterpret_cast<uintptr_t>(handle));
}

std::string Arg(const std::vector<UID>& uids)
{
    std::string text = "[";
    for (size_t i = 0; i < uids.size(); ++i)
        text += (i ? ", " : "") + std::to_string(uids[i]);
    return text + "]";
}

} // namespace

std::string HostCall::ToString() const
{
    // Example: name "GetPageUID" with arguments "4" and "0" gives "GetPageUID(4, 0)".
    std::string text = fName + "(";
    for (size_t i = 0; i < fArguments.size(); ++i)
        text += (i ? ", " : "") + fArguments[i];
    return text + ")";
}

RecordingHost::RecordingHost() = default;
RecordingHost::~RecordingHost() = default;

void RecordingHost::Record(const char* name, std::vector<std::string> arguments)
{
    fCalls.push_back(HostCall {name, std::move(arguments)});
}

std::vector<std::string> RecordingHost::GetCalls(const std::string& name) const
{
    std::vector<std::string> calls;
    for (const HostCall& call : fCalls) {
        if (call.fName == name)
            calls.push_back(call.ToString());
    }
    return calls;
}

std::vector<std::string> RecordingHost::GetActingCalls() const
{
    std::vector<std::string> calls;
    for (const HostCall& call : fCalls) {
        // Leaves out every HasInterface query and keeps all other calls in the order they were
        // made.
        if (call.fName != "HasInterface")
            calls.push_back(call.ToString());
    }
    return calls;
}

// ---- Documents and books ----

HostID RecordingHost::AddDocument(const DocumentState& document)
{
    // NextID also numbers books, commands and objects, so one ID names at most one of them when it
    // is given out by these calls.
    const HostID id = NextID();
    fDocuments[id] = document;
    return id;
}

RecordingHost::DocumentState& RecordingHost::GetDocument(HostID document)
{
    DocumentState* found = FindDocument(document);
    // Unknown IDs throw here, unlike the Find functions, which return null.
    if (!found)
        throw std::out_of_range("no such document");
    return *found;
}

HostID RecordingHost::AddBook(const BookState& book)
{
    const HostID id = NextID();
    fBooks[id] = book;
    return id;
}

RecordingHost::BookState& RecordingHost::GetBook(HostID book)
{
    BookState* found = FindBook(book);
    if (!found)
        throw std::out_of_range("no such book");
    return *found;
}

RecordingHost::DocumentState* RecordingHost::FindDocument(HostID document)
{
    const auto found = fDocuments.find(document);
    return found == fDocuments.end() ? nullptr : &found->second;
}

RecordingHost::BookState* RecordingHost::FindBook(HostID book)
{
    const auto found = fBooks.find(book);
    return found == fBooks.end() ? nullptr : &found->second;
}

RecordingHost::CommandState* RecordingHost::FindCommand(HostID command)
{
    const auto found = fCommands.find(command);
    return found == fCommands.end() ? nullptr : &found->second;
}

RecordingHost::ObjectState* RecordingHost::FindObject(HostID object)
{
    const auto found = fObjects.find(object);
    return found == fObjects.end() ? nullptr : &found->second;
}

// ---- Interfaces ----

void RecordingHost::RemoveInterface(const HostObject& object, PMIID interfaceID)
{
    // Removal is kept per object-and-interface pair, so the same interface on another object is
    // unaffected. Removing twice is the same as removing once.
    fRemovedInterfaces.insert({object, interfaceID});
}

void RecordingHost::RestoreInterface(const HostObject& object, PMIID interfaceID)
{
    fRemovedInterfaces.erase({object, interfaceID});
}

bool RecordingHost::Exists(const HostObject& object)
{
    // Session, application and action manager exist as a chain: each needs the ones before it. A
    // file handler exists exactly when a document with its ID does.
    switch (object.fKind) {
    case HostObjectKind::kNone:
        return false;
    case HostObjectKind::kSession:
    case HostObjectKind::kActiveContext:
        return fHasSession;
    case HostObjectKind::kApplication:
        return fHasSession && fHasApplication;
    case HostObjectKind::kActionManager:
        return fHasSession && fHasApplication && fHasActionManager;
    case HostObjectKind::kUtilities:
    case HostObjectKind::kPreferences:
        return true;
    case HostObjectKind::kDocument:
    case HostObjectKind::kFileHandler:
        return FindDocument(object.fID) != nullptr;
    case HostObjectKind::kBook:
        return FindBook(object.fID) != nullptr;
    case HostObjectKind::kBookContent:
        // For book contents, fOwner names the book and fID the content UID. A content exists only
        // while it has a data link.
        if (const BookState* book = FindBook(object.fOwner)) {
            for (const BookContent& content : book->fContents) {
                if (content.fUID == object.fID)
                    return content.fHasDataLink;
            }
        }
        return false;
    case HostObjectKind::kCommand: {
        const CommandState* command = FindCommand(object.fID);
        // Commands and objects exist until released, even though their state stays in the maps.
        return command && !command->fReleased;
    }
    case HostObjectKind::kObject: {
        const ObjectState* created = FindObject(object.fID);
        return created && !created->fReleased;
    }
    }
    return false;
}

bool RecordingHost::HasSession()
{
    Record("HasSession", {});
    return fHasSession;
}

bool RecordingHost::HasApplication()
{
    Record("HasApplication", {});
    return fHasSession && fHasApplication;
}

bool RecordingHost::HasActionManager()
{
    Record("HasActionManager", {});
    return fHasSession && fHasApplication && fHasActionManager;
}

bool RecordingHost::HasInterface(const HostObject& object, PMIID interfaceID)
{
    Record("HasInterface", {Arg(object), Arg(interfaceID)});
    // An interface is refused if the object does not exist, if the interface does not fit the
    // object's kind, or if it was removed, in that order.
    if (!Exists(object) || !IsInterfaceOfKind(object.fKind, interfaceID)
        || fRemovedInterfaces.count({object, interfaceID}))
        return false;
    if (object.fKind == HostObjectKind::kCommand) {
        // Exists has already found this command, so operator[] does not insert a new entry.
        const ClassID commandClass = fCommands[object.fID].fClass;
        return IsInterfaceOfCommand(commandClass, interfaceID)
            && !fMissingCommandInterfaces.count({commandClass, interfaceID});
    }
    if (object.fKind == HostObjectKind::kObject)
        return fObjects[object.fID].fInterface == interfaceID;
    return true;
}

void RecordingHost::ReleaseObject(const HostObject& object)
{
    Record("ReleaseObject", {Arg(object)});
    // Only commands and objects can be released; for any other kind the call is recorded and
    // nothing else happens.
    if (object.fKind == HostObjectKind::kCommand) {
        if (CommandState* command = FindCommand(object.fID))
            command->fReleased = true;
    } else if (object.fKind == HostObjectKind::kObject) {
        if (ObjectState* created = FindObject(object.fID))
            created->fReleased = true;
    }
}

// ---- Actions, menus, shortcuts ----

bool RecordingHost::IsKnownAction(ActionID action)
{
    Record("IsKnownAction", {Arg(action)});
    return fKnownActions.count(action) != 0;
}

void RecordingHost::AddAction(ImplementationID component, ActionID action, const PMString& name,
    const PMString& area, int32 value1, int32 value2, int32 value3, int32 value4)
{
    Record("AddAction",
        {Arg(component), Arg(action), Arg(name), Arg(area), Arg(value1), Arg(value2), Arg(value3), Arg(value4)});
    // Once added, an action is known to every later IsKnownAction call.
    fKnownActions.insert(action);
}

void RecordingHost::AddMenuItem(
    ActionID action, const PMString& menuPath, PMReal position, int32 value1, int32 value2, int32 value3)
{
    Record("AddMenuItem", {Arg(action), Arg(menuPath), Arg(position), Arg(value1), Arg(value2), Arg(value3)});
}

bool RecordingHost::ParseShortcut(const PMString& text, VirtualKey& key, int16& modifiers)
{
    Record("ParseShortcut", {Arg(text)});
    return ShortcutText::Parse(text, key, modifiers);
}

void RecordingHost::AddShortcut(ActionID action, const PMString& context, VirtualKey key, int16 modifiers)
{
    Record("AddShortcut", {Arg(action), Arg(context), Arg(key), Arg(modifiers)});
}

// ---- Modal state, alerts, preferences, texts ----

ModalStateHandle RecordingHost::AcquireModalDialogState()
{
    // Handles are counter values cast to pointers, so each acquire gives a new one.
    ModalStateHandle handle = reinterpret_cast<ModalStateHandle>(++fLastModalState);
    Record("AcquireModalDialogState", {Arg(handle)});
    fHeldModalStates.push_back(handle);
    return handle;
}

void RecordingHost::ReleaseModalDialogState(ModalStateHandle handle)
{
    Record("ReleaseModalDialogState", {Arg(handle)});
    // Only the first matching held handle is removed. An unknown handle is recorded and otherwise
    // ignored.
    for (auto held = fHeldModalStates.begin(); held != fHeldModalStates.end(); ++held) {
        if (*held == handle) {
            fHeldModalStates.erase(held);
            break;
        }
    }
}

int16 RecordingHost::ModalAlert(const PMString& message, const PMString& button1, const PMString& button2,
    const PMString& button3, int16 defaultButton, int16 kind)
{
    Record("ModalAlert", {Arg(message), Arg(button1), Arg(button2), Arg(button3), Arg(defaultButton), Arg(kind)});
    // An answer of 0 means nothing was set up, so the caller's default button is returned.
    return fAlertAnswer != 0 ? fAlertAnswer : defaultButton;
}

ClassID RecordingHost::GetMeasurementUnit()
{
    Record("GetMeasurementUnit", {});
    return fMeasurementUnit;
}

PMString RecordingHost::TranslateString(const PMString& text)
{
    Record("TranslateString", {Arg(text)});
    const auto found = fTranslations.find(text);
    // Text without a set-up translation comes back unchanged.
    return found == fTranslations.end() ? text : found->second;
}

// ---- Documents ----

HostID RecordingHost::GetFrontDocument()
{
    Record("GetFrontDocument", {});
    const DocumentState* document = FindDocument(fFrontDocument);
    // The front document counts only while it is known and open.
    return document && document->fOpen ? fFrontDocument : kNoHostID;
}

int32 RecordingHost::GetOpenDocumentCount()
{
    Record("GetOpenDocumentCount", {});
    int32 count = 0;
    for (const auto& entry : fDocuments)
        count += entry.second.fOpen ? 1 : 0;
    return count;
}

HostID RecordingHost::GetOpenDocument(int32 index)
{
    Record("GetOpenDocument", {Arg(index)});
    for (const auto& entry : fDocuments) {
        // The index counts open documents only, in the map's iteration order: index 1 is the
        // second open one found.
        if (entry.second.fOpen && index-- == 0)
            return entry.first;
    }
    return kNoHostID;
}

HostID RecordingHost::FindOpenDocument(const IDFile& file)
{
    Record("FindOpenDocument", {Arg(file)});
    for (const auto& entry : fDocuments) {
        // An empty file never matches, even a document whose stored file is also empty.
        if (entry.second.fOpen && !file.IsEmpty() && entry.second.fFile == file)
            return entry.first;
    }
    return kNoHostID;
}

PMString RecordingHost::GetDocumentName(HostID document)
{
    Record("GetDocumentName", {Arg(document)});
    const DocumentState* found = FindDocument(document);
    return found ? found->fName : PMString();
}

IDFile RecordingHost::GetDocumentFile(HostID document)
{
    Record("GetDocumentFile", {Arg(document)});
    const DocumentState* found = FindDocument(document);
    return found ? found->fFile : IDFile();
}

bool RecordingHost::IsDocumentSaved(HostID document)
{
    Record("IsDocumentSaved", {Arg(document)});
    const DocumentState* found = FindDocument(document);
    return found && found->fSaved;
}

ErrorCode RecordingHost::SaveDocument(HostID document)
{
    Record("SaveDocument", {Arg(document)});
    DocumentState* found = FindDocument(document);
    if (!found)
        return kFailure;
    // The document is marked saved only on success; any set-up failure code is returned as it is.
    if (found->fSaveResult == kSuccess)
        found->fSaved = true;
    return found->fSaveResult;
}

ErrorCode RecordingHost::OpenDocument(const IDFile& file, int32 option1, int32 option2, HostID& document)
{
    Record("OpenDocument", {Arg(file), Arg(option1), Arg(option2)});
    document = kNoHostID;
    for (auto& entry : fDocuments) {
        DocumentState& state = entry.second;
        // Documents are matched by file, and an empty file matches none, so the call ends in
        // kFailure.
        if (file.IsEmpty() || state.fFile != file)
            continue;
        // An open document is found, not opened a second time.
        if (state.fOpen) {
            document = entry.first;
            return kSuccess;
        }
        if (state.fOpenResult != kSuccess)
            return state.fOpenResult;
        // This reports success but leaves document as kNoHostID and the document closed.
        if (state.fOpensWithoutDataBase)
            return kSuccess;
        state.fOpen = true;
        document = entry.first;
        return kSuccess;
    }
    return kFailure;
}

void RecordingHost::CloseDocument(HostID document, int32 option)
{
    Record("CloseDocument", {Arg(document), Arg(option)});
    if (DocumentState* found = FindDocument(document))
        found->fOpen = false;
}

int32 RecordingHost::GetPageCount(HostID document)
{
    Record("GetPageCount", {Arg(document)});
    const DocumentState* found = FindDocument(document);
    return found ? static_cast<int32>(found->fPages.size()) : 0;
}

UID RecordingHost::GetPageUID(HostID document, int32 index)
{
    Record("GetPageUID", {Arg(document), Arg(index)});
    const DocumentState* found = FindDocument(document);
    if (!found || index < 0 || static_cast<size_t>(index) >= found->fPages.size())
        return kInvalidUID;
    return found->fPages[static_cast<size_t>(index)];
}

bool RecordingHost::ParsePageRange(HostID document, const PMString& range, int32 option, std::vector<UID>& pages)
{
    Record("ParsePageRange", {Arg(document), Arg(range), Arg(option)});
    const DocumentState* found = FindDocument(document);
    if (!found)
        return false;
    // A range set up for this exact text wins over parsing and replaces pages.
    const auto listed = found->fPageRanges.find(range);
    if (listed != found->fPageRanges.end()) {
        pages = listed->second;
        return true;
    }
    std::vector<int32> numbers;
    if (!PageRangeText::Parse(range.GetUTF8String(), static_cast<int32>(found->fPages.size()), numbers))
        return false;
    for (int32 number : numbers)
        pages.push_back(found->fPages[static_cast<size_t>(number - 1)]);
    return true;
}

void RecordingHost::UpdateFontUsage(HostID document)
{
    Record("UpdateFontUsage", {Arg(document)});
}

int32 RecordingHost::GetMissingFontCount(HostID document)
{
    Record("GetMissingFontCount", {Arg(document)});
    const DocumentState* found = FindDocument(document);
    return found ? static_cast<int32>(found->fMissingFonts.size()) : 0;
}

PMString RecordingHost::GetMissingFontName(HostID document, int32 index)
{
    Record("GetMissingFontName", {Arg(document), Arg(index)});
    const DocumentState* found = FindDocument(document);
    if (!found || index < 0 || static_cast<size_t>(index) >= found->fMissingFonts.size())
        return PMString();
    return found->fMissingFonts[static_cast<size_t>(index)];
}

// ---- Books ----

int32 RecordingHost::GetBookCount()
{
    Record("GetBookCount", {});
    int32 count = 0;
    for (const auto& entry : fBooks)
        count += entry.second.fOpen ? 1 : 0;
    return count;
}

HostID RecordingHost::GetCurrentBook()
{
    Record("GetCurrentBook", {});
    const BookState* book = FindBook(fCurrentBook);
    return book && book->fOpen ? fCurrentBook : kNoHostID;
}

HostID RecordingHost::FindOpenBook(const IDFile& file)
{
    Record("FindOpenBook", {Arg(file)});
    for (const auto& entry : fBooks) {
        if (entry.second.fOpen && !file.IsEmpty() && entry.second.fFile == file)
            return entry.first;
    }
    return kNoHostID;
}

void RecordingHost::SetCurrentBook(HostID book)
{
    Record("SetCurrentBook", {Arg(book)});
    fCurrentBook = book;
}

PMString RecordingHost::GetBookName(HostID book)
{
    Record("GetBookName", {Arg(book)});
    const BookState* found = FindBook(book);
    return found ? found->fName : PMString();
}

IDFile RecordingHost::GetBookFile(HostID book)
{
    Record("GetBookFile", {Arg(book)});
    const BookState* found = FindBook(book);
    return found ? found->fFile : IDFile();
}

bool RecordingHost::IsBookModified(HostID book)
{
    Record("IsBookModified", {Arg(book)});
    const BookState* found = FindBook(book);
    return found && found->fModified;
}

ErrorCode RecordingHost::SaveBook(HostID book, const IDFile& file)
{
    Record("SaveBook", {Arg(book), Arg(file)});
    BookState* found = FindBook(book);
    if (!found)
        return kFailure;
    // A book is no longer modified only after a successful save. The file argument is only
    // recorded.
    if (found->fSaveResult == kSuccess)
        found->fModified = false;
    return found->fSaveResult;
}

int32 RecordingHost::GetBookContentCount(HostID book)
{
    Record("GetBookContentCount", {Arg(book)});
    const BookState* found = FindBook(book);
    return found ? static_cast<int32>(found->fContents.size()) : 0;
}

UID RecordingHost::GetBookContent(HostID book, int32 index)
{
    Record("GetBookContent", {Arg(book), Arg(index)});
    const BookState* found = FindBook(book);
    if (!found || index < 0 || static_cast<size_t>(index) >= found->fContents.size())
        return kInvalidUID;
    return found->fContents[static_cast<size_t>(index)].fUID;
}

bool RecordingHost::GetBookContentFile(HostID book, UID content, IDFile& file)
{
    Record("GetBookContentFile", {Arg(book), Arg(content)});
    if (const BookState* found = FindBook(book)) {
        for (const BookContent& entry : found->fContents) {
            // A content with no data link or no file reports false and leaves file untouched.
            if (entry.fUID == content && entry.fHasDataLink && !entry.fFile.IsEmpty()) {
                file = entry.fFile;
                return true;
            }
        }
    }
    return false;
}

HostID RecordingHost::GetTargetBook(const HostObject& target)
{
    Record("GetTargetBook", {Arg(target)});
    // With no target, the panel's book is used, but only if it is known. Otherwise the target must
    // be a known book.
    if (target.IsNone())
        return FindBook(fPanelBook) ? fPanelBook : kNoHostID;
    return target.fKind == HostObjectKind::kBook && FindBook(target.fID) ? target.fID : kNoHostID;
}

std::vector<UID> RecordingHost::GetSelectedBookContents(HostID book)
{
    Record("GetSelectedBookContents", {Arg(book)});
    const BookState* found = FindBook(book);
    return found ? found->fSelection : std::vector<UID>();
}

// ---- Commands ----

HostID RecordingHost::CreateCommand(ClassID commandClass)
{
    Record("CreateCommand", {Arg(commandClass)});
    // A command class marked missing cannot be created, and no state is kept for it.
    if (fMissingCommands.count(commandClass))
        return kNoHostID;
    const HostID id = NextID();
    fCommands[id].fClass = commandClass;
    return id;
}

ErrorCode RecordingHost::ProcessCommand(HostID command)
{
    Record("ProcessCommand", {Arg(command)});
    CommandState* found = FindCommand(command);
    if (!found)
        return kFailure;
    ++found->fProcessCount;
    // The current book at processing time is stored so it can be checked afterwards; each
    // processing adds one to the count.
    found->fCurrentBookWhenProcessed = fCurrentBook;
    const auto result = fProcessResults.find(found->fClass);
    // Without a set-up result for its class, processing succeeds.
    return result == fProcessResults.end() ? kSuccess : result->second;
}

ErrorCode RecordingHost::LoadPDFExportPrefs(HostID command, const IDFile& jobOptions)
{
    Record("LoadPDFExportPrefs", {Arg(command), Arg(jobOptions)});
    CommandState* found = FindCommand(command);
    if (!found)
        return kFailure;
    const std::string& path = jobOptions.GetPOSIXPath();
    const auto configured = fJobOptionsResults.find(path);
    ErrorCode result = kSuccess;
    // A set-up result for the path wins. Otherwise the file must exist and be readable, and an
    // empty path fails.
    if (configured != fJobOptionsResults.end())
        result = configured->second;
    else if (path.empty() || ::access(path.c_str(), R_OK) != 0)
        result = kFailure;
    if (result != kSuccess)
        return result;
    // Only a successful load is listed. Its set-up values then overwrite any prefs of the same
    // name set earlier.
    found->fLoadedJobOptions.push_back(jobOptions);
    const auto values = fJobOptionsValues.find(path);
    if (values != fJobOptionsValues.end()) {
        for (const auto& value : values->second)
            found->fPrefs[value.first] = value.second;
    }
    return kSuccess;
}

void RecordingHost::SetPDFExportPref(HostID command, PDFExportPref pref, PMReal value)
{
    Record("SetPDFExportPref", {Arg(command), Arg(pref), Arg(value)});
    if (CommandState* found = FindCommand(command))
        found->fPrefs[pref] = value;
}

PMReal RecordingHost::GetPDFExportPref(HostID command, PDFExportPref pref)
{
    Record("GetPDFExportPref", {Arg(command), Arg(pref)});
    const CommandState* found = FindCommand(command);
    // A missing command or a pref never set both read as 0.0.
    if (!found)
        return 0.0;
    const auto value = found->fPrefs.find(pref);
    return value == found->fPrefs.end() ? 0.0 : value->second;
}

void RecordingHost::SetOutputFile(HostID command, const IDFile& file)
{
    Record("SetOutputFile", {Arg(command), Arg(file)});
    if (CommandState* found = FindCommand(command))
        found->fOutputFile = file;
}

IDFile RecordingHost::GetOutputFile(HostID command)
{
    Record("GetOutputFile", {Arg(command)});
    const CommandState* found = FindCommand(command);
    return found ? found->fOutputFile : IDFile();
}

void RecordingHost::SetOutputPages(HostID command, HostID document, const std::vector<UID>& pages, bool spreads)
{
    Record("SetOutputPages", {Arg(command), Arg(document), Arg(pages), Arg(spreads)});
    // fPagesSet records that pages were given, even when the list is empty.
    if (CommandState* found = FindCommand(command)) {
        found->fPagesSet = true;
        found->fPagesDocument = document;
        found->fPages = pages;
        found->fSpreads = spreads;
    }
}

void RecordingHost::SetOutputName(HostID command, const PMString& name)
{
    Record("SetOutputName", {Arg(command), Arg(name)});
    if (CommandState* found = FindCommand(command))
        found->fOutputName = name;
}

void RecordingHost::SetBookExportData(HostID command, const BookExportData& data)
{
    Record("SetBookExportData",
        {Arg(command), Arg(data.fBookFile), Arg(data.fDocuments), Arg(data.fWholeBook), Arg(data.fOutputFile),
            Arg(data.fUseOutputFile), Arg(data.fExportKind), Arg(data.fOptions)});
    if (CommandState* found = FindCommand(command)) {
        found->fBookExportDataSet = true;
        found->fBookExportData = data;
    }
}

std::vector<HostID> RecordingHost::GetCommands(ClassID commandClass) const
{
    std::vector<HostID> ids;
    for (const auto& entry : fCommands) {
        if (entry.second.fClass == commandClass)
            ids.push_back(entry.first);
    }
    return ids;
}

const RecordingHost::CommandState& RecordingHost::GetCommand(HostID command) const
{
    const auto found = fCommands.find(command);
    if (found == fCommands.end())
        throw std::out_of_range("no such command");
    return found->second;
}

// ---- Created objects ----

HostID RecordingHost::CreateObject(ClassID objectClass, PMIID interfaceID)
{
    Record("CreateObject", {Arg(objectClass), Arg(interfaceID)});
    // An object is refused for a class-and-interface pair marked missing, and nothing is stored.
    if (fMissingObjects.count({objectClass, interfaceID}))
        return kNoHostID;
    const HostID id = NextID();
    ObjectState& created = fObjects[id];
    created.fClass = objectClass;
    created.fInterface = interfaceID;
    return id;
}

void RecordingHost::SetPackageDocument(HostID package, HostID document)
{
    Record("SetPackageDocument", {Arg(package), Arg(document)});
    if (ObjectState* found = FindObject(package))
        found->fDocument = document;
}

void RecordingHost::SetPackageBook(HostID package, HostID book)
{
    Record("SetPackageBook", {Arg(package), Arg(book)});
    if (ObjectState* found = FindObject(package))
        found->fBook = book;
}

void RecordingHost::SetPackageFolder(HostID package, const IDFile& folder)
{
    Record("SetPackageFolder", {Arg(package), Arg(folder)});
    if (ObjectState* found = FindObject(package))
        found->fFolder = folder;
}

void RecordingHost::SetPackageOption(HostID package, int32 option, bool on)
{
    Record("SetPackageOption", {Arg(package), Arg(option), Arg(on)});
    // Options are appended, not replaced, so setting one option twice keeps both calls in order.
    if (ObjectState* found = FindObject(package))
        found->fOptions.emplace_back(option, on);
}

ErrorCode RecordingHost::RunPackage(HostID package)
{
    Record("RunPackage", {Arg(package)});
    ObjectState* found = FindObject(package);
    if (!found)
        return kFailure;
    ++found->fRunCount;
    const auto result = fPackageResults.find(found->fClass);
    // Without a set-up result for its class, a package run succeeds; the run count goes up either
    // way.
    return result == fPackageResults.end() ? kSuccess : result->second;
}

int32 RecordingHost::RunPackageReport(
    HostID report, const HostObject& package, int32 value1, int32 value2, int32 value3)
{
    Record("RunPackageReport", {Arg(report), Arg(package), Arg(value1), Arg(value2), Arg(value3)});
    ObjectState* found = FindObject(report);
    if (!found)
        return 0;
    ++found->fRunCount;
    // Every report run returns the same set-up value, whatever package or values it gets; an
    // unknown report gives 0.
    return fPackageReportResult;
}

std::vector<HostID> RecordingHost::GetObjects(ClassID objectClass) const
{
    std::vector<HostID> ids;
    for (const auto& entry : fObjects) {
        if (entry.second.fClass == objectClass)
            ids.push_back(entry.first);
    }
    return ids;
}

const RecordingHost::ObjectState& RecordingHost::GetObject(HostID object) const
{
    const auto found = fObjects.find(object);
    if (found == fObjects.end())
        throw std::out_of_range("no such object");
    return found->second;
}
