/*
 * Keeps the user's table of Ostrelet settings in a shared preference file through a
 * GPrefSharedFileModule. Each entry is one key of the registry group, and its value is dictionary
 * text. PutSettings and GetSettings map GPPSettings to and from that dictionary, writing flags as
 * "true" or "false" and paths as cross-platform strings. Writers call Reread, change one key or
 * group, then call FlushPrefs. Name lookups go through FindEntry.
 */
#include "GPPActorRegistry.h"

#include "GDateTime.h"
#include "GDictText.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPathName.h"
#include "GPrefSharedFileModule.h"
#include "GTableText.h"
#include "GUniqueID.h"
#include "GUnicodeEncoding.h"

namespace {

const GBuffer cRegistryGroupId("PrinterProcessorRegistry");
const GBuffer cHTTPServerGroupId("HTTPServerSettings");
const GBuffer cAllowedOriginRequest("AllowedOriginRequest");
const GBuffer cActorName("ActorName");
const GBuffer cApplicationPath("ApplicationPath");
const GBuffer cContextFilePath("ContextFilePath");
const GBuffer cPDFSettings("PDFSettings");
const GBuffer cOstreletName("OstreletName");
const GBuffer cIconPathKey("OstreletIconPath");
const GBuffer cIsVirtualPrinter("IsVirtualPrinter");
const GBuffer cIsPlugin("IsPlugin");
const GBuffer cIsActiveKey("IsActive");

using Dict = GDict<GBuffer, GString>;

const GString& TrueText()
{
    static const GString sTrue("true");
    return sTrue;
}

GString BoolText(bool value)
{
    return GString(value ? "true" : "false");
}

// Only exactly "true" is true.
bool ReadBool(const Dict& dict, const GBuffer& key, bool missing)
{
    const GString* text = dict.GetPtr(key);
    if (text == nullptr)
        return missing;
    return *text == TrueText();
}

// A missing key, or text that is no path, gives the empty path.
GPathName ReadPath(const Dict& dict, const GBuffer& key)
{
    const GString* text = dict.GetPtr(key);
    if (text == nullptr || text->IsEmpty())
        return GPathName();
    // GPathName throws GException on text it rejects; catching it here keeps one bad path from
    // failing the whole read.
    try {
        return GPathName(*text);
    } catch (const GException&) {
        return GPathName();
    }
}

// Only these keys are overwritten; any other key already in the dictionary stays, which is how
// Update keeps keys it does not know.
void PutSettings(const GString& name, const GPPSettings& settings, Dict& dict)
{
    dict.Put(cActorName, name);
    dict.Put(cApplicationPath, settings.ApplicationPath.GetCrossPlatformString());
    dict.Put(cContextFilePath, settings.ContextFilePath.GetCrossPlatformString());
    dict.Put(cPDFSettings, settings.PDFSettings);
    dict.Put(cOstreletName, settings.OstreletName);
    dict.Put(cIconPathKey, settings.OstreletIconPath.GetCrossPlatformString());
    dict.Put(cIsVirtualPrinter, BoolText(settings.IsVirtualPrinter));
    dict.Put(cIsPlugin, BoolText(settings.IsPlugin));
    dict.Put(cIsActiveKey, BoolText(settings.IsActive));
}

void GetSettings(const Dict& dict, GPPSettings& settings)
{
    settings.ApplicationPath = ReadPath(dict, cApplicationPath);
    settings.ContextFilePath = ReadPath(dict, cContextFilePath);
    settings.OstreletIconPath = ReadPath(dict, cIconPathKey);
    settings.IsVirtualPrinter = ReadBool(dict, cIsVirtualPrinter, false);
    settings.IsPlugin = ReadBool(dict, cIsPlugin, false);
    // IsActive counts as true when its key is missing, unlike the other two flags.
    settings.IsActive = ReadBool(dict, cIsActiveKey, true);
    dict.Get(cPDFSettings, settings.PDFSettings);
    dict.Get(cOstreletName, settings.OstreletName);
}

GString DictText(const Dict& dict)
{
    GString text;
    GDictText::ToString(dict, text);
    return text;
}

bool ParseEntry(const GString& text, Dict& dict)
{
    return GDictText::FromString(dict, text);
}

// FindEntry treats a key equal to these bytes as naming the actor, besides matching the stored
// ActorName.
GBuffer NameKey(const GString& name)
{
    return name.GetBuffer(GUnicodeEncoding::GetRequiredInstance());
}

} // namespace

GPathName GPPActorRegistry::GetRegistryFolder()
{
    GPathName folder = GFileSystem::GetSpecialPath(GFileSystem::cUserPrefsFolderPathID);
    folder.Append(GString("Printer Processor"));
    return folder;
}

GPathName GPPActorRegistry::GetRegistryFile()
{
    GPathName file = GetRegistryFolder();
    file.Append(GString("BrevanePrinterProcessor.prefs"));
    return file;
}

GPPActorRegistry::GPPActorRegistry()
{
    const GPathName folder = GetRegistryFolder();
    // The folder is made before the module is given the file inside it.
    if (!GFileSystem::TryFolderExists(folder))
        GFileSystem::CreateFolder(folder);
    fModule.reset(new GPrefSharedFileModule(GetRegistryFile(), GUnicodeEncoding::GetRequiredInstance()));
}

GPPActorRegistry::~GPPActorRegistry() = default;

void GPPActorRegistry::Reread()
{
    fModule->Refresh();
}

bool GPPActorRegistry::FindEntry(const GString& name, GBuffer& key, Dict* value) const
{
    const GBuffer nameKey = NameKey(name);
    GTable<GBuffer> keys;
    fModule->GetGroupPreferences(cRegistryGroupId, keys);
    // Keys are tried in the module's order, and the first match wins.
    for (const GBuffer& candidate : keys) {
        Dict dict;
        const bool parsed = ParseEntry(fModule->Get(cRegistryGroupId, candidate), dict);
        const GString* actor = parsed ? dict.GetPtr(cActorName) : nullptr;
        if (candidate == nameKey || (actor != nullptr && *actor == name)) {
            // A matching entry whose value did not parse is passed over only when the caller wants
            // the value; UnRegister passes null, so it still finds such an entry and removes it.
            if (!parsed && value != nullptr)
                continue;
            key = candidate;
            if (value != nullptr)
                *value = dict;
            return true;
        }
    }
    return false;
}

bool GPPActorRegistry::Register(const GString& name, const GPPSettings& settings)
{
    Dict dict;
    PutSettings(name, settings, dict);
    GBuffer key;
    // A fresh hex key for every call, so registering a name twice adds a second entry.
    GUniqueID().GetHex(key);
    // The file is read again just before Set, so the flush writes other processes' latest changes
    // along with this one.
    Reread();
    fModule->Set(cRegistryGroupId, key, DictText(dict));
    fModule->FlushPrefs();
    return true;
}

bool GPPActorRegistry::Update(const GString& name, const GPPSettings& settings)
{
    Reread();
    GBuffer key;
    Dict dict;
    if (!FindEntry(name, key, &dict))
        return false;
    // The found dictionary is updated in place and written back under the same key.
    PutSettings(name, settings, dict);
    fModule->Set(cRegistryGroupId, key, DictText(dict));
    fModule->FlushPrefs();
    return true;
}

bool GPPActorRegistry::UnRegister(const GString& name)
{
    Reread();
    GBuffer key;
    if (!FindEntry(name, key, nullptr))
        return false;
    fModule->Remove(cRegistryGroupId, key);
    fModule->FlushPrefs();
    return true;
}

// Like the other readers, this uses the contents as of construction or the last write; it does not
// read the file again.
bool GPPActorRegistry::GetActorList(GTable<GString>& names) const
{
    names.RemoveAll();
    GTable<GBuffer> keys;
    fModule->GetGroupPreferences(cRegistryGroupId, keys);
    for (const GBuffer& key : keys) {
        Dict dict;
        if (!ParseEntry(fModule->Get(cRegistryGroupId, key), dict))
            continue;
        // An entry without ActorName is listed by its key, decoded as Unicode.
        if (const GString* actor = dict.GetPtr(cActorName))
            names.AddItem(*actor);
        else
            names.AddItem(GString(key, GUnicodeEncoding::GetRequiredInstance()));
    }
    // Keys whose values did not parse still count here, so true can come with an empty list.
    return !keys.IsEmpty();
}

bool GPPActorRegistry::IsReadWhole() const
{
    return !fModule->IsFileKept();
}

bool GPPActorRegistry::GetActor(const GString& name, GPPSettings& settings) const
{
    GBuffer key;
    Dict dict;
    if (!FindEntry(name, key, &dict))
        return false;
    GetSettings(dict, settings);
    return true;
}

bool GPPActorRegistry::GetActorByID(const GString& guid, GString& name, GPPSettings& settings) const
{
    GTable<GBuffer> keys;
    fModule->GetGroupPreferences(cRegistryGroupId, keys);
    for (const GBuffer& key : keys) {
        Dict dict;
        // Entries without a context path cannot give a GUID and are passed over before GetGUID is
        // called.
        if (!ParseEntry(fModule->Get(cRegistryGroupId, key), dict) || !dict.Contains(cContextFilePath))
            continue;
        GPPSettings found;
        found.ContextFilePath = ReadPath(dict, cContextFilePath);
        GString entryGuid;
        try {
            // False from GetGUID means no GUID could be taken from the path, so the search goes on
            // with the next entry.
            if (!GPPSettings::GetGUID(found, entryGuid))
                continue;
        } catch (const GException&) {
            // A path that is not absolute, written by some other program:
            // not this entry, but the others may still match.
            continue;
        }
        if (entryGuid != guid)
            continue;
        GetSettings(dict, settings);
        dict.Get(cActorName, name);
        return true;
    }
    return false;
}

void GPPActorRegistry::CleanUp()
{
    Reread();
    fModule->RemoveGroup(cRegistryGroupId);
    // Dirty is set by hand here, while the other writers rely on Set or Remove alone.
    fModule->SetDirty(true);
    fModule->FlushPrefs();
}

void GPPActorRegistry::GetAllowedOrigins(GTable<GString>& origins) const
{
    // Origins are read from the module's current contents, without reading the file again.
    GTableText::FromString(origins, fModule->Get(cHTTPServerGroupId, cAllowedOriginRequest));
}

void GPPActorRegistry::SetAllowedOrigins(const GTable<GString>& origins)
{
    GString text;
    GTableText::ToString(origins, text);
    // The text is built before the file is read again, so only the read, the Set and the flush
    // come after it.
    Reread();
    fModule->Set(cHTTPServerGroupId, cAllowedOriginRequest, text);
    fModule->FlushPrefs();
}

void GPPActorRegistry::GetModificationDateTime(GDateTime& when)
{
    const GPathName file = GetRegistryFile();
    if (GFileSystem::TryFileExists(file))
        GFileSystem::GetModificationDateTime(file, when);
}
