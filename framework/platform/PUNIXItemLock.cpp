#include "PUNIXItemLock.h"

#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"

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
    struct stat locked;
    struct stat named;
    if (::fstat(fd, &locked) != 0 || ::lstat(path.c_str(), &named) != 0 || locked.st_dev != named.st_dev
        || locked.st_ino != named.st_ino || locked.st_nlink == 0) {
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
    const int error = Take(folder);
    // A folder that is gone was removed by a clean-up that found it
    // unlocked; one still there but held by another is left to that holder.
    return error == ENOENT ? ESTALE : error;
}
