#include "PUNIXAtomicFile.h"

#include "GLockWait.h"
#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PMacFileSystemImp.h"
#include "PUNIXFileIdentity.h"
#include "PUNIXFileSystemImp.h"
#include "PUNIXOpenFileRegistry.h"
#include "PUNIXSystemException.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// True for the name of a temporary file of the file `leaf` that its writer
// holds locked: ".<leaf>.<pid>.<counter>.<8 hex digits>.locked.tmp".
bool IsLockedTempName(const std::string& name, const std::string& leaf)
{
    const std::string head = "." + leaf + ".";
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0)
        return false;
    const char* at = name.c_str() + head.size();
    // <pid>.<counter>.
    for (int field = 0; field < 2; ++field) {
        int digits = 0;
        for (; *at >= '0' && *at <= '9' && digits < 10; ++at)
            ++digits;
        if (digits == 0 || *at++ != '.')
            return false;
    }
    for (int digits = 0; digits < 8; ++digits, ++at) {
        const char c = *at;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return std::string(at) == ".locked.tmp";
}

bool SameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Takes the writer's shared lock on the temporary file just made as `name`.
// False when the file is no longer the writer's to fill: a remover took it
// between its creation and the lock, and holds it now (the lock is refused)
// or has removed it (the name names no file, or another one).
bool HoldNewTemp(int fd, const std::string& name)
{
    int result;
    do
        result = ::flock(fd, LOCK_SH | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        // Where the file system has no locks, no remover can take one
        // either: the file is judged by nobody, and stays the writer's.
        return errno != EWOULDBLOCK;
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(held, named)
        && held.st_nlink > 0;
}

// Lets go of a descriptor of a temporary file, with its flock. The process
// may hold record locks on the file (after a rename it is the target), and
// a close would drop them: the registry then keeps the descriptor open
// until it can go.
void Release(int fd) noexcept
{
    ::flock(fd, LOCK_UN);
    try {
        GMutexLocker locker(PUNIXOpenFileRegistry::GetMutex());
        PUNIXOpenFileRegistry::Discard(fd);
    } catch (...) {
        // Without the registry's mutex the close cannot be judged: the
        // descriptor, which holds no lock of its own now, stays open.
    }
}

// Removes the temporary file `name` of the folder `folderFd` when its lock
// can be taken, so that no writer holds it; anything in doubt stays.
void RemoveIfNotHeld(int folderFd, const char* name)
{
    // Open for writing where possible: a network file system grants an
    // exclusive flock only then. Non-blocking, so that a FIFO of the name
    // does not stall the opening.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folderFd, name, O_RDWR | flags);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folderFd, name, O_RDONLY | flags);
    if (fd < 0)
        return;
    struct stat locked;
    struct stat named;
    // Only a file: a folder or anything else of that name was not written here.
    if (::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(locked, named))
        ::unlinkat(folderFd, name, 0);
    // The lock goes only after the removal: no writer can take a file of
    // that name in between.
    Release(fd);
}

// The commit lock is held for a moment only; a holder that does not let go
// in time (one stopped right there) is waited for once, and later commits
// try once without waiting until they have it again.
GLockWait sCommitLockWait(PUNIXAtomicFile::cCommitLockMilliseconds, 0, 1);

// The exclusive flock of the target's folder, held across the look at the
// target and the rename by every writer that looks first, so that no other
// such writer's rename falls in between unseen. Without it (a file system
// without flock on folders, a holder that hangs) the look stands alone.
// Folders hold no record locks, so closing drops nothing else.
class CommitLock {
public:
    explicit CommitLock(const std::string& folder) noexcept
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        const GLockWait::Attempt taken = sCommitLockWait.Take([fd] {
            int result;
            do
                result = ::flock(fd, LOCK_EX | LOCK_NB);
            while (result != 0 && errno == EINTR);
            if (result == 0)
                return GLockWait::Attempt::cHad;
            return errno == EWOULDBLOCK ? GLockWait::Attempt::cBusy : GLockWait::Attempt::cRefused;
        });
        if (taken == GLockWait::Attempt::cHad)
            fFd = fd;
        else
            ::close(fd);
    }
    ~CommitLock()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    CommitLock(const CommitLock&) = delete;
    CommitLock& operator=(const CommitLock&) = delete;

private:
    int fFd = -1;
};

// Renames `temp` over `target` while `target` is still the file `read`
// took (or still missing): false when it is not.
bool RenameUnlessReplaced(const std::string& temp, const std::string& target, const PUNIXFileIdentity& read)
{
    const CommitLock lock(FolderOf(target));
    if (!read.IsStillNative(target.c_str()))
        return false;
    if (read.NamesFile()) {
        if (::rename(temp.c_str(), target.c_str()) != 0)
            throw PUNIXSystemException(errno);
        return true;
    }
    // A missing target stays a place nobody took meanwhile.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // A file system without the flag: the look above has to do.
    if (errno != EINVAL || ::rename(temp.c_str(), target.c_str()) != 0)
        throw PUNIXSystemException(errno);
    return true;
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

PUNIXAtomicFile::PUNIXAtomicFile(const GPathName& target)
{
    static std::atomic<unsigned> sCounter {0};
    const GBuffer native = PUNIXFileSystemImp::GetNativePath(target);
    fTargetNative = Native(native);
    const std::string folder = FolderOf(fTargetNative);
    const std::string leaf = fTargetNative.substr(fTargetNative.rfind('/') + 1);
    // Replacing goes around the file's own permissions; a file the user made
    // read-only stays as it is.
    if (::access(fTargetNative.c_str(), F_OK) == 0 && ::access(fTargetNative.c_str(), W_OK) != 0)
        throw PUNIXSystemException(errno);
    for (int attempt = 0;; ++attempt) {
        uint32_t random = 0;
        if (::getrandom(&random, sizeof(random), GRND_NONBLOCK) != sizeof(random))
            random = static_cast<uint32_t>(::getpid()) * 2654435761u;
        char suffix[80];
        std::snprintf(suffix, sizeof(suffix), ".%ld.%u.%08x.locked.tmp", static_cast<long>(::getpid()),
            sCounter.fetch_add(1), random);
        // Hidden, and named after the file it will replace.
        const std::string name = folder + "/." + leaf + suffix;
        // Open for reading too: a network file system grants a shared flock
        // only then.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (HoldNewTemp(fd, name)) {
                try {
                    fTemp = FromNative(name);
                } catch (...) {
                    ::unlink(name.c_str());
                    Release(fd);
                    throw;
                }
                fFd = fd;
                fTempNative = name;
                return;
            }
            // Taken by a remover, which removes it: another name.
            ::close(fd);
            errno = EEXIST;
        }
        if (errno != EEXIST || attempt >= 100)
            throw PUNIXSystemException(errno);
    }
}

PUNIXAtomicFile::~PUNIXAtomicFile()
{
    Discard();
}

void PUNIXAtomicFile::Commit()
{
    CommitWithModeOf(fTargetNative, nullptr);
}

void PUNIXAtomicFile::Commit(const GPathName& modeOf)
{
    const GBuffer native = PUNIXFileSystemImp::GetNativePath(modeOf);
    CommitWithModeOf(Native(native), nullptr);
}

bool PUNIXAtomicFile::CommitUnlessReplaced(const PUNIXFileIdentity& read)
{
    if (CommitWithModeOf(fTargetNative, &read))
        return true;
    Discard();
    return false;
}

bool PUNIXAtomicFile::CommitWithModeOf(const std::string& modeOf, const PUNIXFileIdentity* read)
{
    if (fFd < 0)
        throw PUNIXSystemException(EBADF);
    struct stat old;
    if (::stat(modeOf.c_str(), &old) == 0 && ::fchmod(fFd, old.st_mode & 07777) != 0)
        throw PUNIXSystemException(errno);
    if (::fsync(fFd) != 0 && errno != EINVAL)
        throw PUNIXSystemException(errno);
    // The look at the target comes last, right before the rename.
    if (read == nullptr) {
        if (::rename(fTempNative.c_str(), fTargetNative.c_str()) != 0)
            throw PUNIXSystemException(errno);
    } else if (!RenameUnlessReplaced(fTempNative, fTargetNative, *read)) {
        return false;
    }
    // The lock goes only now that the name is gone.
    Release(fFd);
    fFd = -1;
    SyncFolder(FolderOf(fTargetNative));
    return true;
}

void PUNIXAtomicFile::Discard() noexcept
{
    if (fFd < 0)
        return;
    // Removed while still held, so that no remover judges it meanwhile.
    ::unlink(fTempNative.c_str());
    Release(fFd);
    fFd = -1;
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
    while (const dirent* entry = ::readdir(dir)) {
        if (IsLockedTempName(entry->d_name, leaf))
            RemoveIfNotHeld(fd, entry->d_name);
    }
    ::closedir(dir);
    ::close(fd);
}

GPathName PUNIXAtomicFile::PrepareReplacement(const GPathName& path)
{
    const GPathName target = ResolveTarget(path);
    if (target.HasBranch()) {
        const GPathName folder = target.GetBranch();
        if (!PMacFileSystemImp::FolderExists(folder))
            PMacFileSystemImp::CreateFolder(folder);
    }
    RemoveStaleTemps(target);
    return target;
}

void PUNIXAtomicFile::Replace(const GPathName& path, const std::function<void(const GPathName& temp)>& write)
{
    PUNIXAtomicFile file(PrepareReplacement(path));
    write(file.GetTemp());
    file.Commit();
}

bool PUNIXAtomicFile::ReplaceUnlessReplaced(const GPathName& path,
    const std::function<void(const GPathName& temp)>& write, const PUNIXFileIdentity& read)
{
    PUNIXAtomicFile file(PrepareReplacement(path));
    write(file.GetTemp());
    return file.CommitUnlessReplaced(read);
}
