#include "PUNIXPrivateItems.h"

#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PRandom.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 1;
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

const int cDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Empties the folder open as `fd` of everything but folders; the name of
// one folder found in it goes to `folder` (empty when there is none).
int RemoveFilesIn(int fd, std::string& folder)
{
    folder.clear();
    const int listed = ::dup(fd);
    if (listed < 0)
        return errno;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        const int error = errno;
        ::close(listed);
        return error;
    }
    int result = 0;
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
                isFolder = S_ISDIR(info.st_mode);
        }
        if (isFolder) {
            if (folder.empty())
                folder = name;
            continue;
        }
        if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            result = errno;
            break;
        }
        errno = 0;
    }
    ::closedir(dir);
    return result;
}

} // namespace

int PUNIXPrivateItems::MakeUniqueFolder(const GPathName& parent, int digits, GPathName& made)
{
    if (digits < 1 || digits > 9)
        return EINVAL;
    const Descriptor folder(::open(Native(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return errno;
    uint32_t space = 1;
    for (int i = 0; i < digits; ++i)
        space *= 10;
    uint32_t start = 0;
    PRandom::GetRandomBytes(&start, sizeof start);
    start %= space;
    char name[16];
    for (uint32_t tried = 0; tried < space; ++tried) {
        std::snprintf(name, sizeof name, "%0*u", digits, static_cast<unsigned>((start + tried) % space));
        if (::mkdirat(folder.Get(), name, S_IRWXU) == 0) {
            made = parent;
            made.Append(GString(name));
            return 0;
        }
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
    if (IsLink(top))
        return ELOOP;
    Descriptor current(::open(top.c_str(), cDirectoryFlags));
    if (current.Get() < 0)
        return errno == ENOENT ? 0 : errno;
    // The names of the folders walked into, below the top one. A folder of
    // the user's own cannot be moved by anyone else while this runs, so the
    // way back up is "..".
    std::vector<std::string> below;
    for (;;) {
        std::string folder;
        if (const int error = RemoveFilesIn(current.Get(), folder))
            return error;
        if (!folder.empty()) {
            const int inner = ::openat(current.Get(), folder.c_str(), cDirectoryFlags);
            if (inner < 0)
                return errno;
            current.Reset(inner);
            below.push_back(folder);
            continue;
        }
        if (below.empty())
            break;
        const int up = ::openat(current.Get(), "..", cDirectoryFlags);
        if (up < 0)
            return errno;
        current.Reset(up);
        if (::unlinkat(current.Get(), below.back().c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            return errno;
        below.pop_back();
    }
    current.Reset();
    if (::rmdir(top.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

bool PUNIXPrivateItems::IsBelowWithoutLinks(const GPathName& folder, const GPathName& item, bool itemMayBeLink)
{
    std::vector<std::string> base;
    std::vector<std::string> target;
    if (!Components(Native(folder), base) || !Components(Native(item), target))
        return false;
    if (target.size() <= base.size())
        return false;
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
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}
