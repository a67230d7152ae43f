/*
 * Keeps a process-wide table of preference modules, held in static members and keyed by integer
 * id, and routes every typed read and write through it. Reads without an id walk the table in its
 * stored order and skip the shared module, unless the group is marked as shared under
 * "PrefSharing"; then the shared module alone answers. The typed getters and setters turn values
 * into strings and back ("true"/"false", ASCII numbers, PDF date text, cross-platform paths with
 * optional variable substitution), and they all meet in Get and the id-based Set. Initialize comes
 * before SetDefaultModules, because the file modules take the stored encoding. Finalize flushes
 * the modules, then frees the owned modules and the substitutors.
 */
#include "GPreferences.h"

#include "GASCIIEncoding.h"
#include "GDateTime.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPathName.h"
#include "GPlatformEncoding.h"
#include "GPrefFileModule.h"
#include "GPrefMemoryModule.h"
#include "GPrefSharedFileModule.h"
#include "GStringSupport.h"
#include "GUnicodeEncoding.h"

#include <exception>

namespace {

// Used only to build the cPrefSharingGroup constant from a literal during static initialization.
GBuffer StaticBytes(const char* text)
{
    GBuffer bytes;
    bytes.SetFromStatic(text);
    return bytes;
}

// A function-local static is built on first use, so the text exists even when it is called from
// other static initializers; bool writes and GetBool compare against the same object.
const GString& TrueText()
{
    static const GString theTrue("true");
    return theTrue;
}

const GString& FalseText()
{
    static const GString theFalse("false");
    return theFalse;
}

// When no ASCII encoding instance is available, the buffer stays empty and the numeric parse runs
// on no bytes.
GBuffer ToASCII(const GString& text)
{
    GBuffer bytes;
    if (const GEncoding* ascii = GASCIIEncoding::GetInstance())
        text.GetBuffer(bytes, ascii);
    return bytes;
}

} // namespace

const GBuffer GPreferences::cPrefSharingGroup = StaticBytes("PrefSharing");
// Created on the first SetPrefModule. A null pointer means that no module is registered, and every
// loop below checks for it.
GTable<GPreferences::GPrefsData>* GPreferences::sModules = nullptr;
GSharedObject<const GEncoding> GPreferences::sEncoding;
// Owns every substitutor it holds; filled by AddVariableSubstitution and emptied by Finalize.
GTable<GVariableSubstitution*>* GPreferences::sVariableSubstitutors = nullptr;

// ---- Table and life cycle ----

void GPreferences::Initialize()
{
    // The user and system modules that SetDefaultModules creates take this encoding, so this call
    // must come first.
    sEncoding = GUnicodeEncoding::GetInstance();
}

void GPreferences::Finalize()
{
    // Every module gets its flush even when an earlier one fails; the first
    // failure passes on once everything is released.
    std::exception_ptr firstFailure;
    if (sModules != nullptr) {
        for (const GPrefsData& data : *sModules) {
            try {
                data.fModule->FlushPrefs();
            } catch (...) {
                if (!firstFailure)
                    firstFailure = std::current_exception();
            }
        }
        // The table is detached from sModules before anything is deleted, so a lookup made during
        // a module's deletion finds no table rather than a half-freed one.
        GTable<GPrefsData>* modules = sModules;
        sModules = nullptr;
        for (const GPrefsData& data : *modules)
            if (data.fOwned)
                delete data.fModule;
        delete modules;
    }
    sEncoding.Reset();
    if (sVariableSubstitutors != nullptr) {
        GTable<GVariableSubstitution*>* substitutors = sVariableSubstitutors;
        sVariableSubstitutors = nullptr;
        // Deleted last to first, the reverse of registration order.
        for (int i = substitutors->GetCount() - 1; i >= 0; --i)
            delete (*substitutors)[i];
        delete substitutors;
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void GPreferences::SetPrefModule(int id, GPrefModule* module, bool owned)
{
    if (module == nullptr) {
        RemovePrefModule(id);
        return;
    }
    if (sModules == nullptr)
        sModules = new GTable<GPrefsData>;
    GTable<GPrefsData>& modules = *sModules;
    // Keeps ids in descending order by inserting before the first smaller id. With ids -2, -3, -5,
    // adding -4 breaks at index 2 and gives -2, -3, -4, -5, so the default modules are read as
    // shared, user, system, memory.
    int i = 0;
    for (; i < modules.GetCount(); ++i) {
        GPrefsData& data = modules[i];
        if (data.fID == id) {
            GPrefModule* old = data.fModule;
            const bool oldOwned = data.fOwned;
            // The new module is stored before the old one is deleted, so the table never points at
            // a freed module.
            data.fModule = module;
            data.fOwned = owned;
            // The same module again only changes who owns it.
            if (oldOwned && old != module)
                delete old;
            return;
        }
        if (data.fID < id)
            break;
    }
    modules.InsertItemAt(i, GPrefsData {id, module, owned});
}

GPrefModule* GPreferences::GetPrefModule(int id)
{
    return FindModule(id);
}

void GPreferences::RemovePrefModule(int id)
{
    if (sModules == nullptr)
        return;
    for (int i = 0; i < sModules->GetCount(); ++i) {
        // Copied by value because RemoveItemAt drops the entry, and its pointer and owned flag are
        // still needed after that. An unknown id does nothing.
        const GPrefsData data = (*sModules)[i];
        if (data.fID == id) {
            sModules->RemoveItemAt(i);
            if (data.fOwned)
                delete data.fModule;
            return;
        }
    }
}

void GPreferences::SetDefaultModules(const GString& applicationName, PrefDefaultModule flags)
{
    const GEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Each flag acts on its own. A module already registered under the same id is replaced, and
    // deleted when it was owned.
    if (flags & cDefaultUserModule) {
        const GPathName path = GFileSystem::GetSpecialPath(GFileSystem::cUserPrefsFolderPathID)
            / GPathName(applicationName + GString(".uprefs"));
        SetPrefModule(cUserPrefModuleID, new GPrefFileModule(path, sEncoding.Get()), true);
    }
    if (flags & cDefaultSharedModule) {
        const GPathName path = GFileSystem::GetSpecialPath(GFileSystem::cUserPrefsFolderPathID)
            / GPathName(GString("Brevane.uprefs"));
        // The shared module always writes Unicode, whatever sEncoding holds, because other
        // programs read the same file.
        SetPrefModule(cSharedPrefModuleID, new GPrefSharedFileModule(path, unicode), true);
    }
    if (flags & cDefaultSystemModule) {
        const GPathName path = GFileSystem::GetSpecialPath(GFileSystem::cGlobalPrefsFolderPathID)
            / GPathName(applicationName + GString(".sprefs"));
        SetPrefModule(cSystemPrefModuleID, new GPrefFileModule(path, sEncoding.Get()), true);
    }
    if (flags & cDefaultMemoryModule)
        SetPrefModule(cMemoryPrefModuleID, new GPrefMemoryModule, true);
}

void GPreferences::SetEncoding(const GEncoding* encoding)
{
    sEncoding = encoding;
    if (sModules == nullptr)
        return;
    // Also reaches the shared module, so its write encoding follows this call too.
    for (int i = sModules->GetCount() - 1; i >= 0; --i)
        (*sModules)[i].fModule->SetEncoding(encoding);
}

const GEncoding* GPreferences::GetEncoding()
{
    return sEncoding.Get();
}

void GPreferences::AddVariableSubstitution(GAutoPtr<GVariableSubstitution> substitution)
{
    if (substitution.IsNull())
        return;
    if (sVariableSubstitutors == nullptr)
        sVariableSubstitutors = new GTable<GVariableSubstitution*>;
    // Release comes only after AddItem has returned, so if adding throws, the GAutoPtr still
    // deletes the substitutor.
    sVariableSubstitutors->AddItem(substitution.Get());
    substitution.Release();
}

void GPreferences::FlushPrefs()
{
    if (sModules != nullptr)
        for (const GPrefsData& data : *sModules)
            data.fModule->FlushPrefs();
}

void GPreferences::Refresh()
{
    if (sModules != nullptr)
        for (const GPrefsData& data : *sModules)
            data.fModule->Refresh();
    // After each module has re-read, the values of shared groups that the shared module lacks are
    // copied into it again.
    CopySharedPreferences();
}

void GPreferences::StartUsingTempModules()
{
    if (sModules != nullptr)
        for (const GPrefsData& data : *sModules)
            data.fModule->StartUsingTempModule();
}

void GPreferences::EndUsingTempModules(bool keep)
{
    if (sModules != nullptr)
        for (const GPrefsData& data : *sModules)
            data.fModule->EndUsingTempModule(keep);
}

bool GPreferences::IsDirty()
{
    if (sModules != nullptr)
        for (const GPrefsData& data : *sModules)
            if (data.fModule->IsDirty())
                return true;
    return false;
}

void GPreferences::UpdatePreferencesWith(const GTable<GPair<int, const GPrefModule*>>& updates)
{
    // Ids with no registered module are skipped without an error.
    for (const auto& update : updates)
        if (GPrefModule* module = FindModule(update.first))
            module->UpdateWith(update.second);
}

// ---- Reading ----

const GString& GPreferences::Get(const GBuffer& group, const GBuffer& key)
{
    if (IsPrefSharing(group))
        return FindModule(cSharedPrefModuleID)->Get(group, key);
    return GetNonSharedPref(group, key);
}

void GPreferences::Get(const GBuffer& group, const GBuffer& key, GString& out)
{
    out = Get(group, key);
}

const GString& GPreferences::Get(int id, const GBuffer& group, const GBuffer& key)
{
    const GPrefModule* module = FindModule(id);
    // A missing module yields a reference to the static empty string, never a dangling one.
    return module != nullptr ? module->Get(group, key) : GString::cEmptyString;
}

bool GPreferences::Has(const GBuffer& group, const GBuffer& key)
{
    // Unlike Get, this also asks the shared module and ignores sharing marks.
    if (sModules != nullptr)
        for (const GPrefsData& data : *sModules)
            if (data.fModule->Has(group, key))
                return true;
    return false;
}

bool GPreferences::Has(int id, const GBuffer& group, const GBuffer& key)
{
    const GPrefModule* module = FindModule(id);
    return module != nullptr && module->Has(group, key);
}

int GPreferences::GetInt32(const GBuffer& group, const GBuffer& key)
{
    // "42" gives 42; the value is turned into ASCII bytes before parsing.
    return ToASCII(Get(group, key)).GetInt32();
}

void GPreferences::Get(const GBuffer& group, const GBuffer& key, int& out)
{
    out = GetInt32(group, key);
}

double GPreferences::GetReal(const GBuffer& group, const GBuffer& key)
{
    return ToASCII(Get(group, key)).GetReal();
}

void GPreferences::Get(const GBuffer& group, const GBuffer& key, double& out)
{
    out = GetReal(group, key);
}

bool GPreferences::GetBool(const GBuffer& group, const GBuffer& key)
{
    // Only the exact text "true" counts, so "True" or "1" read as false.
    return Get(group, key) == TrueText();
}

void GPreferences::Get(const GBuffer& group, const GBuffer& key, bool& out)
{
    out = GetBool(group, key);
}

GPathName GPreferences::GetPathName(const GBuffer& group, const GBuffer& key)
{
    GPathName path;
    Get(group, key, path);
    return path;
}

void GPreferences::Get(const GBuffer& group, const GBuffer& key, GPathName& out)
{
    // Copied because substitution rewrites the text in place.
    GString text(Get(group, key));
    if (WillSubstituteVariablesInPrefType(GVariableSubstitution::cPathString))
        SubstituteFromVariables(GVariableSubstitution::cPathString, text);
    out.SetCrossPlatformString(text);
}

GDateTime GPreferences::GetDateTime(const GBuffer& group, const GBuffer& key)
{
    GDateTime value(true);
    Get(group, key, value);
    return value;
}

bool GPreferences::Get(const GBuffer& group, const GBuffer& key, GDateTime& out)
{
    const GString& text = Get(group, key);
    GBuffer bytes;
    // Decoded with the platform encoding when one exists, else as ASCII, mirroring how Set encodes
    // a date. The result is true when SetFromPDFDateTime reports success.
    if (const GEncoding* platform = GPlatformEncoding::GetInstance())
        text.GetBuffer(bytes, platform);
    else
        bytes = ToASCII(text);
    return out.SetFromPDFDateTime(bytes) != 0;
}

GString GPreferences::GetUnscramble(const GBuffer& group, const GBuffer& key)
{
    return GStringSupport::DeScramble(Get(group, key));
}

int GPreferences::GetUnscrambleInt32(const GBuffer& group, const GBuffer& key)
{
    return GetUnscramble(group, key).GetInt32();
}

void GPreferences::GetGroupNames(int id, GTable<GBuffer>& names)
{
    if (const GPrefModule* module = FindModule(id))
        module->GetGroupNames(names);
}

bool GPreferences::IsPrefSharing(const GBuffer& group)
{
    // Without the shared module no group can be shared: a "PrefSharing"
    // entry in some file must not send reads and writes nowhere.
    if (group == cPrefSharingGroup || FindModule(cSharedPrefModuleID) == nullptr)
        return false;
    // The first non-shared module in table order that has a mark decides, and no later module is
    // consulted. A user "false" (-3) therefore beats a system "true" (-4).
    for (const GPrefsData& data : *sModules) {
        if (data.fID == cSharedPrefModuleID)
            continue;
        if (data.fModule->Has(cPrefSharingGroup, group))
            return data.fModule->Get(cPrefSharingGroup, group) == TrueText();
    }
    return false;
}

const GString& GPreferences::GetNonSharedPref(const GBuffer& group, const GBuffer& key)
{
    if (sModules != nullptr) {
        // The first module in descending id order that holds the key wins; the empty string is
        // returned when none does.
        for (const GPrefsData& data : *sModules) {
            if (data.fID == cSharedPrefModuleID)
                continue;
            if (data.fModule->Has(group, key))
                return data.fModule->Get(group, key);
        }
    }
    return GString::cEmptyString;
}

// ---- Writing ----

void GPreferences::Set(const GBuffer& group, const GBuffer& key, const GString& value)
{
    Set(cUserPrefModuleID, group, key, value);
}

void GPreferences::Set(int id, const GBuffer& group, const GBuffer& key, const GString& value)
{
    // GetTarget throws when no module is registered under the id.
    GetTarget(id, group)->Set(group, key, value);
}

void GPreferences::Set(int id, const GBuffer& group, const GBuffer& key, int value)
{
    Set(id, group, key, GString(value));
}

void GPreferences::Set(int id, const GBuffer& group, const GBuffer& key, bool value)
{
    Set(id, group, key, value ? TrueText() : FalseText());
}

void GPreferences::Set(int id, const GBuffer& group, const GBuffer& key, double value)
{
    GString text;
    text.SetWithHighPrecision(value);
    Set(id, group, key, text);
}

void GPreferences::Set(int id, const GBuffer& group, const GBuffer& key, const char* value)
{
    Set(id, group, key, GString(value));
}

void GPreferences::Set(int id, const GBuffer& group, const GBuffer& key, const GPathName& value)
{
    GString text(value.GetCrossPlatformString());
    // The inverse of the read path in Get: variables are put back into the path text before it is
    // stored.
    if (WillSubstituteVariablesInPrefType(GVariableSubstitution::cPathString))
        SubstituteToVariables(GVariableSubstitution::cPathString, text);
    Set(id, group, key, text);
}

void GPreferences::Set(int id, const GBuffer& group, const GBuffer& key, const GDateTime& value)
{
    GBuffer bytes;
    value.GetAsPDFDateTime(bytes);
    const GEncoding* platform = GPlatformEncoding::GetInstance();
    Set(id, group, key, platform != nullptr ? GString(bytes, platform) : GString(bytes, nullptr));
}

void GPreferences::SetIgnoreTemp(int id, const GBuffer& group, const GBuffer& key, const GString& value)
{
    // Routed like Set, so a shared group written through the user id also lands in the shared
    // module.
    GetTarget(id, group)->SetIgnoreTemp(group, key, value);
}

void GPreferences::SetScramble(int id, const GBuffer& group, const GBuffer& key, const GString& value)
{
    // Scrambling only obscures the text. GetUnscramble reverses it on reading.
    GetTarget(id, group)->Set(group, key, GStringSupport::Scramble(value));
}

void GPreferences::SetScramble(int id, const GBuffer& group, const GBuffer& key, int value)
{
    SetScramble(id, group, key, GString(value));
}

void GPreferences::SetDefault(int id, const GBuffer& group, const GBuffer& key, const GString& value)
{
    // Presence is checked in the module under id itself, while the write goes through GetTarget
    // and can land in the shared module. A missing module throws here.
    if (GetExisting(id)->Has(group, key))
        return;
    Set(id, group, key, value);
}

void GPreferences::SetPrefSharing(int id, const GBuffer& group, bool shared)
{
    // The mark is written to the module under id directly. After that, the group's values are
    // copied into the shared module only when the group now counts as shared. Turning sharing off
    // copies nothing back.
    GetExisting(id)->Set(cPrefSharingGroup, group, shared ? TrueText() : FalseText());
    CopySharedPreferencesGroup(group);
}

void GPreferences::Remove(int id, const GBuffer& group, const GBuffer& key)
{
    // Removing from a missing module does nothing, unlike writes, which throw.
    if (GPrefModule* module = FindModule(id))
        module->Remove(group, key);
}

void GPreferences::Remove(int id, const GBuffer& group)
{
    if (GPrefModule* module = FindModule(id))
        module->RemoveGroup(group);
}

// ---- Variable substitution ----

bool GPreferences::WillSubstituteVariablesInPrefType(GVariableSubstitution::StringType type)
{
    // True when any registered substitutor handles the type.
    if (sVariableSubstitutors != nullptr)
        for (GVariableSubstitution* substitution : *sVariableSubstitutors)
            if (substitution->WillSubstitute(type))
                return true;
    return false;
}

void GPreferences::SubstituteFromVariables(GVariableSubstitution::StringType type, GString& text)
{
    // Every substitutor that handles the type edits the text in turn, in registration order.
    if (sVariableSubstitutors != nullptr)
        for (GVariableSubstitution* substitution : *sVariableSubstitutors)
            if (substitution->WillSubstitute(type))
                substitution->SubstituteFromVariables(text);
}

void GPreferences::SubstituteToVariables(GVariableSubstitution::StringType type, GString& text)
{
    if (sVariableSubstitutors != nullptr)
        for (GVariableSubstitution* substitution : *sVariableSubstitutors)
            if (substitution->WillSubstitute(type))
                substitution->SubstituteToVariables(text);
}

// ---- Shared groups ----

void GPreferences::CopySharedPreferencesGroup(const GBuffer& group)
{
    // Does nothing unless the group is shared, which also guarantees that the shared module
    // exists.
    if (!IsPrefSharing(group))
        return;
    GPrefModule* shared = FindModule(cSharedPrefModuleID);
    GPrefModule::GroupDict values;
    for (const GPrefsData& data : *sModules) {
        if (data.fID == cSharedPrefModuleID)
            continue;
        data.fModule->GetGroupPreferences(group, values);
        // Only keys that the shared module lacks are filled, so values already shared are kept.
        // Among the other modules, the first in table order to hold a key supplies it, because
        // later modules then find it present.
        for (const auto& pair : values)
            if (!shared->Has(group, pair.Key()))
                shared->Set(group, pair.Key(), pair.Value());
    }
}

void GPreferences::CopySharedPreferences()
{
    if (FindModule(cSharedPrefModuleID) == nullptr)
        return;
    GTable<GBuffer> groups;
    for (const GPrefsData& data : *sModules)
        if (data.fID != cSharedPrefModuleID)
            data.fModule->GetGroupPreferences(cPrefSharingGroup, groups);
    for (const GBuffer& group : groups)
        CopySharedPreferencesGroup(group);
}

// ---- Lookup of modules ----

GPrefModule* GPreferences::FindModule(int id)
{
    if (sModules != nullptr)
        for (const GPrefsData& data : *sModules)
            if (data.fID == id)
                return data.fModule;
    return nullptr;
}

GPrefModule* GPreferences::GetTarget(int id, const GBuffer& group)
{
    // Only writes aimed at the user id are redirected. An explicit system or memory id keeps its
    // target even for a shared group.
    if (id == cUserPrefModuleID && IsPrefSharing(group))
        return FindModule(cSharedPrefModuleID);
    return GetExisting(id);
}

GPrefModule* GPreferences::GetExisting(int id)
{
    GPrefModule* module = FindModule(id);
    if (module == nullptr) {
        // A write that has nowhere to go must not pass for a stored one.
        GString text("No preference module is registered under the id %1.");
        text.SubstituteParams(GString(id));
        throw GCustomException(cGeneralExceptionID, text);
    }
    return module;
}
