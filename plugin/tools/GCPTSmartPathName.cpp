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
#include "GUTF8Encoding.h"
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

bool IsSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The list's count, when it is one: a decimal number from 0 up to INT32_MAX,
// white space around it and a plus sign allowed; no text at all reads as 0.
// Anything else (a minus sign, other characters, a number beyond the range,
// as another program or an edit by hand may leave) is damage: false.
bool ReadCount(const GPrefModule& list, int& count)
{
    count = 0;
    const GBuffer text = list.Get(Group(), MaxCountKey()).GetBuffer(GUTF8Encoding::GetInstance());
    const unsigned char* at = text.GetBytes();
    const unsigned char* const end = at + std::max(text.GetLength(), 0);
    while (at < end && IsSpace(*at))
        ++at;
    if (at == end)
        return true;
    if (*at == '+')
        ++at;
    int64_t number = 0;
    const unsigned char* const digits = at;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        number = number * 10 + (*at - '0');
        if (number > INT32_MAX)
            return false;
    }
    if (at == digits)
        return false;
    while (at < end && IsSpace(*at))
        ++at;
    if (at != end)
        return false;
    count = static_cast<int>(number);
    return true;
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

// The number of a listed key: "FilePathName_" and a decimal number as
// PathKey writes it (a minus sign only from programs that let the count run
// over); false for any other key.
bool NumberOfKey(const GBuffer& key, int& number)
{
    const GBuffer prefix(GCPTSmartPathName::cFilePath_PrefIdNamePrefix);
    const int prefixLength = prefix.GetLength();
    const int length = key.GetLength();
    if (length <= prefixLength || length > prefixLength + 11)
        return false;
    if (!std::equal(prefix.GetBytes(), prefix.GetBytes() + prefixLength, key.GetBytes()))
        return false;
    const unsigned char* at = key.GetBytes() + prefixLength;
    const unsigned char* const end = key.GetBytes() + length;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    if (at == end)
        return false;
    int64_t value = 0;
    for (; at < end; ++at) {
        if (*at < '0' || *at > '9')
            return false;
        value = value * 10 + (*at - '0');
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    number = static_cast<int>(value);
    // "FilePathName_007" is not the key of 7.
    return PathKey(number) == key;
}

// The numbers of the keys listed, whatever the count, in order.
std::vector<int> KeyNumbers(const GPrefModule& list)
{
    std::vector<int> numbers;
    GTable<GBuffer> keys;
    list.GetGroupPreferences(Group(), keys);
    for (const GBuffer& key : keys) {
        int number = 0;
        if (NumberOfKey(key, number))
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The numbers of the list's entries, in order: its keys from 1 up to
// "MaxCount" that are there; with a damaged count every key that is there.
std::vector<int> ListedNumbers(const GPrefModule& list)
{
    std::vector<int> numbers;
    if (!list.Has(Group(), MaxCountKey()))
        return numbers;
    int count = 0;
    const bool counted = ReadCount(list, count);
    for (int number : KeyNumbers(list)) {
        if (!counted || (number >= 1 && number <= count))
            numbers.push_back(number);
    }
    return numbers;
}

// A number no key uses: the one after the highest, or where that would run
// over, the lowest free one.
int FreeNumber(const GPrefModule& list)
{
    const std::vector<int> numbers = KeyNumbers(list);
    if (numbers.empty() || numbers.back() < 1)
        return 1;
    if (numbers.back() < INT32_MAX)
        return numbers.back() + 1;
    int free = 1;
    for (int number : numbers) {
        if (number == free)
            ++free;
        else if (number > free)
            break;
    }
    return free;
}

// Mends a damaged count: entries under keys no count reaches (0 and below)
// get free numbers, and the count becomes the highest number listed (at
// least `atLeast`), so that every entry is read again.
void MendCount(GPrefModule& list, int atLeast)
{
    for (int number : KeyNumbers(list)) {
        if (number >= 1)
            break;
        const GString text = list.Get(Group(), PathKey(number));
        list.Remove(Group(), PathKey(number));
        list.Set(Group(), PathKey(FreeNumber(list)), text);
    }
    const std::vector<int> numbers = KeyNumbers(list);
    const int highest = numbers.empty() ? 0 : std::max(numbers.back(), 0);
    list.Set(Group(), MaxCountKey(), GString(std::max(highest, atLeast)));
}

// Lists `text` under a key that no entry uses: the next number after the
// count (and after any key found there all the same). A count at the top of
// its range, or damaged, never runs over: the key is then a free one, and a
// damaged count is mended.
GBuffer AddEntry(GPrefModule& list, const GString& text)
{
    int count = 0;
    const bool counted = ReadCount(list, count);
    int number = 0;
    if (counted && count < INT32_MAX) {
        number = count + 1;
        while (number < INT32_MAX && list.Has(Group(), PathKey(number)))
            ++number;
    }
    if (number == 0 || list.Has(Group(), PathKey(number)))
        number = FreeNumber(list);
    const GBuffer key = PathKey(number);
    list.Set(Group(), key, text);
    if (counted)
        list.Set(Group(), MaxCountKey(), GString(std::max(count, number)));
    else
        MendCount(list, number);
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
    GBuffer added;
    if (!list.Apply([&text, &added](GPrefModule& stored) { added = AddEntry(stored, text); }))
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
    list.Apply([this](GPrefModule& stored) {
        if (Lists(stored, fKey, fListed))
            stored.Remove(Group(), fKey);
    });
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
        GBuffer key = fKey;
        const bool listed = list.Apply([this, &text, &key](GPrefModule& stored) {
            key = fKey;
            if (!Lists(stored, fKey, fListed) || !(fListed == text))
                key = AddEntry(stored, text);
        });
        if (listed) {
            fKey = key;
            fListed = text;
        }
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
    const GString text = fPath.IsEmpty() ? GString() : PathText(fPath);
    // The entry under this object's key, when it is still this object's,
    // takes the new path; else the path gets an entry of its own.
    GBuffer key;
    const bool stored = list.Apply([this, &text, &key](GPrefModule& listed) {
        key = GBuffer();
        if (!Lists(listed, fKey, fListed)) {
            if (!text.IsEmpty())
                key = AddEntry(listed, text);
        } else if (text.IsEmpty()) {
            listed.Remove(Group(), fKey);
        } else {
            listed.Set(Group(), fKey, text);
            key = fKey;
        }
    });
    if (!stored)
        return;
    fKey = key;
    fListed = key.GetLength() > 0 ? text : GString();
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
    list.Apply([&gone](GPrefModule& stored) {
        for (const Entry& entry : gone) {
            // An entry given anew meanwhile, or whose item a host has made
            // and holds since it was looked at, stays.
            if (!Lists(stored, entry.fKey, entry.fText))
                continue;
            if (!entry.fRefused && !entry.fText.IsEmpty() && IsHeldElsewhere(PathOfText(entry.fText)))
                continue;
            stored.Remove(Group(), entry.fKey);
        }
        // New entries are numbered after those that stay; a damaged count is
        // mended, so that they are all read again.
        if (!stored.Has(Group(), MaxCountKey()))
            return;
        int count = 0;
        if (!ReadCount(stored, count)) {
            MendCount(stored, 0);
            return;
        }
        const std::vector<int> left = ListedNumbers(stored);
        const int highest = left.empty() ? 0 : left.back();
        if (count != highest)
            stored.Set(Group(), MaxCountKey(), GString(highest));
    });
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
