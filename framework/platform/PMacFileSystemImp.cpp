#include "PMacFileSystemImp.h"

#include "GBuffer.h"
#include "GException.h"
#include "GExceptionLocation.h"
#include "GFileType.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "PMacFileSystemImpCocoa.h"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace {

struct ErrorMapEntry {
    int fCode;
    int32_t fExceptionID;
};

// Classic result codes and the exception ids whose texts describe them. The
// codes have gaps (-52, -55, -58, -60, ...): those are general exceptions.
const ErrorMapEntry cErrorMap[] = {
    {-33, 40000}, // File directory full
    {-34, 40001}, // Disk or volume full
    {-35, 40002}, // Volume not found
    {-36, 40003}, // I/O error
    {-37, 40004}, // Bad file name or volume name
    {-38, 40005}, // File not open
    {-39, 40006}, // Logical end-of-file reached
    {-40, 40007}, // Position before the start of the file
    {-41, 40008}, // Memory full or file won't fit
    {-42, 40009}, // Too many files open
    {-43, 40010}, // File or directory not found
    {-44, 40011}, // Volume locked through hardware
    {-45, 40012}, // File is locked
    {-46, 40013}, // Volume locked through software
    {-47, 40014}, // Directory not empty, or file busy
    {-48, 40015}, // Duplicate file name
    {-49, 40016}, // File already open for writing
    {-50, 40017}, // Invalid parameter
    {-51, 40018}, // Invalid reference number
    {-53, 40019}, // Volume is offline
    {-54, 40020}, // Locked file opened for writing
    {-56, 40021}, // No such drive
    {-57, 40022}, // Not a Macintosh disk
    {-59, 40023}, // Problem during rename
    {-61, 40024}, // Permission doesn't allow writing
    {-120, 40025}, // Directory not found
    {-122, 40026}, // Attempt to move
    {-123, 40027}, // Not an HFS volume
    {-127, 40028}, // Internal file system error
    {-503, 40029}, // Disk driver disconnected
    {-1300, 40030}, // File ID not found
    {-1301, 40031}, // File ID already exists
    {-1302, 40032}, // Specified file is a directory
    {-1303, 40033}, // Files on different volumes
    {-1304, 40034}, // Catalog has changed
    {-1306, 40035}, // Can't exchange file with itself
    {-1309, 40036}, // Size or position too large
    {-1310, 40037}, // File or volume too large
    {-1401, 40038}, // Invalid FSRef
    {-1402, 40039}, // Invalid fork name
    {-1403, 40040}, // Null buffer pointer
    {-1404, 40041}, // Reference number without an open fork
    {-1405, 40042}, // Reserved bits set in an info bitmap
    {-1406, 40043}, // Null catalog info pointer
    {-1407, 40044}, // Not a folder
    {-1409, 40045}, // Fork does not exist
    {-1410, 40046}, // Name too long
    {-1411, 40047}, // Name missing or empty
    {-1421, 40048}, // Fork already exists
    {-1422, 40049}, // Invalid iterator flags
    {-1423, 40050}, // Iterator not open
    {-1424, 40051}, // Iterator flags not supported
    {-5000, 40064}, // Access denied
};

// The map's id of a code; 0 when the code is not in the map.
int32_t ExceptionIDForCode(int code)
{
    for (const ErrorMapEntry& entry : cErrorMap) {
        if (entry.fCode == code)
            return entry.fExceptionID;
    }
    return 0;
}

using Cocoa = PMacFileSystemImpCocoa;
using FSRefUse = PMacPathNameImpBase::FSRefUse;


// Removes the folder only when it is empty, in one system call, so that
// items created meanwhile are never taken along.
int RemoveEmptyFolder(const GPathName& path)
{
    std::string text;
    if (!PMacFileSystemImp::GetPOSIXPath(path, text))
        return PMacFileSystemImp::cBadNameError;
    if (::rmdir(text.c_str()) == 0)
        return PMacFileSystemImp::cNoError;
    switch (errno) {
    case ENOTEMPTY:
    case EEXIST:
        return PMacFileSystemImp::cFolderNotEmptyError;
    case ENOENT:
    case ENOTDIR:
        return PMacFileSystemImp::cFileNotFoundError;
    default:
        return PMacFileSystemImp::cAccessDeniedError;
    }
}

// Runs a removal with the item's own lock flag cleared. When the item is
// still there afterwards its lock comes back, so that a refused removal
// never leaves a locked item unlocked.
template <class Remove> int RemoveUnlocked(const GPathName& path, Remove remove)
{
    bool locked = false;
    if (Cocoa::IsFolder(path, nullptr) == PMacFileSystemImp::cNoError)
        locked = Cocoa::GetFileLockStatus(path);
    if (locked)
        Cocoa::SetAliasObjectLocked(path, false);
    int code;
    try {
        code = remove();
    } catch (const GException&) {
        if (locked && Cocoa::IsFolder(path, nullptr) == PMacFileSystemImp::cNoError) {
            try {
                Cocoa::SetAliasObjectLocked(path, true);
            } catch (const GException&) {
                // The first failure is the one to report.
            }
        }
        throw;
    }
    if (locked && code != PMacFileSystemImp::cNoError && code != PMacFileSystemImp::cFileNotFoundError)
        Cocoa::SetAliasObjectLocked(path, true);
    return code;
}

// The folder that is to hold the path, made to exist; an alias there is
// replaced by its target. `swallowTestErrors`: a failing existence test
// counts as "not there".
GPathName PrepareParent(const GPathName& path, bool swallowTestErrors)
{
    // The facade only passes absolute paths; a relative one would climb
    // without end.
    if (path.IsRelative())
        throw GSimpleException(GPathName::cInvalidPathID);
    GPathName parent = path.GetMachOBranch();
    bool exists = false;
    if (swallowTestErrors) {
        try {
            exists = PMacFileSystemImp::FolderExists(parent);
        } catch (const GException&) {
            exists = false;
        }
    } else {
        exists = PMacFileSystemImp::FolderExists(parent);
    }
    if (exists) {
        GPathName resolved;
        PMacFileSystemImp::CheckForErrors(PMacFileSystemImp::ResolveAlias(parent, resolved));
        return resolved;
    }
    PMacFileSystemImp::CreateFolder(parent);
    return parent;
}

GPathName ChildOf(const GPathName& folder, const GPathName& path)
{
    GPathName child = folder;
    child.Append(path.GetLeaf());
    return child;
}

} // namespace

GPathName PMacFileSystemImp::GetResolvedPath(const GPathName& path)
{
    GPathName resolved;
    CheckForErrors(ResolveAlias(path, resolved));
    return resolved;
}

bool PMacFileSystemImp::GetPOSIXPath(const GPathName& path, std::string& text)
{
    GBuffer utf8;
    if (path.GetNativePathString().GetBuffer(utf8, GUTF8Encoding::GetInstance())
        != GEncoding::cConversionExact)
        return false;
    text.assign(reinterpret_cast<const char*>(utf8.GetBytes()), static_cast<size_t>(utf8.GetLength()));
    return !text.empty() && text.find('\0') == std::string::npos;
}

void PMacFileSystemImp::CheckForErrors(int code)
{
    if (code == cNoError)
        return;
    const int32_t id = ExceptionIDForCode(code);
    if (id != 0)
        throw GSimpleException(id);
    throw GException(cGeneralExceptionID);
}

// ---- Aliases ----

int PMacFileSystemImp::ResolveAlias(const GPathName& path, GPathName& resolved, bool* wasAlias)
{
    GExceptionLocation location(path);
    return Cocoa::ResolveAlias(path, resolved, wasAlias);
}

bool PMacFileSystemImp::IsAlias(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    return Cocoa::IsAlias(path);
}

bool PMacFileSystemImp::GetAliasTarget(const GPathName& path, GPathName& target)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    bool wasAlias = false;
    CheckForErrors(ResolveAlias(path, target, &wasAlias));
    return wasAlias;
}

bool PMacFileSystemImp::AliasHasTarget(const GPathName& path, GPathName& target)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    bool wasAlias = false;
    const int code = ResolveAlias(path, target, &wasAlias);
    if (code == cFileNotFoundError)
        return false;
    CheckForErrors(code);
    return wasAlias;
}

// ---- Existence ----

bool PMacFileSystemImp::FolderExists(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    GPathName resolved;
    const int code = ResolveAlias(path, resolved);
    if (code == cAccessDeniedError || code == cFileNotFoundError || code == cVolumeNotFoundError)
        return false;
    CheckForErrors(code);
    return Cocoa::FolderExists(resolved);
}

bool PMacFileSystemImp::FileExists(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    GPathName resolved;
    const int code = ResolveAlias(path, resolved);
    if (code == cFileNotFoundError)
        return true; // the alias itself is there, its target is not
    // Nothing reachable, or a path without a platform form.
    if (code != cNoError)
        return false;
    bool isFolder = true;
    Cocoa::IsFolder(resolved, &isFolder);
    return !isFolder;
}

// ---- Creation ----

bool PMacFileSystemImp::CreateFolder(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    const GPathName parent = PrepareParent(path, true);
    if (path.GetCrossPlatformString() == GString("/"))
        return false;
    const GPathName folder = ChildOf(parent, path);
    int code = Cocoa::CreateFolder(folder);
    const bool created = code == cNoError;
    if (code == cDuplicateFileError && FolderExists(folder))
        code = cNoError;
    CheckForErrors(code);
    // No permission step: the new folder's mode comes from the umask, and
    // an existing one keeps the mode its owner gave it.
    return created;
}

bool PMacFileSystemImp::CreateParentFolder(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    const GPathName parent = path.GetMachOBranch();
    try {
        if (FolderExists(parent))
            return true;
    } catch (const GException&) {
        // Counts as missing: the creation below reports what is wrong.
    }
    return CreateFolder(parent);
}

bool PMacFileSystemImp::CreateFile(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    const GPathName file = ChildOf(PrepareParent(path, false), path);
    // Exclusive creation: an existing item, or one that appears meanwhile,
    // answers -48 and is neither replaced nor truncated.
    int code = Cocoa::CreateFile(file);
    const bool created = code == cNoError;
    if (code == cDuplicateFileError && FileExists(file))
        code = cNoError;
    CheckForErrors(code);
    // The new file's mode comes from the umask (no permission step).
    return created;
}

bool PMacFileSystemImp::CreateFile(GPathName& path, const GFileType* type, bool setExtension)
{
    if (type && setExtension)
        SetExtensionFromType(path, *type);
    const bool created = CreateFile(static_cast<const GPathName&>(path));
    if (type)
        SetMacCreatorAndType(path, type->GetMacCreator(), type->GetMacType());
    return created;
}

void PMacFileSystemImp::SetExtensionFromType(GPathName& path, const GFileType& type)
{
    path.ReplaceExtension(type.GetExtension());
}

void PMacFileSystemImp::SetMacCreatorAndType(const GPathName& path, unsigned int creator, unsigned int type)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::SetMacCreatorAndType(path, creator, type);
}

// ---- Removal ----

bool PMacFileSystemImp::RemoveFile(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    if (!FileExists(path)) {
        if (FolderExists(path))
            throw GSimpleException(cIsDirectoryExceptionID);
        return false;
    }
    // Files, aliases and links only: should a folder have taken the file's
    // place meanwhile, it is not removed with its contents.
    const int code = RemoveUnlocked(path, [&] { return Cocoa::RemoveItem(path, Cocoa::cDeleteFile); });
    if (code == cFileNotFoundError)
        return false;
    CheckForErrors(code);
    return true;
}

bool PMacFileSystemImp::RemoveFileNoCheckIfFile(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    const int code = RemoveUnlocked(path, [&] { return Cocoa::RemoveItem(path, Cocoa::cDeleteAny); });
    if (code == cFileNotFoundError)
        return false;
    CheckForErrors(code);
    return true;
}

bool PMacFileSystemImp::RemoveFolderOnly(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    if (!FolderExists(path)) {
        if (FileExists(path))
            throw GSimpleException(cNotAFolderExceptionID);
        return false;
    }
    if (Cocoa::IsAlias(path)) {
        // Only the link goes; the folder it leads to stays.
        const int code = RemoveUnlocked(path, [&] { return Cocoa::RemoveItem(path, Cocoa::cDeleteFile); });
        if (code == cFileNotFoundError)
            return false;
        CheckForErrors(code);
        return true;
    }
    // An empty folder only: the contents are the caller's to remove, item
    // by item, by its own rules.
    const int code = RemoveUnlocked(path, [&] { return RemoveEmptyFolder(path); });
    if (code == cAccessDeniedError || code == cFileNotFoundError)
        return false;
    CheckForErrors(code);
    return true;
}

bool PMacFileSystemImp::TryUnlinkFile(const GPathName& path, GPathName& finalPath)
{
    try {
        FSRefUse use(path);
        finalPath = path;
        std::string text;
        if (!PMacFileSystemImp::GetPOSIXPath(path, text))
            return false;
        if (::unlink(text.c_str()) == 0)
            return true;
        if (errno != ENAMETOOLONG)
            return false;
        GPathName trashed;
        Cocoa::MoveObjectToTrash(path, trashed);
        finalPath = trashed;
        return PMacFileSystemImp::GetPOSIXPath(trashed, text) && ::unlink(text.c_str()) == 0;
    } catch (const GException&) {
        return false;
    }
}
