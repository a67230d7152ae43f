#include <Foundation/NSFileManagerBeneath.h>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fFd(fd)
    {
    }
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fFd; }
    void Reset(int fd)
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = fd;
    }

private:
    int fFd;
};

// The names of `relative`; false when there are none or one is "." or "..".
bool SplitNames(const std::string& relative, std::vector<std::string>& names)
{
    names.clear();
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string name = relative.substr(start, end - start);
        if (name == "." || name == "..")
            return false;
        if (!name.empty())
            names.push_back(name);
        start = end + 1;
    }
    return !names.empty();
}

int OpenRoot(const std::string& root)
{
    return ::open(root.empty() ? "/" : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens the folder `name` in `parent` itself, never a link in its place.
int OpenFolderIn(int parent, const std::string& name)
{
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The error of a failed OpenFolderIn as this file reports it: a link in the
// way (which O_NOFOLLOW with O_DIRECTORY may report either way) is ELOOP.
int OpenError(int parent, const std::string& name)
{
    const int error = errno;
    struct stat info;
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        return ELOOP;
    return error;
}

// Walks to the folder holding the last name of `names`, creating missing
// folders on the way when asked; 0 with `folder` open, else the error.
int WalkToParent(const std::string& root, const std::vector<std::string>& names, bool create, Descriptor& folder)
{
    folder.Reset(OpenRoot(root));
    if (folder.Get() < 0)
        return errno;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        int next = OpenFolderIn(folder.Get(), names[i]);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(folder.Get(), names[i].c_str(), 0777) != 0 && errno != EEXIST)
                return errno;
            next = OpenFolderIn(folder.Get(), names[i]);
        }
        if (next < 0)
            return OpenError(folder.Get(), names[i]);
        folder.Reset(next);
    }
    return 0;
}

} // namespace

int NSCreateDirectoryBeneath(const std::string& root, const std::string& relative)
{
    std::vector<std::string> names;
    if (!SplitNames(relative, names))
        return EINVAL;
    // The last name is walked like the others: into it, creating it.
    names.push_back(".");
    Descriptor folder;
    return WalkToParent(root, names, true, folder);
}

int NSRemoveFileBeneath(const std::string& root, const std::string& relative)
{
    std::vector<std::string> names;
    if (!SplitNames(relative, names))
        return EINVAL;
    Descriptor folder;
    if (const int error = WalkToParent(root, names, false, folder))
        return error;
    return ::unlinkat(folder.Get(), names.back().c_str(), 0) == 0 ? 0 : errno;
}

int NSCreateSymbolicLinkBeneath(const std::string& root, const std::string& relative, const std::string& target)
{
    std::vector<std::string> names;
    if (target.empty() || !SplitNames(relative, names))
        return EINVAL;
    Descriptor folder;
    if (const int error = WalkToParent(root, names, false, folder))
        return error;
    const char* name = names.back().c_str();
    // symlinkat never follows or replaces what is in its place.
    if (::symlinkat(target.c_str(), folder.Get(), name) != 0)
        return errno;
    struct stat info;
    if (::fstatat(folder.Get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return EPERM;
    std::vector<char> text(target.size() + 2);
    const ssize_t length = ::readlinkat(folder.Get(), name, text.data(), text.size());
    if (length < 0)
        return errno;
    return std::string(text.data(), static_cast<size_t>(length)) == target ? 0 : EPERM;
}
