/*
 * Provides file-manager operations built on POSIX calls and the nsposix helpers. Paths are checked
 * with lstat, stat or fstatat, and most failures go through NSErrorReport, which fills the
 * caller's NSError when one is passed and returns false. Removal empties folders through
 * descriptors opened without following links, and copying recurses by lstat type. Moving, trashing
 * and replacing rely on rename calls that either refuse or allow replacing. Descriptor and Folder
 * close what they hold when their scope ends, and type and creator codes live in four-byte
 * extended attributes.
 */
#include <Foundation/NSFileManager.h>

#include "FoundationPosix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Trash folder name, joined to the home folder both by trashItemAtURL and for NSTrashDirectory.
const char cTrashFolder[] = ".Trash";
// Environment variable read by LocalRoot, which sets the base of the local domain in
// URLForDirectory.
const char cLocalRootSetting[] = "OSTREL_LOCAL_ROOT";
// Names tried in the trash before giving up.
const int cMaxTrashNames = 10000;

// Closes a descriptor or a folder stream when the scope ends.
class Descriptor {
public:
    // Takes ownership of fd. A negative value means there is nothing to close, so a failed open
    // can be wrapped directly.
    explicit Descriptor(int fd)
        : fFD(fd)
    {
    }
    ~Descriptor()
    {
        if (fFD >= 0)
            ::close(fFD);
    }
    // Copying is deleted so that one descriptor is never closed twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fFD; }

private:
    int fFD;
};

// Owns a DIR* the same way. closedir also closes the descriptor underneath, including one handed
// to fdopendir.
class Folder {
public:
    explicit Folder(DIR* folder)
        : fFolder(folder)
    {
    }
    ~Folder()
    {
        if (fFolder)
            ::closedir(fFolder);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    DIR* Get() const { return fFolder; }

private:
    DIR* fFolder;
};

// Checks the raw characters, so names such as "..x" or ".hidden" are kept.
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The names in a folder but "." and ".."; false when reading failed (errno
// tells why).
bool ReadNames(DIR* folder, std::vector<std::string>& names)
{
    // readdir returns null both at the end and on error, so errno is cleared first and read
    // afterwards to tell the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsDotOrDotDot(entry->d_name))
            names.push_back(entry->d_name);
    }
    return errno == 0;
}

// write may take fewer bytes than asked, so the loop advances past what it took. EINTR is retried,
// and any other error returns false with errno left by write.
bool WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// An unset variable and an empty one both give /.
std::string LocalRoot()
{
    const char* root = std::getenv(cLocalRootSetting);
    return (root && *root) ? std::string(root) : std::string("/");
}

// Takes everything inside the open folder `fd` (shown as `path` in errors),
// never following a link: links are removed as links.
bool RemoveContents(int fd, const std::string& path, NSError* error)
{
    // fdopendir takes over the descriptor it gets, and closedir would close it. A duplicate is
    // therefore listed, so fd stays open for fstatat and UnlinkAt below.
    const int listFD = ::dup(fd);
    if (listFD < 0)
        return NSErrorReport(error, errno, path);
    Folder folder(::fdopendir(listFD));
    if (!folder.Get()) {
        // On failure fdopendir does not take listFD, so it is closed here. errno is saved first
        // because close may change it.
        const int openError = errno;
        ::close(listFD);
        return NSErrorReport(error, openError, path);
    }
    // All names are read before anything is removed, so unlinking does not disturb the listing.
    std::vector<std::string> names;
    if (!ReadNames(folder.Get(), names))
        return NSErrorReport(error, errno, path);
    for (const std::string& name : names) {
        const std::string itemPath = nsposix::Join(path, name);
        struct stat info;
        // Each entry is looked at relative to fd without following links, so a link is handled as
        // the link itself.
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone already
            return NSErrorReport(error, errno, itemPath);
        }
        // A locked item stops the whole removal with EPERM, and entries removed before it stay
        // removed.
        if (nsposix::IsLocked(itemPath))
            return NSErrorReport(error, EPERM, itemPath);
        // A subfolder is emptied first through its own no-follow descriptor, since AT_REMOVEDIR
        // needs the folder empty. Recursion goes as deep as the tree.
        if (S_ISDIR(info.st_mode)) {
            Descriptor child(nsposix::OpenFolderNoFollow(fd, name.c_str()));
            if (child.Get() < 0)
                return NSErrorReport(error, errno, itemPath);
            if (!RemoveContents(child.Get(), itemPath, error))
                return false;
        }
        if (nsposix::UnlinkAt(fd, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0)
            return NSErrorReport(error, errno, itemPath);
    }
    return true;
}

// Copies every user extended attribute by name. A get result of 1 means a value was read; any
// other non-negative result copies nothing for that name.
bool CopyAttributes(const std::string& from, const std::string& to, NSError* error)
{
    std::vector<std::string> names;
    if (nsposix::ListUserAttributes(from, names) != 0)
        return NSErrorReport(error, errno, from);
    for (const std::string& name : names) {
        std::string value;
        const int found = nsposix::GetAttribute(from, name.c_str(), value);
        if (found < 0)
            return NSErrorReport(error, errno, from);
        if (found == 1 && nsposix::SetAttribute(to, name.c_str(), value) != 0)
            return NSErrorReport(error, errno, to);
    }
    return true;
}

bool CopyFile(const std::string& from, const std::string& to, const struct stat& info, NSError* error)
{
    // O_NOFOLLOW refuses a source that is a link. CopyItem already handles links on their own
    // path.
    Descriptor source(nsposix::Open(from, O_RDONLY | O_NOFOLLOW));
    if (source.Get() < 0)
        return NSErrorReport(error, errno, from);
    // Exclusive: an item at the destination is never written over, and the
    // umask may take permissions away but nothing is added.
    Descriptor target(nsposix::Open(to, O_WRONLY | O_CREAT | O_EXCL, info.st_mode & 0777));
    if (target.Get() < 0)
        return NSErrorReport(error, errno, to);
    // Copies in 64 KiB blocks. A read of 0 means the end, and EINTR is retried.
    std::vector<char> buffer(64 * 1024);
    bool copied = true;
    int copyError = 0;
    for (;;) {
        const ssize_t read = ::read(source.Get(), buffer.data(), buffer.size());
        if (read == 0)
            break;
        if (read < 0) {
            if (errno == EINTR)
                continue;
            copied = false;
            copyError = errno;
            break;
        }
        if (!WriteAll(target.Get(), buffer.data(), static_cast<size_t>(read))) {
            copied = false;
            copyError = errno;
            break;
        }
    }
    if (copied) {
        // Access and modification times are taken from the source and set on the open descriptor
        // after all writes, so no later write changes them.
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(target.Get(), times) != 0) {
            copied = false;
            copyError = errno;
        }
    }
    if (!copied) {
        // The half-written copy is ours: it was created above.
        ::unlink(to.c_str());
        return NSErrorReport(error, copyError, to);
    }
    // Extended attributes are copied after the data. If this step fails, the copied file stays at
    // the destination and the error is returned.
    return CopyAttributes(from, to, error);
}

// Copies one item by its lstat type. A link is recreated from its text, a regular file goes to
// CopyFile, a folder is made and filled recursively, and anything else fails with ENOTSUP. Each
// path requires that the destination does not exist yet.
bool CopyItem(const std::string& from, const std::string& to, NSError* error)
{
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0)
        return NSErrorReport(error, errno, from);
    if (S_ISLNK(info.st_mode)) {
        std::string text;
        if (!nsposix::ReadLink(from, text))
            return NSErrorReport(error, errno, from);
        if (nsposix::Symlink(text, to) != 0)
            return NSErrorReport(error, errno, to);
        return true;
    }
    if (S_ISREG(info.st_mode))
        return CopyFile(from, to, info, error);
    if (!S_ISDIR(info.st_mode))
        return NSErrorReport(error, ENOTSUP, from);

    // The copy must take its contents before it gets a mode that may keep
    // its owner out; afterwards it loses what the original lacks.
    if (nsposix::Mkdir(to, (info.st_mode & 0777) | S_IRWXU) != 0)
        return NSErrorReport(error, errno, to);
    Folder folder(nsposix::OpenFolder(from));
    if (!folder.Get())
        return NSErrorReport(error, errno, from);
    std::vector<std::string> names;
    if (!ReadNames(folder.Get(), names))
        return NSErrorReport(error, errno, from);
    for (const std::string& name : names) {
        if (!CopyItem(nsposix::Join(from, name), nsposix::Join(to, name), error))
            return false;
    }
    if (!CopyAttributes(from, to, error))
        return false;
    // Worked through: an original of 0555 is created as 0755 under a 022 umask. missing is then
    // 0200, so the chmod brings the copy back to 0555.
    const mode_t missing = S_IRWXU & ~info.st_mode;
    struct stat made;
    if (missing && ::lstat(to.c_str(), &made) == 0
        && nsposix::Chmod(to, made.st_mode & 07777 & ~missing) != 0)
        return NSErrorReport(error, errno, to);
    // Times are set last because adding entries above changes the folder's modification time.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (nsposix::SetTimes(to, times) != 0)
        return NSErrorReport(error, errno, to);
    return true;
}

// Splits at the last dot, and a dot at the start is not an extension. "a.tar.gz" gives "a.tar" and
// ".gz"; ".profile" gives ".profile" and nothing.
void SplitExtension(const std::string& name, std::string& stem, std::string& extension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        stem = name;
        extension.clear();
    } else {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
}

// A code of zero removes the attribute. Any other code is stored as four big-endian bytes, so
// 0x11223344 becomes 11 22 33 44.
bool StoreCode(const std::string& path, const char* name, uint32_t code, NSError* error)
{
    int result;
    if (code == 0) {
        result = nsposix::RemoveAttribute(path, name);
    } else {
        const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
            static_cast<char>(code >> 8), static_cast<char>(code)};
        result = nsposix::SetAttribute(path, name, std::string(bytes, 4));
    }
    if (result != 0)
        return NSErrorReport(error, errno, path);
    return true;
}

// Only a read error fails. A missing attribute, or one that is not exactly four bytes long, leaves
// code as it was.
bool LoadCode(const std::string& path, const char* name, std::optional<uint32_t>& code, NSError* error)
{
    std::string value;
    const int found = nsposix::GetAttribute(path, name, value);
    if (found < 0)
        return NSErrorReport(error, errno, path);
    if (found == 1 && value.size() == 4) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
        code = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    }
    return true;
}

// Creates each folder of path from the top with mode 0777. An existing item is accepted only if
// stat, which follows links, shows a folder. Otherwise the last component reports EEXIST and an
// earlier one reports ENOTDIR. An empty path succeeds without doing anything.
bool MakeFolders(const std::string& path, NSError* error)
{
    // Each missing folder on the way, from the top.
    size_t position = 1;
    // Worked through for "/a/b": searching from 1 finds the slash at 2 and makes "/a", then finds
    // none and makes "/a/b". Starting at 1 keeps a leading slash from producing an empty first
    // part.
    for (;;) {
        const size_t slash = path.find('/', position);
        const std::string partial = slash == std::string::npos ? path : path.substr(0, slash);
        if (!partial.empty() && nsposix::Mkdir(partial, 0777) != 0) {
            if (errno != EEXIST)
                return NSErrorReport(error, errno, partial);
            struct stat info;
            if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return NSErrorReport(error, slash == std::string::npos ? EEXIST : ENOTDIR, partial);
        }
        if (slash == std::string::npos)
            return true;
        position = slash + 1;
    }
}

} // namespace

// One shared instance, built on the first call. C++ runs that construction only once, even across
// threads.
NSFileManager& NSFileManager::defaultManager()
{
    static NSFileManager sManager;
    return sManager;
}

// stat follows links, so a link to a missing item reports false. isDirectory is written only on
// success.
bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(info.st_mode);
    return true;
}

// O_EXCL makes an existing item fail with EEXIST. Null contents leave an empty file, and a failed
// write removes the file just created.
bool NSFileManager::createFileAtPath(const std::string& path, const NSData* contents, NSError* error) const
{
    if (path.empty())
        return NSErrorReport(error, ENOENT, path);
    Descriptor file(nsposix::Open(path, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (file.Get() < 0)
        return NSErrorReport(error, errno, path);
    if (contents && !WriteAll(file.Get(), contents->data(), contents->size())) {
        const int writeError = errno;
        ::unlink(path.c_str());
        return NSErrorReport(error, writeError, path);
    }
    return true;
}

// Without intermediate folders, a single Mkdir is done. It fails if the parent is missing or the
// item already exists.
bool NSFileManager::createDirectoryAtURL(
    const NSURL& url, bool withIntermediateDirectories, NSError* error) const
{
    if (withIntermediateDirectories)
        return MakeFolders(url.path(), error);
    if (nsposix::Mkdir(url.path(), 0777) != 0)
        return NSErrorReport(error, errno, url.path());
    return true;
}

// Uses lstat, so a link to a folder is unlinked instead of its target being emptied. A real folder
// is opened without following links, emptied by RemoveContents, then removed by path.
bool NSFileManager::removeItemAtPath(const std::string& path, NSError* error) const
{
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return NSErrorReport(error, path.empty() ? ENOENT : errno, path);
    if (nsposix::IsLocked(path))
        return NSErrorReport(error, EPERM, path);
    if (S_ISDIR(info.st_mode)) {
        Descriptor folder(nsposix::OpenFolderNoFollow(AT_FDCWD, path.c_str()));
        if (folder.Get() < 0)
            return NSErrorReport(error, errno, path);
        if (!RemoveContents(folder.Get(), path, error))
            return false;
        if (nsposix::Rmdir(path) != 0)
            return NSErrorReport(error, errno, path);
        return true;
    }
    if (nsposix::Unlink(path) != 0)
        return NSErrorReport(error, errno, path);
    return true;
}

bool NSFileManager::moveItemAtPath(const std::string& from, const std::string& to, NSError* error) const
{
    struct stat info;
    if (from.empty() || ::lstat(from.c_str(), &info) != 0)
        return NSErrorReport(error, from.empty() ? ENOENT : errno, from);
    if (to.empty())
        return NSErrorReport(error, ENOENT, to);
    if (nsposix::IsLocked(from))
        return NSErrorReport(error, EPERM, from);
    // RenameNoReplace refuses an existing destination. EEXIST is reported against to, and any
    // other error against from.
    if (nsposix::RenameNoReplace(from, to) != 0)
        return NSErrorReport(error, errno, errno == EEXIST ? to : from);
    return true;
}

bool NSFileManager::moveItemAtURL(const NSURL& from, const NSURL& to, NSError* error) const
{
    return moveItemAtPath(from.path(), to.path(), error);
}

bool NSFileManager::copyItemAtURL(const NSURL& from, const NSURL& to, NSError* error) const
{
    return CopyItem(from.path(), to.path(), error);
}

// Moves the item into the home trash without replacing anything, using the first free name among
// "stem", "stem 2", "stem 3" and so on. A second "Report.txt" therefore arrives as "Report 2.txt".
// After cMaxTrashNames tries it fails with EEXIST.
bool NSFileManager::trashItemAtURL(
    const NSURL& url, std::optional<NSURL>* resultingItemURL, NSError* error) const
{
    struct stat info;
    if (::lstat(url.path().c_str(), &info) != 0)
        return NSErrorReport(error, errno, url.path());
    if (nsposix::IsLocked(url.path()))
        return NSErrorReport(error, EPERM, url.path());
    const std::string trash = nsposix::Join(NSHomeDirectory(), cTrashFolder);
    // A missing trash folder is created readable only by its owner, and an existing one is reused.
    if (nsposix::Mkdir(trash, 0700) != 0 && errno != EEXIST)
        return NSErrorReport(error, errno, trash);
    // Only a real folder: a link there would lead the item elsewhere.
    if (::lstat(trash.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return NSErrorReport(error, ENOTDIR, trash);
    std::string stem;
    std::string extension;
    SplitExtension(url.lastPathComponent(), stem, extension);
    for (int n = 1; n <= cMaxTrashNames; ++n) {
        const std::string name = n == 1 ? stem + extension : stem + " " + std::to_string(n) + extension;
        const std::string target = nsposix::Join(trash, name);
        if (nsposix::RenameNoReplace(url.path(), target) == 0) {
            if (resultingItemURL)
                *resultingItemURL = NSURL(target);
            return true;
        }
        if (errno != EEXIST)
            return NSErrorReport(error, errno, url.path());
    }
    return NSErrorReport(error, EEXIST, trash);
}

// Puts newItem where originalItem was, using a rename that replaces. A backup name is refused with
// ENOTSUP. Unless only new metadata is asked for, the new item first takes the original's
// permission bits and extended attributes.
bool NSFileManager::replaceItemAtURL(const NSURL& originalItem, const NSURL& newItem,
    const std::string* backupItemName, unsigned long options, std::optional<NSURL>* resultingItemURL,
    NSError* error) const
{
    if (backupItemName && !backupItemName->empty())
        return NSErrorReport(error, ENOTSUP, originalItem.path());
    struct stat original;
    struct stat replacement;
    // Both items must exist. Each is checked with lstat, so a link counts as itself.
    if (::lstat(newItem.path().c_str(), &replacement) != 0)
        return NSErrorReport(error, errno, newItem.path());
    if (::lstat(originalItem.path().c_str(), &original) != 0)
        return NSErrorReport(error, errno, originalItem.path());
    if (nsposix::IsLocked(originalItem.path()))
        return NSErrorReport(error, EPERM, originalItem.path());
    if (!(options & NSFileManagerItemReplacementUsingNewMetadataOnly)) {
        if (nsposix::Chmod(newItem.path(), original.st_mode & 07777) != 0)
            return NSErrorReport(error, errno, newItem.path());
        if (!CopyAttributes(originalItem.path(), newItem.path(), error))
            return false;
    }
    if (nsposix::RenameReplacing(newItem.path(), originalItem.path()) != 0)
        return NSErrorReport(error, errno, originalItem.path());
    if (resultingItemURL)
        *resultingItemURL = NSURL(originalItem.path());
    return true;
}

std::optional<NSFileAttributes> NSFileManager::attributesOfItemAtPath(
    const std::string& path, NSError* error) const
{
    struct stat info;
    // lstat describes a link itself, not its target.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
        NSErrorReport(error, path.empty() ? ENOENT : errno, path);
        return std::nullopt;
    }
    NSFileAttributes attributes;
    attributes.fPosixPermissions = static_cast<uint32_t>(info.st_mode & 07777);
    attributes.fOwnerAccountID = static_cast<uint32_t>(info.st_uid);
    attributes.fGroupOwnerAccountID = static_cast<uint32_t>(info.st_gid);
    // Type and creator come from extended attributes. A missing or malformed one leaves its
    // optional empty instead of failing.
    if (!LoadCode(path, NSExtendedAttributeNames::cCreatorCode, attributes.fHFSCreatorCode, error)
        || !LoadCode(path, NSExtendedAttributeNames::cTypeCode, attributes.fHFSTypeCode, error))
        return std::nullopt;
    return attributes;
}

bool NSFileManager::setAttributes(
    const NSFileAttributes& attributes, const std::string& path, NSError* error) const
{
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return NSErrorReport(error, path.empty() ? ENOENT : errno, path);
    // Only fields that are set are applied, in the order owner and group, permissions, type,
    // creator; a failure partway leaves earlier changes in place. A missing owner or group is
    // passed as -1, which chown leaves unchanged.
    if (attributes.fOwnerAccountID || attributes.fGroupOwnerAccountID) {
        const uid_t owner
            = attributes.fOwnerAccountID ? static_cast<uid_t>(*attributes.fOwnerAccountID) : uid_t(-1);
        const gid_t group = attributes.fGroupOwnerAccountID
            ? static_cast<gid_t>(*attributes.fGroupOwnerAccountID)
            : gid_t(-1);
        if (nsposix::Chown(path, owner, group) != 0)
            return NSErrorReport(error, errno, path);
    }
    if (attributes.fPosixPermissions
        && nsposix::Chmod(path, static_cast<mode_t>(*attributes.fPosixPermissions & 07777)) != 0)
        return NSErrorReport(error, errno, path);
    // A zero code removes the attribute through StoreCode.
    if (attributes.fHFSTypeCode
        && !StoreCode(path, NSExtendedAttributeNames::cTypeCode, *attributes.fHFSTypeCode, error))
        return false;
    if (attributes.fHFSCreatorCode
        && !StoreCode(path, NSExtendedAttributeNames::cCreatorCode, *attributes.fHFSCreatorCode, error))
        return false;
    return true;
}

std::optional<std::vector<NSURL>> NSFileManager::contentsOfDirectoryAtURL(
    const NSURL& url, const std::vector<NSURLResourceKey>& keys, unsigned long options, NSError* error) const
{
    // Entries keep readdir order and skip . and ..; with NSDirectoryEnumerationSkipsHiddenFiles,
    // any name starting with a dot is skipped too.
    Folder folder(nsposix::OpenFolder(url.path()));
    if (!folder.Get()) {
        NSErrorReport(error, errno, url.path());
        return std::nullopt;
    }
    std::vector<NSURL> items;
    errno = 0;
    while (const dirent* entry = ::readdir(folder.Get())) {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        if ((options & NSDirectoryEnumerationSkipsHiddenFiles) && entry->d_name[0] == '.')
            continue;
        items.push_back(NSURL(nsposix::Join(url.path(), entry->d_name)));
        // errno is cleared after each entry because building the NSURL may set it. Only a readdir
        // failure should end the listing with an error.
        errno = 0;
    }
    if (errno != 0) {
        NSErrorReport(error, errno, url.path());
        return std::nullopt;
    }
    // The flags asked for come with the listing; an item that vanished in
    // between simply has none, and reading it later reports why.
    for (NSURL& item : items) {
        for (NSURLResourceKey key : keys) {
            std::optional<bool> flag;
            // Only these six flag keys are fetched ahead, and other keys are ignored here.
            if (key == NSURLIsHiddenKey || key == NSURLIsAliasFileKey || key == NSURLIsDirectoryKey
                || key == NSURLIsSymbolicLinkKey || key == NSURLIsRegularFileKey
                || key == NSURLIsPackageKey) {
                if (item.getResourceValue(flag, key, nullptr) && flag)
                    item.CacheFlag(key, *flag);
            }
        }
    }
    return items;
}

// The keys and options go unused. Each mounted volume's mount point becomes one URL.
std::vector<NSURL> NSFileManager::mountedVolumeURLsIncludingResourceValuesForKeys(
    const std::vector<NSURLResourceKey>&, unsigned long) const
{
    std::vector<NSURL> volumes;
    for (const nsposix::Volume& volume : nsposix::MountedVolumes())
        volumes.push_back(NSURL(volume.fMountPoint));
    return volumes;
}

std::optional<NSURL> NSFileManager::URLForDirectory(NSSearchPathDirectory directory,
    NSSearchPathDomainMask domain, const NSURL*, bool create, NSError* error) const
{
    // Only the user and local domains are served. Any other mask, including a combined one, fails
    // with EINVAL.
    const bool user = domain == NSUserDomainMask;
    if (!user && domain != NSLocalDomainMask) {
        NSErrorReport(error, EINVAL);
        return std::nullopt;
    }
    const char* relative = nullptr;
    switch (directory) {
    case NSApplicationDirectory:
        relative = "Applications";
        break;
    case NSAdminApplicationDirectory:
        relative = "Applications/Utilities";
        break;
    case NSLibraryDirectory:
        relative = "Library";
        break;
    case NSApplicationSupportDirectory:
        relative = "Library/Application Support";
        break;
    // Documents, Desktop and Trash exist only in the user domain. The local domain gets ENOENT for
    // them, as does any directory value not listed here.
    case NSDocumentDirectory:
        relative = user ? "Documents" : nullptr;
        break;
    case NSDesktopDirectory:
        relative = user ? "Desktop" : nullptr;
        break;
    case NSTrashDirectory:
        relative = user ? cTrashFolder : nullptr;
        break;
    }
    if (!relative) {
        NSErrorReport(error, ENOENT);
        return std::nullopt;
    }
    // User paths start at NSHomeDirectory and local ones at LocalRoot, which is / unless
    // OSTREL_LOCAL_ROOT is set.
    const std::string base = user ? NSHomeDirectory() : LocalRoot();
    std::optional<NSURL> url = NSURL::fileURLWithPath(nsposix::Join(base, relative));
    if (!url) {
        NSErrorReport(error, ENOENT, base);
        return std::nullopt;
    }
    // With create set, each missing folder on the way is made first.
    if (create && !MakeFolders(url->path(), error))
        return std::nullopt;
    // Made again: the folder may exist only now.
    return NSURL::fileURLWithPath(url->path());
}

// An empty string means getcwd failed, for example because the path is longer than PATH_MAX.
std::string NSFileManager::currentDirectoryPath() const
{
    std::vector<char> buffer(PATH_MAX);
    if (!::getcwd(buffer.data(), buffer.size()))
        return std::string();
    return std::string(buffer.data());
}

// A set, non-empty HOME wins. Next comes the password database entry for the real user ID, and
// finally /.
std::string NSHomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// The result always ends in a slash. TMPDIR "/var/tmp" gives "/var/tmp/", and an unset or empty
// TMPDIR gives "/tmp/".
std::string NSTemporaryDirectory()
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = (folder && *folder) ? std::string(folder) : std::string("/tmp");
    if (path.back() != '/')
        path += '/';
    return path;
}
