#include "GCPTSmartPathName.h"

#include "GException.h"
#include "GFileSystem.h"
#include "GPrefModule.h"
#include "GPreferences.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "GTable.h"
#include "PUNIXItemLock.h"
#include "PUNIXPrivateItems.h"

#include <algorithm>
#include <cerrno>
#include <vector>

const char GCPTSmartPathName::cFilePath_GroupId[] = "SmartFileList";
const char GCPTSmartPathName::cFilePath_PrefIdMaxCount[] = "MaxCount";
const char GCPTSmartPathName::cFilePath_PrefIdNamePrefix[] = "FilePathName_";

int32_t GCPTSmartPathName::sInitialized = 0;

namespace {

const int cPluginPrefModuleID = -3;

void TraceProblem(const char* text)
{
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSmartPathName", __LINE__}, text);
}

GBuffer Group()
{
    return GBuffer(GCPTSmartPathName::cFilePath_GroupId);
}

GBuffer MaxCountKey()
{
    return GBuffer(GCPTSmartPathName::cFilePath_PrefIdMaxCount);
}

GBuffer PathKey(int number)
{
    GBuffer key(GCPTSmartPathName::cFilePath_PrefIdNamePrefix);
    key += GBuffer(number);
    return key;
}

int MaxCount(GPrefModule& module)
{
    const GString& text = module.Get(Group(), MaxCountKey());
    return text.IsEmpty() ? 0 : text.GetInt32();
}

// The number of a listed key, "FilePathName_" and decimal digits only; 0
// for any other key.
int NumberOfKey(const GBuffer& key)
{
    const GBuffer prefix(GCPTSmartPathName::cFilePath_PrefIdNamePrefix);
    const int prefixLength = prefix.GetLength();
    const int length = key.GetLength();
    if (length <= prefixLength || length > prefixLength + 10)
        return 0;
    if (!std::equal(prefix.GetBytes(), prefix.GetBytes() + prefixLength, key.GetBytes()))
        return 0;
    int64_t number = 0;
    for (int i = prefixLength; i < length; ++i) {
        const unsigned char c = key.GetBytes()[i];
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number > INT32_MAX ? 0 : static_cast<int>(number);
}

} // namespace

bool GCPTSmartPathName::DeleteItem(const GPathName& path)
{
    return DeleteUnlessHeld(path) != Deletion::cRefused;
}

GCPTSmartPathName::Deletion GCPTSmartPathName::DeleteUnlessHeld(const GPathName& path)
{
    if (path.IsEmpty())
        return Deletion::cRefused;
    const GPathName temp = GFileSystem::GetSpecialPath(GFileSystem::cGlobalTempPathID);
    if (temp.IsEmpty() || !PUNIXPrivateItems::IsBelowWithoutLinks(temp, path, true)) {
        TraceProblem("a listed item outside the plug-in's temporary folders was left alone");
        return Deletion::cRefused;
    }
    try {
        if (PUNIXPrivateItems::IsSymbolicLink(path)) {
            PUNIXPrivateItems::RemoveLink(path);
            return Deletion::cDone;
        }
        // Held for as long as it is deleted, so that no owner takes it up
        // meanwhile; an item another process holds is in use.
        PUNIXItemLock lock;
        const int error = lock.Take(path);
        if (error == ENOENT)
            return Deletion::cDone;
        if (error == EWOULDBLOCK || error == ESTALE)
            return Deletion::cInUse;
        if (GFileSystem::TryFolderExists(path)) {
            if (PUNIXPrivateItems::RemoveTree(path) != 0)
                TraceProblem("a listed folder could not be removed whole");
        } else
            GFileSystem::TryToRemoveFile(path);
    } catch (...) {
        TraceProblem("a listed item could not be deleted");
    }
    return Deletion::cDone;
}

GCPTSmartPathName::GCPTSmartPathName(const GPathName& path)
    : fPath(path)
{
    if (!fPath.IsEmpty())
        Register();
}

GCPTSmartPathName::~GCPTSmartPathName()
{
    try {
        // The item's own lock goes first: the deletion takes it anew.
        fHeld.reset();
        if (!fPath.IsEmpty())
            DeleteItem(fPath);
        TakeOffList();
    } catch (...) {
        TraceProblem("a listed item could not be taken off the list");
    }
}

void GCPTSmartPathName::TakeOffList()
{
    GPrefModule* module = GPreferences::GetPrefModule(cPluginPrefModuleID);
    if (module != nullptr && fKey.GetLength() > 0 && module->Has(Group(), fKey)) {
        module->Remove(Group(), fKey);
        FlushList();
    }
}

void GCPTSmartPathName::FlushList()
{
    try {
        GPreferences::FlushPrefs();
    } catch (const GException& e) {
        GString text("the list of items to delete could not be written: ");
        text += e.GetDescription();
        GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSmartPathName", __LINE__}, text);
    }
}

void GCPTSmartPathName::Register()
{
    GPrefModule* module = GPreferences::GetPrefModule(cPluginPrefModuleID);
    if (module == nullptr)
        return;
    const int number = MaxCount(*module) + 1;
    fKey = PathKey(number);
    GPreferences::Set(cPluginPrefModuleID, Group(), fKey, fPath);
    GPreferences::Set(cPluginPrefModuleID, Group(), MaxCountKey(), number);
    FlushList();
}

int GCPTSmartPathName::MakeFolder()
{
    if (fPath.IsEmpty())
        return EINVAL;
    std::unique_ptr<PUNIXItemLock> lock(new PUNIXItemLock);
    const int error = lock->MakeFolderAndTake(fPath);
    if (error == 0)
        fHeld = std::move(lock);
    return error;
}

void GCPTSmartPathName::Retarget(const GPathName& path)
{
    fHeld.reset();
    fPath = path;
    GPrefModule* module = GPreferences::GetPrefModule(cPluginPrefModuleID);
    if (module != nullptr && fKey.GetLength() > 0 && module->Has(Group(), fKey)) {
        GPreferences::Set(cPluginPrefModuleID, Group(), fKey, fPath);
        FlushList();
    } else if (!fPath.IsEmpty()) {
        Register();
    }
}

void GCPTSmartPathName::Forget()
{
    fHeld.reset();
    fPath.Clear();
    try {
        TakeOffList();
    } catch (...) {
        TraceProblem("a listed item could not be taken off the list");
    }
    fKey = GBuffer();
}

void GCPTSmartPathName::SetPath(const GPathName& path)
{
    fHeld.reset();
    if (!fPath.IsEmpty()) {
        DeleteItem(fPath);
        fPath.Clear();
    }
    fPath = path;
    if (fPath.IsEmpty())
        return;
    GPrefModule* module = GPreferences::GetPrefModule(cPluginPrefModuleID);
    if (module != nullptr && fKey.GetLength() > 0 && module->Has(Group(), fKey))
        GPreferences::Set(cPluginPrefModuleID, Group(), fKey, fPath);
    else
        Register();
}

void GCPTSmartPathName::Remove()
{
    fHeld.reset();
    if (fPath.IsEmpty())
        return;
    DeleteItem(fPath);
    fPath.Clear();
}

void GCPTSmartPathName::Release()
{
    fHeld.reset();
    fPath.Clear();
    fKey = GBuffer();
}

void GCPTSmartPathName::CleanUp()
{
    GPrefModule* module = GPreferences::GetPrefModule(cPluginPrefModuleID);
    if (module == nullptr) {
        TraceProblem("no plug-in preferences: the list of items to delete was not read");
        return;
    }
    if (!module->Has(Group(), MaxCountKey()))
        return;
    // Only the keys that are there, however large the count claims to be.
    const int maxCount = MaxCount(*module);
    GTable<GBuffer> keys;
    module->GetGroupPreferences(Group(), keys);
    std::vector<int> numbers;
    for (const GBuffer& key : keys) {
        const int number = NumberOfKey(key);
        if (number >= 1 && number <= maxCount)
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    // An item that a live host holds stays listed, so that it still goes
    // when that host is killed; new entries are numbered after it.
    int kept = 0;
    for (int number : numbers) {
        const GBuffer key = PathKey(number);
        const GString text = module->Get(Group(), key);
        if (!text.IsEmpty() && DeleteUnlessHeld(GPreferences::GetPathName(Group(), key)) == Deletion::cInUse) {
            kept = number;
            continue;
        }
        module->Remove(Group(), key);
    }
    GPreferences::Set(cPluginPrefModuleID, Group(), MaxCountKey(), kept);
}

void GCPTSmartPathName::Initialize()
{
    if (sInitialized++ != 0)
        return;
    try {
        CleanUp();
    } catch (...) {
        TraceProblem("the list of items to delete could not be worked through");
    }
}

void GCPTSmartPathName::Finalize()
{
    // A surplus Finalize changes nothing.
    if (sInitialized <= 0)
        return;
    if (--sInitialized != 0)
        return;
    try {
        CleanUp();
    } catch (...) {
        TraceProblem("the list of items to delete could not be worked through");
    }
}

int32_t GCPTSmartPathName::GetInitializeCount()
{
    return sInitialized;
}
