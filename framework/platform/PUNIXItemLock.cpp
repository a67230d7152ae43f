#include "PUNIXItemLock.h"

#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PUNIXEnvironmentSetting.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Native(const GPathName& path)
{
    const GBuffer bytes = path.GetNativePathString().GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// The error OSTREL_ITEM_LOCK_FAILURE names for the lock on a new item; 0
// when it names none.
int RefusalForTests()
{
    std::string name;
    if (!PUNIXEnvironmentSetting::Read("OSTREL_ITEM_LOCK_FAILURE", name))
        return 0;
    const struct {
        const char* fName;
        int fError;
    } refusals[] = {{"ENOLCK", ENOLCK}, {"EMFILE", EMFILE}, {"ENFILE", ENFILE}, {"ENOMEM", ENOMEM}};
    for (const auto& refusal : refusals) {
        if (name == refusal.fName)
            return refusal.fError;
    }
    return 0;
}

// Whether `path` (not followed) still names the item open at `fd`, and that
// item has not been removed.
bool StillNamed(int fd, const std::string& path)
{
    struct stat locked;
    struct stat named;
    return ::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev
        && locked.st_ino == named.st_ino && locked.st_nlink != 0;
}

} // namespace

PUNIXItemLock::~PUNIXItemLock()
{
    Drop();
}

void PUNIXItemLock::Drop() noexcept
{
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
}

int PUNIXItemLock::Take(const GPathName& item)
{
    Drop();
    std::string path;
    try {
        path = Native(item);
    } catch (...) {
        return EINVAL;
    }
    if (path.empty())
        return EINVAL;
    // Non-blocking: a FIFO put where an item was listed must not stall the
    // opening.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // The item locked must still be the one the path names: one removed or
    // replaced meanwhile is somebody else's business now.
    if (!StillNamed(fd, path)) {
        ::close(fd);
        return ESTALE;
    }
    fFd = fd;
    return 0;
}

int PUNIXItemLock::MakeFolderAndTake(const GPathName& folder)
{
    Drop();
    std::string path;
    try {
        path = Native(folder);
    } catch (...) {
        return EINVAL;
    }
    if (path.empty())
        return EINVAL;
    if (::mkdir(path.c_str(), S_IRWXU) != 0)
        return errno;
    const int refused = RefusalForTests();
    const int error = refused != 0 ? refused : Take(folder);
    // A folder that is gone was removed by a clean-up that found it
    // unlocked; one still there but held by another is left to that holder.
    if (error == 0 || error == ESTALE || error == EWOULDBLOCK)
        return error;
    if (error == ENOENT)
        return ESTALE;
    // Refused: the folder is empty and this process's own. Only an empty
    // folder goes, so nothing that came in meanwhile is taken along.
    Drop();
    ::rmdir(path.c_str());
    return error;
}

int PUNIXItemLock::MakeFileAndTake(const GPathName& file)
{
    Drop();
    std::string path;
    try {
        path = Native(file);
    } catch (...) {
        return EINVAL;
    }
    if (path.empty())
        return EINVAL;
    // Non-blocking, as in Take: the lock is taken on the descriptor that
    // made the file, so no other item can be locked in its place.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = RefusalForTests();
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    if (error == 0) {
        if (StillNamed(fd, path)) {
            fFd = fd;
            return 0;
        }
        // Taken away by a clean-up that found it unlocked.
        ::close(fd);
        return ESTALE;
    }
    if (error == EWOULDBLOCK) {
        // A clean-up got to it first; it removes it.
        ::close(fd);
        return ESTALE;
    }
    // Refused: the new file is empty and this process's own.
    struct stat made;
    if (StillNamed(fd, path) && ::fstat(fd, &made) == 0 && made.st_size == 0)
        ::unlink(path.c_str());
    ::close(fd);
    return error;
}

bool PUNIXItemLock::HoldsEmptyFile() const
{
    struct stat held;
    return fFd >= 0 && ::fstat(fFd, &held) == 0 && S_ISREG(held.st_mode) && held.st_size == 0;
}
