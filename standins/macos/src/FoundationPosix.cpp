/*
 * Thin wrappers over POSIX file calls, each of which can be made to fail on demand with a chosen
 * errno through NSFileManagerInjectFault, plus path helpers, user attribute access and the volume
 * list. Injected failures sit in a map under a mutex, keyed by the kind of call, and FaultDue
 * consumes them before the real call runs. Attribute reads and writes treat a file system or link
 * without user attributes as holding none, and return 0 rather than an error. Volumes are the root
 * plus the folders directly under /Volumes.
 */
#include "FoundationPosix.h"

#include "MacFacts.h"

#include <Foundation/NSURL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// An injected failure: the errno to report and how many more calls should fail.
struct Fault {
    int fError = 0;
    int fCount = 0; // below 0: until cleared
};

std::mutex sFaultMutex;
std::map<NSFileSystemCall, Fault> sFaults;
// Lets the calls skip the lock while no fault was ever injected.
std::atomic<bool> sFaultsArmed {false};

const char cVolumesFolder[] = "/Volumes";
const char cUserPrefix[] = "user.";

bool IsLink(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The file system (or, for links, Linux itself) keeps no user attributes
// there: what macOS would keep reads as absent and is not written.
bool IsUnsupported(int error, const std::string& path)
{
    // EPERM on a link is how Linux refuses user attributes on symbolic links.
    if (error == ENOTSUP)
        return true;
    // The caller reports `error`: the probe must not replace it.
    const bool link = error == EPERM && IsLink(path);
    errno = error;
    return link;
}


} // namespace

void NSFileManagerInjectFault(NSFileSystemCall call, int error, int count)
{
    std::lock_guard<std::mutex> lock(sFaultMutex);
    sFaults[call] = Fault {error, count};
    // Stays set after NSFileManagerClearFaults, so once anything has been injected, each call
    // takes the lock.
    sFaultsArmed = true;
}

void NSFileManagerClearFaults()
{
    std::lock_guard<std::mutex> lock(sFaultMutex);
    sFaults.clear();
}

namespace nsposix {

// When a failure is due, sets errno to its error and returns true, so the caller fails as the real
// call would. A positive count runs down and drops the entry at zero, e.g. a count of 2 fails two
// calls; any other count fails every call until cleared.
bool FaultDue(NSFileSystemCall call)
{
    if (!sFaultsArmed)
        return false;
    std::lock_guard<std::mutex> lock(sFaultMutex);
    auto found = sFaults.find(call);
    if (found == sFaults.end())
        return false;
    const int error = found->second.fError;
    if (found->second.fCount > 0 && --found->second.fCount == 0)
        sFaults.erase(found);
    errno = error;
    return true;
}

int Open(const std::string& path, int flags, mode_t mode)
{
    if (FaultDue(NSFileSystemCall::Open))
        return -1;
    // O_CLOEXEC is always added, so descriptors are not inherited across exec.
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int Mkdir(const std::string& path, mode_t mode)
{
    if (FaultDue(NSFileSystemCall::MakeFolder))
        return -1;
    return ::mkdir(path.c_str(), mode);
}

// Shares the Remove kind with Rmdir and UnlinkAt, so one injected count runs down across all
// three.
int Unlink(const std::string& path)
{
    if (FaultDue(NSFileSystemCall::Remove))
        return -1;
    return ::unlink(path.c_str());
}

int Rmdir(const std::string& path)
{
    if (FaultDue(NSFileSystemCall::Remove))
        return -1;
    return ::rmdir(path.c_str());
}

int UnlinkAt(int folder, const char* name, int flags)
{
    if (FaultDue(NSFileSystemCall::Remove))
        return -1;
    return ::unlinkat(folder, name, flags);
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (FaultDue(NSFileSystemCall::Rename))
        return -1;
    // RENAME_NOREPLACE fails with EEXIST if `to` exists, in a single step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a file can still be moved without
    // replacing anything, by a hard link (which fails on an existing name)
    // and the removal of the old name.
    const int error = errno;
    struct stat info;
    // Folders cannot be hard-linked, so they report the original error.
    if (::lstat(from.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        errno = error;
        return -1;
    }
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    // If the old name cannot be removed, the new link is removed so the file is not left under
    // both names, and the unlink error is reported.
    if (::unlink(from.c_str()) != 0) {
        const int unlinkError = errno;
        ::unlink(to.c_str());
        errno = unlinkError;
        return -1;
    }
    return 0;
}

int RenameReplacing(const std::string& from, const std::string& to)
{
    if (FaultDue(NSFileSystemCall::Rename))
        return -1;
    // rename replaces an existing `to`.
    return ::rename(from.c_str(), to.c_str());
}

int Symlink(const std::string& target, const std::string& path)
{
    if (FaultDue(NSFileSystemCall::Symlink))
        return -1;
    return ::symlink(target.c_str(), path.c_str());
}

int Chmod(const std::string& path, mode_t mode)
{
    if (FaultDue(NSFileSystemCall::Chmod))
        return -1;
    return ::chmod(path.c_str(), mode);
}

int Chown(const std::string& path, uid_t owner, gid_t group)
{
    if (FaultDue(NSFileSystemCall::Chown))
        return -1;
    return ::chown(path.c_str(), owner, group);
}

int SetTimes(const std::string& path, const struct timespec times[2])
{
    if (FaultDue(NSFileSystemCall::SetTimes))
        return -1;
    // With AT_SYMLINK_NOFOLLOW, a link gets its own times set, not its target's.
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int Access(const std::string& path, int mode)
{
    if (FaultDue(NSFileSystemCall::Access))
        return -1;
    // AT_EACCESS checks against the effective user and group ids.
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}

DIR* OpenFolder(const std::string& path)
{
    if (FaultDue(NSFileSystemCall::ListFolder))
        return nullptr;
    return ::opendir(path.c_str());
}

int OpenFolderNoFollow(int parent, const char* name)
{
    if (FaultDue(NSFileSystemCall::ListFolder))
        return -1;
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Has no injected failure. A result that fills the whole PATH_MAX + 1 buffer may be cut off, so it
// is reported as ENAMETOOLONG.
bool ReadLink(const std::string& path, std::string& text)
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0)
        return false;
    if (static_cast<size_t>(length) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    text.assign(buffer.data(), static_cast<size_t>(length));
    return true;
}

// Returns 1 with the value, 0 when the attribute is absent or user attributes are unsupported
// there, and -1 with errno otherwise. The l-calls read a link's own attributes.
int GetAttribute(const std::string& path, const char* name, std::string& value)
{
    if (FaultDue(NSFileSystemCall::GetAttribute)) {
        if (IsUnsupported(errno, path))
            return 0;
        return -1;
    }
    for (;;) {
        // A first call with no buffer gives the size, and the second reads into a buffer of that
        // size.
        const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA || IsUnsupported(errno, path))
                return 0;
            return -1;
        }
        value.assign(static_cast<size_t>(size), '\0');
        const ssize_t read = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<size_t>(read));
            return 1;
        }
        // Grown in between: ask for the size again.
        if (errno != ERANGE) {
            if (errno == ENODATA || IsUnsupported(errno, path))
                return 0;
            return -1;
        }
    }
}

int SetAttribute(const std::string& path, const char* name, const std::string& value)
{
    // Writing where user attributes are unsupported is skipped and counts as success.
    if (FaultDue(NSFileSystemCall::SetAttribute)
        || ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) != 0)
        return IsUnsupported(errno, path) ? 0 : -1;
    return 0;
}

int RemoveAttribute(const std::string& path, const char* name)
{
    // Removing an absent attribute counts as success. Shares the SetAttribute kind of injected
    // failure.
    if (FaultDue(NSFileSystemCall::SetAttribute) || ::lremovexattr(path.c_str(), name) != 0)
        return (errno == ENODATA || IsUnsupported(errno, path)) ? 0 : -1;
    return 0;
}

int ListUserAttributes(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    if (FaultDue(NSFileSystemCall::GetAttribute))
        return IsUnsupported(errno, path) ? 0 : -1;
    std::string buffer;
    for (;;) {
        const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return IsUnsupported(errno, path) ? 0 : -1;
        buffer.assign(static_cast<size_t>(size), '\0');
        const ssize_t read = ::llistxattr(path.c_str(), buffer.data(), buffer.size());
        if (read >= 0) {
            buffer.resize(static_cast<size_t>(read));
            break;
        }
        if (errno != ERANGE)
            return IsUnsupported(errno, path) ? 0 : -1;
    }
    // The list is NUL-separated names, and only names starting with "user." are kept: "user.a",
    // "security.b" gives "user.a".
    size_t start = 0;
    while (start < buffer.size()) {
        const size_t end = buffer.find('\0', start);
        const std::string name
            = buffer.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.compare(0, sizeof cUserPrefix - 1, cUserPrefix) == 0)
            names.push_back(name);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return 0;
}

bool IsLocked(const std::string& path)
{
    std::string value;
    // Locked only when the attribute holds exactly "1".
    return GetAttribute(path, NSExtendedAttributeNames::cLocked, value) == 1 && value == "1";
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// False for anything but a regular file of at most `limit` bytes. The limit is checked again while
// reading, because the file may grow after fstat.
bool ReadSmallFile(const std::string& path, std::streamsize limit, std::string& data)
{
    // Only a regular file is read, and its opening never waits: a FIFO or a
    // device in its place would block the reader for good.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
        return false;
    struct stat info;
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit) {
        ::close(file);
        return false;
    }
    std::string bytes;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t count = ::read(file, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || static_cast<std::streamsize>(bytes.size()) + count > limit) {
            ::close(file);
            return false;
        }
        if (count == 0)
            break;
        bytes.append(buffer.data(), static_cast<size_t>(count));
    }
    ::close(file);
    // `data` changes only on success.
    data.swap(bytes);
    return true;
}

// Empty when strerror_r gives no text.
std::string ErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".".
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// No slash is doubled after a folder that ends in one, and an empty folder gives the name alone.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A relative path is joined to the current folder, and trailing slashes are dropped except for "/"
// itself. E.g. "a/b/" in /home/u gives "/home/u/a/b". "." and ".." are not resolved, and the
// result is empty when the current folder cannot be read.
std::string MakeAbsolute(const std::string& path)
{
    std::string result = path;
    if (result.empty() || result[0] != '/') {
        std::vector<char> buffer(PATH_MAX);
        if (!::getcwd(buffer.data(), buffer.size()))
            return std::string();
        result = Join(buffer.data(), result);
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// Resolves a path's folders but not its last name, so a link there stays the link: "/x/l", with /x
// a link to /y, gives "/y/l". A path ending in "/", "." or ".." is resolved whole. The result is
// empty when resolution fails.
std::string ResolveFolders(const std::string& path)
{
    const std::string leaf = LeafOf(path);
    if (leaf.empty() || leaf == "." || leaf == "..") {
        char* whole = ::realpath(path.c_str(), nullptr);
        if (!whole)
            return std::string();
        std::string result(whole);
        std::free(whole);
        return result;
    }
    char* folder = ::realpath(ParentOf(path).c_str(), nullptr);
    if (!folder)
        return std::string();
    std::string result = Join(folder, leaf);
    std::free(folder);
    return result;
}

// The root, with the startup volume name, comes first. Then come the folders directly under
// /Volumes in name order, found with stat (which follows links) and skipping dot names, each shown
// with "/" and ":" swapped.
std::vector<Volume> MountedVolumes()
{
    std::vector<Volume> volumes;
    volumes.push_back(Volume {"/", macfacts::GetStartupVolumeName()});
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(cVolumesFolder)) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name(entry->d_name);
            if (name.empty() || name[0] == '.')
                continue;
            struct stat info;
            if (::stat(Join(cVolumesFolder, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                names.push_back(name);
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        volumes.push_back(Volume {Join(cVolumesFolder, name), macfacts::SwapNameSeparators(name)});
    return volumes;
}

// Finds the volume holding a path from its text alone: "/Volumes/Data/x" gives mount point
// "/Volumes/Data" if that is a folder. Otherwise, and for any other path, it gives the startup
// volume at "/".
Volume VolumeOf(const std::string& path)
{
    const std::string prefix = std::string(cVolumesFolder) + "/";
    if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > prefix.size()) {
        const size_t end = path.find('/', prefix.size());
        const std::string folder
            = path.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
        struct stat info;
        const std::string mountPoint = prefix + folder;
        if (folder[0] != '.' && ::stat(mountPoint.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return Volume {mountPoint, macfacts::SwapNameSeparators(folder)};
    }
    return Volume {"/", macfacts::GetStartupVolumeName()};
}

} // namespace nsposix
