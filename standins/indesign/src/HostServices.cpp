/*
 * Holds the installed HostServices and falls back to a do-nothing host when none is set, so every
 * call a face forwards has a target. Installing a different host first ends all lasting bosses,
 * because their faces and ids belong to the previous host. It also orders HostObjects for the boss
 * map and gives readable names for objects and PDF preferences.
 */
#include "HostServices.h"

#include "HostBoss.h"

#include <tuple>

namespace {

// The host when none is installed: it has nothing, makes nothing and every
// request fails.
class AbsentHost : public HostServices {
public:
    // Without a session, application or action manager, lookups of those objects give nil.
    // HasInterface being false makes FindInterface refuse every interface except IID_IUNKNOWN.
    bool HasSession() override { return false; }
    bool HasApplication() override { return false; }
    bool HasActionManager() override { return false; }
    bool HasInterface(const HostObject&, PMIID) override { return false; }
    // Nothing to release, since this host never makes an object.
    void ReleaseObject(const HostObject&) override {}

    bool IsKnownAction(ActionID) override { return false; }
    void AddAction(ImplementationID, ActionID, const PMString&, const PMString&, int32, int32, int32, int32) override
    {
    }
    void AddMenuItem(ActionID, const PMString&, PMReal, int32, int32, int32) override {}
    // Clears both outputs, so a caller that ignores the false result still reads a null key and no
    // modifiers.
    bool ParseShortcut(const PMString&, VirtualKey& key, int16& modifiers) override
    {
        key = kVirtualNullKey;
        modifiers = kModifierNone;
        return false;
    }
    void AddShortcut(ActionID, const PMString&, VirtualKey, int16) override {}

    ModalStateHandle AcquireModalDialogState() override { return nullptr; }
    void ReleaseModalDialogState(ModalStateHandle) override {}
    // Answers as if the user took the default button, so code that waits on an alert carries on
    // without a host.
    int16 ModalAlert(const PMString&, const PMString&, const PMString&, const PMString&, int16 defaultButton,
        int16) override
    {
        return defaultButton;
    }
    ClassID GetMeasurementUnit() override { return 0; }
    // Text passes through unchanged.
    PMString TranslateString(const PMString& text) override { return text; }

    HostID GetFrontDocument() override { return kNoHostID; }
    int32 GetOpenDocumentCount() override { return 0; }
    HostID GetOpenDocument(int32) override { return kNoHostID; }
    HostID FindOpenDocument(const IDFile&) override { return kNoHostID; }
    PMString GetDocumentName(HostID) override { return PMString(); }
    IDFile GetDocumentFile(HostID) override { return IDFile(); }
    bool IsDocumentSaved(HostID) override { return false; }
    ErrorCode SaveDocument(HostID) override { return kFailure; }
    // The id is reset even on failure, so the caller never reads a stale id.
    ErrorCode OpenDocument(const IDFile&, int32, int32, HostID& document) override
    {
        document = kNoHostID;
        return kFailure;
    }
    void CloseDocument(HostID, int32) override {}
    int32 GetPageCount(HostID) override { return 0; }
    UID GetPageUID(HostID, int32) override { return kInvalidUID; }
    bool ParsePageRange(HostID, const PMString&, int32, std::vector<UID>&) override { return false; }
    void UpdateFontUsage(HostID) override {}
    int32 GetMissingFontCount(HostID) override { return 0; }
    PMString GetMissingFontName(HostID, int32) override { return PMString(); }

    int32 GetBookCount() override { return 0; }
    HostID GetCurrentBook() override { return kNoHostID; }
    HostID FindOpenBook(const IDFile&) override { return kNoHostID; }
    void SetCurrentBook(HostID) override {}
    PMString GetBookName(HostID) override { return PMString(); }
    IDFile GetBookFile(HostID) override { return IDFile(); }
    bool IsBookModified(HostID) override { return false; }
    ErrorCode SaveBook(HostID, const IDFile&) override { return kFailure; }
    int32 GetBookContentCount(HostID) override { return 0; }
    UID GetBookContent(HostID, int32) override { return kInvalidUID; }
    bool GetBookContentFile(HostID, UID, IDFile&) override { return false; }
    HostID GetTargetBook(const HostObject&) override { return kNoHostID; }
    std::vector<UID> GetSelectedBookContents(HostID) override { return {}; }

    // Creation fails with kNoHostID, so CreateCommand and CreateObject give nil, and processing
    // reports kFailure.
    HostID CreateCommand(ClassID) override { return kNoHostID; }
    ErrorCode ProcessCommand(HostID) override { return kFailure; }
    ErrorCode LoadPDFExportPrefs(HostID, const IDFile&) override { return kFailure; }
    void SetPDFExportPref(HostID, PDFExportPref, PMReal) override {}
    // Reads 0.0, so every on/off PDF setting reads as 0 through GetSwitch.
    PMReal GetPDFExportPref(HostID, PDFExportPref) override { return 0.0; }
    void SetOutputFile(HostID, const IDFile&) override {}
    IDFile GetOutputFile(HostID) override { return IDFile(); }
    void SetOutputPages(HostID, HostID, const std::vector<UID>&, bool) override {}
    void SetOutputName(HostID, const PMString&) override {}
    void SetBookExportData(HostID, const BookExportData&) override {}

    HostID CreateObject(ClassID, PMIID) override { return kNoHostID; }
    void SetPackageDocument(HostID, HostID) override {}
    void SetPackageBook(HostID, HostID) override {}
    void SetPackageFolder(HostID, const IDFile&) override {}
    void SetPackageOption(HostID, int32, bool) override {}
    ErrorCode RunPackage(HostID) override { return kFailure; }
    int32 RunPackageReport(HostID, const HostObject&, int32, int32, int32) override { return 0; }
};

// Made once and never ended, so that objects ending late still find a host.
HostServices& TheAbsentHost()
{
    static AbsentHost* host = new AbsentHost;
    return *host;
}

// Not owned: SetHostServices only stores the pointer and never deletes a host.
HostServices* sHost = nullptr;

} // namespace

HostServices::~HostServices() = default;

void SetHostServices(HostServices* host)
{
    // Setting the same host again keeps the existing bosses; only a change clears them.
    if (host == sHost)
        return;
    // Lasting bosses are dropped before the new pointer is stored, so no boss made for the old
    // host survives into the new one. Passing nullptr returns to the absent host.
    HostBoss::ClearLasting();
    sHost = host;
}

HostServices& GetHostServices()
{
    // Never fails: with nothing installed, it gives the absent host.
    return sHost ? *sHost : TheAbsentHost();
}

bool HasHostServices()
{
    return sHost != nullptr;
}

int32 CountHostObjectReferences()
{
    return HostBoss::CountReferences();
}

// Anything not handed out by a boss gives the kNone object.
HostObject GetHostObject(const IPMUnknown* object)
{
    const HostBoss* boss = HostBoss::Of(object);
    return boss ? boss->Object() : HostObject();
}

// Orders by kind, then id, then owner, so book contents with the same id in different books stay
// distinct map keys.
bool operator<(const HostObject& a, const HostObject& b)
{
    return std::tie(a.fKind, a.fID, a.fOwner) < std::tie(b.fKind, b.fID, b.fOwner);
}

// Gives a readable name for a host object, and only book contents print their owner. For example,
// content 5 of book 2 reads "book content 5 of book 2". A kind outside the switch gives "unknown".
std::string HostObject::ToString() const
{
    const std::string id = std::to_string(fID);
    switch (fKind) {
    case HostObjectKind::kNone:
        return "none";
    case HostObjectKind::kSession:
        return "session";
    case HostObjectKind::kActiveContext:
        return "active context";
    case HostObjectKind::kApplication:
        return "application";
    case HostObjectKind::kActionManager:
        return "action manager";
    case HostObjectKind::kUtilities:
        return "utilities";
    case HostObjectKind::kPreferences:
        return "preferences";
    case HostObjectKind::kDocument:
        return "document " + id;
    case HostObjectKind::kBook:
        return "book " + id;
    case HostObjectKind::kBookContent:
        return "book content " + id + " of book " + std::to_string(fOwner);
    case HostObjectKind::kCommand:
        return "command " + id;
    case HostObjectKind::kObject:
        return "object " + id;
    case HostObjectKind::kFileHandler:
        return "file handler of document " + id;
    }
    return "unknown";
}

// Gives the text name of each preference; a value outside the enum gives "Unknown".
const char* PDFExportPrefName(PDFExportPref pref)
{
    switch (pref) {
    case PDFExportPref::kUseDocumentBleed:
        return "UseDocumentBleed";
    case PDFExportPref::kBleedTop:
        return "BleedTop";
    case PDFExportPref::kBleedBottom:
        return "BleedBottom";
    case PDFExportPref::kBleedInside:
        return "BleedInside";
    case PDFExportPref::kBleedOutside:
        return "BleedOutside";
    case PDFExportPref::kIncludeSlug:
        return "IncludeSlug";
    case PDFExportPref::kSpreads:
        return "Spreads";
    case PDFExportPref::kCropMarks:
        return "CropMarks";
    case PDFExportPref::kBleedMarks:
        return "BleedMarks";
    case PDFExportPref::kRegistrationMarks:
        return "RegistrationMarks";
    case PDFExportPref::kColorBars:
        return "ColorBars";
    case PDFExportPref::kPageInformation:
        return "PageInformation";
    case PDFExportPref::kMarkOffset:
        return "MarkOffset";
    case PDFExportPref::kMarkWeight:
        return "MarkWeight";
    }
    return "Unknown";
}
