/*
 * Bridges GPathName to POSIX calls. GetNativePath gives the UTF-8 bytes the other calls use, and
 * CheckErrno turns a failed call into an exception. FileInUse asks with F_GETLK whether another
 * process holds a lock, and IsPrivateFolder checks the owner and the other-write bit without
 * following a link.
 */
#include "PUNIXFileSystemImp.h"

#include "GException.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "PUNIXOpenFileRegistry.h"
#include "PUNIXSystemException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void PUNIXFileSystemImp::CheckErrno(bool ok)
{
    if (!ok) {
        const int error = errno;
        // With errno 0 nothing is thrown and the caller goes on, which is why the open below adds
        // its own EIO.
        if (error != 0)
            throw PUNIXSystemException(error);
    }
}

bool PUNIXFileSystemImp::FileInUse(const GPathName& path)
{
    const GBuffer native = GetNativePath(path);
    const char* name = reinterpret_cast<const char*>(native.GetPtr());

    GMutexLocker locker(PUNIXOpenFileRegistry::GetMutex());
    // Parked descriptors are closed first, while the mutex keeps any new one from being parked.
    PUNIXOpenFileRegistry::CloseParked();

    // stat and open follow symbolic links, so an alias is tested by its target.
    struct stat info;
    errno = 0;
    CheckErrno(::stat(name, &info) == 0);

    // Closing a descriptor drops the process's locks on the file, so the
    // query goes through one that stays open where there is one.
    int fd = PUNIXOpenFileRegistry::Find(info.st_dev, info.st_ino);
    const bool borrowed = fd >= 0;
    if (!borrowed) {
        errno = 0;
        fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        CheckErrno(fd >= 0);
        if (fd < 0)
            throw PUNIXSystemException(EIO);
    }

    struct flock query = {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    errno = 0;
    // F_GETLK reports only locks held by other processes; any read or write lock conflicts with
    // the queried write lock over the whole file.
    const bool queried = ::fcntl(fd, F_GETLK, &query) == 0;
    // A failed query with any errno gives false, as does ENOTSUP.
    const bool inUse = errno != ENOTSUP && queried && query.l_type != F_UNLCK;

    // The descriptor opened here goes to the registry's Discard rather than a plain close.
    if (!borrowed)
        PUNIXOpenFileRegistry::Discard(fd);
    return inUse;
}

bool PUNIXFileSystemImp::IsPrivateFolder(const GPathName& path)
{
    const GBuffer native = GetNativePath(path);
    struct stat info;
    if (native.IsEmpty() || ::lstat(reinterpret_cast<const char*>(native.GetPtr()), &info) != 0)
        return false;
    // Only the other-write bit is tested; group and read bits are not.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

GBuffer PUNIXFileSystemImp::GetNativePath(const GPathName& path)
{
    GBuffer utf8;
    const GString native = path.GetNativePathString();
    // An empty path gives an empty buffer without conversion; a conversion that is not exact
    // throws.
    if (!native.IsEmpty()
        && native.GetBuffer(utf8, GUTF8Encoding::GetInstance()) != GEncoding::cConversionExact)
        throw GSimpleException(GPathName::cInvalidPathID);
    return utf8;
}
