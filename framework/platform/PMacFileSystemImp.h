// PMacFileSystemImp: the macOS file system beneath the framework's
// file-system facade; a class of static operations.
//
// Platform requests report their outcome as classic Mac result codes (16-bit
// values carried in an int, 0 for success). CheckForErrors turns every other
// code into the framework exception of the macOS error map, so that each
// file-system failure has a localisable text.
//
// Every operation names the path it works on as the exception location and
// holds the path's file-reference use count while it runs. Aliases are
// resolved where an operation says so; the tests of an item's own kind and
// flags, and the removals, act on the item at the path itself (an alias is
// removed, never its target).
//
// New files and folders take their mode from the umask; nothing here opens
// up the mode of an existing item.
#pragma once

#include <cstdint>
#include <string>

class GDateTime;
class GFileType;
class GPathName;
class GString;
template <class T> class GTable;

class PMacFileSystemImp {
public:
    PMacFileSystemImp() = delete;

    // The result codes the Foundation layer produces.
    enum : int {
        cNoError = 0,
        cVolumeNotFoundError = -35, // no such volume
        cIOError = -36, // the platform refused to create a file
        cBadNameError = -37, // no platform string or file URL for a path
        cFileNotFoundError = -43, // not there, of another kind, or a broken alias
        cFolderNotEmptyError = -47, // a folder to remove still holds items
        cDuplicateFileError = -48, // something is there already
        cBadMoveError = -122, // a move did not leave the item at its destination
        cAccessDeniedError = -5000, // a refused removal; a path that cannot be reached
    };

    enum : int32_t {
        cFileNotFoundExceptionID = 40010,
        cFolderNotEmptyExceptionID = 40014,
        cDuplicateFileExceptionID = 40015,
        cIsDirectoryExceptionID = 40032,
        cNotAFolderExceptionID = 40044,
        cAccessDeniedExceptionID = 40064,
        // The classic "Attempt to move": a folder into its own subtree.
        cBadMoveExceptionID = 40026,
        cVersionNotFoundExceptionID = 40060,
        cPackageRootNotFoundExceptionID = 40061,
        cFrameworkRootNotFoundExceptionID = 40062,
        // Exception locations: "Moving %1 to %2", "Copying permissions from
        // %1 to %2", "Creating Alias %1 to %2".
        cMovingLocationID = 40075,
        cCopyPermissionsLocationID = 40077,
        cCreatingAliasLocationID = 40078,
    };

    // Returns for 0. A code of the error map throws GSimpleException with the
    // map's id (-43 gives 40010, -5000 gives 40064); any other code, positive
    // ones included, throws a plain GException 2450.
    static void CheckForErrors(int code);

    // The path with every alias and link resolved; a failure throws as
    // CheckForErrors.
    static GPathName GetResolvedPath(const GPathName& path);
    // The path's POSIX text in UTF-8; false when it has none, or one that
    // holds a NUL.
    static bool GetPOSIXPath(const GPathName& path, std::string& text);

    // ---- Aliases ----

    // Resolves every alias and symbolic link on the path: 0 with the
    // resolved path; -43 when an alias's target is gone (`resolved` left as
    // it was when the walk failed); -5000 when nothing can be reached; -37
    // when the path has no platform form. `wasAlias`, when given, tells
    // whether an alias was met.
    static int ResolveAlias(const GPathName& path, GPathName& resolved, bool* wasAlias = nullptr);
    // The item itself is an alias or a symbolic link; false when missing.
    static bool IsAlias(const GPathName& path);
    // The resolved path into `target`; whether an alias was met. A broken
    // alias throws 40010, a missing path 40064.
    static bool GetAliasTarget(const GPathName& path, GPathName& target);
    // Whether the path holds an alias whose target exists (false, without
    // an exception, for a broken one); a missing path throws 40064.
    static bool AliasHasTarget(const GPathName& path, GPathName& target);

    // ---- Existence ----

    // The resolved path is a folder. False when it cannot be reached;
    // a path without a platform form throws 40004.
    static bool FolderExists(const GPathName& path);
    // The resolved path is an item that is not a folder, or the path holds
    // an alias whose target is gone. False when nothing can be reached.
    static bool FileExists(const GPathName& path);

    // ---- Creation ----

    // Creates the missing parents from the top down, then the folder; true
    // only when this call created the folder itself. An existing folder
    // gives false; a file in its place throws 40015. "/" gives false. A
    // parent that is an alias gets the folder inside its target. A relative
    // path throws 40068.
    static bool CreateFolder(const GPathName& path);
    // Makes sure the folder that would hold the path exists.
    static bool CreateParentFolder(const GPathName& path);
    // Creates the missing parents, then the empty file; true when created.
    // An existing file (or alias) is left untouched and gives false; a
    // folder in its place throws 40015. Creation is exclusive: an item that
    // appears meanwhile is never replaced or truncated.
    static bool CreateFile(const GPathName& path);
    // With a type and `setExtension`, the type's extension first replaces
    // the path's (the caller's path changes); with a type, the file then
    // gets the type's creator and type codes, new or not.
    static bool CreateFile(GPathName& path, const GFileType* type, bool setExtension);
    static void SetExtensionFromType(GPathName& path, const GFileType& type);
    static void SetMacCreatorAndType(const GPathName& path, unsigned int creator, unsigned int type);

    // ---- Removal ----
    //
    // A locked item is unlocked for its removal and locked again when the
    // removal fails.

    // Removes a file, an alias or a link (not its target): true when
    // removed, false when nothing was there; a folder throws 40032.
    static bool RemoveFile(const GPathName& path);
    // Removes whatever is at the path, a folder with its contents included.
    static bool RemoveFileNoCheckIfFile(const GPathName& path);
    // Removes an empty folder, or an alias or link to a folder (only the
    // link): true when removed; false when nothing was there or the
    // removal was refused. A folder that still holds items is kept and
    // throws 40014; a file throws 40044.
    static bool RemoveFolderOnly(const GPathName& path);
    // Unlinks the file; a name too long for that goes to the trash first
    // and is unlinked there (`finalPath` says where). False on any failure.
    static bool TryUnlinkFile(const GPathName& path, GPathName& finalPath);

    // ---- Moving, copying, renaming, trash and links ----
    //
    // Moves and copies (except CopyAndRenameFile) take a destination folder
    // and keep the item's leaf name. An item at the final path is replaced
    // only with `overwrite`, else 40015. An item is never moved or copied
    // onto itself, nor a folder into its own subtree (40015; nothing is
    // removed). A locked source keeps its lock on the moved item.

    // Moves a file or alias into the folder (created when missing); a
    // folder as source throws 40010.
    static void MoveFileTo(
        const GPathName& source, const GPathName& folder, GPathName& result, bool overwrite);
    static void MoveFileTo(const GPathName& source, const GPathName& folder, bool overwrite);
    // Moves a folder with its contents; a file as source throws 40010.
    static void MoveFolderTo(
        const GPathName& source, const GPathName& folder, GPathName& result, bool overwrite);
    // Copies a file (its target when `resolveSource`) into the folder; the
    // copy is named after the leaf of `source` as passed.
    static void CopyFileTo(const GPathName& source, const GPathName& folder, GPathName& result,
        bool overwrite, bool resolveSource);
    static void CopyFileTo(
        const GPathName& source, const GPathName& folder, GPathName& result, bool overwrite);
    // Copies a file to a full destination path. Without `followLinks` a
    // link is copied as a new link with the same text.
    static void CopyAndRenameFile(
        const GPathName& source, const GPathName& destination, bool overwrite, bool followLinks);
    // Whether `path` is the folder or lies inside it (or would, once
    // created), by the real folders along the path's existing parents,
    // links resolved: names alone cannot tell ("/w/A" and "/w/a" may be two
    // folders, or one). False when the folder cannot be reached.
    static bool IsInsideFolder(const GPathName& folder, const GPathName& path);
    // New leaf name in the same folder; `path` becomes the new path. An
    // existing item at the new path is never replaced; a name that is not
    // one safe component ("a/b", "..") throws 40068.
    static void RenameFile(GPathName& path, const GString& name, const GFileType* type, bool setExtension);
    static void RenameFolder(GPathName& path, const GString& name);
    static void MoveFileToTrash(const GPathName& path);
    static void MoveFolderToTrash(const GPathName& path);
    static void MoveObjectToTrash(const GPathName& path, bool isFolder);
    // An alias (a symbolic link here); a missing target still gets a link.
    static void CreateAlias(const GPathName& alias, const GPathName& target, const GString& name);
    static void CreateSymLink(const GPathName& link, const GPathName& target);
    static bool ReplaceItem(const GPathName& item, const GPathName& replacement);

    // ---- Dates, visibility, locks, permissions and file types ----
    //
    // "Alias" forms act on the item itself, the others on the resolved
    // target.

    // Lock states.
    enum : int {
        cNotLocked = 1,
        cObjectLocked = 2, // the item's own lock flag is set
        cVolumeLocked = 4, // the volume holding the item is read-only
    };

    // Permission classes, combined as bits; cCurrentUser stands for the one
    // class the current process falls into for the item.
    using UserType = int;
    enum : int {
        cOwner = 1,
        cGroup = 2,
        cOthers = 4,
        cCurrentUser = 8,
    };

    static void GetCreationDateTime(const GPathName& path, GDateTime& value);
    static void GetModificationDateTime(const GPathName& path, GDateTime& value);
    static void SetCreationDateTime(const GPathName& path, const GDateTime& value);
    static void SetModificationDateTime(const GPathName& path, const GDateTime& value);

    // A leaf of two or more characters starting with '.', or the flag.
    static bool IsHidden(const GPathName& path);
    static void SetHidden(const GPathName& path, bool hidden);

    static int GetAliasObjectLocked(const GPathName& path);
    static int GetObjectLocked(const GPathName& path);
    static void SetAliasObjectLocked(const GPathName& path, bool locked);
    static void SetObjectLocked(const GPathName& path, bool locked);

    static bool IsWritable(const GPathName& path);
    // Read-only also sets the lock flag.
    static void SetWritable(const GPathName& path, bool writable);

    static void SetPermissions(const GPathName& path, UserType type, bool read, bool write, bool execute);
    static void SetAliasPermissions(
        const GPathName& path, UserType type, bool read, bool write, bool execute);
    // One class, or cCurrentUser for the platform's answers; a combination
    // of classes answers false everywhere.
    static void GetPermissions(const GPathName& path, UserType type, bool* read, bool* write, bool* execute);
    static void GetAliasPermissions(
        const GPathName& path, UserType type, bool* read, bool* write, bool* execute);
    static void CopyPermissions(const GPathName& from, const GPathName& to);
    static void CopyAliasPermissions(const GPathName& from, const GPathName& to);
    static void GetOwnerAndGroup(const GPathName& path, int& owner, int& group);
    static void SetOwnerAndGroup(const GPathName& path, int owner, int group);
    static bool CheckIfOwner(const GPathName& path);
    static bool CheckAliasIfOwner(const GPathName& path);
    static void CopyAttributes(const GPathName& from, const GPathName& to);

    static const GFileType* GetFileTypePtr(const GPathName& path);
    static void SetFileType(GPathName& path, const GFileType& type, bool setExtension);
    static bool IsBeingCopied(const GPathName& path);
    static bool FileInUse(const GPathName& path);

    // ---- Volumes, packages, program paths and special folders ----

    // Volume types.
    enum : int {
        cVolumeInternalFixed = 0,
        cVolumeLocal = 1,
        cVolumeRemote = 2,
        cVolumeInternalRemovable = 5,
    };

    static int GetVolumeType(const GPathName& path, bool resolve);
    static bool IsOnSameVolume(const GPathName& a, const GPathName& b);
    static bool VolumeNameExists(const GString& name);
    static GString GetVolumeUrlForRemounting(const GPathName& path);
    static GTable<GString> GetMountedVolumeUrls();

    static bool IsMacPackage(const GPathName& path);
    static bool IsMacFramework(const GPathName& path);
    // The nearest enclosing package (framework), the path itself first;
    // 40061 (40062) when none, `root` holding where the search stopped.
    static void FindMacPackageRoot(const GPathName& path, GPathName& root);
    static void FindMacFrameworkRoot(const GPathName& path, GPathName& root);

    static void GetApplicationPath(GPathName& path);
    static void GetExecutablePath(GPathName& path);
    static void GetDllPath(GPathName& path);
    static void FindRealExecutable(const GPathName& path, GPathName& executable);
    // 40060 when no bundle is at the path.
    static void GetApplicationVersion(const GPathName& path, int& major, int& minor);
    static void GetResourceFolder(GPathName& path);
    static void GetCurrentFolder(GPathName& path);
    static void GetDebugFolder(GPathName& path);
    static void GetGlobalTempFolder(GPathName& path);

    // Special folders; each is created when missing.
    static void GetTrashFolder(GPathName& path);
    static void GetUserHomeFolder(GPathName& path);
    static void GetUserDocumentsFolder(GPathName& path);
    static void GetApplicationsFolder(GPathName& path);
    static void GetGlobalPreferenceFolder(GPathName& path);
    static void GetUserPreferenceFolder(GPathName& path);
    static void GetUserApplicationDataFolder(GPathName& path);
    static void GetDesktopFolder(GPathName& path);
    static void GetCommonAppDataFolder(GPathName& path);
    static void GetGlobalSystemFolder(GPathName& path);
    static void GetSystemFolder(GPathName& path);
    static void GetLocalTempFolder(GPathName& path);
    static void GetSpecialFolder(short domain, unsigned int type, GPathName& path);

    // Without `links`: the same device, inode, size and modification second
    // (links followed). With it: the same item reached by the same path.
    static bool IsSameFileOrFolder(const GPathName& a, const GPathName& b, bool links);
    static void SetCopyResourceForksEnabled(bool enabled);
    static bool GetCopyResourceForksEnabled();
    // Most significant byte first.
    static void UInt32ToBytes(unsigned int value, unsigned char* bytes);
};
