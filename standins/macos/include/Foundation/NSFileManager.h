// The file manager of the Foundation stand-in, over POSIX.
//
// Where Linux behaves otherwise than macOS, the stand-in does what macOS
// does and never what would lose data:
// - creating a file or a folder never replaces or truncates what is there
//   (O_EXCL, mkdir) and leaves the mode to the umask;
// - a move never replaces an existing item (renameat2 with RENAME_NOREPLACE;
//   a file system without it gets a hard link and unlink for files) and
//   does not cross file systems (EXDEV);
// - removal of a folder takes everything inside it without following links;
// - an item whose lock flag is set is not removed, moved or replaced (EPERM),
//   as macOS refuses for a user-immutable item.
// See NSURL.h for aliases and the Mac-only attributes.
//
// Special folders: the user's domain lies in $HOME, the local domain under
// the setting OSTREL_LOCAL_ROOT ("/" when unset); the trash is "$HOME/.Trash".
//
// Calls that fail fill the optional NSError with the system's error number.
// No state is kept: any thread may use the manager.
#pragma once

#include <Foundation/NSError.h>
#include <Foundation/NSURL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum NSSearchPathDirectory : unsigned long {
    NSApplicationDirectory = 1,
    NSAdminApplicationDirectory = 4,
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSDesktopDirectory = 12,
    NSApplicationSupportDirectory = 14,
    NSTrashDirectory = 102,
};

enum NSSearchPathDomainMask : unsigned long {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
};

enum : unsigned long {
    NSDirectoryEnumerationSkipsHiddenFiles = 1UL << 2,
};

enum : unsigned long {
    NSFileManagerItemReplacementUsingNewMetadataOnly = 1UL << 0,
};

// The attributes of attributesOfItemAtPath and setAttributes. Reading fills
// the first three always and the codes when the item has them; writing sets
// the fields that hold a value.
struct NSFileAttributes {
    std::optional<uint32_t> fPosixPermissions; // NSFilePosixPermissions
    std::optional<uint32_t> fOwnerAccountID; // NSFileOwnerAccountID
    std::optional<uint32_t> fGroupOwnerAccountID; // NSFileGroupOwnerAccountID
    std::optional<uint32_t> fHFSCreatorCode; // NSFileHFSCreatorCode
    std::optional<uint32_t> fHFSTypeCode; // NSFileHFSTypeCode
};

class NSFileManager {
public:
    static NSFileManager& defaultManager();

    // Whether an item is there, links followed (a dangling link is not).
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;

    // A new file with the contents; EEXIST when anything is there already
    // (unlike macOS, which would replace it).
    bool createFileAtPath(const std::string& path, const NSData* contents, NSError* error) const;
    // EEXIST when something is at the URL, unless intermediate folders are
    // asked for and a folder is there.
    bool createDirectoryAtURL(const NSURL& url, bool withIntermediateDirectories, NSError* error) const;

    bool removeItemAtPath(const std::string& path, NSError* error) const;
    bool moveItemAtPath(const std::string& from, const std::string& to, NSError* error) const;
    bool moveItemAtURL(const NSURL& from, const NSURL& to, NSError* error) const;
    // Files with their mode (under the umask), contents, modification time
    // and user attributes; folders with everything inside; links as links.
    // EEXIST when something is at the destination.
    bool copyItemAtURL(const NSURL& from, const NSURL& to, NSError* error) const;
    // Moves the item into the user's trash under its own name, or with " 2",
    // " 3", ... before the extension when that is taken.
    bool trashItemAtURL(const NSURL& url, std::optional<NSURL>* resultingItemURL, NSError* error) const;
    // Puts `newItem` in the place of `originalItem` in one step. Without
    // NSFileManagerItemReplacementUsingNewMetadataOnly the original's mode
    // and user attributes are given to the new item first. Backups are not
    // made: a backup name fails with ENOTSUP.
    bool replaceItemAtURL(const NSURL& originalItem, const NSURL& newItem, const std::string* backupItemName,
        unsigned long options, std::optional<NSURL>* resultingItemURL, NSError* error) const;

    // Of the item itself (a link's own).
    std::optional<NSFileAttributes> attributesOfItemAtPath(const std::string& path, NSError* error) const;
    // Owner and group, then permissions (links followed for these), then the
    // codes. Stops at the first failure.
    bool setAttributes(const NSFileAttributes& attributes, const std::string& path, NSError* error) const;

    // The items of a folder in the order the system lists them, without "."
    // and "..". The flags among `keys` are read ahead with the listing.
    std::optional<std::vector<NSURL>> contentsOfDirectoryAtURL(const NSURL& url,
        const std::vector<NSURLResourceKey>& keys, unsigned long options, NSError* error) const;

    // The start-up volume, then the folders under "/Volumes" by name.
    std::vector<NSURL> mountedVolumeURLsIncludingResourceValuesForKeys(
        const std::vector<NSURLResourceKey>& keys, unsigned long options) const;

    // One domain at a time; `appropriateForURL` is not used. A folder the
    // domain does not have fails with ENOENT.
    std::optional<NSURL> URLForDirectory(NSSearchPathDirectory directory, NSSearchPathDomainMask domain,
        const NSURL* appropriateForURL, bool create, NSError* error) const;

    // Empty when it cannot be read.
    std::string currentDirectoryPath() const;

private:
    NSFileManager() = default;
};

// $HOME, else the password database's home folder.
std::string NSHomeDirectory();
// $TMPDIR, else "/tmp/"; always ends with "/".
std::string NSTemporaryDirectory();
