/*
 * Works on items below a shared folder through native paths, with calls that do not follow a link
 * where that matters: lstat, O_NOFOLLOW, and mkdirat, openat and unlinkat on a held folder
 * descriptor. Paths reach the system as UTF-8 bytes through Native, and Descriptor closes each
 * descriptor on every way out. Removing a tree is handed to PUNIXConfinedFolder. The clean-up of
 * files tries the exclusive flock that PUNIXItemLock takes, so a file that a live process holds is
 * skipped.
 */
#include "PUNIXPrivateItems.h"

#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PRandom.h"
#include "PUNIXConfinedFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length comes from the buffer, not from a terminator.
std::string Native(const GPathName& path)
{
    const GBuffer bytes = path.GetNativePathString().GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// The components of a clean absolute path; false for anything else (a
// relative path, "." or ".." components).
bool Components(const std::string& path, std::vector<std::string>& out)
{
    out.clear();
    // Example: "/tmp//a/" gives {"tmp", "a"}, because empty parts from repeated or trailing
    // slashes are dropped. "a/b" and "/tmp/./a" give false, and "/" gives an empty list.
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 1;
    // Using <= lets the last component run to the end of the string when no slash follows it.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            out.push_back(part);
        start = end + 1;
    }
    return true;
}

bool IsLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fFd(fd)
    {
    }
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fFd; }
    void Reset(int fd = -1)
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = fd;
    }

private:
    int fFd;
};

} // namespace

int PUNIXPrivateItems::MakeUniqueFolder(const GPathName& parent, int digits, GPathName& made)
{
    if (digits < 1 || digits > 9)
        return EINVAL;
    // The parent is opened once and every name is made with mkdirat against that descriptor, so
    // all attempts land in the folder that was opened.
    const Descriptor folder(::open(Native(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return errno;
    // The name space is 10^digits; at 9 digits this is 10^9, which still fits uint32_t.
    uint32_t space = 1;
    for (int i = 0; i < digits; ++i)
        space *= 10;
    uint32_t start = 0;
    PRandom::GetRandomBytes(&start, sizeof start);
    start %= space;
    char name[16];
    for (uint32_t tried = 0; tried < space; ++tried) {
        // Example: with 3 digits and start 1234, start becomes 234 and the names run "234" to
        // "999", then "000" to "233", each tried once; %0*u pads to the width, so 7 becomes "007".
        std::snprintf(name, sizeof name, "%0*u", digits, static_cast<unsigned>((start + tried) % space));
        if (::mkdirat(folder.Get(), name, S_IRWXU) == 0) {
            made = parent;
            made.Append(GString(name));
            return 0;
        }
        // Only a taken name moves on to the next one; any other mkdirat error returns its errno at
        // once.
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int PUNIXPrivateItems::RemoveTree(const GPathName& path)
{
    const std::string top = Native(path);
    if (top.empty())
        return EINVAL;
    const int result = PUNIXConfinedFolder::RemoveTree(top, PUNIXConfinedFolder::TopItem::cFolderOnly);
    // A tree that is already gone counts as removed.
    return result == ENOENT ? 0 : result;
}

bool PUNIXPrivateItems::IsBelowWithoutLinks(const GPathName& folder, const GPathName& item, bool itemMayBeLink)
{
    std::vector<std::string> base;
    std::vector<std::string> target;
    if (!Components(Native(folder), base) || !Components(Native(item), target))
        return false;
    // The item needs at least one component more than the folder, so the folder is not below
    // itself.
    if (target.size() <= base.size())
        return false;
    // Comparing whole components keeps "/tmpx/a" from counting as below "/tmp".
    for (size_t i = 0; i < base.size(); ++i)
        if (base[i] != target[i])
            return false;
    // Everything below the folder, down to the item; the folder is the
    // configured temporary folder and may itself be a link (as "/tmp" is on
    // some systems).
    std::string path;
    for (size_t i = 0; i < target.size(); ++i) {
        path += "/" + target[i];
        const bool isItem = i + 1 == target.size();
        // Components down to the folder are not tested, so the folder and its ancestors may be
        // links. Each deeper component is checked with lstat; the last is skipped when
        // itemMayBeLink is set. A component that does not exist does not count as a link.
        if (i >= base.size() && !(isItem && itemMayBeLink) && IsLink(path))
            return false;
    }
    return true;
}

bool PUNIXPrivateItems::IsSymbolicLink(const GPathName& item)
{
    return IsLink(Native(item));
}

bool PUNIXPrivateItems::RemoveLink(const GPathName& item)
{
    const std::string path = Native(item);
    if (!IsLink(path))
        return false;
    // ENOENT counts as success: the link went between the check and the unlink.
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool PUNIXPrivateItems::IsPrivateFolder(const GPathName& folder)
{
    struct stat info;
    const std::string path = Native(folder);
    // lstat keeps a link from passing as a folder, and every group and other permission bit must
    // be clear.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

void PUNIXPrivateItems::RemoveFilesNobodyHolds(
    const GPathName& folder, const std::function<bool(const std::string&)>& accepts)
{
    std::string path;
    // A failure to convert the path ends the clean-up with nothing removed.
    try {
        path = Native(folder);
    } catch (...) {
        return;
    }
    // An empty path or a link at `folder` leaves the descriptor at -1, and nothing is removed.
    const Descriptor parent(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (parent.Get() < 0)
        return;
    // The names first, the files after: removing while reading the folder
    // may make the reading skip or repeat names.
    std::vector<std::string> names;
    {
        // The listing uses a duplicate because closedir closes the descriptor it was given; parent
        // stays open for openat and unlinkat below.
        const int listing = ::dup(parent.Get());
        DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
        if (entries == nullptr) {
            if (listing >= 0)
                ::close(listing);
            return;
        }
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && accepts(name))
                names.push_back(name);
        }
        ::closedir(entries);
    }
    for (const std::string& name : names) {
        // Non-blocking, as PUNIXItemLock opens an item: a FIFO of that name
        // must not stall the clean-up.
        const Descriptor file(::openat(parent.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held;
        // A name that cannot be opened (a link under O_NOFOLLOW, or a vanished entry), a
        // non-regular file or another user's file stays.
        if (file.Get() < 0 || ::fstat(file.Get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid())
            continue;
        // A lock that cannot be had at once means a holder is alive, so the file stays.
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The file locked must still be the one of that name: one renamed
        // away meanwhile is somebody's result now.
        struct stat named;
        // On a failed lookup or a different device or inode the file stays. The flock is released
        // when `file` closes at the end of each pass, after the unlink.
        if (::fstatat(parent.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev
            || named.st_ino != held.st_ino)
            continue;
        ::unlinkat(parent.Get(), name.c_str(), 0);
    }
}
