#include "PUNIXAtomicFile.h"

#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PMacFileSystemImp.h"
#include "PUNIXFileSystemImp.h"
#include "PUNIXSystemException.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const char* Native(const GBuffer& native)
{
    return reinterpret_cast<const char*>(native.GetPtr());
}

GPathName FromNative(const std::string& native)
{
    GPathName path;
    path.SetNativePathString(GString(native.c_str(), GUTF8Encoding::GetInstance()));
    return path;
}

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder) noexcept
{
    // Makes the rename itself durable; a failure here loses nothing that is
    // not already on its way to disk.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The process id in the name of a temporary file of the file `leaf`
// (".<leaf>.<pid>.<counter>.<8 hex digits>.tmp"); 0 for any other name.
long WriterOfTemp(const std::string& name, const std::string& leaf)
{
    const std::string head = "." + leaf + ".";
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0)
        return 0;
    const char* at = name.c_str() + head.size();
    // <pid>.<counter>.
    long pid = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9' && digits < 10; ++at, ++digits)
        pid = pid * 10 + (*at - '0');
    if (digits == 0 || *at++ != '.')
        return 0;
    for (digits = 0; *at >= '0' && *at <= '9' && digits < 10; ++at)
        ++digits;
    if (digits == 0 || *at++ != '.')
        return 0;
    for (digits = 0; digits < 8; ++digits, ++at) {
        const char c = *at;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    }
    return std::string(at) == ".tmp" ? pid : 0;
}

bool IsRunning(long pid)
{
    // A process of another user is running too.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

GPathName PUNIXAtomicFile::ResolveTarget(const GPathName& path)
{
    const GBuffer native = PUNIXFileSystemImp::GetNativePath(path);
    std::string current(Native(native));
    // Follows links one by one, so that a link whose target does not exist
    // yet still leads to the file to create; a loop ends at the limit.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), buffer, sizeof(buffer) - 1);
        if (length <= 0)
            break;
        const std::string target(buffer, static_cast<size_t>(length));
        current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
    }
    return current == Native(native) ? path : FromNative(current);
}

GPathName PUNIXAtomicFile::CreateTempBeside(const GPathName& target)
{
    static std::atomic<unsigned> sCounter {0};
    const GBuffer native = PUNIXFileSystemImp::GetNativePath(target);
    const std::string path(Native(native));
    const std::string folder = FolderOf(path);
    const std::string leaf = path.substr(path.rfind('/') + 1);
    // Replacing goes around the file's own permissions; a file the user made
    // read-only stays as it is.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        throw PUNIXSystemException(errno);
    for (int attempt = 0;; ++attempt) {
        uint32_t random = 0;
        if (::getrandom(&random, sizeof(random), GRND_NONBLOCK) != sizeof(random))
            random = static_cast<uint32_t>(::getpid()) * 2654435761u;
        char suffix[64];
        std::snprintf(suffix, sizeof(suffix), ".%ld.%u.%08x.tmp", static_cast<long>(::getpid()),
            sCounter.fetch_add(1), random);
        // Hidden, and named after the file it will replace.
        const std::string name = folder + "/." + leaf + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return FromNative(name);
        }
        if (errno != EEXIST || attempt >= 100)
            throw PUNIXSystemException(errno);
    }
}

void PUNIXAtomicFile::Commit(const GPathName& temp, const GPathName& target)
{
    Commit(temp, target, target);
}

void PUNIXAtomicFile::Commit(const GPathName& temp, const GPathName& target, const GPathName& modeOf)
{
    const GBuffer tempNative = PUNIXFileSystemImp::GetNativePath(temp);
    const GBuffer targetNative = PUNIXFileSystemImp::GetNativePath(target);
    const GBuffer modeNative = PUNIXFileSystemImp::GetNativePath(modeOf);

    const int fd = ::open(Native(tempNative), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw PUNIXSystemException(errno);
    struct stat old;
    if (::stat(Native(modeNative), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        throw PUNIXSystemException(error);
    }
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        throw PUNIXSystemException(error);
    }
    ::close(fd);

    if (::rename(Native(tempNative), Native(targetNative)) != 0)
        throw PUNIXSystemException(errno);
    SyncFolder(FolderOf(Native(targetNative)));
}

void PUNIXAtomicFile::Discard(const GPathName& temp) noexcept
{
    try {
        const GBuffer native = PUNIXFileSystemImp::GetNativePath(temp);
        ::unlink(Native(native));
    } catch (...) {
        // Only a name that has no native form ends here; nothing to remove.
    }
}

void PUNIXAtomicFile::RemoveStaleTemps(const GPathName& target) noexcept
{
    std::string path;
    try {
        const GBuffer native = PUNIXFileSystemImp::GetNativePath(target);
        path = Native(native);
    } catch (...) {
        return;
    }
    const std::string folder = FolderOf(path);
    const std::string leaf = path.substr(path.rfind('/') + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int listed = ::dup(fd);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0)
            ::close(listed);
        ::close(fd);
        return;
    }
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = WriterOfTemp(entry->d_name, leaf);
        if (pid <= 0 || pid == self || IsRunning(pid))
            continue;
        // Only a file: a folder or link of that name is nothing written here.
        struct stat info;
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
    ::close(fd);
}

void PUNIXAtomicFile::Replace(const GPathName& path, const std::function<void(const GPathName& temp)>& write)
{
    const GPathName target = ResolveTarget(path);
    if (target.HasBranch()) {
        const GPathName folder = target.GetBranch();
        if (!PMacFileSystemImp::FolderExists(folder))
            PMacFileSystemImp::CreateFolder(folder);
    }
    RemoveStaleTemps(target);
    const GPathName temp = CreateTempBeside(target);
    try {
        write(temp);
        Commit(temp, target);
    } catch (...) {
        Discard(temp);
        throw;
    }
}
