/*
 * Implements the file-system layer over a platform Imp. Most members refuse a relative path
 * through ThrowIfRelative and then pass the call to Imp unchanged. The Try variants turn a
 * relative path or a GException into false instead. The logic of its own lies in three places:
 * unique-name creation, which fills a run of X characters from a per-kind counter seeded at
 * random; recursive removal, which lists each folder before changing it and tracks visited folders
 * so that links cannot loop; and recursive copying, which copies folder links as links. A
 * process-wide table caches special folder paths and computes a default on the first request.
 */
#include "GFileSystem.h"

#include "GDateTime.h"
#include "GDict.h"
#include "GException.h"
#include "GExceptionLocation.h"
#include "GFileSystemIterator.h"
#include "GFileSystemSupport.h"
#include "GString.h"
#include "GTable.h"
#include "PMacFileSystemImp.h"
#include "PRandom.h"

#include <cstdint>
#include <vector>

namespace {

// Shared by every unique-name template of a kind; -1 until first drawn.
int32_t sFileIndex = -1;
// After a success each counter holds the number after the one used, so the next call of the same
// kind starts past it.
int32_t sFolderIndex = -1;

// Never destroyed: paths may still be asked for while the program ends.
GDict<int, GPathName>& SpecialPaths()
{
    static GDict<int, GPathName>* const sSpecialPaths = new GDict<int, GPathName>();
    return *sSpecialPaths;
}

const GString& DSStoreName()
{
    // Kept alive the same way as the table above; removal compares every file's leaf with it.
    static const GString* const sDSStoreName = new GString(".DS_Store");
    return *sDSStoreName;
}

// The folder below `base`; empty when the base is.
GPathName Below(const GPathName& base, const char* leaf)
{
    // An empty base gives an empty result, so a special path derived from an unknown folder is
    // itself empty.
    if (base.IsEmpty())
        return GPathName();
    GPathName path(base);
    path.Append(GString(leaf));
    return path;
}

// The entries of a folder, listed whole before anything is changed in it.
GTable<GPathName> ListEntries(const GPathName& folder)
{
    GTable<GPathName> entries;
    for (GFileSystemIterator it(folder, -1, 0); it != GFileSystemIterator::cEnd; ++it)
        entries.AddItem(*it);
    return entries;
}

} // namespace

// The single point where every checked member refuses a relative path; the exception comes from
// GFileSystemSupport.
template <class Imp> void GFileSystemBase<Imp>::ThrowIfRelative(const GPathName& path)
{
    GFileSystemSupport::ThrowIfRelative(path);
}

// ---- Existence ----

template <class Imp> bool GFileSystemBase<Imp>::FolderExists(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::FolderExists(path);
}

template <class Imp> bool GFileSystemBase<Imp>::FileExists(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::FileExists(path);
}

template <class Imp> bool GFileSystemBase<Imp>::TryFolderExists(const GPathName& path)
{
    // A relative path and any GException both answer false, so false here means the folder was not
    // shown to exist, not that it is confirmed absent.
    if (path.IsRelative())
        return false;
    try {
        return Imp::FolderExists(path);
    } catch (const GException&) {
        return false;
    }
}

template <class Imp> bool GFileSystemBase<Imp>::TryFileExists(const GPathName& path)
{
    if (path.IsRelative())
        return false;
    try {
        return Imp::FileExists(path);
    } catch (const GException&) {
        return false;
    }
}

// ---- Creation ----

template <class Imp>
bool GFileSystemBase<Imp>::CreateFile(GPathName& path, const GFileType* type, bool useTypeExtension)
{
    ThrowIfRelative(path);
    // path is passed by non-const reference, so Imp may change it; callers should read it back
    // after the call.
    return Imp::CreateFile(path, type, useTypeExtension);
}

template <class Imp> bool GFileSystemBase<Imp>::CreateFile(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::CreateFile(path);
}

template <class Imp> bool GFileSystemBase<Imp>::CreateFolder(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::CreateFolder(path);
}

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueFile(
    const GPathName& nameTemplate, GPathName& result, const GFileType* type, bool useTypeExtension)
{
    // Files and folders share one algorithm; they differ only in which counter is used and in
    // where the default digit field goes.
    CreateUniqueObject(nameTemplate, true, result, type, useTypeExtension);
}

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueFolder(const GPathName& nameTemplate, GPathName& result)
{
    CreateUniqueObject(nameTemplate, false, result, nullptr, false);
}

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueObject(const GPathName& nameTemplate, bool isFile, GPathName& result,
    const GFileType* type, bool useTypeExtension)
{
    ThrowIfRelative(nameTemplate);
    const GPathName branch = nameTemplate.GetBranch();
    // The folder named by the template is created first, so that every name tried below has a
    // parent.
    if (!Imp::FolderExists(branch))
        Imp::CreateFolder(branch);

    GString leaf = nameTemplate.GetLeaf();
    // '_X' marks the field explicitly, and start is moved past the underscore onto the first X;
    // 'scan_XXX.pdf' gives start 5.
    int start = leaf.Find(GString("_X"));
    // Without '_X', the first X anywhere in the leaf starts the field; 'XXrun' gives start 0.
    if (start >= 0)
        ++start;
    else
        start = leaf.FindFirst('X');
    // With no X at all, five X characters are appended: before the extension for a file ('log.txt'
    // becomes 'logXXXXX.txt', start 3), and at the end of a folder name.
    if (start < 0) {
        // The usual five digits, before a file's extension.
        GPathName withField(nameTemplate);
        const GString field("XXXXX");
        if (isFile) {
            GString name = nameTemplate.GetLeafWithoutExtension();
            name += field;
            withField.ReplaceLeafWithoutExtension(name);
        } else {
            GString name = leaf;
            name += field;
            withField.ReplaceLeaf(name);
        }
        leaf = withField.GetLeaf();
        start = leaf.FindFirst('X');
        if (start < 0)
            start = 0;
    }

    // More than nine digits would overflow the 32-bit number space (and
    // from 32 on make it 0); X characters past the ninth stay as they are.
    int width = 0;
    // Counts the consecutive X characters from start, stopping at the first other character or at
    // cMaxUniqueDigits; for 'scan_XXX.pdf' the width is 3.
    while (width < cMaxUniqueDigits && leaf.FindFirst('X', start + width) == start + width)
        ++width;
    // A width of 0 is raised to 1, so space is at least 10.
    if (width == 0)
        width = 1;
    // space is 10 to the power width, the count of numbers the field can hold: width 3 gives 1000,
    // numbered 0 to 999.
    int32_t space = 1;
    for (int i = 0; i < width; ++i)
        space *= 10;

    int32_t& counter = isFile ? sFileIndex : sFolderIndex;
    if (counter == -1) {
        // Drawn from the system's random source, so that processes started
        // at the same moment do not race for the same names.
        uint32_t random = 0;
        PRandom::GetRandomBytes(&random, sizeof random);
        // The modulo keeps the first number inside this template's range; a random value of 123456
        // with width 3 starts at 456.
        counter = static_cast<int32_t>(random % static_cast<uint32_t>(space));
    }
    // The counter may come from an earlier template with a wider field; when it does not fit,
    // numbering starts at 0 (counter 4711 with width 3 starts at 0).
    int32_t number = counter < space ? counter : 0;

    // head and tail are the parts of the leaf around the digit field; for 'scan_XXX.pdf' they are
    // 'scan_' and '.pdf'.
    const GString head = leaf.GetSubstring(0, start);
    const GString tail = leaf.GetSubstring(start + width);
    // Each number in the space is tried at most once, wrapping from space - 1 to 0; a failed or
    // throwing creation simply moves on to the next number.
    for (int32_t tries = 0; tries < space; ++tries) {
        GString digits;
        digits.SetInt(number, width);
        GString name(head);
        name += digits;
        name += tail;
        result = branch;
        result.Append(name);
        bool created = false;
        try {
            // A false return and a GException both count as a taken name.
            created = isFile ? Imp::CreateFile(result, type, useTypeExtension) : Imp::CreateFolder(result);
        } catch (const GException&) {
            created = false;
        }
        // The next number is computed before the success check, so on success the counter already
        // points past the name just created.
        number = number + 1 < space ? number + 1 : 0;
        if (created) {
            counter = number;
            return;
        }
    }
    // Every name in the space failed; result is cleared so that no path from the last attempt is
    // left for the caller.
    result.Clear();
    throw GSimpleException(cUniqueNameExhaustedID);
}

template <class Imp>
GPathName GFileSystemBase<Imp>::CreateAlias(
    const GPathName& alias, const GPathName& target, const GString& name)
{
    ThrowIfRelative(alias);
    ThrowIfRelative(target);
    // The alias path given is returned as is; it does not reflect anything Imp did.
    Imp::CreateAlias(alias, target, name);
    return alias;
}

// ---- Move, rename, trash ----

template <class Imp>
void GFileSystemBase<Imp>::MoveFileTo(
    const GPathName& from, const GPathName& toFolder, GPathName& result, bool replace)
{
    ThrowIfRelative(from);
    ThrowIfRelative(toFolder);
    // This overload reports through result where the file ended up; the one below does not.
    Imp::MoveFileTo(from, toFolder, result, replace);
}

template <class Imp>
void GFileSystemBase<Imp>::MoveFileTo(const GPathName& from, const GPathName& toFolder, bool replace)
{
    ThrowIfRelative(from);
    ThrowIfRelative(toFolder);
    Imp::MoveFileTo(from, toFolder, replace);
}

template <class Imp>
void GFileSystemBase<Imp>::MoveFolderTo(
    const GPathName& from, const GPathName& toFolder, GPathName& result, bool replace)
{
    ThrowIfRelative(from);
    ThrowIfRelative(toFolder);
    Imp::MoveFolderTo(from, toFolder, result, replace);
}

template <class Imp> void GFileSystemBase<Imp>::MoveFileToTrash(const GPathName& path)
{
    ThrowIfRelative(path);
    Imp::MoveFileToTrash(path);
}

template <class Imp> void GFileSystemBase<Imp>::MoveFolderToTrash(const GPathName& path)
{
    ThrowIfRelative(path);
    Imp::MoveFolderToTrash(path);
}

template <class Imp> bool GFileSystemBase<Imp>::TryMoveFileToTrash(const GPathName& path)
{
    // Like the other Try members, a relative path or any GException gives false rather than an
    // error.
    if (path.IsRelative())
        return false;
    try {
        Imp::MoveFileToTrash(path);
        return true;
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
void GFileSystemBase<Imp>::RenameFile(
    GPathName& path, const GString& newName, const GFileType* type, bool useTypeExtension)
{
    ThrowIfRelative(path);
    Imp::RenameFile(path, newName, type, useTypeExtension);
}

template <class Imp> void GFileSystemBase<Imp>::RenameFolder(GPathName& path, const GString& newName)
{
    ThrowIfRelative(path);
    Imp::RenameFolder(path, newName);
}

template <class Imp>
bool GFileSystemBase<Imp>::ReplaceItem(const GPathName& item, const GPathName& replacement)
{
    ThrowIfRelative(item);
    ThrowIfRelative(replacement);
    return Imp::ReplaceItem(item, replacement);
}

// ---- Removal ----

template <class Imp> bool GFileSystemBase<Imp>::RemoveFile(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::RemoveFile(path);
}

template <class Imp> bool GFileSystemBase<Imp>::RemoveFolderOnly(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::RemoveFolderOnly(path);
}

template <class Imp> bool GFileSystemBase<Imp>::TryToRemoveFile(const GPathName& path)
{
    // The bool from Imp::RemoveFile is dropped, so any call that does not throw counts as success.
    if (path.IsRelative())
        return false;
    try {
        Imp::RemoveFile(path);
        return true;
    } catch (const GException&) {
        return false;
    }
}

namespace {

// The folders a removal has entered, by their resolved paths, so that a
// link that leads back into the tree is never walked twice.
using GVisitedFolders = std::vector<GString>;

// Two paths that GetAliasTarget resolves to the same native string count as one folder: the first
// arrival enters it and every later one gets false. The search is linear in the number of folders
// already entered.
template <class Imp> bool EnterFolder(GVisitedFolders& visited, const GPathName& folder)
{
    GPathName resolved;
    Imp::GetAliasTarget(folder, resolved);
    const GString key = resolved.GetNativePathString();
    for (const GString& seen : visited) {
        if (seen == key)
            return false;
    }
    visited.push_back(key);
    return true;
}

// Removes a folder whose content the walk has removed. Content that came
// meanwhile, or that no listing could see, keeps it: false, no error.
template <class Imp> bool RemoveEmptiedFolder(const GPathName& folder)
{
    try {
        Imp::RemoveFolderOnly(folder);
        return true;
    } catch (const GException& exception) {
        // Only 'folder not empty' becomes false; any other failure propagates to the caller of the
        // removal.
        if (exception.GetExceptionID() != PMacFileSystemImp::cFolderNotEmptyExceptionID)
            throw;
        return false;
    }
}

template <class Imp>
bool RemoveTree(const GPathName& folder, int removeKinds, int descendKinds, GVisitedFolders& visited)
{
    using FS = GFileSystemBase<Imp>;
    const GTable<GPathName> entries = ListEntries(folder);
    // all stays true only while every entry is removed; any kept entry clears it, and the caller
    // then keeps this folder.
    bool all = true;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const GPathName& entry = entries[i];
        const bool isAlias = FS::IsAlias(entry);
        // Files are removed when their kind (cAliasKind for a link, else cFileKind) is in
        // removeKinds and they are either visible or cHiddenKind is given too.
        if (FS::FileExists(entry)) {
            const bool eligible = (removeKinds & FS::cHiddenKind) != 0 || !FS::IsHidden(entry);
            const int kind = isAlias ? FS::cAliasKind : FS::cFileKind;
            // .DS_Store is removed whatever the kinds say, so such a file on its own never keeps a
            // folder from being emptied.
            if (entry.GetLeaf() == DSStoreName())
                FS::RemoveFile(entry);
            else if ((removeKinds & kind) != 0 && eligible)
                FS::RemoveFile(entry);
            else
                all = false;
        } else if (FS::FolderExists(entry)) {
            // A link to a folder counts as cAliasKind and a real folder as cFolderKind; that same
            // kind is checked against both descendKinds and removeKinds.
            const int kind = isAlias ? FS::cAliasKind : FS::cFolderKind;
            const bool hidden = FS::IsHidden(entry);
            if ((descendKinds & kind) != 0) {
                // A hidden folder is entered only when descendKinds also has cHiddenKind;
                // otherwise the folder and its content stay.
                if (hidden && (descendKinds & FS::cHiddenKind) == 0) {
                    all = false;
                    continue;
                }
                // target keeps the folder a link leads to, which is needed to remove that folder
                // after the link itself is gone.
                GPathName target(entry);
                if (isAlias)
                    FS::GetAliasTarget(entry, target);
                if (!EnterFolder<Imp>(visited, entry)) {
                    // Reached again through a link (a cycle, or a folder
                    // walked where it lies): only the link itself may go.
                    if (isAlias && (removeKinds & kind) != 0
                        && (!hidden || (removeKinds & FS::cHiddenKind) != 0))
                        FS::RemoveFolderOnly(entry);
                    else
                        all = false;
                    continue;
                }
                const bool contentGone = RemoveTree<Imp>(entry, removeKinds, descendKinds, visited);
                // The folder is kept unless its kind and hiddenness allow removal and everything
                // inside it went; the parent learns of a kept folder through all.
                if ((hidden && (removeKinds & FS::cHiddenKind) == 0) || (removeKinds & kind) == 0
                    || !contentGone) {
                    all = false;
                } else if (isAlias) {
                    // For a link, the link goes first and then the folder it led to, by the path
                    // saved in target.
                    FS::RemoveFolderOnly(entry);
                    // The order '... && all' makes RemoveEmptiedFolder run even when all is
                    // already false.
                    all = RemoveEmptiedFolder<Imp>(target) && all;
                } else {
                    all = RemoveEmptiedFolder<Imp>(entry) && all;
                }
            } else if ((removeKinds & kind) == 0 || (hidden && (removeKinds & FS::cHiddenKind) == 0)) {
                all = false;
            } else if (isAlias) {
                // A link that is not descended into is removed as a link; its target is left
                // alone.
                FS::RemoveFolderOnly(entry);
            } else if (GFileSystemIterator(entry, -1, 0) == GFileSystemIterator::cEnd) {
                all = RemoveEmptiedFolder<Imp>(entry) && all;
            } else {
                all = false;
            }
        } else if ((removeKinds & FS::cAliasKind) != 0 && isAlias) {
            FS::RemoveFile(entry);
        }
    }
    return all;
}

} // namespace

template <class Imp>
bool GFileSystemBase<Imp>::RecursiveRemoveFolder(const GPathName& path, int removeKinds, int descendKinds)
{
    ThrowIfRelative(path);
    GVisitedFolders visited;
    // The root is entered first, so a link inside the tree that leads back to it is refused rather
    // than walked again.
    EnterFolder<Imp>(visited, path);
    // Returns whether every entry inside went; the root folder itself is never removed here.
    return RemoveTree<Imp>(path, removeKinds, descendKinds, visited);
}

template <class Imp>
bool GFileSystemBase<Imp>::RemoveFolder(const GPathName& path, int removeKinds, int descendKinds)
{
    ThrowIfRelative(path);
    // A missing folder returns false without an error; every other outcome returns true, even when
    // content was kept.
    if (!Imp::FolderExists(path))
        return false;
    const bool isAlias = Imp::IsAlias(path);
    // A link that may not be descended into is removed as a link, whatever removeKinds says.
    if (isAlias && (descendKinds & cAliasKind) == 0) {
        Imp::RemoveFolderOnly(path);
        return true;
    }
    GPathName target(path);
    if (isAlias)
        Imp::GetAliasTarget(path, target);
    // The folder, or for a link its target, goes only when the walk emptied it; a 'not empty'
    // answer from RemoveEmptiedFolder is ignored.
    if (RecursiveRemoveFolder(path, removeKinds, descendKinds)) {
        if (isAlias) {
            Imp::RemoveFolderOnly(path);
            RemoveEmptiedFolder<Imp>(target);
        } else {
            RemoveEmptiedFolder<Imp>(path);
        }
    }
    return true;
}

template <class Imp>
void GFileSystemBase<Imp>::RemoveFolderContent(const GPathName& path, int removeKinds, int descendKinds)
{
    ThrowIfRelative(path);
    // Runs the same walk as RemoveFolder but never removes path itself, and the walk's boolean
    // result is dropped.
    RecursiveRemoveFolder(path, removeKinds, descendKinds);
}

template <class Imp>
bool GFileSystemBase<Imp>::TryToRemoveFolder(const GPathName& path, int removeKinds, int descendKinds)
{
    if (path.IsRelative())
        return false;
    try {
        // RemoveFolder's own result is not passed on, so a missing folder also gives true.
        RemoveFolder(path, removeKinds, descendKinds);
        return true;
    } catch (const GException&) {
        return false;
    }
}

template <class Imp>
bool GFileSystemBase<Imp>::TryToRemoveFolderContent(const GPathName& path, int removeKinds, int descendKinds)
{
    if (path.IsRelative())
        return false;
    try {
        RemoveFolderContent(path, removeKinds, descendKinds);
        return true;
    } catch (const GException&) {
        return false;
    }
}

// ---- Copy ----

namespace {

// A missing source would leave an empty copy behind and pass for success.
template <class Imp> void ThrowIfMissing(const GPathName& folder)
{
    if (!Imp::FolderExists(folder)) {
        GExceptionLocation location(folder);
        throw GSimpleException(PMacFileSystemImp::cFileNotFoundExceptionID);
    }
}

// Refuses a destination inside the folder to be copied, before anything is
// copied: the copy would be listed again and copied into itself. The real
// folders decide, not the names, which may differ in case only.
template <class Imp> void ThrowIfInside(const GPathName& folder, const GPathName& destination)
{
    if (Imp::IsInsideFolder(folder, destination))
        throw GSimpleException(GFileSystemBase<Imp>::cFolderIntoItselfID);
}

template <class Imp> bool IsFolderLink(const GPathName& entry)
{
    return Imp::IsAlias(entry) && Imp::FolderExists(entry);
}

// Copies a link as a link, never through it (it could lead back up the
// tree). An item already at the destination stays unless overwrite is
// given and it is a link itself; else 40015.
template <class Imp> void CopyLink(const GPathName& link, const GPathName& destination, bool overwrite)
{
    if (Imp::IsAlias(destination) || Imp::FileExists(destination) || Imp::FolderExists(destination)) {
        // Only a link may be overwritten: with overwrite given, a real file or folder at the
        // destination still throws.
        if (!overwrite || !Imp::IsAlias(destination))
            throw GSimpleException(PMacFileSystemImp::cDuplicateFileExceptionID);
        // An old link to a folder is removed with RemoveFolderOnly, and any other link with
        // RemoveFile.
        if (Imp::FolderExists(destination))
            Imp::RemoveFolderOnly(destination);
        else
            Imp::RemoveFile(destination);
    }
    // overwrite and followLinks are both false here: the destination is free by now, and the link
    // itself is copied, not its target.
    Imp::CopyAndRenameFile(link, destination, false, false);
}

template <class Imp>
void CopyFolderInto(const GPathName& folder, const GPathName& toParent, GPathName& result, bool overwrite)
{
    using FS = GFileSystemBase<Imp>;
    // Listed first: a folder that cannot be listed whole leaves no copy.
    const GTable<GPathName> entries = ListEntries(folder);
    // result names the new copy: toParent with the source folder's leaf appended.
    result = toParent;
    result.Append(folder.GetLeaf());
    // A false from CreateFolder means the folder was already there; without overwrite that is an
    // error, and with it the copy merges into the existing folder.
    if (!Imp::CreateFolder(result) && !overwrite)
        throw GSimpleException(FS::cDestinationExistsID);
    // Attributes are applied before the content, unlike the dates, permissions and lock below.
    Imp::CopyAttributes(folder, result);

    // scratch receives each child's resulting path, so the caller's result keeps naming this
    // folder's copy.
    GPathName scratch;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const GPathName& entry = entries[i];
        if (Imp::FileExists(entry)) {
            Imp::CopyFileTo(entry, result, scratch, overwrite);
        } else if (IsFolderLink<Imp>(entry)) {
            GPathName copy(result);
            copy.Append(entry.GetLeaf());
            CopyLink<Imp>(entry, copy, overwrite);
        } else {
            // Anything else is copied as a folder, recursively into the new copy.
            CopyFolderInto<Imp>(entry, result, scratch, overwrite);
        }
    }

    // Dates, permissions and the lock come after all entries, because adding entries changes a
    // folder's modification date, and a read-only or locked copy could refuse new entries.
    FS::CopyDateTimeInfo(folder, result);
    Imp::CopyPermissions(folder, result);
    // The lock is set on the copy only when the source reports cObjectLocked; it is never cleared
    // here.
    if (Imp::GetObjectLocked(folder) == PMacFileSystemImp::cObjectLocked)
        Imp::SetObjectLocked(result, true);
}

template <class Imp>
void CopyContentsInto(const GPathName& fromFolder, const GPathName& toFolder, bool overwrite)
{
    // Unlike CopyFolderInto, nothing here creates toFolder; only its content is filled in, and
    // subfolders are created as they are reached.
    const GTable<GPathName> entries = ListEntries(fromFolder);
    GPathName scratch;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const GPathName& entry = entries[i];
        GPathName destination(toFolder);
        destination.Append(entry.GetLeaf());
        // A duplicate at the destination skips that file or link and the copy goes on; any other
        // failure stops the copy.
        try {
            if (Imp::FileExists(entry)) {
                Imp::CopyFileTo(entry, toFolder, scratch, overwrite);
                continue;
            }
            if (IsFolderLink<Imp>(entry)) {
                CopyLink<Imp>(entry, destination, overwrite);
                continue;
            }
        } catch (const GException& exception) {
            if (exception.GetExceptionID() != PMacFileSystemImp::cDuplicateFileExceptionID)
                throw;
            continue;
        }
        // The result of CreateFolder is ignored, so an existing folder is merged into rather than
        // refused.
        Imp::CreateFolder(destination);
        Imp::CopyAttributes(entry, destination);
        CopyContentsInto<Imp>(entry, destination, overwrite);
    }
}

} // namespace

template <class Imp>
void GFileSystemBase<Imp>::CopyFileTo(
    const GPathName& from, const GPathName& toFolder, GPathName& result, bool overwrite)
{
    ThrowIfRelative(from);
    ThrowIfRelative(toFolder);
    Imp::CopyFileTo(from, toFolder, result, overwrite);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyAndRenameFile(
    const GPathName& from, const GPathName& to, bool overwrite, bool followLinks)
{
    ThrowIfRelative(from);
    ThrowIfRelative(to);
    Imp::CopyAndRenameFile(from, to, overwrite, followLinks);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyFolderTo(
    const GPathName& folder, const GPathName& toParent, GPathName& result, bool overwrite)
{
    ThrowIfRelative(folder);
    ThrowIfRelative(toParent);
    // destination is where the copy will end up; it is built only to check that it does not lie
    // inside the source.
    GPathName destination(toParent);
    destination.Append(folder.GetLeaf());
    ThrowIfMissing<Imp>(folder);
    ThrowIfInside<Imp>(folder, destination);
    // CopyFolderInto builds the same destination again from toParent and the leaf.
    CopyFolderInto<Imp>(folder, toParent, result, overwrite);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyFolderContentsTo(
    const GPathName& fromFolder, const GPathName& toFolder, bool overwrite)
{
    ThrowIfRelative(fromFolder);
    ThrowIfRelative(toFolder);
    ThrowIfMissing<Imp>(fromFolder);
    // Here toFolder itself is the destination being checked, since the content goes straight into
    // it.
    ThrowIfInside<Imp>(fromFolder, toFolder);
    CopyContentsInto<Imp>(fromFolder, toFolder, overwrite);
}

// ---- Dates ----

template <class Imp> void GFileSystemBase<Imp>::GetCreationDateTime(const GPathName& path, GDateTime& value)
{
    ThrowIfRelative(path);
    Imp::GetCreationDateTime(path, value);
}

template <class Imp>
void GFileSystemBase<Imp>::SetCreationDateTime(const GPathName& path, const GDateTime& value)
{
    ThrowIfRelative(path);
    Imp::SetCreationDateTime(path, value);
}

template <class Imp>
void GFileSystemBase<Imp>::GetModificationDateTime(const GPathName& path, GDateTime& value)
{
    ThrowIfRelative(path);
    Imp::GetModificationDateTime(path, value);
}

template <class Imp>
void GFileSystemBase<Imp>::SetModificationDateTime(const GPathName& path, const GDateTime& value)
{
    ThrowIfRelative(path);
    Imp::SetModificationDateTime(path, value);
}

template <class Imp> void GFileSystemBase<Imp>::CopyDateTimeInfo(const GPathName& from, const GPathName& to)
{
    ThrowIfRelative(from);
    ThrowIfRelative(to);
    // One value is reused: the creation date is copied first, then the modification date, each
    // through the source's own getter.
    GDateTime value;
    Imp::GetCreationDateTime(from, value);
    Imp::SetCreationDateTime(to, value);
    Imp::GetModificationDateTime(from, value);
    Imp::SetModificationDateTime(to, value);
}

namespace {

// Applies `copy` to every file and folder below fromFolder and its
// counterpart below toFolder, a folder's content before the folder. Links
// to folders are not followed.
template <class Imp, class Copy>
void CopyEntriesRecursive(const GPathName& fromFolder, const GPathName& toFolder, Copy copy)
{
    const GTable<GPathName> entries = ListEntries(fromFolder);
    for (int i = 0; i < entries.GetCount(); ++i) {
        const GPathName& entry = entries[i];
        GPathName destination(toFolder);
        destination.Append(entry.GetLeaf());
        if (Imp::FileExists(entry)) {
            // Files and real folders get copy; links to folders get neither copy nor a visit.
            copy(entry, destination);
        } else if (Imp::FolderExists(entry) && !Imp::IsAlias(entry)) {
            CopyEntriesRecursive<Imp>(entry, destination, copy);
            copy(entry, destination);
        }
    }
}

} // namespace

template <class Imp>
void GFileSystemBase<Imp>::CopyDateTimeInfoRecursive(const GPathName& fromFolder, const GPathName& toFolder)
{
    ThrowIfRelative(fromFolder);
    ThrowIfRelative(toFolder);
    // The lambda calls the checked CopyDateTimeInfo, so each pair of paths is tested for
    // relativity again.
    CopyEntriesRecursive<Imp>(
        fromFolder, toFolder, [](const GPathName& from, const GPathName& to) { CopyDateTimeInfo(from, to); });
}

// ---- Hidden, writable, permissions, owner ----

template <class Imp> bool GFileSystemBase<Imp>::IsHidden(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::IsHidden(path);
}

template <class Imp> void GFileSystemBase<Imp>::SetHidden(const GPathName& path, bool hidden)
{
    ThrowIfRelative(path);
    Imp::SetHidden(path, hidden);
}

template <class Imp> bool GFileSystemBase<Imp>::IsWritable(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::IsWritable(path);
}

template <class Imp> void GFileSystemBase<Imp>::SetWritable(const GPathName& path, bool writable)
{
    ThrowIfRelative(path);
    Imp::SetWritable(path, writable);
}

template <class Imp>
void GFileSystemBase<Imp>::SetPermissions(
    const GPathName& path, int userType, bool read, bool write, bool execute)
{
    ThrowIfRelative(path);
    Imp::SetPermissions(path, userType, read, write, execute);
}

template <class Imp>
void GFileSystemBase<Imp>::GetPermissions(
    const GPathName& path, UserType userType, bool* read, bool* write, bool* execute)
{
    ThrowIfRelative(path);
    // userType is a UserType here but an int in SetPermissions; both are passed to Imp as
    // received.
    Imp::GetPermissions(path, userType, read, write, execute);
}

template <class Imp>
void GFileSystemBase<Imp>::SetAliasPermissions(
    const GPathName& path, int userType, bool read, bool write, bool execute)
{
    ThrowIfRelative(path);
    Imp::SetAliasPermissions(path, userType, read, write, execute);
}

template <class Imp>
void GFileSystemBase<Imp>::GetAliasPermissions(
    const GPathName& path, UserType userType, bool* read, bool* write, bool* execute)
{
    ThrowIfRelative(path);
    Imp::GetAliasPermissions(path, userType, read, write, execute);
}

template <class Imp> void GFileSystemBase<Imp>::CopyPermissions(const GPathName& from, const GPathName& to)
{
    ThrowIfRelative(from);
    ThrowIfRelative(to);
    Imp::CopyPermissions(from, to);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyAliasPermissions(const GPathName& from, const GPathName& to)
{
    ThrowIfRelative(from);
    ThrowIfRelative(to);
    Imp::CopyAliasPermissions(from, to);
}

template <class Imp>
void GFileSystemBase<Imp>::CopyPermissionsRecursive(const GPathName& fromFolder, const GPathName& toFolder)
{
    ThrowIfRelative(fromFolder);
    ThrowIfRelative(toFolder);
    // Unlike the dates, permissions go straight to Imp::CopyPermissions, with no relativity check
    // for each entry.
    CopyEntriesRecursive<Imp>(fromFolder, toFolder,
        [](const GPathName& from, const GPathName& to) { Imp::CopyPermissions(from, to); });
}

template <class Imp>
void GFileSystemBase<Imp>::GetOwnerAndGroup(const GPathName& path, int& owner, int& group)
{
    ThrowIfRelative(path);
    Imp::GetOwnerAndGroup(path, owner, group);
}

template <class Imp> void GFileSystemBase<Imp>::SetOwnerAndGroup(const GPathName& path, int owner, int group)
{
    ThrowIfRelative(path);
    Imp::SetOwnerAndGroup(path, owner, group);
}

// ---- Aliases ----

template <class Imp> bool GFileSystemBase<Imp>::IsAlias(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::IsAlias(path);
}

template <class Imp> bool GFileSystemBase<Imp>::AliasHasTarget(const GPathName& path, GPathName& target)
{
    ThrowIfRelative(path);
    return Imp::AliasHasTarget(path, target);
}

template <class Imp> void GFileSystemBase<Imp>::GetAliasTarget(const GPathName& path, GPathName& target)
{
    ThrowIfRelative(path);
    Imp::GetAliasTarget(path, target);
}

// ---- Packages ----

template <class Imp> bool GFileSystemBase<Imp>::IsMacPackage(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::IsMacPackage(path);
}

template <class Imp> void GFileSystemBase<Imp>::FindMacPackageRoot(const GPathName& path, GPathName& root)
{
    ThrowIfRelative(path);
    Imp::FindMacPackageRoot(path, root);
}

template <class Imp> bool GFileSystemBase<Imp>::IsMacFramework(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::IsMacFramework(path);
}

template <class Imp> void GFileSystemBase<Imp>::FindMacFrameworkRoot(const GPathName& path, GPathName& root)
{
    ThrowIfRelative(path);
    Imp::FindMacFrameworkRoot(path, root);
}

// ---- Locks and use ----

template <class Imp> int GFileSystemBase<Imp>::GetObjectLocked(const GPathName& path)
{
    ThrowIfRelative(path);
    // Returns Imp's lock state as an int; CopyFolderInto compares it with
    // PMacFileSystemImp::cObjectLocked.
    return Imp::GetObjectLocked(path);
}

template <class Imp> void GFileSystemBase<Imp>::SetObjectLocked(const GPathName& path, bool locked)
{
    ThrowIfRelative(path);
    Imp::SetObjectLocked(path, locked);
}

template <class Imp> int GFileSystemBase<Imp>::GetAliasObjectLocked(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::GetAliasObjectLocked(path);
}

template <class Imp> void GFileSystemBase<Imp>::SetAliasObjectLocked(const GPathName& path, bool locked)
{
    ThrowIfRelative(path);
    Imp::SetAliasObjectLocked(path, locked);
}

template <class Imp> bool GFileSystemBase<Imp>::FileInUse(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::FileInUse(path);
}

template <class Imp> bool GFileSystemBase<Imp>::IsBeingCopied(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::IsBeingCopied(path);
}

template <class Imp> bool GFileSystemBase<Imp>::CheckIfOwner(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::CheckIfOwner(path);
}

template <class Imp> bool GFileSystemBase<Imp>::CheckAliasIfOwner(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::CheckAliasIfOwner(path);
}

// ---- Volumes ----

template <class Imp> int GFileSystemBase<Imp>::GetVolumeType(const GPathName& path, bool flag)
{
    ThrowIfRelative(path);
    return Imp::GetVolumeType(path, flag);
}

template <class Imp> bool GFileSystemBase<Imp>::IsOnSameVolume(const GPathName& a, const GPathName& b)
{
    ThrowIfRelative(a);
    ThrowIfRelative(b);
    return Imp::IsOnSameVolume(a, b);
}

template <class Imp> bool GFileSystemBase<Imp>::VolumeNameExists(const GString& name)
{
    // There is no relativity check here: the argument is a volume name, not a path.
    return Imp::VolumeNameExists(name);
}

template <class Imp>
bool GFileSystemBase<Imp>::IsSameFileOrFolder(const GPathName& a, const GPathName& b, bool flag)
{
    // Neither path is checked for relativity; both go to Imp as given.
    return Imp::IsSameFileOrFolder(a, b, flag);
}

// ---- Programs and types ----

template <class Imp> void GFileSystemBase<Imp>::FindRealExecutable(const GPathName& path, GPathName& result)
{
    ThrowIfRelative(path);
    Imp::FindRealExecutable(path, result);
}

template <class Imp>
void GFileSystemBase<Imp>::GetApplicationVersion(const GPathName& path, int& major, int& minor)
{
    ThrowIfRelative(path);
    Imp::GetApplicationVersion(path, major, minor);
}

template <class Imp> const GFileType* GFileSystemBase<Imp>::GetFileTypePtr(const GPathName& path)
{
    ThrowIfRelative(path);
    return Imp::GetFileTypePtr(path);
}

template <class Imp>
void GFileSystemBase<Imp>::SetFileType(GPathName& path, const GFileType& type, bool useTypeExtension)
{
    ThrowIfRelative(path);
    Imp::SetFileType(path, type, useTypeExtension);
}

// ---- Well-known folders ----

template <class Imp> void GFileSystemBase<Imp>::GetDebugFolder(GPathName& path)
{
    // The well-known folders take no input path, so these members pass straight to Imp.
    Imp::GetDebugFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetApplicationPath(GPathName& path)
{
    Imp::GetApplicationPath(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetDllPath(GPathName& path)
{
    Imp::GetDllPath(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetCurrentFolder(GPathName& path)
{
    Imp::GetCurrentFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetTrashFolder(GPathName& path)
{
    Imp::GetTrashFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetUserHomeFolder(GPathName& path)
{
    Imp::GetUserHomeFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetUserDocumentsFolder(GPathName& path)
{
    Imp::GetUserDocumentsFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetApplicationsFolder(GPathName& path)
{
    Imp::GetApplicationsFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetDesktopFolder(GPathName& path)
{
    Imp::GetDesktopFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetCommonAppDataFolder(GPathName& path)
{
    Imp::GetCommonAppDataFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetUserApplicationDataFolder(GPathName& path)
{
    Imp::GetUserApplicationDataFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetSystemFolder(GPathName& path)
{
    Imp::GetSystemFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetResourceFolder(GPathName& path)
{
    Imp::GetResourceFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetGlobalSystemFolder(GPathName& path)
{
    Imp::GetGlobalSystemFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetGlobalTempFolder(GPathName& path)
{
    Imp::GetGlobalTempFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetGlobalPreferenceFolder(GPathName& path)
{
    Imp::GetGlobalPreferenceFolder(path);
}

template <class Imp> void GFileSystemBase<Imp>::GetUserPreferenceFolder(GPathName& path)
{
    Imp::GetUserPreferenceFolder(path);
}

// ---- Special paths ----

template <class Imp> void GFileSystemBase<Imp>::AddSpecialPath(int id, const GPathName& path)
{
    // A path stored here is what GetSpecialPath returns from then on, and derived defaults
    // computed later build on it.
    SpecialPaths().Put(id, path);
}

template <class Imp> GPathName GFileSystemBase<Imp>::GetSpecialPath(int id)
{
    // A stored entry wins, even an empty one, so a default is computed at most once per id until
    // that id is removed.
    if (const GPathName* path = SpecialPaths().GetPtr(id))
        return *path;
    // Computing the default stores it, so the lookup that follows finds the entry.
    SetSpecialPathToDefault(id);
    const GPathName* path = SpecialPaths().GetPtr(id);
    return path != nullptr ? *path : GPathName();
}

template <class Imp> void GFileSystemBase<Imp>::SetSpecialPathToDefault(int id)
{
    GPathName path;
    // Each case either asks Imp or builds on another special path; an unknown id falls to default
    // and stores an empty path.
    switch (id) {
    case cUserAppSupportPathID:
        Imp::GetUserApplicationDataFolder(path);
        break;
    case cSystemPathID:
        Imp::GetSystemFolder(path);
        break;
    case cDllPathID:
        Imp::GetDllPath(path);
        break;
    case cApplicationPathID:
        Imp::GetApplicationPath(path);
        break;
    case cUserPreferencesPathID:
        Imp::GetUserPreferenceFolder(path);
        break;
    case cGlobalPreferencesPathID:
        Imp::GetGlobalPreferenceFolder(path);
        break;
    case cGlobalTempPathID:
        Imp::GetGlobalTempFolder(path);
        break;
    case cGlobalSystemPathID:
        Imp::GetGlobalSystemFolder(path);
        break;
    case cResourcePathID:
        Imp::GetResourceFolder(path);
        break;
    case cCMapPathID:
        // Built from the resource path as GetSpecialPath sees it, so one set with AddSpecialPath
        // is used; an unknown resource folder gives an empty path through Below.
        path = Below(GetSpecialPath(cResourcePathID), "CMap");
        break;
    case cFontMetricsPathID:
        path = Below(GetSpecialPath(cResourcePathID), "FontMetrics");
        break;
    case cLngPathID:
        path = Below(GetSpecialPath(cResourcePathID), "Lng");
        break;
    case cICCPathID:
        path = Below(GetSpecialPath(cResourcePathID), "ICC");
        break;
    case cXMLPathID:
        path = Below(GetSpecialPath(cResourcePathID), "xml");
        break;
    case cArtworkPathID:
        path = Below(GetSpecialPath(cResourcePathID), "Artwork");
        break;
    // This folder and the user one below are built from the preference folders Imp reports, not
    // from their special-path entries.
    case cGlobalPrefsFolderPathID: {
        GPathName preferences;
        Imp::GetGlobalPreferenceFolder(preferences);
        path = Below(preferences, "Brevane Prefs Folder");
        break;
    }
    case cUserPrefsFolderPathID: {
        GPathName preferences;
        Imp::GetUserPreferenceFolder(preferences);
        path = Below(preferences, "Brevane Prefs Folder");
        break;
    }
    case cUserBrevanePathID:
        // Derived from the user application-support entry, which may itself be computed on the
        // way.
        path = Below(GetSpecialPath(cUserAppSupportPathID), "Brevane");
        break;
    default:
        break;
    }
    // Even an empty result is stored and so cached: a derived path stays as computed when its base
    // changes later, until RemoveSpecialPath drops it.
    SpecialPaths().Put(id, path);
}

template <class Imp> void GFileSystemBase<Imp>::RemoveSpecialPath(int id)
{
    // After removal, the next GetSpecialPath for this id computes the default again.
    SpecialPaths().Remove(id);
}

template <class Imp> void GFileSystemBase<Imp>::RemoveAllSpecialPaths()
{
    // Drops explicit and default entries alike; defaults come back on demand.
    SpecialPaths().RemoveAll();
}

// Explicit instantiation for PMacFileSystemImp: the member templates are defined only in this
// file, so this produces the code that other files link against.
template class GFileSystemBase<PMacFileSystemImp>;
