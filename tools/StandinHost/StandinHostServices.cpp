/*
 * Answers the host calls the plug-in makes, using the documents and books of a HostModel, and
 * records those calls in the transcript. Export commands and package objects live in two maps
 * keyed by IDs from NextID. CreateCommand or CreateObject makes one, the setters fill it,
 * ProcessCommand, RunPackage or RunPackageReport act on it, and ReleaseObject drops it. A
 * preferences command makes its settings the host's current ones, and later export commands start
 * from them. An export turns the chosen pages into sheets with AddSheets and writes them with
 * PdfSheets::Write.
 */
#include "StandinHostServices.h"

#include "IDClassIDs.h"
#include "IDInterfaceIDs.h"
#include "JobOptions.h"
#include "PageRangeText.h"
#include "PdfSheets.h"
#include "ShortcutText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// Host strings come in through UTF-8.
QString Text(const PMString& text)
{
    return QString::fromStdString(text.GetUTF8String());
}

PMString PM(const QString& text)
{
    // Built from the QString's UTF-16 code units, size() counting units rather than characters,
    // and marked not translatable.
    const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    PMString result(units);
    result.SetTranslatable(false);
    return result;
}

// Files are matched and recorded by their POSIX paths.
QString Path(const IDFile& file)
{
    return QString::fromStdString(file.GetPOSIXPath());
}

IDFile File(const QString& path)
{
    return IDFile::FromPOSIXPath(path.toStdString());
}

QString Hex(uint32 value)
{
    // Uppercase hexadecimal with a 0x prefix: 255 gives 0xFF.
    return "0x" + QString::number(value, 16).toUpper();
}

// The object classes the host makes and the interface each has.
bool IsKnownObject(ClassID objectClass, PMIID interfaceID)
{
    // Only these three pairs of class and interface can be made by CreateObject; any other pair is
    // refused.
    return (objectClass == kDocumentPackageBoss && interfaceID == IID_IDOCUMENTPACKAGE)
        || (objectClass == kPackageReportBoss && interfaceID == IID_IPACKAGEREPORT)
        || (objectClass == kBookPackageBoss && interfaceID == IID_IBOOKPACKAGE);
}

// The spread a page (from 1) lies on: with facing pages the first page
// alone, then pairs; without, every page alone.
int SpreadOf(int number, bool facing)
{
    // With facing pages, page 1 gives spread 0, pages 2 and 3 spread 1, and pages 4 and 5 spread
    // 2. Without facing pages, the number itself is the spread.
    return facing ? number / 2 : number;
}

// With facing pages the even pages are left-hand pages.
bool IsLeftHand(int number, bool facing)
{
    // With facing pages, page 2 is left-hand and page 3 right-hand; without them, no page is
    // left-hand.
    return facing && number % 2 == 0;
}

// The export preferences that shape the sheets; those not set are the
// host's defaults.
SheetSettings SheetSettingsOf(const std::map<PDFExportPref, PMReal>& prefs)
{
    // A pref not in the map gives the fallback; any nonzero value counts as on.
    auto value = [&prefs](PDFExportPref pref, double fallback) {
        const auto found = prefs.find(pref);
        return found == prefs.end() ? fallback : static_cast<double>(found->second);
    };
    auto on = [&value](PDFExportPref pref) { return value(pref, 0.0) != 0.0; };
    SheetSettings settings;
    settings.fUseDocumentBleed = on(PDFExportPref::kUseDocumentBleed);
    settings.fBleed = {value(PDFExportPref::kBleedTop, 0.0), value(PDFExportPref::kBleedBottom, 0.0),
        value(PDFExportPref::kBleedInside, 0.0), value(PDFExportPref::kBleedOutside, 0.0)};
    settings.fIncludeSlug = on(PDFExportPref::kIncludeSlug);
    settings.fCropMarks = on(PDFExportPref::kCropMarks);
    settings.fBleedMarks = on(PDFExportPref::kBleedMarks);
    settings.fRegistrationMarks = on(PDFExportPref::kRegistrationMarks);
    settings.fColorBars = on(PDFExportPref::kColorBars);
    settings.fPageInformation = on(PDFExportPref::kPageInformation);
    // Mark offset and weight keep SheetSettings' own defaults when not set; every other value
    // defaults to off or 0.
    settings.fMarkOffset = value(PDFExportPref::kMarkOffset, settings.fMarkOffset);
    settings.fMarkWeight = value(PDFExportPref::kMarkWeight, settings.fMarkWeight);
    return settings;
}

QJsonArray BoxJson(const PdfBox& box)
{
    // Two decimals: 612.3456 becomes 612.35. The order is left, bottom, right, top.
    auto rounded = [](double value) { return std::round(value * 100.0) / 100.0; };
    return QJsonArray {rounded(box.fLeft), rounded(box.fBottom), rounded(box.fRight), rounded(box.fTop)};
}

} // namespace

StandinHostServices::StandinHostServices(HostModel& model, Transcript& transcript)
    : fModel(model)
    , fTranscript(transcript)
{
}

bool StandinHostServices::HasInterface(const HostObject& object, PMIID interfaceID)
{
    // The kind must allow the interface first; then the object must still exist in the model or in
    // the command and object maps.
    if (!IsInterfaceOfKind(object.fKind, interfaceID))
        return false;
    switch (object.fKind) {
    case HostObjectKind::kNone:
        return false;
    case HostObjectKind::kDocument:
    case HostObjectKind::kFileHandler:
        // A file handler's ID is looked up as a document ID.
        return fModel.FindDocument(object.fID) != nullptr;
    case HostObjectKind::kBook:
        return fModel.FindBook(object.fID) != nullptr;
    case HostObjectKind::kBookContent: {
        // A book content exists only while its owner book is known and lists its UID.
        const HostBook* book = fModel.FindBook(object.fOwner);
        if (!book)
            return false;
        for (const HostBookContent& content : book->fContents) {
            if (content.fUID == object.fID)
                return true;
        }
        return false;
    }
    case HostObjectKind::kCommand: {
        const auto found = fCommands.find(object.fID);
        return found != fCommands.end() && IsInterfaceOfCommand(found->second.fClass, interfaceID);
    }
    case HostObjectKind::kObject: {
        const auto found = fObjects.find(object.fID);
        // An object has only the interface it was created with.
        return found != fObjects.end() && found->second.fInterface == interfaceID;
    }
    default:
        // Any other kind that passes the kind check is taken as present.
        return true;
    }
}

void StandinHostServices::ReleaseObject(const HostObject& object)
{
    // Only commands and objects are held here; documents and books stay in the model.
    if (object.fKind == HostObjectKind::kCommand)
        fCommands.erase(object.fID);
    else if (object.fKind == HostObjectKind::kObject)
        fObjects.erase(object.fID);
}

// ---- Actions, menus, shortcuts ----

bool StandinHostServices::IsKnownAction(ActionID action)
{
    return fKnownActions.count(action) != 0;
}

void StandinHostServices::AddAction(ImplementationID component, ActionID action, const PMString& name,
    const PMString& area, int32 value1, int32 value2, int32 value3, int32 value4)
{
    // Registering makes IsKnownAction answer true; a repeated registration adds nothing to the set
    // but is recorded again.
    fKnownActions.insert(action);
    fTranscript.Add("registrations",
        QJsonObject {{"action", Hex(action)}, {"component", Hex(component)}, {"name", Text(name)},
            {"area", Text(area)}, {"values", QJsonArray {value1, value2, value3, value4}}},
        Hex(action) + " in \"" + Text(area) + "\"");
}

void StandinHostServices::AddMenuItem(
    ActionID action, const PMString& menuPath, PMReal position, int32 value1, int32 value2, int32 value3)
{
    fTranscript.Add("menu_items",
        QJsonObject {{"action", Hex(action)}, {"menu", Text(menuPath)}, {"position", position},
            {"values", QJsonArray {value1, value2, value3}}},
        Hex(action) + " at \"" + Text(menuPath) + "\" " + QString::number(position));
}

bool StandinHostServices::ParseShortcut(const PMString& text, VirtualKey& key, int16& modifiers)
{
    return ShortcutText::Parse(text, key, modifiers);
}

void StandinHostServices::AddShortcut(ActionID action, const PMString& context, VirtualKey key, int16 modifiers)
{
    // Modifiers are written in the order Cmd, Ctrl, Opt, Shift, then the key: a key below 0x80 as
    // its character, any other key in hex. Example: Cmd and Shift with key 0x45 give Cmd+Shift+E.
    QStringList names;
    if (modifiers & kModifierCommand)
        names << "Cmd";
    if (modifiers & kModifierControl)
        names << "Ctrl";
    if (modifiers & kModifierOption)
        names << "Opt";
    if (modifiers & kModifierShift)
        names << "Shift";
    names << (key < 0x80 ? QString(QChar(static_cast<ushort>(key))) : Hex(key));
    fTranscript.Add("shortcuts",
        QJsonObject {{"action", Hex(action)}, {"context", Text(context)}, {"key", static_cast<int>(key)},
            {"modifiers", modifiers}, {"text", names.join('+')}},
        Hex(action) + " " + names.join('+'));
}

// ---- Modal state, alerts ----

ModalStateHandle StandinHostServices::AcquireModalDialogState()
{
    fTranscript.CountModal(true);
    // Each handle is the next count cast to a pointer, distinct for each call and never used as an
    // address here.
    return reinterpret_cast<ModalStateHandle>(++fLastModalState);
}

void StandinHostServices::ReleaseModalDialogState(ModalStateHandle)
{
    // The handle is not looked at; only the release is counted.
    fTranscript.CountModal(false);
}

int16 StandinHostServices::ModalAlert(const PMString& message, const PMString& button1, const PMString& button2,
    const PMString& button3, int16 defaultButton, int16 kind)
{
    // No window is shown: the alert is recorded and answered with its default button.
    fTranscript.Add("alerts",
        QJsonObject {{"message", Text(message)}, {"buttons", QJsonArray {Text(button1), Text(button2), Text(button3)}},
            {"default", defaultButton}, {"kind", kind}},
        Text(message));
    return defaultButton;
}

// ---- Documents ----

HostID StandinHostServices::GetFrontDocument()
{
    const HostDocument* document = fModel.FindDocument(fModel.fFrontDocument);
    // The front document counts only while it exists and is open.
    return document && document->fOpen ? fModel.fFrontDocument : kNoHostID;
}

int32 StandinHostServices::GetOpenDocumentCount()
{
    int32 count = 0;
    for (const auto& entry : fModel.Documents())
        count += entry.second.fOpen ? 1 : 0;
    return count;
}

HostID StandinHostServices::GetOpenDocument(int32 index)
{
    for (const auto& entry : fModel.Documents()) {
        // index counts open documents only, in the model's order: index 1 skips the first open
        // document and returns the second. A negative index matches nothing.
        if (entry.second.fOpen && index-- == 0)
            return entry.first;
    }
    return kNoHostID;
}

HostID StandinHostServices::FindOpenDocument(const IDFile& file)
{
    for (const auto& entry : fModel.Documents()) {
        // An empty file matches no document.
        if (entry.second.fOpen && !file.IsEmpty() && File(entry.second.fFile) == file)
            return entry.first;
    }
    return kNoHostID;
}

PMString StandinHostServices::GetDocumentName(HostID document)
{
    const HostDocument* found = fModel.FindDocument(document);
    return found ? PM(found->fName) : PMString();
}

IDFile StandinHostServices::GetDocumentFile(HostID document)
{
    const HostDocument* found = fModel.FindDocument(document);
    return found ? File(found->fFile) : IDFile();
}

bool StandinHostServices::IsDocumentSaved(HostID document)
{
    const HostDocument* found = fModel.FindDocument(document);
    return found && found->fSaved;
}

ErrorCode StandinHostServices::SaveDocument(HostID document)
{
    HostDocument* found = fModel.FindDocument(document);
    if (!found)
        return kFailure;
    // fSaveFails makes the save fail. Either way the save is recorded, and fSaved is set only on
    // success.
    const bool saved = !found->fSaveFails;
    fTranscript.Add("saves", QJsonObject {{"document", found->fName}, {"saved", saved}}, found->fName);
    if (!saved)
        return kFailure;
    found->fSaved = true;
    return kSuccess;
}

ErrorCode StandinHostServices::OpenDocument(const IDFile& file, int32, int32, HostID& document)
{
    document = kNoHostID;
    for (auto& entry : fModel.Documents()) {
        HostDocument& state = entry.second;
        // Documents are matched by file; an empty file matches none.
        if (file.IsEmpty() || File(state.fFile) != file)
            continue;
        // An open document is found, not opened a second time.
        if (!state.fOpen) {
            fTranscript.Add("opened", QJsonObject {{"document", state.fName}, {"opened", !state.fOpenFails}},
                state.fName + (state.fOpenFails ? " failed" : ""));
            // A failed open is recorded and leaves the document closed, so a later open tries
            // again.
            if (state.fOpenFails)
                return kFailure;
            state.fOpen = true;
        } else {
            fTranscript.Event("found open: " + state.fName);
        }
        document = entry.first;
        return kSuccess;
    }
    // No document in the model has this file: the call fails and document stays kNoHostID.
    fTranscript.Event("open: no document for " + Path(file));
    return kFailure;
}

void StandinHostServices::CloseDocument(HostID document, int32)
{
    // An unknown document is ignored.
    if (HostDocument* found = fModel.FindDocument(document)) {
        found->fOpen = false;
        fTranscript.Add("closed", QJsonObject {{"document", found->fName}}, found->fName);
    }
}

int32 StandinHostServices::GetPageCount(HostID document)
{
    const HostDocument* found = fModel.FindDocument(document);
    return found ? static_cast<int32>(found->fPages.size()) : 0;
}

UID StandinHostServices::GetPageUID(HostID document, int32 index)
{
    const HostDocument* found = fModel.FindDocument(document);
    // An unknown document or an index out of range gives kInvalidUID.
    if (!found || index < 0 || static_cast<size_t>(index) >= found->fPages.size())
        return kInvalidUID;
    return found->fPages[static_cast<size_t>(index)];
}

bool StandinHostServices::ParsePageRange(HostID document, const PMString& range, int32, std::vector<UID>& pages)
{
    const HostDocument* found = fModel.FindDocument(document);
    std::vector<int32> numbers;
    // The page count bounds the range text. Page numbers count from 1, so page 1 is fPages[0].
    // UIDs are appended to what pages already holds.
    if (!found || !PageRangeText::Parse(range.GetUTF8String(), static_cast<int32>(found->fPages.size()), numbers))
        return false;
    for (int32 number : numbers)
        pages.push_back(found->fPages[static_cast<size_t>(number - 1)]);
    return true;
}

int32 StandinHostServices::GetMissingFontCount(HostID document)
{
    const HostDocument* found = fModel.FindDocument(document);
    return found ? found->fMissingFonts.size() : 0;
}

PMString StandinHostServices::GetMissingFontName(HostID document, int32 index)
{
    const HostDocument* found = fModel.FindDocument(document);
    if (!found || index < 0 || index >= found->fMissingFonts.size())
        return PMString();
    return PM(found->fMissingFonts[index]);
}

// ---- Books ----

int32 StandinHostServices::GetBookCount()
{
    return static_cast<int32>(fModel.Books().size());
}

HostID StandinHostServices::GetCurrentBook()
{
    // SetCurrentBook does not check its ID, so a current book that the model does not know reads
    // as none.
    return fModel.FindBook(fModel.fCurrentBook) ? fModel.fCurrentBook : kNoHostID;
}

HostID StandinHostServices::FindOpenBook(const IDFile& file)
{
    // Every book in the model counts as open; an empty file matches none.
    for (const auto& entry : fModel.Books()) {
        if (!file.IsEmpty() && File(entry.second.fFile) == file)
            return entry.first;
    }
    return kNoHostID;
}

void StandinHostServices::SetCurrentBook(HostID book)
{
    fModel.fCurrentBook = book;
}

PMString StandinHostServices::GetBookName(HostID book)
{
    const HostBook* found = fModel.FindBook(book);
    return found ? PM(found->fName) : PMString();
}

IDFile StandinHostServices::GetBookFile(HostID book)
{
    const HostBook* found = fModel.FindBook(book);
    return found ? File(found->fFile) : IDFile();
}

bool StandinHostServices::IsBookModified(HostID book)
{
    const HostBook* found = fModel.FindBook(book);
    return found && found->fModified;
}

ErrorCode StandinHostServices::SaveBook(HostID book, const IDFile& file)
{
    HostBook* found = fModel.FindBook(book);
    if (!found)
        return kFailure;
    // No file is written: the save is recorded with the given file, always succeeds, and clears
    // fModified.
    fTranscript.Add("saves", QJsonObject {{"book", found->fName}, {"file", Path(file)}, {"saved", true}}, found->fName);
    found->fModified = false;
    return kSuccess;
}

int32 StandinHostServices::GetBookContentCount(HostID book)
{
    const HostBook* found = fModel.FindBook(book);
    return found ? static_cast<int32>(found->fContents.size()) : 0;
}

UID StandinHostServices::GetBookContent(HostID book, int32 index)
{
    const HostBook* found = fModel.FindBook(book);
    if (!found || index < 0 || static_cast<size_t>(index) >= found->fContents.size())
        return kInvalidUID;
    return found->fContents[static_cast<size_t>(index)].fUID;
}

bool StandinHostServices::GetBookContentFile(HostID book, UID content, IDFile& file)
{
    const HostBook* found = fModel.FindBook(book);
    if (!found)
        return false;
    // False when the book does not list the content or its document is gone.
    for (const HostBookContent& entry : found->fContents) {
        if (entry.fUID == content) {
            const HostDocument* document = fModel.FindDocument(entry.fDocument);
            if (!document)
                return false;
            file = File(document->fFile);
            return true;
        }
    }
    return false;
}

HostID StandinHostServices::GetTargetBook(const HostObject& target)
{
    // With no target, the book in the panel is used when it exists; otherwise the target must be a
    // book the model knows.
    if (target.IsNone())
        return fModel.FindBook(fModel.fPanelBook) ? fModel.fPanelBook : kNoHostID;
    return target.fKind == HostObjectKind::kBook && fModel.FindBook(target.fID) ? target.fID : kNoHostID;
}

std::vector<UID> StandinHostServices::GetSelectedBookContents(HostID book)
{
    const HostBook* found = fModel.FindBook(book);
    // A copy of the book's selection; empty for an unknown book.
    return found ? found->fSelection : std::vector<UID>();
}

// ---- Commands ----

HostID StandinHostServices::CreateCommand(ClassID commandClass)
{
    // Only the two PDF export commands and the book export command can be made; others are
    // recorded and refused.
    if (commandClass != kPDFExportCmdBoss && commandClass != kPDFExportPrefsCmdBoss
        && commandClass != kBookExportCmdBoss) {
        fTranscript.Event("no command of class " + QString::number(commandClass));
        return kNoHostID;
    }
    // The ID comes from NextID, which objects use too.
    const HostID id = NextID();
    Command& command = fCommands[id];
    command.fClass = commandClass;
    // A new export command starts from the host's current export settings.
    command.fPrefs = fExportPrefs;
    command.fPdfVersion = fExportPdfVersion;
    return id;
}

ErrorCode StandinHostServices::LoadPDFExportPrefs(HostID command, const IDFile& jobOptions)
{
    const auto found = fCommands.find(command);
    if (found == fCommands.end())
        return kFailure;
    const QString path = Path(jobOptions);
    QFile file(path);
    // An empty path, or a file that cannot be opened, fails without touching the command.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        fTranscript.Event("job options not readable: " + path);
        return kFailure;
    }
    // At most one byte more than cLargestFile is read, so a longer file reaches Read with more
    // than that many bytes rather than cut to fit.
    const QByteArray text = file.read(JobOptions::cLargestFile + 1);
    JobOptions options;
    QString error;
    // The error text is Read's when it gave one, otherwise the file's.
    if (file.error() != QFileDevice::NoError || !options.Read(text, error)) {
        fTranscript.Event("job options not readable: " + path + ": "
            + (error.isEmpty() ? file.errorString() : error));
        return kFailure;
    }
    Command& loaded = found->second;
    // Each loaded file is appended to fJobOptions and to fJobOptionsRead. Only the PDF version is
    // taken from the options here; the prefs map is left as it is.
    loaded.fJobOptions << path;
    // The job options replace what earlier ones set.
    loaded.fPdfVersion = options.PdfVersion();
    loaded.fJobOptionsRead.append(QJsonObject {{"file", path},
        {"honoured", QJsonArray::fromStringList(options.Honoured())},
        {"ignored", QJsonArray::fromStringList(options.Ignored())}});
    fTranscript.Event("job options " + path + ": honoured "
        + (options.Honoured().isEmpty() ? "nothing" : options.Honoured().join(", ")) + "; ignored "
        + (options.Ignored().isEmpty() ? "nothing" : options.Ignored().join(", ")));
    return kSuccess;
}

void StandinHostServices::SetPDFExportPref(HostID command, PDFExportPref pref, PMReal value)
{
    const auto found = fCommands.find(command);
    // Setters ignore commands not in the map; the getters then give 0 or an empty file.
    if (found != fCommands.end())
        found->second.fPrefs[pref] = value;
}

PMReal StandinHostServices::GetPDFExportPref(HostID command, PDFExportPref pref)
{
    const auto found = fCommands.find(command);
    if (found == fCommands.end())
        return 0.0;
    const auto value = found->second.fPrefs.find(pref);
    // A pref never set reads 0.
    return value == found->second.fPrefs.end() ? 0.0 : value->second;
}

void StandinHostServices::SetOutputFile(HostID command, const IDFile& file)
{
    const auto found = fCommands.find(command);
    if (found != fCommands.end())
        found->second.fOutputFile = file;
}

IDFile StandinHostServices::GetOutputFile(HostID command)
{
    const auto found = fCommands.find(command);
    return found == fCommands.end() ? IDFile() : found->second.fOutputFile;
}

void StandinHostServices::SetOutputPages(HostID command, HostID document, const std::vector<UID>& pages, bool spreads)
{
    const auto found = fCommands.find(command);
    if (found == fCommands.end())
        return;
    found->second.fPagesDocument = document;
    found->second.fPages = pages;
    found->second.fSpreads = spreads;
}

void StandinHostServices::SetOutputName(HostID command, const PMString& name)
{
    const auto found = fCommands.find(command);
    if (found != fCommands.end())
        found->second.fOutputName = name;
}

void StandinHostServices::SetBookExportData(HostID command, const BookExportData& data)
{
    const auto found = fCommands.find(command);
    if (found == fCommands.end())
        return;
    found->second.fHasBookData = true;
    found->second.fBookData = data;
}

QJsonObject StandinHostServices::Describe(const Command& command) const
{
    QJsonObject prefs;
    // Prefs are keyed by their names; an empty PDF version is shown as the default PdfSheets
    // writes.
    for (const auto& pref : command.fPrefs)
        prefs.insert(PDFExportPrefName(pref.first), pref.second);
    QJsonObject record {{"class", static_cast<int>(command.fClass)}, {"prefs", prefs},
        {"job_options", QJsonArray::fromStringList(command.fJobOptions)},
        {"job_options_read", command.fJobOptionsRead},
        {"pdf_version", command.fPdfVersion.isEmpty() ? PdfSheets::cDefaultPdfVersion : command.fPdfVersion}};
    if (!command.fOutputFile.IsEmpty())
        record.insert("output", Path(command.fOutputFile));
    return record;
}

void StandinHostServices::AddSheets(HostID document, const std::vector<UID>& pages, bool spreads,
    const SheetSettings& settings, std::vector<PdfSheet>& sheets)
{
    // Pages go together on one sheet when they lie on one spread of one
    // document.
    std::vector<std::pair<HostID, std::vector<int>>> groups;
    int lastSpread = -1;
    for (UID page : pages) {
        HostID owner = kNoHostID;
        int number = 0;
        // Pages the model does not know are skipped, and so are pages of another document when one
        // is given. A skipped page does not end a group.
        if (!fModel.FindPage(page, owner, number) || (document != kNoHostID && owner != document))
            continue;
        const bool facing = fModel.FindDocument(owner)->fFacing;
        // With spreads, a page joins the last sheet when it has the same document and the same
        // spread as the page before it; otherwise it starts a new sheet. Example, facing pages 1,
        // 2, 3, 4: spreads 0, 1, 1, 2 give sheets [1], [2, 3], [4]. Without spreads, each page is
        // a sheet.
        if (spreads && !groups.empty() && groups.back().first == owner && SpreadOf(number, facing) == lastSpread)
            groups.back().second.push_back(number);
        else
            groups.push_back({owner, {number}});
        lastSpread = SpreadOf(number, facing);
    }
    // One time stamp serves every sheet of this call.
    const QString when = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm");
    for (const auto& group : groups) {
        const HostDocument& owner = *fModel.FindDocument(group.first);
        const std::vector<int>& numbers = group.second;
        SheetPages layout;
        layout.fPageSize = owner.fPageSize;
        layout.fPageCount = static_cast<int>(numbers.size());
        // The outer pages decide the sheet's hands: for sheet [2, 3] with facing pages, the
        // leftmost is left-hand and the rightmost is not.
        layout.fLeftmostIsLeftHand = IsLeftHand(numbers.front(), owner.fFacing);
        layout.fRightmostIsLeftHand = IsLeftHand(numbers.back(), owner.fFacing);
        layout.fDocumentBleed = owner.fBleed;
        layout.fDocumentSlug = owner.fSlug;
        PdfSheet sheet {PageGeometry(layout, settings), {}, QString()};
        for (int number : numbers)
            sheet.fPageTexts << owner.fName + " page " + QString::number(number);
        // A one-page sheet shows its number alone; sheet [2, 3] shows 2-3, between the document
        // name and the time stamp.
        QString pageNumbers = QString::number(numbers.front());
        if (numbers.size() > 1)
            pageNumbers += "-" + QString::number(numbers.back());
        sheet.fPageInformation = owner.fName + "  " + pageNumbers + "  " + when;
        sheets.push_back(sheet);
    }
}

ErrorCode StandinHostServices::WritePdf(const QString& path, const QString& title, const Command& command,
    const std::vector<PdfSheet>& sheets, QJsonObject& record)
{
    QString error;
    QJsonArray texts;
    QJsonArray boxes;
    // Page texts and the three boxes of each sheet are recorded before writing, so the record has
    // them even when the write fails.
    for (const PdfSheet& sheet : sheets) {
        texts.append(sheet.fPageTexts.join(" | "));
        boxes.append(QJsonObject {{"media", BoxJson(sheet.fGeometry.MediaBox())},
            {"bleed", BoxJson(sheet.fGeometry.BleedBox())}, {"trim", BoxJson(sheet.fGeometry.TrimBox())}});
    }
    record.insert("sheets", texts);
    record.insert("boxes", boxes);
    // The settings are derived again from the command's prefs; fPdfPauses lets a test hold the
    // write at its steps.
    if (!PdfSheets::Write(path, title, SheetSettingsOf(command.fPrefs), command.fPdfVersion, sheets, error,
            fPdfPauses)) {
        record.insert("error", error);
        fTranscript.Event("PDF not written: " + error);
        return kFailure;
    }
    fTranscript.FileWritten(path);
    return kSuccess;
}

ErrorCode StandinHostServices::ExportDocument(Command& command, QJsonObject& record)
{
    const HostDocument* document = fModel.FindDocument(command.fPagesDocument);
    QJsonArray pages;
    for (UID page : command.fPages) {
        HostID owner = kNoHostID;
        int number = 0;
        // The recorded numbers include any page the model knows, whatever its document.
        if (fModel.FindPage(page, owner, number))
            pages.append(number);
    }
    record.insert("document", document ? document->fName : QString());
    record.insert("pages", pages);
    record.insert("spreads", command.fSpreads);
    record.insert("name", Text(command.fOutputName));
    // Fails before any sheet is made when the document is unknown or no output file is set.
    if (!document || command.fOutputFile.IsEmpty()) {
        record.insert("error", "no document or no output file");
        return kFailure;
    }
    std::vector<PdfSheet> sheets;
    // Passing the document makes AddSheets skip pages of other documents.
    AddSheets(command.fPagesDocument, command.fPages, command.fSpreads, SheetSettingsOf(command.fPrefs), sheets);
    return WritePdf(Path(command.fOutputFile), document->fName, command, sheets, record);
}

ErrorCode StandinHostServices::ExportBook(Command& command, QJsonObject& record)
{
    const BookExportData& data = command.fBookData;
    // The book is looked up among the model's books by the file named in the export data.
    const HostID bookID = FindOpenBook(data.fBookFile);
    const HostBook* book = fModel.FindBook(bookID);
    QJsonArray listed;
    for (UID uid : data.fDocuments)
        listed.append(static_cast<int>(uid));
    record.insert("book_file", Path(data.fBookFile));
    record.insert("whole_book", data.fWholeBook);
    record.insert("listed", listed);
    record.insert("use_output_file", data.fUseOutputFile);
    record.insert("output", Path(data.fOutputFile));
    record.insert("export_kind", static_cast<int>(data.fExportKind));
    record.insert("options", data.fOptions);
    record.insert("current_book_is_target", bookID != kNoHostID && fModel.fCurrentBook == bookID);
    // The export needs a known book, book data set on the command, fUseOutputFile on and an output
    // file.
    if (!book || !command.fHasBookData || !data.fUseOutputFile || data.fOutputFile.IsEmpty()) {
        record.insert("error", "no book or no output file");
        return kFailure;
    }
    // Spreads only when the pref is exactly 1.0; the count test comes first, so operator[] never
    // adds the key.
    const bool spreads = command.fPrefs.count(PDFExportPref::kSpreads) && command.fPrefs[PDFExportPref::kSpreads] == 1.0;
    record.insert("spreads", spreads);
    const SheetSettings settings = SheetSettingsOf(command.fPrefs);
    std::vector<PdfSheet> sheets;
    QJsonArray documents;
    // Documents go in the book's order, not in the order of fDocuments. With fWholeBook every
    // document is taken; contents whose document is gone are skipped.
    for (const HostBookContent& content : book->fContents) {
        const bool chosen = data.fWholeBook
            || std::find(data.fDocuments.begin(), data.fDocuments.end(), content.fUID) != data.fDocuments.end();
        const HostDocument* document = fModel.FindDocument(content.fDocument);
        if (!chosen || !document)
            continue;
        documents.append(document->fName);
        // All pages of each chosen document are exported.
        AddSheets(content.fDocument, document->fPages, spreads, settings, sheets);
    }
    record.insert("documents", documents);
    return WritePdf(Path(data.fOutputFile), book->fName, command, sheets, record);
}

ErrorCode StandinHostServices::ProcessCommand(HostID command)
{
    const auto found = fCommands.find(command);
    if (found == fCommands.end())
        return kFailure;
    Command& processed = found->second;
    // The record is made before the command runs, so a failure still describes the command.
    QJsonObject record = Describe(processed);
    ErrorCode result = kSuccess;
    switch (processed.fClass) {
    case kPDFExportCmdBoss:
        result = ExportDocument(processed, record);
        break;
    case kPDFExportPrefsCmdBoss:
        // The preferences command makes its settings the host's.
        fExportPrefs = processed.fPrefs;
        // The preferences command writes nothing and succeeds.
        fExportPdfVersion = processed.fPdfVersion;
        break;
    case kBookExportCmdBoss:
        // The book is exported with the host's current export settings.
        processed.fPrefs = fExportPrefs;
        processed.fPdfVersion = fExportPdfVersion;
        // Describe ran before the host's settings were copied in, so prefs and pdf_version are
        // written again from the updated command. Any prefs set on the command itself have been
        // replaced.
        record.insert("prefs", Describe(processed).value("prefs"));
        record.insert("pdf_version", Describe(processed).value("pdf_version"));
        result = ExportBook(processed, record);
        break;
    default:
        // Any other class fails.
        result = kFailure;
    }
    record.insert("result", result);
    fTranscript.Add("commands", record,
        QString::number(processed.fClass) + (result == kSuccess ? " done" : " failed"));
    return result;
}

// ---- Packages ----

HostID StandinHostServices::CreateObject(ClassID objectClass, PMIID interfaceID)
{
    // Pairs other than the three in IsKnownObject are recorded and refused.
    if (!IsKnownObject(objectClass, interfaceID)) {
        fTranscript.Event("no object of class " + QString::number(objectClass));
        return kNoHostID;
    }
    const HostID id = NextID();
    fObjects[id].fClass = objectClass;
    fObjects[id].fInterface = interfaceID;
    return id;
}

void StandinHostServices::SetPackageDocument(HostID package, HostID document)
{
    const auto found = fObjects.find(package);
    if (found != fObjects.end())
        found->second.fDocument = document;
}

void StandinHostServices::SetPackageBook(HostID package, HostID book)
{
    const auto found = fObjects.find(package);
    if (found != fObjects.end())
        found->second.fBook = book;
}

void StandinHostServices::SetPackageFolder(HostID package, const IDFile& folder)
{
    const auto found = fObjects.find(package);
    if (found != fObjects.end())
        found->second.fFolder = folder;
}

void StandinHostServices::SetPackageOption(HostID package, int32 option, bool on)
{
    const auto found = fObjects.find(package);
    // Options are keyed by their number as text; setting one again replaces it.
    if (found != fObjects.end())
        found->second.fOptions.insert(QString::number(option), on);
}

bool StandinHostServices::CopyInto(const QString& file, const QString& folder, QJsonObject& record)
{
    // The copy keeps the file's name inside the folder. QFile::copy does not replace an existing
    // file, so a second file of the same name fails the package.
    const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
    if (!QFileInfo(file).isFile() || !QFile::copy(file, target)) {
        record.insert("error", "cannot copy " + file);
        return false;
    }
    fTranscript.FileWritten(target);
    return true;
}

ErrorCode StandinHostServices::RunPackage(HostID package)
{
    const auto found = fObjects.find(package);
    if (found == fObjects.end())
        return kFailure;
    const Object& object = found->second;
    const QString folder = Path(object.fFolder);
    QJsonObject record {{"class", static_cast<int>(object.fClass)}, {"folder", folder}, {"options", object.fOptions}};
    QStringList files;
    // Files to copy: the document's, then the book's and each of its documents'.
    if (const HostDocument* document = fModel.FindDocument(object.fDocument))
        files << document->fFile;
    if (const HostBook* book = fModel.FindBook(object.fBook)) {
        files << book->fFile;
        for (const HostBookContent& content : book->fContents) {
            if (const HostDocument* document = fModel.FindDocument(content.fDocument))
                files << document->fFile;
        }
    }
    // An empty folder counts as existing, so nothing is removed for it; a folder that was there
    // before this call is never removed.
    const bool existed = folder.isEmpty() || QFileInfo::exists(folder);
    // made needs a folder, at least one file, and the folder with its Fonts and Links subfolders.
    // The && stops the copies at the first failure.
    bool made = !folder.isEmpty() && !files.isEmpty() && QDir().mkpath(folder)
        && QDir(folder).mkpath("Fonts") && QDir(folder).mkpath("Links");
    for (const QString& file : files)
        made = made && CopyInto(file, folder, record);
    // A package that failed is not left half made.
    if (!made && !existed && QFileInfo::exists(folder))
        record.insert("removed", QDir(folder).removeRecursively());
    // result is 0 when the package was made, 1 when it failed.
    record.insert("result", made ? 0 : 1);
    fTranscript.Add("packages", record, folder + (made ? "" : " failed"));
    return made ? kSuccess : kFailure;
}

int32 StandinHostServices::RunPackageReport(
    HostID report, const HostObject& package, int32 value1, int32 value2, int32 value3)
{
    const auto made = fObjects.find(report);
    const auto packaged = fObjects.find(package.fID);
    // Both the report and the package must be objects in the map.
    if (made == fObjects.end() || packaged == fObjects.end())
        return 0;
    const HostDocument* document = fModel.FindDocument(packaged->second.fDocument);
    const QString folder = Path(packaged->second.fFolder);
    // Only a package with a document and a folder gets a report, so a book-only package gives 0.
    if (!document || folder.isEmpty())
        return 0;
    const QString path = QDir(folder).filePath("Instructions.txt");
    QFile file(path);
    // WriteOnly empties any existing Instructions.txt before it is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return 0;
    QTextStream out(&file);
    out << "Package report\n"
        << "Document: " << document->fName << "\n"
        << "Pages: " << document->fPages.size() << "\n"
        << "Missing fonts: " << (document->fMissingFonts.isEmpty() ? "none" : document->fMissingFonts.join(", "))
        << "\n";
    out.flush();
    file.close();
    fTranscript.FileWritten(path);
    fTranscript.Add("reports", QJsonObject {{"file", path}, {"values", QJsonArray {value1, value2, value3}}}, path);
    // 1 for a written report; every earlier return gives 0.
    return 1;
}
