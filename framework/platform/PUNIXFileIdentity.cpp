#include "PUNIXFileIdentity.h"

#include "GMutex.h"
#include "GPathName.h"
#include "PUNIXFileSystemImp.h"
#include "PUNIXOpenFileRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

bool NativeOf(const GPathName& path, std::string& native) noexcept
{
    try {
        const GBuffer bytes = PUNIXFileSystemImp::GetNativePath(path);
        native = reinterpret_cast<const char*>(bytes.GetPtr());
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

PUNIXFileIdentity::~PUNIXFileIdentity()
{
    Drop();
}

bool PUNIXFileIdentity::Take(const GPathName& path) noexcept
{
    Drop();
    std::string native;
    if (!NativeOf(path, native))
        return false;
    // Without waiting on anything that is no plain file (a FIFO).
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fAbsent = errno == ENOENT;
        return fAbsent;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    fFd = fd;
    fDevice = info.st_dev;
    fInode = info.st_ino;
    return true;
}

bool PUNIXFileIdentity::IsStill(const GPathName& path) const noexcept
{
    std::string native;
    return NativeOf(path, native) && IsStillNative(native.c_str());
}

bool PUNIXFileIdentity::IsStillNative(const char* path) const noexcept
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno == ENOENT && fAbsent;
    return fFd >= 0 && info.st_dev == fDevice && info.st_ino == fInode;
}

void PUNIXFileIdentity::Drop() noexcept
{
    fAbsent = false;
    if (fFd < 0)
        return;
    // The process may hold record locks on the file through other
    // descriptors, which a close would drop.
    try {
        GMutexLocker locker(PUNIXOpenFileRegistry::GetMutex());
        PUNIXOpenFileRegistry::Discard(fFd);
    } catch (...) {
        // The descriptor stays open rather than drop a lock.
    }
    fFd = -1;
}
