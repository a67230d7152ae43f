#include "GCPTSmartPathName.h"

#include "GCPTExtractionFolders.h"
#include "GCPTHostPartialFiles.h"
#include "GCPTSmartFileList.h"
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
#include <climits>
#include <vector>

const char GCPTSmartPathName::cFilePath_GroupId[] = "SmartFileList";
const char GCPTSmartPathName::cFilePath_PrefIdMaxCount[] = "MaxCount";
const char GCPTSmartPathName::cFilePath_PrefIdNamePrefix[] = "FilePathName_";

int32_t GCPTSmartPathName::sInitialized = 0;

namespace {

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

int MaxCount(const GPrefModule& list)
{
    const GString& text = list.Get(Group(), MaxCountKey());
    return text.IsEmpty() ? 0 : text.GetInt32();
}

// A path as the list holds it, and back, as GPreferences stores paths.
GString PathText(const GPathName& path)
{
    GString text(path.GetCrossPlatformString());
    if (GPreferences::WillSubstituteVariablesInPrefType(GVariableSubstitution::cPathString))
        GPreferences::SubstituteToVariables(GVariableSubstitution::cPathString, text);
    return text;
}

GPathName PathOfText(const GString& text)
{
    GString path(text);
    if (GPreferences::WillSubstituteVariablesInPrefType(GVariableSubstitution::cPathString))
        GPreferences::SubstituteFromVariables(GVariableSubstitution::cPathString, path);
    GPathName out;
    out.SetCrossPlatformString(path);
    return out;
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

// The numbers of the list's entries: its keys from 1 up to "MaxCount" that
// are there, however large the count claims to be, in order.
std::vector<int> ListedNumbers(const GPrefModule& list)
{
    std::vector<int> numbers;
    if (!list.Has(Group(), MaxCountKey()))
        return numbers;
    const int maxCount = MaxCount(list);
    GTable<GBuffer> keys;
    list.GetGroupPreferences(Group(), keys);
    for (const GBuffer& key : keys) {
        const int number = NumberOfKey(key);
        if (number >= 1 && number <= maxCount)
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Lists `text` under a key that no entry uses: the next number after the
// count (and after any key found there all the same).
GBuffer AddEntry(GPrefModule& list, const GString& text)
{
    int number = std::max(MaxCount(list), 0) + 1;
    while (number < INT32_MAX && list.Has(Group(), PathKey(number)))
        ++number;
    const GBuffer key = PathKey(number);
    list.Set(Group(), key, text);
    list.Set(Group(), MaxCountKey(), GString(number));
    return key;
}

bool Lists(const GPrefModule& list, const GBuffer& key, const GString& text)
{
    return key.GetLength() > 0 && list.Has(Group(), key) && list.Get(Group(), key) == text;
}

// Whether another process holds the item now.
bool IsHeldElsewhere(const GPathName& path)
{
    PUNIXItemLock probe;
    const int error = probe.Take(path);
    return error == EWOULDBLOCK || error == ESTALE;
}

// Lists `text` under a new key and stores the list; the key and the text
// are given back only when they were stored.
void ListIn(GCPTSmartFileList& list, const GString& text, GBuffer& key, GString& listed)
{
    const GBuffer added = AddEntry(list.Get(), text);
    if (!list.Write())
        return;
    key = added;
    listed = text;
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
        // The plug-in lists no link: one found there was put in its place
        // by someone else.
        if (PUNIXPrivateItems::IsSymbolicLink(path)) {
            TraceProblem("a listed symbolic link was left alone");
            return Deletion::cRefused;
        }
        // An export's reservation lies further down, in an Ostrelet's
        // output folder; right below the temporary folder lie extraction
        // folders only.
        const bool furtherDown = PUNIXPrivateItems::IsBelowWithoutLinks(temp, path.GetBranch());
        // Held for as long as it is deleted, so that no owner takes it up
        // meanwhile; an item another process holds is in use.
        PUNIXItemLock lock;
        const int error = lock.Take(path);
        if (error == ENOENT) {
            if (furtherDown)
                GCPTHostPartialFiles::RemoveStaleBeside(path);
            return Deletion::cDone;
        }
        if (error == EWOULDBLOCK || error == ESTALE)
            return Deletion::cInUse;
        if (GFileSystem::TryFolderExists(path)) {
            if (!furtherDown && GCPTExtractionFolders::IsExtractionFolder(path)) {
                if (PUNIXPrivateItems::RemoveTree(path) != 0)
                    TraceProblem("a listed folder could not be removed whole");
                return Deletion::cDone;
            }
            // An export's numbered folder goes with the partial files of a
            // host killed before its PDF was in place, and only while
            // nothing else is in it; any other folder only while it is
            // empty.
            if (furtherDown && PUNIXPrivateItems::IsPrivateFolder(path))
                GCPTHostPartialFiles::RemoveStaleIn(path);
            try {
                GFileSystem::RemoveFolderOnly(path);
            } catch (const GException&) {
                TraceProblem(furtherDown ? "a listed folder that holds something was left alone"
                                         : "a listed folder that the plug-in did not make was left alone");
            }
        } else if (lock.IsHeld() && lock.HoldsEmptyFile()) {
            GFileSystem::TryToRemoveFile(path);
            if (furtherDown)
                GCPTHostPartialFiles::RemoveStaleBeside(path);
        } else {
            // A PDF linked in over its reserved name, or a file that could
            // not be looked at: not the list's to remove.
            TraceProblem("a listed file with content (or one that could not be held) was left alone");
        }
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
    if (fKey.GetLength() == 0)
        return;
    GCPTSmartFileList list;
    // An entry that names something else now is another item's: its key
    // was given anew after this one's entry was dropped by a clean-up.
    if (list.IsOpen() && Lists(list.Get(), fKey, fListed)) {
        list.Get().Remove(Group(), fKey);
        list.Write();
    }
    fKey = GBuffer();
    fListed = GString();
}

void GCPTSmartPathName::Register()
{
    GCPTSmartFileList list;
    if (list.IsOpen())
        ListIn(list, PathText(fPath), fKey, fListed);
}

template <class Make> int GCPTSmartPathName::MakeListed(Make make)
{
    if (fPath.IsEmpty())
        return EINVAL;
    // Listed and made within one hold of the list's lock: a clean-up that
    // finds the entry finds the item held, or not yet begun.
    GCPTSmartFileList list;
    if (list.IsOpen()) {
        const GString text = PathText(fPath);
        if (!Lists(list.Get(), fKey, fListed) || !(fListed == text))
            ListIn(list, text, fKey, fListed);
    }
    std::unique_ptr<PUNIXItemLock> lock(new PUNIXItemLock);
    const int error = make(*lock);
    if (error == 0)
        fHeld = std::move(lock);
    return error;
}

int GCPTSmartPathName::MakeFolder()
{
    return MakeListed([this](PUNIXItemLock& lock) { return lock.MakeFolderAndTake(fPath); });
}

int GCPTSmartPathName::MakeFile()
{
    return MakeListed([this](PUNIXItemLock& lock) { return lock.MakeFileAndTake(fPath); });
}

void GCPTSmartPathName::Retarget(const GPathName& path)
{
    fHeld.reset();
    fPath = path;
    GCPTSmartFileList list;
    if (!list.IsOpen())
        return;
    if (!Lists(list.Get(), fKey, fListed)) {
        fKey = GBuffer();
        fListed = GString();
        if (!fPath.IsEmpty())
            ListIn(list, PathText(fPath), fKey, fListed);
        return;
    }
    const GString text = PathText(fPath);
    if (fPath.IsEmpty())
        list.Get().Remove(Group(), fKey);
    else
        list.Get().Set(Group(), fKey, text);
    if (!list.Write())
        return;
    if (fPath.IsEmpty()) {
        fKey = GBuffer();
        fListed = GString();
    } else {
        fListed = text;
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
}

void GCPTSmartPathName::SetPath(const GPathName& path)
{
    fHeld.reset();
    if (!fPath.IsEmpty())
        DeleteItem(fPath);
    Retarget(path);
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
    fListed = GString();
}

void GCPTSmartPathName::CleanUp()
{
    struct Entry {
        GBuffer fKey;
        GString fText;
        bool fRefused;
    };
    // What is listed, read under the list's lock; the items are deleted
    // without it, since a large folder takes a while.
    std::vector<Entry> listed;
    {
        GCPTSmartFileList list;
        if (!list.IsOpen())
            return;
        for (int number : ListedNumbers(list.Get()))
            listed.push_back(Entry {PathKey(number), list.Get().Get(Group(), PathKey(number)), false});
    }
    // An item that a live host holds stays listed, so that it still goes
    // when that host is killed.
    std::vector<Entry> gone;
    for (Entry& entry : listed) {
        const Deletion deletion
            = entry.fText.IsEmpty() ? Deletion::cDone : DeleteUnlessHeld(PathOfText(entry.fText));
        if (deletion == Deletion::cInUse)
            continue;
        entry.fRefused = deletion == Deletion::cRefused;
        gone.push_back(entry);
    }

    GCPTSmartFileList list;
    if (!list.IsOpen())
        return;
    GPrefModule& stored = list.Get();
    const bool counted = stored.Has(Group(), MaxCountKey());
    for (const Entry& entry : gone) {
        // An entry given anew meanwhile, or whose item a host has made and
        // holds since it was looked at, stays.
        if (!Lists(stored, entry.fKey, entry.fText))
            continue;
        if (!entry.fRefused && !entry.fText.IsEmpty() && IsHeldElsewhere(PathOfText(entry.fText)))
            continue;
        stored.Remove(Group(), entry.fKey);
    }
    // New entries are numbered after those that stay.
    const std::vector<int> left = ListedNumbers(stored);
    const int count = left.empty() ? 0 : left.back();
    if (counted && MaxCount(stored) != count)
        stored.Set(Group(), MaxCountKey(), GString(count));
    list.Write();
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
