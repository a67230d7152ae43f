/*
 * Walks a folder tree depth first and hands back files, folders and aliases picked by a return
 * mask, going into subfolders and alias targets picked by a descend mask. BeginIterate lists the
 * folder, or the target when the folder is an alias, into a cache. GetNextFileOrFolder then runs a
 * small state machine: it reads cached entries, passes control to a child iterator for a subfolder
 * it descends into, or yields one alias target. CheckObject decides both whether an item is
 * returned and which state comes next. Each child gets the device and inode pairs of its
 * ancestors, so a folder already open on the current branch is not walked again.
 */
#include "PMacFileSystemIteratorImp.h"

#include "GBuffer.h"
#include "GFileSystem.h"
#include "GUTF8Encoding.h"

#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

// The walk goes through the file-system facade, which checks that each path
// is absolute before the platform sees it.
bool FacadeFolderExists(const GPathName& path)
{
    return GFileSystem::FolderExists(path);
}

void FacadeGetAliasTarget(const GPathName& path, GPathName& target)
{
    GFileSystem::GetAliasTarget(path, target);
}

bool FacadeIsHidden(const GPathName& path)
{
    return GFileSystem::IsHidden(path);
}

// The folder's identity, links followed; none when it cannot be read.
std::optional<std::pair<uint64_t, uint64_t>> Identify(const GPathName& folder)
{
    // The name must convert to UTF-8 exactly, and the result must be non-empty with no embedded
    // NUL. Otherwise stat could look at some other path, so none is returned. stat follows links,
    // so a link to a folder has the folder's identity.
    GBuffer utf8;
    if (folder.GetNativePathString().GetBuffer(utf8, GUTF8Encoding::GetInstance())
        != GEncoding::cConversionExact)
        return std::nullopt;
    const std::string text(
        reinterpret_cast<const char*>(utf8.GetBytes()), static_cast<size_t>(utf8.GetLength()));
    struct stat info;
    if (text.empty() || text.find('\0') != std::string::npos || ::stat(text.c_str(), &info) != 0)
        return std::nullopt;
    return std::make_pair(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
}

} // namespace

// The state starts ended, so GetNextFileOrFolder returns false until BeginIterate succeeds.
PMacFileSystemIteratorImp::PMacFileSystemIteratorImp()
    : fSearchState(cEnded)
    , fReturnMask(0)
    , fDescendMask(0)
    , fIndex(0)
{
}

PMacFileSystemIteratorImp::~PMacFileSystemIteratorImp() = default;

bool PMacFileSystemIteratorImp::BeginIterate(const GPathName& folder, int returnMask, int descendMask)
{
    if (!FacadeFolderExists(folder))
        return false;
    GPathName target;
    // Both the listing and the folder's identity come from the target, so an alias to a folder is
    // walked as that folder.
    FacadeGetAliasTarget(folder, target);
    if (!FillCache(target)) {
        fSearchState = cEnded;
        return false;
    }
    // Clears any child and identity left over from an earlier walk on this object.
    fChild.reset();
    fOwnFolder.reset();
    // When the identity cannot be read, fOwnFolder stays empty. Children then do not record this
    // folder as an ancestor, and IsBeingWalked cannot match it.
    if (const auto id = Identify(target))
        fOwnFolder = FolderID {id->first, id->second};
    fReturnMask = returnMask;
    fDescendMask = descendMask;
    fSearchState = cListing;
    return true;
}

bool PMacFileSystemIteratorImp::FillCache(const GPathName& folder)
{
    if (!PMacFileSystemImpCocoa::FillCache(fListing, folder))
        return false;
    fIndex = 0;
    return true;
}

bool PMacFileSystemIteratorImp::GetNextFileOrFolder(GPathName& item)
{
    if (fSearchState == cEnded)
        return false;
    for (;;) {
        bool take = false;
        switch (fSearchState) {
        case cListing:
            if (fIndex < fListing.GetCount()) {
                // fIndex moves past the entry before CheckObject runs, so the next call resumes at
                // the following entry even when this one is returned.
                const PMacFileSystemImpCocoa::IteratorCacheItem entry = fListing[fIndex++];
                item = entry.fPath;
                take = CheckObject(item, entry.fIsFolder, entry.fIsHidden, entry.fIsAlias);
            } else {
                fSearchState = cEnded;
                item.Clear();
            }
            break;
        case cInChild:
            // The folder itself was handed out, if its mask allowed, on the call that created the
            // child. Its contents follow here until the child runs dry, and then listing of this
            // folder resumes.
            if (fChild && fChild->GetNextFileOrFolder(item))
                return true;
            item.Clear();
            fChild.reset();
            fSearchState = cListing;
            break;
        // Runs once, on the call after the alias. isAlias is false here, so the target is never
        // followed again as an alias, but a folder target can still be descended into.
        case cAliasTargetDue: {
            GPathName target;
            FacadeGetAliasTarget(fAliasPath, target);
            item = target;
            take = CheckObject(item, FacadeFolderExists(item), FacadeIsHidden(item), false);
            break;
        }
        default:
            fSearchState = cEnded;
            break;
        }
        // Entries that are not taken just go round the loop to the next one, without returning.
        if (take)
            return true;
        if (fSearchState == cEnded)
            return false;
    }
}

bool PMacFileSystemIteratorImp::CheckObject(const GPathName& item, bool isFolder, bool isHidden, bool isAlias)
{
    // The kind bit must be in the mask, and a hidden item also needs cHiddenMask. For example,
    // with the return mask cFileMask, a hidden file is skipped.
    const auto allows = [isHidden](int mask, int kind) {
        return (mask & kind) != 0 && (!isHidden || (mask & cHiddenMask) != 0);
    };
    if (isFolder) {
        fSearchState = cListing;
        // The child's BeginIterate result is not checked. A child that cannot list its folder
        // yields nothing, and the walk falls back to listing here.
        if (allows(fDescendMask, cFolderMask) && !IsBeingWalked(item)) {
            fChild.reset();
            std::unique_ptr<PMacFileSystemIteratorImp> child(new PMacFileSystemIteratorImp);
            child->fAncestors = fAncestors;
            if (fOwnFolder)
                child->fAncestors.push_back(*fOwnFolder);
            child->BeginIterate(item, fReturnMask, fDescendMask);
            fChild = std::move(child);
            fSearchState = cInChild;
        }
        return allows(fReturnMask, cFolderMask);
    }
    if (isAlias) {
        fSearchState = cListing;
        if (allows(fDescendMask, cAliasMask)) {
            fAliasPath = item;
            fSearchState = cAliasTargetDue;
        }
        return allows(fReturnMask, cAliasMask);
    }
    fSearchState = cListing;
    return allows(fReturnMask, cFileMask);
}

void PMacFileSystemIteratorImp::EndIterate()
{
    fSearchState = cEnded;
}

// Compares device and inode with this walk's own folder and every ancestor. A folder whose
// identity cannot be read is never treated as already walked.
bool PMacFileSystemIteratorImp::IsBeingWalked(const GPathName& folder) const
{
    const auto id = Identify(folder);
    if (!id)
        return false;
    const FolderID wanted {id->first, id->second};
    if (fOwnFolder && *fOwnFolder == wanted)
        return true;
    for (const FolderID& ancestor : fAncestors) {
        if (ancestor == wanted)
            return true;
    }
    return false;
}
