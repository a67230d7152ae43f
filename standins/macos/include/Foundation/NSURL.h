// File URLs and their resource values, the Foundation stand-in over POSIX.
//
// A file URL holds an absolute POSIX path (a relative one is taken from the
// current folder when the URL is made). Resource values describe the item
// itself: a symbolic link is read as the link, not as what it points to.
//
// How the Mac-only values live on Linux:
// - An alias is a symbolic link: "is alias file" and "is symbolic link" are
//   the same; resolving an alias follows the link chain; the bookmark data of
//   an alias is the absolute path of its target; writing an alias file makes
//   an absolute symbolic link.
// - The hidden flag, the lock flag ("user immutable"), the type and creator
//   codes, a set creation date, the label colour and the custom icon are user
//   extended attributes (NSExtendedAttributeNames below). Where the file
//   system does not support them (or the item is a link, which Linux gives no
//   user attributes), they read as absent and writing them does nothing.
//   A name beginning with "." is hidden whatever its flag, as on macOS.
// - The creation date is the set one, else the file system's birth time,
//   else the modification time.
// - Volumes are "/" (the start-up volume, named by the setting
//   OSTREL_STARTUP_VOLUME, "Macintosh HD" when unset) and each folder under
//   "/Volumes"; an item belongs to the one whose mount point is the longest
//   prefix of its path. A volume is local unless its file system is a network
//   one; only the start-up volume is internal; none is removable; none has a
//   URL for remounting. The volume identifier tells both the emulated volume
//   and the real device apart, so items with equal identifiers can be moved
//   by a rename.
// - A folder is a package when its extension is one that macOS shows as a
//   single item (app, bundle, plugin, kext, ...).
#pragma once

#include <Foundation/NSDate.h>
#include <Foundation/NSError.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Bookmark data: here, the absolute path of the target.
using NSData = std::string;

struct NSFileResourceIdentifier {
    uint64_t fDevice = 0;
    uint64_t fInode = 0;
};

inline bool operator==(const NSFileResourceIdentifier& a, const NSFileResourceIdentifier& b)
{
    return a.fDevice == b.fDevice && a.fInode == b.fInode;
}
inline bool operator!=(const NSFileResourceIdentifier& a, const NSFileResourceIdentifier& b)
{
    return !(a == b);
}

enum NSURLResourceKey {
    // bool
    NSURLIsAliasFileKey,
    NSURLIsDirectoryKey,
    NSURLIsRegularFileKey,
    NSURLIsSymbolicLinkKey,
    NSURLIsHiddenKey,
    NSURLIsUserImmutableKey,
    NSURLIsReadableKey,
    NSURLIsWritableKey,
    NSURLIsExecutableKey,
    NSURLIsPackageKey,
    NSURLVolumeIsLocalKey,
    NSURLVolumeIsInternalKey,
    NSURLVolumeIsRemovableKey,
    NSURLVolumeIsReadOnlyKey,
    // NSDate
    NSURLCreationDateKey,
    NSURLContentModificationDateKey,
    // std::string (texts and opaque data)
    NSURLLabelColorKey,
    NSURLCustomIconKey,
    NSURLVolumeNameKey,
    NSURLVolumeIdentifierKey,
    NSURLVolumeURLForRemountingKey,
    NSURLPathKey,
    // NSFileResourceIdentifier
    NSURLFileResourceIdentifierKey,
};

enum : unsigned long {
    NSURLBookmarkResolutionWithoutUI = 1UL << 8,
    NSURLBookmarkCreationSuitableForBookmarkFile = 1UL << 10,
};

// The user extended attributes that hold the Mac-only values.
namespace NSExtendedAttributeNames {
extern const char* const cHidden; // "1" when set
extern const char* const cLocked; // "1" when set
extern const char* const cTypeCode; // 4 bytes, most significant first
extern const char* const cCreatorCode; // 4 bytes, most significant first
extern const char* const cCreationDate; // "<seconds> <nanoseconds>" since 1970, UTC
extern const char* const cLabelColor; // opaque
extern const char* const cCustomIcon; // opaque
} // namespace NSExtendedAttributeNames

class NSURL {
public:
    // None for an empty path, a path holding NUL, or a relative path when the
    // current folder cannot be read.
    static std::optional<NSURL> fileURLWithPath(const std::string& path);

    // The absolute path, without a trailing "/" (but for "/"), UTF-8.
    const std::string& path() const { return fPath; }
    const std::string& fileSystemRepresentation() const { return fPath; }
    std::string lastPathComponent() const;
    // "file://" and the path with every byte outside the unreserved set and
    // "/" percent-escaped; a folder (when the URL was made) ends with "/".
    std::string absoluteString() const;

    // Whether the item exists (a dangling link exists).
    bool checkResourceIsReachable(NSError* error) const;

    // Resource values. Each overload serves the keys of its type (see the
    // key list); another key fails with EINVAL. A value the item does not
    // have (no label, no set codes, no remount URL) is read as none.
    bool getResourceValue(std::optional<bool>& value, NSURLResourceKey key, NSError* error) const;
    bool getResourceValue(std::optional<NSDate>& value, NSURLResourceKey key, NSError* error) const;
    bool getResourceValue(std::optional<std::string>& value, NSURLResourceKey key, NSError* error) const;
    bool getResourceValue(
        std::optional<NSFileResourceIdentifier>& value, NSURLResourceKey key, NSError* error) const;

    // Writable: the hidden and lock flags (bool), the two dates (NSDate), the
    // label colour and custom icon (data; empty removes them).
    bool setResourceValue(bool value, NSURLResourceKey key, NSError* error) const;
    bool setResourceValue(const NSDate& value, NSURLResourceKey key, NSError* error) const;
    bool setResourceValue(const std::string& value, NSURLResourceKey key, NSError* error) const;

    // Values read ahead (directory listings) are kept until this is called.
    void removeAllCachedResourceValues() { fCachedFlags.clear(); }

    // ---- Aliases ----

    // The item the alias chain at `url` ends in (the URL itself when it is
    // no alias). The target's folders are resolved through links. Fails
    // with ENOENT when the target is missing and ELOOP for a loop.
    static std::optional<NSURL> URLByResolvingAliasFileAtURL(
        const NSURL& url, unsigned long options, NSError* error);
    // The bookmark data kept in the alias file at `url` (EINVAL when it is no
    // alias); present also when the target is gone.
    static std::optional<NSData> bookmarkDataWithContentsOfURL(const NSURL& url, NSError* error);
    // NSURLPathKey of bookmark data (resourceValuesForKeys:fromBookmarkData:).
    static std::optional<std::string> resourceValueForKeyFromBookmarkData(
        NSURLResourceKey key, const NSData& bookmark);
    // Bookmark data of this item; fails when it is not there.
    std::optional<NSData> bookmarkDataWithOptions(unsigned long options, NSError* error) const;
    // Writes an alias file at `url`; fails with EEXIST when something is there.
    static bool writeBookmarkData(
        const NSData& bookmark, const NSURL& url, unsigned long options, NSError* error);

private:
    friend class NSBundle;
    friend class NSFileManager;

    explicit NSURL(std::string absolutePath);
    void CacheFlag(NSURLResourceKey key, bool value);

    std::string fPath;
    bool fIsDirectory = false;
    std::vector<std::pair<NSURLResourceKey, bool>> fCachedFlags;
};
