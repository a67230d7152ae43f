// Moving, copying, renaming and trashing items; aliases and symbolic links.
//
// Before anything at a destination is removed to make room, the destination
// is checked not to be the item being moved or copied, and a folder is never
// moved into its own subtree: these would lose the source.
#include "PMacFileSystemImp.h"

#include "GException.h"
#include "GExceptionLocation.h"
#include "GFileSystem.h"
#include "GFileType.h"
#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PMacFileSystemImpCocoa.h"
#include "PUNIXFileSystemImp.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Cocoa = PMacFileSystemImpCocoa;
using FSRefUse = PMacPathNameImpBase::FSRefUse;
using Imp = PMacFileSystemImp;

const size_t cFirstLinkBufferSize = 512;


bool SameNode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether removing `destination` could take `source` with it: both name one
// entry (or hard links of one file), or both lead to one item through links.
bool IsSameItem(const GPathName& source, const GPathName& destination)
{
    std::string a;
    std::string b;
    if (!Imp::GetPOSIXPath(source, a) || !Imp::GetPOSIXPath(destination, b))
        return false;
    struct stat first;
    struct stat second;
    if (::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && SameNode(first, second))
        return true;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && SameNode(first, second);
}

void RefuseSameItem(const GPathName& source, const GPathName& destination)
{
    if (IsSameItem(source, destination)) {
        GExceptionLocation location(destination);
        throw GSimpleException(Imp::cDuplicateFileExceptionID);
    }
}

// The real path of the item, or of its nearest existing ancestor when it is
// missing; empty when none can be had.
std::string RealPathOfNearest(std::string path)
{
    for (;;) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string result = real;
            std::free(real);
            return result;
        }
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || path == "/")
            return std::string();
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

// Refuses a destination folder that is the folder itself or lies inside it.
void RefuseFolderIntoItself(const GPathName& source, const GPathName& folder)
{
    if (Imp::IsInsideFolder(source, folder)) {
        GExceptionLocation location(Imp::cMovingLocationID, source, folder);
        throw GSimpleException(Imp::cBadMoveExceptionID);
    }
}

GPathName ChildOf(const GPathName& folder, const GPathName& path)
{
    GPathName child = folder;
    child.Append(path.GetLeaf());
    return child;
}

// The folder itself, or its target when it is an alias.
GPathName FolderOrTarget(const GPathName& folder)
{
    if (!Cocoa::IsAlias(folder))
        return folder;
    GPathName resolved;
    Imp::CheckForErrors(Imp::ResolveAlias(folder, resolved));
    return resolved;
}

// The destination folder of a move, created when missing; `existed` tells
// whether it was there before.
GPathName PrepareMoveFolder(const GPathName& folder, bool& existed)
{
    existed = Imp::FolderExists(folder);
    if (existed)
        return FolderOrTarget(folder);
    Imp::CreateFolder(folder);
    return folder;
}

// The link text; empty when the path is no link or cannot be read. A text
// of any length is read whole.
void GetSymLinkTarget(const GPathName& link, GPathName& target)
{
    target.Clear();
    std::string text;
    if (!Imp::GetPOSIXPath(link, text))
        return;
    std::vector<char> buffer(cFirstLinkBufferSize);
    for (;;) {
        const ssize_t count = ::readlink(text.c_str(), buffer.data(), buffer.size());
        if (count < 0)
            return;
        if (static_cast<size_t>(count) < buffer.size()) {
            if (count > 0)
                target.SetNativePathString(GString(reinterpret_cast<const unsigned char*>(buffer.data()),
                    static_cast<int>(count), GUTF8Encoding::GetInstance()));
            return;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The item an alias or link leads to (a relative link text taken from the
// link's folder); the path itself when it leads nowhere.
GPathName GetTarget(const GPathName& path)
{
    GPathName target;
    int code = Cocoa::GetTarget(path, target);
    if (code == Imp::cFileNotFoundError) {
        std::string text;
        struct stat info;
        if (Imp::GetPOSIXPath(path, text) && ::lstat(text.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            GetSymLinkTarget(path, target);
            code = target.IsEmpty() ? code : Imp::cNoError;
        }
    }
    if (target.IsEmpty() || (code != Imp::cNoError && code != Imp::cFileNotFoundError))
        return path;
    if (target.IsRelative()) {
        GPathName joined = path.GetMachOBranch();
        joined.Append(target.GetNativePathString());
        return joined;
    }
    return target;
}

// Rethrows a failed fallback as a plain exception with the same id and
// location, after the source got its lock back.
[[noreturn]] void RethrowPlain(const GException& failure, const GPathName& source, bool wasLocked)
{
    if (wasLocked) {
        try {
            Imp::SetObjectLocked(source, true);
        } catch (const GException&) {
            // The failure of the move is the one to report.
        }
    }
    throw GException(failure);
}

} // namespace

// ---- Moving ----

void PMacFileSystemImp::MoveFileTo(
    const GPathName& source, const GPathName& folder, GPathName& result, bool overwrite)
{
    FSRefUse sourceUse(source);
    FSRefUse folderUse(folder);
    GExceptionLocation location(source);
    if (FolderExists(source))
        throw GSimpleException(cFileNotFoundExceptionID);
    bool existed = false;
    const GPathName destination = PrepareMoveFolder(folder, existed);
    result = ChildOf(destination, source);
    if (existed) {
        if (FileExists(result)) {
            RefuseSameItem(source, result);
            if (!overwrite) {
                GExceptionLocation resultLocation(result);
                throw GSimpleException(cDuplicateFileExceptionID);
            }
            RemoveFile(result);
        } else if (FolderExists(result)) {
            RefuseSameItem(source, result);
            if (!overwrite) {
                GExceptionLocation resultLocation(result);
                throw GSimpleException(cDuplicateFileExceptionID);
            }
            GFileSystem::RemoveFolder(result, -1, 10);
        }
    }

    GExceptionLocation moving(cMovingLocationID, source, result);
    const bool wasLocked = Cocoa::GetFileLockStatus(source);
    if (wasLocked)
        Cocoa::SetAliasObjectLocked(source, false);
    // The platform move never replaces an item at the destination.
    if (Cocoa::MoveFileTo(source, result) != cNoError) {
        try {
            CopyFileTo(source, destination, result, overwrite, false);
            RemoveFile(source);
        } catch (const GException& failure) {
            RethrowPlain(failure, source, wasLocked);
        }
    }
    if (wasLocked)
        SetObjectLocked(result, true);
}

void PMacFileSystemImp::MoveFileTo(const GPathName& source, const GPathName& folder, bool overwrite)
{
    GPathName result;
    MoveFileTo(source, folder, result, overwrite);
}

void PMacFileSystemImp::MoveFolderTo(
    const GPathName& source, const GPathName& folder, GPathName& result, bool overwrite)
{
    FSRefUse sourceUse(source);
    FSRefUse folderUse(folder);
    GExceptionLocation location(source);
    if (FileExists(source))
        throw GSimpleException(cFileNotFoundExceptionID);
    // Before anything is created: a destination inside the folder would
    // be moved along, and a copy into itself would never end.
    RefuseFolderIntoItself(source, folder);
    bool existed = false;
    const GPathName destination = PrepareMoveFolder(folder, existed);
    result = ChildOf(destination, source);
    if (existed) {
        if (FolderExists(result)) {
            RefuseSameItem(source, result);
            if (!overwrite) {
                GExceptionLocation resultLocation(result);
                throw GSimpleException(cDuplicateFileExceptionID);
            }
            GFileSystem::RemoveFolder(result, -1, 10);
        } else if (FileExists(result)) {
            RefuseSameItem(source, result);
            if (!overwrite) {
                GExceptionLocation resultLocation(result);
                throw GSimpleException(cDuplicateFileExceptionID);
            }
            RemoveFile(result);
        }
    }

    GExceptionLocation moving(cMovingLocationID, source, result);
    const bool wasLocked = Cocoa::GetFileLockStatus(source);
    if (wasLocked)
        Cocoa::SetAliasObjectLocked(source, false);
    if (!Cocoa::MoveFolderTo(source, result)) {
        try {
            GPathName copied;
            GFileSystem::CopyFolderTo(source, destination, copied, overwrite);
            result = copied;
            GFileSystem::RemoveFolder(source, -1, 10);
        } catch (const GException& failure) {
            RethrowPlain(failure, source, wasLocked);
        }
    }
    if (wasLocked)
        SetObjectLocked(result, true);
}

// ---- Copying ----

void PMacFileSystemImp::CopyFileTo(
    const GPathName& source, const GPathName& folder, GPathName& result, bool overwrite, bool resolveSource)
{
    FSRefUse sourceUse(source);
    FSRefUse folderUse(folder);
    GExceptionLocation location(source);
    GPathName item = source;
    if (resolveSource)
        CheckForErrors(ResolveAlias(source, item));
    // Named after the path as passed, not its target.
    result = ChildOf(FolderOrTarget(folder), source);
    if (FileExists(result)) {
        RefuseSameItem(item, result);
        if (!overwrite) {
            GExceptionLocation resultLocation(result);
            throw GSimpleException(cDuplicateFileExceptionID);
        }
        RemoveFile(result);
    }
    CreateParentFolder(result);
    Cocoa::CopyFileTo(item, result);
}

void PMacFileSystemImp::CopyFileTo(
    const GPathName& source, const GPathName& folder, GPathName& result, bool overwrite)
{
    CopyFileTo(source, folder, result, overwrite, true);
}

void PMacFileSystemImp::CopyAndRenameFile(
    const GPathName& source, const GPathName& destination, bool overwrite, bool followLinks)
{
    FSRefUse sourceUse(source);
    FSRefUse destinationUse(destination);
    GExceptionLocation location(source);
    GPathName to = destination;
    bool taken = FileExists(to);
    if (taken && followLinks) {
        to = GetTarget(to);
        taken = FileExists(to);
    }
    GPathName from = source;
    GPathName linkText;
    if (followLinks)
        from = GetTarget(source);
    else if (Cocoa::IsAlias(source))
        GetSymLinkTarget(source, linkText);
    if (taken) {
        RefuseSameItem(from, to);
        if (!overwrite) {
            GExceptionLocation resultLocation(to);
            throw GSimpleException(cDuplicateFileExceptionID);
        }
        RemoveFile(to);
    }
    if (!linkText.IsEmpty()) {
        CreateSymLink(to, linkText);
        return;
    }
    CreateParentFolder(to);
    Cocoa::CopyFileTo(from, to);
    SetWritable(to, true);
}

bool PMacFileSystemImp::IsInsideFolder(const GPathName& folder, const GPathName& path)
{
    std::string folderText;
    std::string pathText;
    if (!GetPOSIXPath(folder, folderText) || !GetPOSIXPath(path, pathText))
        return false;
    struct stat folderInfo;
    if (::stat(folderText.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return false;
    // A real path holds no links, so each step up is a real parent.
    std::string real = RealPathOfNearest(pathText);
    if (real.empty())
        return false;
    for (;;) {
        struct stat info;
        if (::stat(real.c_str(), &info) == 0 && SameNode(info, folderInfo))
            return true;
        if (real == "/")
            return false;
        const size_t slash = real.rfind('/');
        real = slash == 0 ? std::string("/") : real.substr(0, slash);
    }
}

// ---- Renaming ----

void PMacFileSystemImp::RenameFile(
    GPathName& path, const GString& name, const GFileType* type, bool setExtension)
{
    FSRefUse use(path);
    GPathName renamed = path.GetMachOBranch();
    // One name in the same folder: "a/b" or ".." would lead elsewhere.
    renamed.AppendSafeName(name);
    if (type && setExtension)
        renamed.ReplaceExtension(type->GetExtension());
    GExceptionLocation location(cMovingLocationID, path, renamed);
    if (!FileExists(path))
        throw GSimpleException(cFileNotFoundExceptionID);
    // Never replaces an item at the new path.
    Cocoa::RenameItem(path, renamed);
    path = renamed;
    if (type)
        Cocoa::SetMacCreatorAndType(path, type->GetMacCreator(), type->GetMacType());
}

void PMacFileSystemImp::RenameFolder(GPathName& path, const GString& name)
{
    FSRefUse use(path);
    GPathName renamed = path.GetMachOBranch();
    renamed.AppendSafeName(name);
    GExceptionLocation location(cMovingLocationID, path, renamed);
    if (!FolderExists(path))
        throw GSimpleException(cFileNotFoundExceptionID);
    Cocoa::RenameItem(path, renamed);
    path = renamed;
}

// ---- Trash ----

void PMacFileSystemImp::MoveFileToTrash(const GPathName& path)
{
    MoveObjectToTrash(path, false);
}

void PMacFileSystemImp::MoveFolderToTrash(const GPathName& path)
{
    MoveObjectToTrash(path, false);
}

void PMacFileSystemImp::MoveObjectToTrash(const GPathName& path, bool)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    GPathName trashed;
    Cocoa::MoveObjectToTrash(path, trashed);
}

// ---- Aliases and links ----

void PMacFileSystemImp::CreateAlias(const GPathName& alias, const GPathName& target, const GString& name)
{
    FSRefUse aliasUse(alias);
    FSRefUse targetUse(target);
    GExceptionLocation location(cCreatingAliasLocationID, alias, target);
    const int code = Cocoa::CreateAlias(alias, target, name);
    // A target that is not there yet still gets a link.
    if (code == cFileNotFoundError) {
        CreateSymLink(alias, target);
        return;
    }
    CheckForErrors(code);
}

void PMacFileSystemImp::CreateSymLink(const GPathName& link, const GPathName& target)
{
    FSRefUse linkUse(link);
    FSRefUse targetUse(target);
    GExceptionLocation location(cCreatingAliasLocationID, link, target);
    std::string linkText;
    std::string targetText;
    if (!Imp::GetPOSIXPath(link, linkText) || !Imp::GetPOSIXPath(target, targetText))
        throw GCustomException(Cocoa::cBadNameExceptionID);
    // Anything there, a folder or a link to one included, is in the way.
    struct stat info;
    if (FileExists(link) || ::lstat(linkText.c_str(), &info) == 0)
        throw GSimpleException(cDuplicateFileExceptionID);
    errno = 0;
    PUNIXFileSystemImp::CheckErrno(::symlink(targetText.c_str(), linkText.c_str()) == 0);
}

bool PMacFileSystemImp::ReplaceItem(const GPathName& item, const GPathName& replacement)
{
    FSRefUse itemUse(item);
    FSRefUse replacementUse(replacement);
    GExceptionLocation location(item);
    std::string itemText;
    std::string replacementText;
    if (!Imp::GetPOSIXPath(item, itemText) || !Imp::GetPOSIXPath(replacement, replacementText))
        return false;
    return Cocoa::ReplaceItem(itemText.c_str(), replacementText.c_str());
}
