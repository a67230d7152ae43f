/*
 * Wraps an absolute POSIX path as a file URL and answers resource queries from lstat, statx,
 * statfs, statvfs, access checks and user extended attributes stored under fixed names. Hidden,
 * locked, label, icon and creation-date values live in those attributes. Alias files are symbolic
 * links, and bookmarks are absolute path strings. Most getters and setters lstat the item first,
 * so a missing item reports its errno through NSErrorReport, and unsupported keys report EINVAL.
 * fIsDirectory is decided once, at construction.
 */
#include <Foundation/NSURL.h>

#include <Foundation/NSStringMethods.h>

#include "FoundationPosix.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace NSExtendedAttributeNames {
// The "user." prefix puts these names in the extended-attribute namespace that Linux lets a file's
// owner write.
const char* const cHidden = "user.ostrel.hidden";
const char* const cLocked = "user.ostrel.locked";
const char* const cTypeCode = "user.ostrel.type";
const char* const cCreatorCode = "user.ostrel.creator";
// Holds "seconds nanoseconds" as decimal text, written by setResourceValue and read back by
// ParseDate.
const char* const cCreationDate = "user.ostrel.created";
const char* const cLabelColor = "user.ostrel.label";
const char* const cCustomIcon = "user.ostrel.icon";
} // namespace NSExtendedAttributeNames

namespace {

// Link chains longer than this count as loops, as the kernel counts them.
const int cMaxLinkHops = 40;

// Extensions of folders that macOS shows as single items.
const char* const cPackageExtensions[]
    = {"app", "appex", "bundle", "component", "kext", "mpkg", "pkg", "plugin", "rtfd", "xpc"};

// File systems that are not on this machine.
const unsigned long cNetworkFileSystems[] = {
    NFS_SUPER_MAGIC, SMB_SUPER_MAGIC,
    0xFF534D42UL, // CIFS
    0xFE534D42UL, // SMB2
    CODA_SUPER_MAGIC, AFS_SUPER_MAGIC,
    0x6B414653UL, // kAFS
    0x65735546UL, // FUSE (sshfs and its kin; counted as remote)
    0x01021997UL, // 9P
};

// Does not follow links, so a link is described by itself. A failure is handed to NSErrorReport
// along with errno and the path, and NSErrorReport's result is returned.
bool Lstat(const std::string& path, struct stat& info, NSError* error)
{
    if (::lstat(path.c_str(), &info) != 0)
        return NSErrorReport(error, errno, path);
    return true;
}

// The extension is compared after lowercasing, so a folder "Mail.APP" counts. Names like ".app"
// (dot first) or "name." (dot last) never count, and neither does any non-folder.
bool IsPackageFolder(const std::string& path, const struct stat& info)
{
    if (!S_ISDIR(info.st_mode))
        return false;
    const std::string leaf = nsposix::LeafOf(path);
    const size_t dot = leaf.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == leaf.size())
        return false;
    const std::string extension = NSStringLowercaseString(leaf.substr(dot + 1));
    return std::find_if(std::begin(cPackageExtensions), std::end(cPackageExtensions), [&](const char* known) {
        return extension == known;
    }) != std::end(cPackageExtensions);
}

// A flag attribute: set when it holds "1".
bool ReadFlag(const std::string& path, const char* name, bool& value, NSError* error)
{
    std::string text;
    const int found = nsposix::GetAttribute(path, name, text);
    // A negative result is an error. A missing attribute, or any value other than exactly "1",
    // reads as false.
    if (found < 0)
        return NSErrorReport(error, errno, path);
    value = found == 1 && text == "1";
    return true;
}

bool WriteFlag(const std::string& path, const char* name, bool value, NSError* error)
{
    // Clearing removes the attribute instead of writing "0", and a later ReadFlag treats both the
    // same.
    const int result = value ? nsposix::SetAttribute(path, name, "1") : nsposix::RemoveAttribute(path, name);
    if (result != 0)
        return NSErrorReport(error, errno, path);
    return true;
}

bool ReadOptionalAttribute(
    const std::string& path, const char* name, std::optional<std::string>& value, NSError* error)
{
    std::string text;
    const int found = nsposix::GetAttribute(path, name, text);
    if (found < 0)
        return NSErrorReport(error, errno, path);
    // An absent attribute is a success with nullopt, not an error.
    value = found == 1 ? std::optional<std::string>(text) : std::nullopt;
    return true;
}

bool ParseDate(const std::string& text, NSDate& date)
{
    long long seconds = 0;
    long nanoseconds = 0;
    char extra = 0;
    // Exactly two fields must match. The trailing %c turns "5 10x" into three matches and "5" into
    // one, and both are rejected.
    if (std::sscanf(text.c_str(), "%lld %ld%c", &seconds, &nanoseconds, &extra) != 2)
        return false;
    if (nanoseconds < 0 || nanoseconds > 999999999L)
        return false;
    date = NSDate::dateWithTimeIntervalSince1970(seconds, static_cast<int32_t>(nanoseconds));
    return true;
}

NSDate DateOf(const struct timespec& time)
{
    return NSDate::dateWithTimeIntervalSince1970(time.tv_sec, static_cast<int32_t>(time.tv_nsec));
}

bool ReadCreationDate(const std::string& path, const struct stat& info, NSDate& date, NSError* error)
{
    std::string text;
    const int found = nsposix::GetAttribute(path, NSExtendedAttributeNames::cCreationDate, text);
    if (found < 0)
        return NSErrorReport(error, errno, path);
    // The order is: the stored attribute, then the file system's birth time, then the modification
    // time. An unparsable attribute falls through without an error.
    if (found == 1 && ParseDate(text, date))
        return true;
    struct statx extended;
    // AT_SYMLINK_NOFOLLOW matches the lstat used elsewhere. stx_mask is checked because a file
    // system may return no birth time even when it is asked for.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0
        && (extended.stx_mask & STATX_BTIME)) {
        date = NSDate::dateWithTimeIntervalSince1970(
            extended.stx_btime.tv_sec, static_cast<int32_t>(extended.stx_btime.tv_nsec));
        return true;
    }
    // No birth time kept: the oldest time the item has.
    date = DateOf(info.st_mtim);
    return true;
}

bool IsNetworkFileSystem(const std::string& path)
{
    struct statfs info;
    // If statfs fails the path is treated as local.
    if (::statfs(path.c_str(), &info) != 0)
        return false;
    const unsigned long type = static_cast<unsigned long>(info.f_type);
    return std::find(std::begin(cNetworkFileSystems), std::end(cNetworkFileSystems), type)
        != std::end(cNetworkFileSystems);
}

bool IsReadOnlyFileSystem(const std::string& path, bool& readOnly, NSError* error)
{
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) {
        // A dangling link: the file system that holds the link.
        if (errno != ENOENT || ::statvfs(nsposix::ParentOf(path).c_str(), &info) != 0)
            return NSErrorReport(error, errno, path);
    }
    // ST_RDONLY reflects how the file system is mounted, not the item's own permission bits.
    readOnly = (info.f_flag & ST_RDONLY) != 0;
    return true;
}

bool IsSafeInURL(unsigned char c)
{
    // Letters, digits and these punctuation marks pass unescaped. The slash stays, so path
    // separators remain readable.
    return std::isalnum(c)
        || std::string("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string::npos;
}

} // namespace

NSURL::NSURL(std::string absolutePath)
    : fPath(std::move(absolutePath))
{
    struct stat info;
    // stat follows links, so a link to a folder also gets a trailing slash in absoluteString. A
    // missing path counts as not a folder.
    fIsDirectory = ::stat(fPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<NSURL> NSURL::fileURLWithPath(const std::string& path)
{
    // An embedded NUL would cut the path short in every C call, so such input is refused.
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    std::string absolute = nsposix::MakeAbsolute(path);
    if (absolute.empty())
        return std::nullopt;
    // MakeAbsolute returning an empty string means the path could not be made absolute.
    return NSURL(std::move(absolute));
}

std::string NSURL::lastPathComponent() const
{
    // The root path keeps "/" as its own last component.
    return fPath == "/" ? fPath : nsposix::LeafOf(fPath);
}

std::string NSURL::absoluteString() const
{
    static const char cHex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : fPath) {
        if (IsSafeInURL(c)) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            // The high nibble comes first. For example, byte 0xC3 becomes "%C3" and a space
            // becomes "%20".
            text += cHex[c >> 4];
            text += cHex[c & 0xF];
        }
    }
    // The check avoids a doubled slash when the path, such as "/", already ends in one.
    if (fIsDirectory && text.back() != '/')
        text += '/';
    return text;
}

bool NSURL::checkResourceIsReachable(NSError* error) const
{
    struct stat info;
    return Lstat(fPath, info, error);
}

// Cached flags are answered before any disk access and never expire. If a key is cached twice, the
// first entry wins because the lookup returns at its first match.
void NSURL::CacheFlag(NSURLResourceKey key, bool value)
{
    fCachedFlags.emplace_back(key, value);
}

bool NSURL::getResourceValue(std::optional<bool>& value, NSURLResourceKey key, NSError* error) const
{
    for (const auto& cached : fCachedFlags) {
        if (cached.first == key) {
            value = cached.second;
            return true;
        }
    }
    struct stat info;
    if (!Lstat(fPath, info, error))
        return false;
    bool flag = false;
    switch (key) {
    // Alias files are symbolic links here, so both keys test the same lstat mode.
    case NSURLIsAliasFileKey:
    case NSURLIsSymbolicLinkKey:
        flag = S_ISLNK(info.st_mode);
        break;
    case NSURLIsDirectoryKey:
        flag = S_ISDIR(info.st_mode);
        break;
    case NSURLIsRegularFileKey:
        flag = S_ISREG(info.st_mode);
        break;
    case NSURLIsHiddenKey:
        if (!ReadFlag(fPath, NSExtendedAttributeNames::cHidden, flag, error))
            return false;
        // The item is hidden if the attribute is set or its leaf starts with a dot. The root path
        // is excluded from the dot test.
        flag = flag || (fPath != "/" && nsposix::LeafOf(fPath).compare(0, 1, ".") == 0);
        break;
    case NSURLIsUserImmutableKey:
        if (!ReadFlag(fPath, NSExtendedAttributeNames::cLocked, flag, error))
            return false;
        break;
    case NSURLIsReadableKey:
    case NSURLIsWritableKey:
    case NSURLIsExecutableKey: {
        const int mode = key == NSURLIsReadableKey ? R_OK : key == NSURLIsWritableKey ? W_OK : X_OK;
        // Denials, a read-only file system, a busy executable or a dangling link mean the flag is
        // false. Any other errno is a real failure.
        if (nsposix::Access(fPath, mode) == 0)
            flag = true;
        else if (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY || errno == ENOENT)
            flag = false; // ENOENT: a dangling link, which cannot be used either
        else
            return NSErrorReport(error, errno, fPath);
        break;
    }
    case NSURLIsPackageKey:
        flag = IsPackageFolder(fPath, info);
        break;
    case NSURLVolumeIsLocalKey:
        flag = !IsNetworkFileSystem(fPath);
        break;
    case NSURLVolumeIsInternalKey:
        // An item counts as internal only if its emulated volume is mounted at "/" and it is not
        // on a network file system.
        flag = nsposix::VolumeOf(fPath).fMountPoint == "/" && !IsNetworkFileSystem(fPath);
        break;
    case NSURLVolumeIsRemovableKey:
        // No volume is ever reported as removable.
        flag = false;
        break;
    case NSURLVolumeIsReadOnlyKey:
        if (!IsReadOnlyFileSystem(fPath, flag, error))
            return false;
        break;
    default:
        return NSErrorReport(error, EINVAL, fPath);
    }
    value = flag;
    return true;
}

bool NSURL::getResourceValue(std::optional<NSDate>& value, NSURLResourceKey key, NSError* error) const
{
    struct stat info;
    if (!Lstat(fPath, info, error))
        return false;
    NSDate date;
    switch (key) {
    case NSURLCreationDateKey:
        if (!ReadCreationDate(fPath, info, date, error))
            return false;
        break;
    case NSURLContentModificationDateKey:
        date = DateOf(info.st_mtim);
        break;
    default:
        return NSErrorReport(error, EINVAL, fPath);
    }
    value = date;
    return true;
}

bool NSURL::getResourceValue(std::optional<std::string>& value, NSURLResourceKey key, NSError* error) const
{
    struct stat info;
    if (!Lstat(fPath, info, error))
        return false;
    switch (key) {
    case NSURLLabelColorKey:
        return ReadOptionalAttribute(fPath, NSExtendedAttributeNames::cLabelColor, value, error);
    case NSURLCustomIconKey:
        return ReadOptionalAttribute(fPath, NSExtendedAttributeNames::cCustomIcon, value, error);
    case NSURLVolumeNameKey:
        value = nsposix::VolumeOf(fPath).fName;
        return true;
    case NSURLVolumeIdentifierKey:
        // The emulated volume and the real device: items with equal
        // identifiers lie on one file system.
        value = nsposix::VolumeOf(fPath).fMountPoint + "\n"
            + std::to_string(static_cast<uint64_t>(info.st_dev));
        return true;
    case NSURLVolumeURLForRemountingKey:
        // This key always succeeds with no value.
        value = std::nullopt;
        return true;
    case NSURLPathKey:
        value = fPath;
        return true;
    default:
        return NSErrorReport(error, EINVAL, fPath);
    }
}

bool NSURL::getResourceValue(
    std::optional<NSFileResourceIdentifier>& value, NSURLResourceKey key, NSError* error) const
{
    // The key is checked before lstat, so a wrong key reports EINVAL even for a missing item.
    if (key != NSURLFileResourceIdentifierKey)
        return NSErrorReport(error, EINVAL, fPath);
    struct stat info;
    if (!Lstat(fPath, info, error))
        return false;
    NSFileResourceIdentifier identifier;
    identifier.fDevice = static_cast<uint64_t>(info.st_dev);
    // Device and inode together identify the item across hard links and renames within one file
    // system.
    identifier.fInode = static_cast<uint64_t>(info.st_ino);
    value = identifier;
    return true;
}

bool NSURL::setResourceValue(bool value, NSURLResourceKey key, NSError* error) const
{
    struct stat info;
    if (!Lstat(fPath, info, error))
        return false;
    switch (key) {
    case NSURLIsHiddenKey:
        return WriteFlag(fPath, NSExtendedAttributeNames::cHidden, value, error);
    case NSURLIsUserImmutableKey:
        return WriteFlag(fPath, NSExtendedAttributeNames::cLocked, value, error);
    default:
        return NSErrorReport(error, EINVAL, fPath);
    }
}

bool NSURL::setResourceValue(const NSDate& value, NSURLResourceKey key, NSError* error) const
{
    struct stat info;
    if (!Lstat(fPath, info, error))
        return false;
    switch (key) {
    case NSURLCreationDateKey: {
        // For example, 1.5 seconds is stored as "1 500000000", which ParseDate reads back.
        const std::string text = std::to_string(value.fSeconds) + " " + std::to_string(value.fNanoseconds);
        if (nsposix::SetAttribute(fPath, NSExtendedAttributeNames::cCreationDate, text) != 0)
            return NSErrorReport(error, errno, fPath);
        return true;
    }
    case NSURLContentModificationDateKey: {
        struct timespec times[2];
        times[0].tv_sec = 0;
        // UTIME_OMIT leaves the access time as it was, so only the modification time is set.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(value.fSeconds);
        times[1].tv_nsec = value.fNanoseconds;
        if (nsposix::SetTimes(fPath, times) != 0)
            return NSErrorReport(error, errno, fPath);
        return true;
    }
    default:
        return NSErrorReport(error, EINVAL, fPath);
    }
}

bool NSURL::setResourceValue(const std::string& value, NSURLResourceKey key, NSError* error) const
{
    struct stat info;
    if (!Lstat(fPath, info, error))
        return false;
    const char* name = nullptr;
    if (key == NSURLLabelColorKey)
        name = NSExtendedAttributeNames::cLabelColor;
    else if (key == NSURLCustomIconKey)
        name = NSExtendedAttributeNames::cCustomIcon;
    else
        return NSErrorReport(error, EINVAL, fPath);
    // An empty string removes the attribute, so reading it back gives nullopt, not "".
    const int result
        = value.empty() ? nsposix::RemoveAttribute(fPath, name) : nsposix::SetAttribute(fPath, name, value);
    if (result != 0)
        return NSErrorReport(error, errno, fPath);
    return true;
}

std::optional<NSURL> NSURL::URLByResolvingAliasFileAtURL(const NSURL& url, unsigned long, NSError* error)
{
    std::string path = url.fPath;
    struct stat info;
    if (!Lstat(path, info, error))
        return std::nullopt;
    if (!S_ISLNK(info.st_mode))
        return url;
    // Each hop reads the link, resolves a relative target against the link's own folder, and
    // normalises the result with ResolveFolders. For example, /a/l pointing to "b" becomes /a/b.
    // The first item that is not a link is the answer, and after cMaxLinkHops links ELOOP is
    // reported.
    for (int hop = 0; hop < cMaxLinkHops; ++hop) {
        std::string text;
        if (!nsposix::ReadLink(path, text)) {
            NSErrorReport(error, errno, path);
            return std::nullopt;
        }
        if (text.empty()) {
            NSErrorReport(error, ENOENT, path);
            return std::nullopt;
        }
        const std::string target = text[0] == '/' ? text : nsposix::Join(nsposix::ParentOf(path), text);
        path = nsposix::ResolveFolders(target);
        // A dangling target is reported as ENOENT against the target's path, not the original URL.
        if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
            NSErrorReport(error, path.empty() ? errno : ENOENT, target);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode))
            return NSURL(path);
    }
    NSErrorReport(error, ELOOP, url.fPath);
    return std::nullopt;
}

std::optional<NSData> NSURL::bookmarkDataWithContentsOfURL(const NSURL& url, NSError* error)
{
    // The item must be a link. Its target text, made absolute against the link's folder, is the
    // bookmark.
    std::string text;
    if (!nsposix::ReadLink(url.fPath, text)) {
        NSErrorReport(error, errno, url.fPath);
        return std::nullopt;
    }
    if (text.empty()) {
        NSErrorReport(error, EINVAL, url.fPath);
        return std::nullopt;
    }
    return text[0] == '/' ? text : nsposix::Join(nsposix::ParentOf(url.fPath), text);
}

std::optional<std::string> NSURL::resourceValueForKeyFromBookmarkData(
    NSURLResourceKey key, const NSData& bookmark)
{
    // Only the path key is answered, and only for an absolute bookmark.
    if (key != NSURLPathKey || bookmark.empty() || bookmark[0] != '/')
        return std::nullopt;
    return bookmark;
}

std::optional<NSData> NSURL::bookmarkDataWithOptions(unsigned long, NSError* error) const
{
    if (!checkResourceIsReachable(error))
        return std::nullopt;
    // The bookmark is just the stored path, given only while the item is reachable.
    return fPath;
}

bool NSURL::writeBookmarkData(const NSData& bookmark, const NSURL& url, unsigned long, NSError* error)
{
    // Requires an absolute path free of NUL bytes. The result is a symbolic link at url, which
    // URLByResolvingAliasFileAtURL later follows.
    if (bookmark.empty() || bookmark[0] != '/' || bookmark.find('\0') != std::string::npos)
        return NSErrorReport(error, EINVAL, url.fPath);
    if (nsposix::Symlink(bookmark, url.fPath) != 0)
        return NSErrorReport(error, errno, url.fPath);
    return true;
}
