/*
 * File Manager calls over POSIX paths. An FSRef holds an absolute, NUL-terminated path in its
 * fixed path array; SetRef writes it and ReadRef reads it back. Volumes are the root, as the
 * startup volume, plus the folders under /Volumes, found anew on each call and in name order. A
 * volume root's folder id is fsRtDirID, and other folders take their ids from their inodes. Names
 * cross between UTF-16 and UTF-8 with ICU, with "/" and ":" exchanged through MacFacts; aliases
 * are symbolic links.
 */
#include <CarbonCore/Files.h>

#include "CarbonCoreFinderInfo.h"
#include "MacFacts.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char cVolumesFolder[] = "/Volumes";

// Errors without a closer match become ioErr, and a name or path that is too long becomes
// bdNamErr.
OSErr ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ELOOP:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EACCES:
    case EPERM:
        return afpAccessDenied;
    case ENAMETOOLONG:
        return bdNamErr;
    default:
        return ioErr;
    }
}

// Returns false and leaves the ref untouched when the path and its NUL do not fit the array.
bool SetRef(FSRef* ref, const std::string& path)
{
    if (path.size() + 1 > sizeof(ref->path))
        return false;
    std::memcpy(ref->path, path.c_str(), path.size() + 1);
    return true;
}

OSErr StoreRef(FSRef* ref, const std::string& path)
{
    return SetRef(ref, path) ? OSErr(noErr) : OSErr(bdNamErr);
}

// Terminated within its array: refs come from callers that may have filled
// them by hand.
bool ReadRef(const FSRef* ref, std::string& path)
{
    if (!ref)
        return false;
    const void* end = std::memchr(ref->path, 0, sizeof(ref->path));
    if (!end || ref->path[0] != '/')
        return false;
    path.assign(ref->path, static_cast<const char*>(end));
    return true;
}


// Writes at most 255 units. Exactly 255 leaves the name unterminated, which ICU reports as a
// warning rather than a failure, so length still holds the count. Ill-formed UTF-8 fails.
bool ToUnicodeName(const std::string& utf8, HFSUniStr255* out)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(out->unicode), 255, &length, utf8.data(),
        static_cast<int32_t>(utf8.size()), &status);
    // A name of more than 255 units overflows and fails.
    if (U_FAILURE(status))
        return false;
    out->length = static_cast<UInt16>(length);
    return true;
}

// Each UTF-16 unit gives at most three UTF-8 bytes, so four per unit plus one always fits. The
// INT32_MAX / 4 limit keeps that size within ICU's int32_t. An unpaired surrogate makes ICU fail.
bool FromUnicodeName(const UniChar* name, UniCharCount length, std::string& utf8)
{
    if (length > 0 && !name)
        return false;
    if (length > INT32_MAX / 4)
        return false;
    std::vector<char> buffer(length * 4 + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strToUTF8(buffer.data(), static_cast<int32_t>(buffer.size()), &written,
        reinterpret_cast<const UChar*>(name), static_cast<int32_t>(length), &status);
    if (U_FAILURE(status))
        return false;
    utf8.assign(buffer.data(), static_cast<size_t>(written));
    return true;
}

// "/a/b" gives "/a"; "/a", "/" and a path without a slash all give "/".
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return (slash == 0 || slash == std::string::npos) ? std::string("/") : path.substr(0, slash);
}

// "/a/b" gives "b", and "/" gives an empty name.
std::string LeafOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folders under /Volumes that count as mounted volumes, in name order.
std::vector<std::string> VolumeFolders()
{
    std::vector<std::string> names;
    DIR* folder = ::opendir(cVolumesFolder);
    if (!folder)
        return names;
    // Dot names are skipped. stat follows links, so a link under /Volumes that points to a folder
    // counts as a volume.
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name(entry->d_name);
        if (name.empty() || name[0] == '.')
            continue;
        if (IsFolder(std::string(cVolumesFolder) + "/" + name))
            names.push_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// True for "/" or for a single existing folder directly under /Volumes. "/Volumes", "/Volumes/"
// and "/Volumes/a/b" do not count.
bool IsVolumeRoot(const std::string& path)
{
    if (path == "/")
        return true;
    const std::string prefix = std::string(cVolumesFolder) + "/";
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
        return false;
    if (path.find('/', prefix.size()) != std::string::npos)
        return false;
    return IsFolder(path);
}

// Ids of folders: the volume root's is fsRtDirID, the others come from the
// inode and stay clear of the reserved low ids.
UInt32 NodeIDOf(const std::string& path, const struct stat& info)
{
    if (IsVolumeRoot(path))
        return fsRtDirID;
    // The inode is cut to 32 bits. E.g. inode 5 gives 21, while inode 100 stays 100.
    const UInt32 id = static_cast<UInt32>(info.st_ino);
    return id < 16 ? id + 16 : id;
}

} // namespace

// realpath resolves links, "." and ".." and fails for a missing item, so a ref made here holds the
// canonical path of an existing item. The directory test is made on the resolved path.
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory)
{
    if (!path || !ref || path[0] != '/')
        return paramErr;
    char resolved[PATH_MAX];
    if (!::realpath(reinterpret_cast<const char*>(path), resolved))
        return ErrorFromErrno(errno);
    if (!SetRef(ref, resolved))
        return bdNamErr;
    if (isDirectory)
        *isDirectory = IsFolder(resolved);
    return noErr;
}

// The text encoding is ignored. The name is UTF-16 and has "/" and ":" swapped on its way to disk,
// and an empty name yields the parent itself.
OSErr FSMakeFSRefUnicode(
    const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, TextEncoding, FSRef* newRef)
{
    std::string parent;
    if (!ReadRef(parentRef, parent) || !newRef)
        return paramErr;
    std::string leaf;
    if (!FromUnicodeName(name, nameLength, leaf))
        return bdNamErr;
    // An embedded NUL would cut the path short in the C calls below.
    if (leaf == "." || leaf == ".." || leaf.find('\0') != std::string::npos)
        return bdNamErr;
    struct stat info;
    if (::stat(parent.c_str(), &info) != 0)
        return ErrorFromErrno(errno);
    if (!S_ISDIR(info.st_mode))
        return dirNFErr;
    if (leaf.empty())
        return StoreRef(newRef, parent);
    // A parent of "/" gives "/name" rather than "//name".
    const std::string path = (parent == "/" ? std::string() : parent) + "/" + macfacts::SwapNameSeparators(leaf);
    // lstat requires the child to exist, and a link stays the link rather than its target.
    if (::lstat(path.c_str(), &info) != 0)
        return ErrorFromErrno(errno);
    return StoreRef(newRef, path);
}

// Aliases are symbolic links. Any other item is left as it is, with wasAliased false, and the ref
// is rewritten only for a link.
OSErr FSResolveAliasFile(
    FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased)
{
    std::string path;
    if (!ReadRef(theRef, path))
        return paramErr;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return ErrorFromErrno(errno);
    bool aliased = false;
    if (S_ISLNK(info.st_mode)) {
        aliased = true;
        if (resolveAliasChains) {
            char resolved[PATH_MAX];
            // realpath follows every link in the chain, and a missing end gives fnfErr.
            if (!::realpath(path.c_str(), resolved))
                return fnfErr;
            path = resolved;
        } else {
            char target[PATH_MAX];
            // One byte is spared. readlink does not terminate its result, so only `length` bytes
            // are used.
            const ssize_t length = ::readlink(path.c_str(), target, sizeof(target) - 1);
            if (length < 0)
                return ErrorFromErrno(errno);
            std::string text(target, static_cast<size_t>(length));
            // A relative target is taken from the link's folder: a link /a/l to "../b/t" becomes
            // "/a/../b/t", whose folder resolves to "/b", giving "/b/t".
            if (text.empty() || text[0] != '/')
                text = ParentOf(path) + "/" + text;
            char resolved[PATH_MAX];
            // The folders of the target are resolved; the target itself may be
            // a link again, which is the chain the caller did not ask to follow.
            const std::string targetParent = ParentOf(text);
            if (!::realpath(targetParent.c_str(), resolved))
                return fnfErr;
            path = std::string(resolved) + (std::strcmp(resolved, "/") == 0 ? "" : "/") + LeafOf(text);
            // The target itself must exist, though it is not followed.
            if (::lstat(path.c_str(), &info) != 0)
                return fnfErr;
        }
        if (!SetRef(theRef, path))
            return bdNamErr;
    }
    // stat follows links, so a target that is again a link to a folder counts as a folder.
    if (targetIsFolder)
        *targetIsFolder = IsFolder(path);
    if (wasAliased)
        *wasAliased = aliased;
    return noErr;
}

// The item is examined with lstat, so a link reports on itself. Outputs are filled in order, and
// an error leaves those already written as set. Only the requested catalog fields are written, and
// the FSSpec is ignored.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
    HFSUniStr255* outName, FSSpecPtr, FSRef* parentRef)
{
    std::string path;
    if (!ReadRef(ref, path))
        return paramErr;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return ErrorFromErrno(errno);
    const bool volumeRoot = IsVolumeRoot(path);
    const std::string parent = ParentOf(path);
    if (outName) {
        // The root is named after the startup volume; other names have "/" and ":" swapped back.
        const std::string name = path == "/" ? macfacts::GetStartupVolumeName() : macfacts::SwapNameSeparators(LeafOf(path));
        if (!ToUnicodeName(name, outName))
            return bdNamErr;
    }
    if (catalogInfo) {
        if (whichInfo & kFSCatInfoNodeFlags)
            catalogInfo->nodeFlags = S_ISDIR(info.st_mode) ? kFSNodeIsDirectoryMask : 0;
        if (whichInfo & kFSCatInfoVolume)
            catalogInfo->volume = kFSInvalidVolumeRefNum;
        if (whichInfo & kFSCatInfoNodeID)
            catalogInfo->nodeID = NodeIDOf(path, info);
        if (whichInfo & kFSCatInfoFinderInfo) {
            const OSErr error = finderinfo::Read(path, S_ISDIR(info.st_mode), catalogInfo->finderInfo);
            if (error != noErr)
                return error;
        }
        if (whichInfo & kFSCatInfoParentDirID) {
            struct stat parentInfo;
            // A volume root's parent is fsRtParID. Otherwise the parent is examined with stat,
            // following links, for its id.
            if (volumeRoot)
                catalogInfo->parentDirID = fsRtParID;
            else if (::stat(parent.c_str(), &parentInfo) == 0)
                catalogInfo->parentDirID = NodeIDOf(parent, parentInfo);
            else
                return ErrorFromErrno(errno);
        }
    }
    // For "/", the parent ref is "/" again.
    if (parentRef && !SetRef(parentRef, parent))
        return bdNamErr;
    return noErr;
}

OSErr FSGetVolumeInfo(FSVolumeRefNum volume, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
    FSVolumeInfoBitmap, FSVolumeInfo*, HFSUniStr255* volumeName, FSRef* rootDirectory)
{
    // Only the walk by index is needed.
    if (volume != kFSInvalidVolumeRefNum || volumeIndex < 1)
        return paramErr;
    std::string name;
    std::string root;
    // Index 1 is the startup volume at "/". From index 2 on, index n is the folder at position n -
    // 2 under /Volumes, in name order, re-read on each call.
    if (volumeIndex == 1) {
        name = macfacts::GetStartupVolumeName();
        root = "/";
    } else {
        const std::vector<std::string> folders = VolumeFolders();
        // E.g. with two folders, index 4 gives 2, which is out of range, so the result is nsvErr.
        if (volumeIndex - 2 >= folders.size())
            return nsvErr;
        const std::string& folder = folders[volumeIndex - 2];
        name = macfacts::SwapNameSeparators(folder);
        root = std::string(cVolumesFolder) + "/" + folder;
    }
    if (volumeName && !ToUnicodeName(name, volumeName))
        return bdNamErr;
    if (rootDirectory && !SetRef(rootDirectory, root))
        return bdNamErr;
    // The reference number is the negated index, e.g. index 3 gives -3.
    if (actualVolume)
        *actualVolume = static_cast<FSVolumeRefNum>(-static_cast<int>(volumeIndex));
    return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize)
{
    std::string text;
    if (!ReadRef(ref, text) || !path)
        return paramErr;
    // The buffer must hold the path and its NUL.
    if (text.size() + 1 > maxPathSize)
        return paramErr;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return noErr;
}
