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

class GFileType;
class GPathName;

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
        cDuplicateFileExceptionID = 40015,
        cIsDirectoryExceptionID = 40032,
        cNotAFolderExceptionID = 40044,
        cAccessDeniedExceptionID = 40064,
    };

    // Returns for 0. A code of the error map throws GSimpleException with the
    // map's id (-43 gives 40010, -5000 gives 40064); any other code, positive
    // ones included, throws a plain GException 2450.
    static void CheckForErrors(int code);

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
};
