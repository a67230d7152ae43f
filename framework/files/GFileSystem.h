// GFileSystemBase: the one way the framework touches files and folders.
//
// A class of static operations over the platform implementation Imp. Almost
// every operation checks that its paths are absolute (a relative one throws
// GSimpleException 40068 "Invalid path" before anything happens) and hands
// them on to Imp's operation of the same name. The facade adds the special
// path table, unique names, the recursive copy and remove operations and
// the Try variants, which answer false instead of throwing a GException.
//
// Kind masks of the iterator and the remove operations: 1 files, 2 folders,
// 4 aliases and symbolic links, 8 hidden items too. Callers pass -1 for
// every kind; removal usually descends with 10 (plain folders, hidden too).
//
// Nothing here is locked: the special-path table and the unique-name
// counters are process-wide, and callers on several threads serialise
// their use of them.
//
// The members are defined in GFileSystem.cpp and instantiated there for
// PMacFileSystemImp only.
#pragma once

#include "GPathName.h"

#include <cstdint>

class GDateTime;
class GFileType;
class GString;
class PMacFileSystemImp;

template <class Imp> class GFileSystemBase {
public:
    GFileSystemBase() = delete;

    // Permission classes: 1 owner, 2 group, 4 others, 8 the current user.
    using UserType = int;

    enum : int {
        cFileKind = 1,
        cFolderKind = 2,
        cAliasKind = 4,
        cHiddenKind = 8,
        cAllKinds = -1,
    };

    enum : int32_t {
        cUniqueNameExhaustedID = 40063,
        cDestinationExistsID = 40065,
        cFolderIntoItselfID = 40017, // a folder copied into itself
    };

    // The longest run of X characters a unique-name template uses; a longer
    // run keeps its further X characters as they are.
    static constexpr int cMaxUniqueDigits = 9;

    // Numbered special paths.
    enum : int {
        cUserAppSupportPathID = -8,
        cSystemPathID = -7,
        cDllPathID = -6,
        cApplicationPathID = -5,
        cUserPreferencesPathID = -4,
        cGlobalPreferencesPathID = -3,
        cGlobalTempPathID = -2,
        cGlobalSystemPathID = -1,
        cCMapPathID = 7,
        cResourcePathID = 11,
        cFontMetricsPathID = 21,
        cLngPathID = 22,
        cICCPathID = 23,
        cGlobalPrefsFolderPathID = 33,
        cUserPrefsFolderPathID = 35,
        cXMLPathID = 52,
        cUserBrevanePathID = 53,
        cArtworkPathID = 54,
    };

    static void ThrowIfRelative(const GPathName& path);

    // ---- Existence ----
    static bool FolderExists(const GPathName& path);
    static bool FileExists(const GPathName& path);
    // False for a relative path or a GException.
    static bool TryFolderExists(const GPathName& path);
    static bool TryFileExists(const GPathName& path);

    // ---- Creation: true when created, false when it already existed ----
    // With a type and the flag, the path's extension is replaced by the type's.
    static bool CreateFile(GPathName& path, const GFileType* type, bool useTypeExtension);
    static bool CreateFile(const GPathName& path);
    // Missing parents are created too.
    static bool CreateFolder(const GPathName& path);
    // Returns a copy of `alias`.
    static GPathName CreateAlias(const GPathName& alias, const GPathName& target, const GString& name);

    // Unique names: the template's leaf holds the counter field, the X
    // characters after the first "_X", else the first run of X characters;
    // without any X, five are put before a file's extension or at the end
    // of a folder name. Throws 40063, with `result` cleared, when every
    // number is taken.
    static void CreateUniqueFile(
        const GPathName& nameTemplate, GPathName& result, const GFileType* type, bool useTypeExtension);
    static void CreateUniqueFolder(const GPathName& nameTemplate, GPathName& result);

    // ---- Move, rename, trash ----
    static void MoveFileTo(const GPathName& from, const GPathName& toFolder, GPathName& result, bool replace);
    static void MoveFileTo(const GPathName& from, const GPathName& toFolder, bool replace);
    static void MoveFolderTo(
        const GPathName& from, const GPathName& toFolder, GPathName& result, bool replace);
    static void MoveFileToTrash(const GPathName& path);
    static void MoveFolderToTrash(const GPathName& path);
    static bool TryMoveFileToTrash(const GPathName& path);
    // The path is updated to the new name.
    static void RenameFile(
        GPathName& path, const GString& newName, const GFileType* type, bool useTypeExtension);
    static void RenameFolder(GPathName& path, const GString& newName);
    static bool ReplaceItem(const GPathName& item, const GPathName& replacement);

    // ---- Removal ----
    // A folder at the path throws 40032; false when nothing was there.
    static bool RemoveFile(const GPathName& path);
    // An empty folder or an alias of a folder; a file throws 40044.
    static bool RemoveFolderOnly(const GPathName& path);
    // True also when nothing was there to remove.
    static bool TryToRemoveFile(const GPathName& path);
    // False when the folder does not exist. True whenever it existed, also
    // when content stayed and the folder was therefore kept: a caller that
    // must know tests FolderExists afterwards. An alias (or link) is
    // removed as such unless descendKinds has 4; then its target goes too.
    static bool RemoveFolder(const GPathName& path, int removeKinds, int descendKinds);
    // The content only; the folder itself stays.
    static void RemoveFolderContent(const GPathName& path, int removeKinds, int descendKinds);
    // True when every entry was removed. ".DS_Store" files always go.
    static bool RecursiveRemoveFolder(const GPathName& path, int removeKinds, int descendKinds);
    static bool TryToRemoveFolder(const GPathName& path, int removeKinds, int descendKinds);
    static bool TryToRemoveFolderContent(const GPathName& path, int removeKinds, int descendKinds);

    // ---- Copy ----
    static void CopyFileTo(
        const GPathName& from, const GPathName& toFolder, GPathName& result, bool overwrite);
    static void CopyAndRenameFile(
        const GPathName& from, const GPathName& to, bool overwrite, bool followLinks);
    // Copies the folder into toParent (result = toParent / its leaf). An
    // existing destination without overwrite throws 40065; a destination
    // inside the folder itself throws 40017; both before anything is
    // copied. Links inside are copied as links. A folder of the tree that
    // cannot be listed whole (an item name that is no text, 40004) fails
    // the copy before anything of that folder is copied.
    static void CopyFolderTo(
        const GPathName& folder, const GPathName& toParent, GPathName& result, bool overwrite);
    // Copies the content into toFolder; a file that exists there already
    // (40015) is skipped. A destination inside fromFolder throws 40017.
    static void CopyFolderContentsTo(const GPathName& fromFolder, const GPathName& toFolder, bool overwrite);

    // ---- Dates ----
    static void GetCreationDateTime(const GPathName& path, GDateTime& value);
    static void SetCreationDateTime(const GPathName& path, const GDateTime& value);
    static void GetModificationDateTime(const GPathName& path, GDateTime& value);
    static void SetModificationDateTime(const GPathName& path, const GDateTime& value);
    // Creation, then modification date.
    static void CopyDateTimeInfo(const GPathName& from, const GPathName& to);
    // The entries' dates; the two top folders' own are not copied.
    static void CopyDateTimeInfoRecursive(const GPathName& fromFolder, const GPathName& toFolder);

    // ---- Hidden, writable, permissions, owner ----
    static bool IsHidden(const GPathName& path);
    static void SetHidden(const GPathName& path, bool hidden);
    static bool IsWritable(const GPathName& path);
    static void SetWritable(const GPathName& path, bool writable);
    static void SetPermissions(const GPathName& path, int userType, bool read, bool write, bool execute);
    static void GetPermissions(
        const GPathName& path, UserType userType, bool* read, bool* write, bool* execute);
    static void SetAliasPermissions(const GPathName& path, int userType, bool read, bool write, bool execute);
    static void GetAliasPermissions(
        const GPathName& path, UserType userType, bool* read, bool* write, bool* execute);
    static void CopyPermissions(const GPathName& from, const GPathName& to);
    static void CopyAliasPermissions(const GPathName& from, const GPathName& to);
    // The entries' permissions; the two top folders' own are not copied.
    static void CopyPermissionsRecursive(const GPathName& fromFolder, const GPathName& toFolder);
    static void GetOwnerAndGroup(const GPathName& path, int& owner, int& group);
    static void SetOwnerAndGroup(const GPathName& path, int owner, int group);

    // ---- Aliases ----
    static bool IsAlias(const GPathName& path);
    static bool AliasHasTarget(const GPathName& path, GPathName& target);
    static void GetAliasTarget(const GPathName& path, GPathName& target);

    // ---- Packages ----
    static bool IsMacPackage(const GPathName& path);
    static void FindMacPackageRoot(const GPathName& path, GPathName& root);
    static bool IsMacFramework(const GPathName& path);
    static void FindMacFrameworkRoot(const GPathName& path, GPathName& root);

    // ---- Locks and use ----
    // 1 unlocked, 2 the item itself locked, 4 its volume locked.
    static int GetObjectLocked(const GPathName& path);
    static void SetObjectLocked(const GPathName& path, bool locked);
    static int GetAliasObjectLocked(const GPathName& path);
    static void SetAliasObjectLocked(const GPathName& path, bool locked);
    static bool FileInUse(const GPathName& path);
    static bool IsBeingCopied(const GPathName& path);
    static bool CheckIfOwner(const GPathName& path);
    static bool CheckAliasIfOwner(const GPathName& path);

    // ---- Volumes ----
    static int GetVolumeType(const GPathName& path, bool flag);
    static bool IsOnSameVolume(const GPathName& a, const GPathName& b);
    static bool VolumeNameExists(const GString& name);
    // Not checked: the two paths go to the platform as they are.
    static bool IsSameFileOrFolder(const GPathName& a, const GPathName& b, bool flag);

    // ---- Programs and types ----
    // Only the first path is checked.
    static void FindRealExecutable(const GPathName& path, GPathName& result);
    static void GetApplicationVersion(const GPathName& path, int& major, int& minor);
    static const GFileType* GetFileTypePtr(const GPathName& path);
    static void SetFileType(GPathName& path, const GFileType& type, bool useTypeExtension);

    // ---- Well-known folders (no check) ----
    static void GetDebugFolder(GPathName& path);
    static void GetApplicationPath(GPathName& path);
    // The program's own executable file.
    static void GetDllPath(GPathName& path);
    static void GetCurrentFolder(GPathName& path);
    static void GetTrashFolder(GPathName& path);
    static void GetUserHomeFolder(GPathName& path);
    static void GetUserDocumentsFolder(GPathName& path);
    static void GetApplicationsFolder(GPathName& path);
    static void GetDesktopFolder(GPathName& path);
    static void GetCommonAppDataFolder(GPathName& path);
    static void GetUserApplicationDataFolder(GPathName& path);
    static void GetSystemFolder(GPathName& path);
    static void GetResourceFolder(GPathName& path);
    static void GetGlobalSystemFolder(GPathName& path);
    static void GetGlobalTempFolder(GPathName& path);
    static void GetGlobalPreferenceFolder(GPathName& path);
    static void GetUserPreferenceFolder(GPathName& path);

    // ---- Special paths ----
    // Sets or replaces the id's entry.
    static void AddSpecialPath(int id, const GPathName& path);
    // The id's entry; the first request of an id computes and stores its
    // default (an empty path for an id without one).
    static GPathName GetSpecialPath(int id);
    static void SetSpecialPathToDefault(int id);
    // The next GetSpecialPath of the id computes the default again.
    static void RemoveSpecialPath(int id);
    static void RemoveAllSpecialPaths();

private:
    static void CreateUniqueObject(const GPathName& nameTemplate, bool isFile, GPathName& result,
        const GFileType* type, bool useTypeExtension);
};

using GFileSystem = GFileSystemBase<PMacFileSystemImp>;

extern template class GFileSystemBase<PMacFileSystemImp>;
