/*
 * Wraps one POSIX descriptor for the owning file object. Open builds the flags from the mode bits,
 * opens the native path under the open-file registry's mutex, registers the descriptor and only
 * then takes the whole-file lock. Close, and the replacement of a previous descriptor, both go
 * through CloseDescriptor. Descriptors are non-blocking, so Read and Write wait in poll on EAGAIN
 * and retry on EINTR. Read, Write and GetLength keep the owner's cached position and length in
 * step with the descriptor through the owner's callbacks.
 */
#include "PUNIXFileImp.h"

#include "GBuffer.h"
#include "GFileSystem.h"
#include "GPathName.h"
#include "PUNIXFileSystemImp.h"
#include "PUNIXOpenFileRegistry.h"
#include "PUNIXSystemException.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

[[noreturn]] void ThrowErrno()
{
    // An errno of 0 becomes EIO, so a thrown exception never carries 0.
    throw PUNIXSystemException(errno != 0 ? errno : EIO);
}

// Waits until a non-blocking descriptor can go on (a pipe, a FIFO).
void WaitFor(int fd, short events)
{
    struct pollfd entry = {fd, events, 0};
    // A timeout of -1 waits without limit; a signal only restarts the poll.
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR)
            ThrowErrno();
    }
}

void LockWholeFile(int fd, short type)
{
    // Zeroed start and length cover the whole file, including bytes written past its present end
    // later.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    // errno is cleared so that the ENOTSUP test reads this call's result; F_SETLK does not wait,
    // so a lock another process holds throws at once.
    errno = 0;
    if (::fcntl(fd, F_SETLK, &lock) != 0 && errno != ENOTSUP)
        ThrowErrno();
}

// Forgets and closes a handle's descriptor. On Linux the descriptor is
// released even when close reports an error, so it is never closed twice.
void CloseDescriptor(int fd)
{
    // Unregistered before the close, so the registry no longer lists a descriptor that is being
    // closed.
    PUNIXOpenFileRegistry::Remove(fd);
    errno = 0;
    const int result = ::close(fd);
    // errno is saved here because CloseParked may change it.
    const int error = errno;
    // That close dropped the process's record locks on the file, so the
    // parked descriptors of it guard nothing any more.
    PUNIXOpenFileRegistry::CloseParked();
    // EINTR is not thrown: the descriptor is released all the same, and a retry could close a
    // descriptor reused meanwhile.
    if (result != 0 && error != EINTR)
        throw PUNIXSystemException(error != 0 ? error : EIO);
}

} // namespace

PUNIXFileImp::PUNIXFileImp()
    : fFileDescriptor(-1)
{
}

PUNIXFileImp::~PUNIXFileImp() = default;

void PUNIXFileImp::Open(int mode)
{
    // O_NONBLOCK keeps the open of a FIFO from hanging; later reads and writes wait in poll
    // instead.
    int flags = O_NONBLOCK | O_CLOEXEC;
    // For example, read and write (0x03) gives O_RDWR, write alone O_WRONLY, and read alone or no
    // access bit O_RDONLY.
    if ((mode & cOpenRead) && (mode & (cOpenWrite | cOpenTruncate)))
        flags |= O_RDWR;
    else if (mode & cOpenWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (mode & cOpenTruncate)
        flags |= O_TRUNC;
    if (mode & cOpenNoFollow)
        flags |= O_NOFOLLOW;

    const GPathName path(GetFilePath());
    if (mode & cOpenCreate) {
        flags |= O_CREAT;
        if (path.HasBranch() && !GFileSystem::FolderExists(path.GetBranch()))
            GFileSystem::CreateFolder(path.GetBranch());
    }
    const GBuffer native = PUNIXFileSystemImp::GetNativePath(path);

    // The registry mutex is held from the open through the lock, so no other descriptor of the
    // process is closed or borrowed halfway.
    GMutexLocker locker(PUNIXOpenFileRegistry::GetMutex());
    errno = 0;
    // 0600, further narrowed by the umask, applies only when O_CREAT makes the file.
    const int fd = ::open(reinterpret_cast<const char*>(native.GetPtr()), flags, 0600);
    if (fd < 0)
        ThrowErrno();
    // The shared open-time lock of the BSDs (O_SHLOCK); Linux takes it after
    // the open. A refusal gives EAGAIN, as such an open does with O_NONBLOCK.
    if ((mode & (cOpenShareRead | cOpenShareWrite)) && ::flock(fd, LOCK_SH | LOCK_NB) != 0
        && errno != ENOTSUP) {
        // The refused descriptor is handed to the registry rather than closed, and the handle
        // keeps its previous descriptor.
        const int error = errno;
        PUNIXOpenFileRegistry::Discard(fd);
        throw PUNIXSystemException(error);
    }

    // The new descriptor is stored before the old one is closed, so a throwing close still leaves
    // the handle holding the new one. The record lock comes after that close, which would
    // otherwise drop it.
    const int previous = fFileDescriptor;
    PUNIXOpenFileRegistry::Add(fd);
    fFileDescriptor = fd;
    if (previous >= 0)
        CloseDescriptor(previous);

    // With read, write and cOpenShareWrite, no write lock is taken, but the else branch still
    // takes a read lock because cOpenShareRead is missing. A failed lock throws with the new
    // descriptor kept.
    if ((mode & cOpenWrite) && !(mode & cOpenShareWrite))
        LockWholeFile(fd, F_WRLCK);
    else if ((mode & cOpenRead) && !(mode & cOpenShareRead))
        LockWholeFile(fd, F_RDLCK);
}

void PUNIXFileImp::Reopen(int mode)
{
    // A throwing Close leaves Open unreached.
    Close();
    Open(mode);
}

void PUNIXFileImp::Close()
{
    if (fFileDescriptor < 0)
        return;
    GMutexLocker locker(PUNIXOpenFileRegistry::GetMutex());
    const int fd = fFileDescriptor;
    // The field is reset before the close, so it is -1 even when the close throws.
    fFileDescriptor = -1;
    CloseDescriptor(fd);
}

int PUNIXFileImp::Read(GBuffer& out, int n) const
{
    // A count of 0 or below makes no system call and leaves the cached position as it is.
    if (n <= 0) {
        out.SetLength(0);
        return 0;
    }
    out.Allocate(n);
    ssize_t count;
    // Only one successful read is made, so a short count is returned as it is; on EAGAIN the wait
    // is for readability, then the read is tried again.
    while ((count = ::read(fFileDescriptor, out.GetWritePtr(), size_t(n))) < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            WaitFor(fFileDescriptor, POLLIN);
        else if (errno != EINTR)
            ThrowErrno();
    }
    out.SetLength(static_cast<int>(count));
    AdvanceCachedPos(count);
    return static_cast<int>(count);
}

int PUNIXFileImp::Write(const GBuffer& in)
{
    const unsigned char* bytes = in.GetBytes();
    const long long length = in.GetLength();
    long long written = 0;
    while (written < length) {
        // errno is cleared so that a zero-byte write reads as no error, and is then turned into
        // EIO.
        errno = 0;
        const ssize_t count = ::write(fFileDescriptor, bytes + written, size_t(length - written));
        if (count > 0) {
            written += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as EIO, so the loop cannot spin without progress.
        const int error = count == 0 ? EIO : errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            WaitFor(fFileDescriptor, POLLOUT);
            continue;
        }
        // What did reach the file moved the descriptor on; keep the cached
        // position with it.
        const long long cached = GetCachedPos();
        if (cached != -1)
            SetCachedPos(cached + written);
        throw PUNIXSystemException(error != 0 ? error : EIO);
    }

    // With a cached position of 10 and a cached length of 12, a 5-byte write gives position 15,
    // which passes 12, so the length becomes 15.
    const long long position = AdvanceCachedPos(length);
    const long long cachedLength = GetCachedLength();
    if (cachedLength != -1 && position > cachedLength)
        SetCachedLength(position);
    return static_cast<int>(length);
}

void PUNIXFileImp::Flush() const
{
}

long long PUNIXFileImp::GetLength() const
{
    if (fFileDescriptor >= 0) {
        errno = 0;
        // The offset is saved, the end is found with SEEK_END, and the offset is then put back.
        const off_t current = ::lseek(fFileDescriptor, 0, SEEK_CUR);
        if (current < 0)
            ThrowErrno();
        const off_t end = ::lseek(fFileDescriptor, 0, SEEK_END);
        if (end < 0)
            ThrowErrno();
        // The cache is unset before the offset is restored, so even if that seek fails no cached
        // position claims an offset the descriptor may not have.
        SetCachedPos(-1);
        if (::lseek(fFileDescriptor, current, SEEK_SET) < 0)
            ThrowErrno();
        return end;
    }
    // For a closed file, stat follows links. A missing file gives -1; any other failure throws.
    const GBuffer native = PUNIXFileSystemImp::GetNativePath(GetFilePath());
    struct stat info;
    errno = 0;
    if (::stat(reinterpret_cast<const char*>(native.GetPtr()), &info) == 0)
        return info.st_size;
    if (errno == ENOENT)
        return -1;
    ThrowErrno();
}

long long PUNIXFileImp::GetFilePosition() const
{
    errno = 0;
    // On a closed handle the descriptor is -1, so lseek fails with EBADF and this throws.
    const off_t position = ::lseek(fFileDescriptor, 0, SEEK_CUR);
    if (position < 0)
        ThrowErrno();
    return position;
}

void PUNIXFileImp::SetFilePosition() const
{
    const long long target = GetCachedPos();
    // This costs one lseek to learn the offset, but saves a second one when the offset is already
    // right.
    if (GetFilePosition() == target)
        return;
    errno = 0;
    if (::lseek(fFileDescriptor, off_t(target), SEEK_SET) < 0)
        ThrowErrno();
}

void PUNIXFileImp::SetRegionLocked(long long start, long long length, bool lock, bool exclusive)
{
    struct flock region = {};
    // Unlock when lock is false; otherwise a write lock when exclusive, else a read lock.
    region.l_type = !lock ? F_UNLCK : exclusive ? F_WRLCK : F_RDLCK;
    region.l_whence = SEEK_SET;
    region.l_start = off_t(start);
    region.l_len = off_t(length);
    GMutexLocker locker(PUNIXOpenFileRegistry::GetMutex());
    errno = 0;
    // The lock is set without waiting: a region another process holds throws at once.
    if (::fcntl(fFileDescriptor, F_SETLK, &region) != 0 && errno != ENOTSUP)
        ThrowErrno();
}

long long PUNIXFileImp::AdvanceCachedPos(long long count) const
{
    const long long cached = GetCachedPos();
    // With no cached position, the descriptor's offset has already moved by the transfer, so
    // GetPos gives the new position without adding count.
    if (cached == -1)
        return GetPos();
    SetCachedPos(cached + count);
    return cached + count;
}
