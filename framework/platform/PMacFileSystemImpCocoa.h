// PMacFileSystemImpCocoa: the lowest layer of the macOS file system, a class
// of static functions over the Foundation file manager. Each turns one
// request into platform calls and answers with a classic Mac result code
// (PMacFileSystemImp.h), a value, or an exception.
//
// Paths go to the platform as the UTF-8 text of their POSIX form; texts
// coming back are taken as UTF-8. Two failure styles: functions answering a
// result code give -37 when a path has no platform string or URL, the others
// throw 40004 "Bad file name or volume name". A failure the platform reports
// in other ways throws GCustomException 40275 "Internal Cocoa file system
// error" with the platform's description as its text.
//
// Aliases are symbolic links here (see the Foundation stand-in). Resource
// values describe the item itself; "reachable" means the item exists, a
// dangling link included.
//
// Multi-step functions (CopyFileTo, CopyAttributes, FillCache) are not undone
// when a later step fails. No lock is taken; any thread may call.
#pragma once

#include "GBuffer.h"
#include "GPathName.h"
#include "GString.h"
#include "GTable.h"

#include <cstdint>

class GDateTime;

class PMacFileSystemImpCocoa {
public:
    PMacFileSystemImpCocoa() = delete;

    enum DeleteItemType : int {
        cDeleteFile = 0, // a regular file, an alias or a symbolic link
        cDeleteFolder = 1, // a folder with everything in it
        cDeleteAny = 2, // any item; any other value counts as this
    };

    enum DateTimeType : int {
        cCreationDate = 0,
        cModificationDate = 1,
    };

    // One entry of a folder listing.
    struct IteratorCacheItem {
        using GRelocatableTag = void;

        GPathName fPath;
        bool fIsFolder = false;
        bool fIsHidden = false;
        bool fIsAlias = false;
    };

    enum : int32_t {
        cBadNameExceptionID = 40004,
        cInternalErrorExceptionID = 40275,
        cInvalidSearchDomainExceptionID = 40276,
        cInvalidFolderTypeExceptionID = 40277,
        cDateTimeQueryFailedExceptionID = 40278,
        cCannotFindFileExceptionID = 40281,
    };

    // Search domains and folder codes of GetSpecialFolder.
    enum : short {
        cUserDomain = -32763,
        cLocalDomain = -32765,
    };
    enum : unsigned int {
        cHomeFolderType = 0x63757372, // 'cusr'
        cTemporaryFolderType = 0x74656D70, // 'temp'
        cDesktopFolderType = 0x6465736B, // 'desk'
        cApplicationsFolderType = 0x61707073, // 'apps'
        cApplicationSupportFolderType = 0x61737570, // 'asup'
        cDocumentsFolderType = 0x646F6373, // 'docs'
        cSystemFolderType = 0x6D616373, // 'macs'
        cPreferencesFolderType = 0x70726566, // 'pref'
        cTrashFolderType = 0x7472736B, // 'trsh'
    };

    // The codes IsFileBusy looks for: creator 'MACS' with type 'brok' (the
    // Finder's copy in progress), read most significant byte first as the
    // caller reads "brok".
    enum : unsigned int {
        cBusyCreatorCode = 0x4D414353, // 'MACS'
        cBusyTypeCode = 0x62726F6B, // 'brok'
    };

    // ---- Aliases ----

    // Resolves every alias on the path, from its first component on: a
    // component after a resolved alias is looked up inside the target.
    // 0 with the resolved path; -43 when an alias could not be resolved
    // (`resolved` untouched) or the resolved path is gone while the path is
    // there; -5000 when neither can be reached; -37. `wasAlias` tells whether
    // an alias was met, one that failed included.
    static int ResolveAlias(const GPathName& path, GPathName& resolved, bool* wasAlias);
    // The target of the alias at the path (the path itself when it is no
    // alias): 0; -43 with the recorded target when that is gone; -5000 when
    // the path cannot be reached; -37.
    static int GetTarget(const GPathName& path, GPathName& target);
    // ResolveAlias without its code: whether an alias was met.
    static bool GetAliasTarget(const GPathName& path, GPathName& target);
    // False for a missing item.
    static bool IsAlias(const GPathName& path);
    static int CreateAlias(const GPathName& alias, const GPathName& target, const GString& unused);

    // ---- Existence, creation and removal ----

    // 0 with the folder flag when given (a link is no folder); -43; -37.
    static int IsFolder(const GPathName& path, bool* isFolder);
    // Throws 40281 when nothing is there (links followed).
    static bool FolderExists(const GPathName& path);
    // 0; -48 when anything is there (nothing is truncated); -36; -37.
    static int CreateFile(const GPathName& path);
    // Without intermediate folders: 0; -48; -37; other failures throw 40275.
    static int CreateFolder(const GPathName& path);
    // 0; -43 when missing or not of the kind; -5000 when refused; -37.
    static int RemoveItem(const GPathName& path, DeleteItemType kind);

    // ---- Moving, copying, renaming ----

    // Never replaces an item at the destination. 0 only when the source is
    // gone and the destination there; else -122.
    static int MoveFileTo(const GPathName& from, const GPathName& to);
    static bool MoveFolderTo(const GPathName& from, const GPathName& to);
    static void RenameItem(const GPathName& from, const GPathName& to);
    // The copy is never locked and gets both dates of the original.
    static void CopyFileTo(const GPathName& from, const GPathName& to);
    static void MoveObjectToTrash(const GPathName& path, GPathName& trashedPath);
    // Replaces the item at `item` by the one at `replacement` in one step,
    // with the replacement's metadata, without a backup (UTF-8 POSIX paths).
    static bool ReplaceItem(const char* item, const char* replacement);

    // ---- Dates (whole seconds) ----

    static void GetFileSystemDateTime(DateTimeType kind, const GPathName& path, GDateTime& value);
    static void SetFileSystemDateTime(DateTimeType kind, const GPathName& path, const GDateTime& value);

    // ---- Flags, codes, owners and permissions ----

    static bool IsHidden(const GPathName& path);
    static void SetHidden(const GPathName& path, bool hidden);
    static bool GetFileLockStatus(const GPathName& path);
    static void SetAliasObjectLocked(const GPathName& path, bool locked);
    static bool GetVolumeLockStatusByFilePath(const GPathName& path);
    // 0 for codes the item does not have.
    static void GetMacCreatorAndType(const GPathName& path, unsigned int& creator, unsigned int& type);
    static void SetMacCreatorAndType(const GPathName& path, unsigned int creator, unsigned int type);
    static void GetOwnerAndGroup(const GPathName& path, int& owner, int& group);
    static void SetOwnerAndGroup(const GPathName& path, int owner, int group);
    // Without `currentUser`: the item's permission bits. With it: -1, and the
    // current user's access into each flag that is given.
    static short GetAliasPermissions(
        const GPathName& path, bool currentUser, bool* read, bool* write, bool* execute);
    static void SetAliasPermissions(const GPathName& path, short permissions);
    static bool IsFileBusy(const GPathName& path);
    // The same item reached by the same path.
    static bool AreLinksIdentical(const GPathName& a, const GPathName& b);
    // The label colour and custom icon, each only when the first item has one.
    static void CopyAttributes(const GPathName& from, const GPathName& to);

    // ---- Volumes ----

    static bool IsOnSameVolume(const GPathName& a, const GPathName& b);
    static bool IsVolumeLocal(const GPathName& path);
    static bool IsVolumeInternal(const GPathName& path);
    static bool IsVolumeRemovable(const GPathName& path);
    static bool VolumeNameExists(const GString& name);
    // Empty for a volume that has no URL for remounting.
    static GString GetVolumeUrlForRemounting(const GPathName& path);
    static GTable<GString> GetMountedVolumeUrls();

    // ---- Bundles and programs ----

    static bool IsMacPackage(const GPathName& path);
    // False when no bundle is at the path; a version without a second
    // number gives 0 for it, a bundle without a version 0 and 0.
    static bool GetApplicationVersion(const GPathName& path, int& major, int& minor);
    // The resource folder of the bundle with the ASCII identifier (the main
    // bundle for an empty one); answers whether that bundle is a package.
    // No such bundle: false and an empty path.
    static bool GetResourceFolder(const GBuffer& identifier, GPathName& folder);
    // The executable of the bundle at the path; the path itself when there
    // is no bundle or it names no executable.
    static void FindRealExecutable(const GPathName& path, GPathName& executable);
    static void GetApplicationBundleRoot(GPathName& path);
    static void GetApplicationMainExecutable(GPathName& path);
    // The folder of the bundle with the ASCII identifier; empty when none.
    static void GetDLLPath(const GBuffer& identifier, GPathName& path);

    // ---- Folders ----

    static void GetCurrentFolder(GPathName& path);
    // Domain cUserDomain or cLocalDomain (else 40276); one of the folder
    // codes above (else 40277). "macs" is "/System/"; "pref" the library
    // folder's "Preferences". `create` makes a missing folder.
    static void GetSpecialFolder(short domain, unsigned int type, GPathName& folder, bool create);
    // The folder's items, hidden ones included, in the platform's order; an
    // item is hidden by its flag or a name beginning with ".". False, with
    // `list` untouched, when the folder cannot be listed; 40004, with `list`
    // untouched, when an item's name is no text a path can hold.
    static bool FillCache(GTable<IteratorCacheItem>& list, const GPathName& folder);
};
