/*
 * Reads and writes one file for an archive library, keeping the logical position itself and using
 * pread and pwrite at it, so the descriptor's own offset never matters. ReadAt serves bytes from
 * whichever of the two buffers covers the offset, refills the buffer not used last with a 32 KiB
 * pread when neither does, and reads 8 KiB or more straight into the caller's memory. Read is
 * ReadAt plus a move of the position. Write empties both buffers first, so they serve no old bytes
 * afterwards. Every failure goes through Fail, which keeps only the first errno.
 */
#include "PUNIXArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

PUNIXArchiveFile::~PUNIXArchiveFile()
{
    Close();
}

int PUNIXArchiveFile::Open(const char* path, Access access, bool create)
{
    // Reopening closes the previous file first, and the error of that file is forgotten.
    Close();
    fError = 0;
    if (path == nullptr || *path == '\0')
        return EINVAL;
    int flags = O_CLOEXEC;
    switch (access) {
    case Access::cRead:
        flags |= O_RDONLY;
        break;
    case Access::cWrite:
        flags |= O_WRONLY;
        break;
    case Access::cReadWrite:
        flags |= O_RDWR;
        break;
    }
    if (create)
        flags |= O_CREAT | O_TRUNC;
    // With `create`, a new file gets 0666 less the umask.
    const int fd = ::open(path, flags, 0666);
    if (fd < 0)
        return errno;
    fFd = fd;
    fPosition = 0;
    DropBuffers();
    return 0;
}

int PUNIXArchiveFile::Close()
{
    if (fFd < 0)
        return 0;
    const int result = ::close(fFd) == 0 ? 0 : errno;
    // The descriptor counts as closed even when close fails.
    fFd = -1;
    // Swapping with an empty vector frees the buffers' memory; DropBuffers alone would only mark
    // them empty.
    for (Buffer& buffer : fBuffers)
        std::vector<char>().swap(buffer.fBytes);
    DropBuffers();
    return result;
}

void PUNIXArchiveFile::Fail(int error)
{
    if (fError == 0)
        fError = error;
}

void PUNIXArchiveFile::DropBuffers()
{
    for (Buffer& buffer : fBuffers)
        buffer.fFill = 0;
}

size_t PUNIXArchiveFile::FromBuffers(int64_t offset, char* to, size_t size)
{
    for (int i = 0; i < 2; ++i) {
        const Buffer& buffer = fBuffers[i];
        // A buffer covers [fStart, fStart + fFill). Example: fStart 100, fFill 50, offset 130 and
        // size 40 give skip 30 and copy 20 bytes; the loop in ReadAt fetches the rest.
        if (buffer.fFill == 0 || offset < buffer.fStart || offset >= buffer.fStart + static_cast<int64_t>(buffer.fFill))
            continue;
        const size_t skip = static_cast<size_t>(offset - buffer.fStart);
        const size_t count = size < buffer.fFill - skip ? size : buffer.fFill - skip;
        std::memcpy(to, buffer.fBytes.data() + skip, count);
        // Marks this buffer as the recent one, so the next refill takes the other.
        fLastUsed = i;
        return count;
    }
    return 0;
}

size_t PUNIXArchiveFile::ReadAt(int64_t offset, void* to, size_t size)
{
    if (fFd < 0 || offset < 0)
        return 0;
    char* bytes = static_cast<char*>(to);
    size_t done = 0;
    while (done < size) {
        const int64_t at = offset + static_cast<int64_t>(done);
        const size_t served = FromBuffers(at, bytes + done, size - done);
        if (served > 0) {
            done += served;
            continue;
        }
        const size_t left = size - done;
        if (left >= cDirectReadSize) {
            // A large read skips the buffer.
            const ssize_t got = ::pread(fFd, bytes + done, left, at);
            // An interrupted pread is repeated at the same offset.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                Fail(errno);
            // 0 bytes means the end of the file; a failure has been recorded by Fail.
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
            continue;
        }
        // The buffer not used last is refilled at `at`; the next pass of the loop serves from it
        // through FromBuffers.
        Buffer& buffer = fBuffers[1 - fLastUsed];
        if (buffer.fBytes.size() != cBufferSize) {
            // Reads come from a C library's callbacks: nothing may be thrown.
            try {
                buffer.fBytes.resize(cBufferSize);
            } catch (const std::bad_alloc&) {
                Fail(ENOMEM);
                break;
            }
        }
        const ssize_t got = ::pread(fFd, buffer.fBytes.data(), cBufferSize, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(errno);
        if (got <= 0) {
            // Emptied so that no bytes of an earlier range are served as if they were at `at`.
            buffer.fFill = 0;
            break;
        }
        buffer.fStart = at;
        buffer.fFill = static_cast<size_t>(got);
    }
    return done;
}

size_t PUNIXArchiveFile::Read(void* to, size_t size)
{
    const size_t done = ReadAt(fPosition, to, size);
    fPosition += static_cast<int64_t>(done);
    return done;
}

size_t PUNIXArchiveFile::Write(const void* from, size_t size)
{
    if (fFd < 0)
        return 0;
    // The buffers may hold the old bytes of the range about to be written.
    DropBuffers();
    const char* bytes = static_cast<const char*>(from);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fFd, bytes + done, size - done, fPosition);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            break;
        }
        done += static_cast<size_t>(put);
        fPosition += put;
    }
    return done;
}

int64_t PUNIXArchiveFile::Tell() const
{
    return fFd < 0 ? -1 : fPosition;
}

int PUNIXArchiveFile::Seek(int64_t offset, Origin origin)
{
    if (fFd < 0)
        return -1;
    int64_t base = 0;
    switch (origin) {
    case Origin::cStart:
        break;
    case Origin::cCurrent:
        base = fPosition;
        break;
    case Origin::cEnd: {
        struct stat info;
        if (::fstat(fFd, &info) != 0) {
            Fail(errno);
            return -1;
        }
        base = info.st_size;
        break;
    }
    }
    // Rejects a position before the start and a sum beyond INT64_MAX; a position past the end of
    // the file is allowed.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) {
        Fail(EINVAL);
        return -1;
    }
    fPosition = base + offset;
    return 0;
}
