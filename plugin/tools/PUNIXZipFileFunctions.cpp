/*
 * Adapts minizip's 64-bit file callbacks to POSIX descriptors. OpenFile maps the path and mode to
 * open() flags and returns a heap Stream, which minizip passes back as the stream argument of
 * every other callback. CloseFile closes the descriptor and frees that Stream, so it must be the
 * last call on a stream. Read, write, tell and seek failures store errno in the stream, and
 * ErrorOfFile reports it; Fill installs the callbacks.
 */
#include "PUNIXZipFileFunctions.h"

#include <quazip/ioapi.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The descriptor and the last errno seen on it, 0 while no call has failed.
struct Stream {
    int fFd = -1;
    int fError = 0;
};

voidpf ZCALLBACK OpenFile(voidpf, voidpf file, int mode)
{
    const char* path = static_cast<const char*>(file);
    if (path == nullptr)
        return nullptr;
    // O_CLOEXEC keeps the descriptor from passing to programs started through exec.
    int flags = O_CLOEXEC;
    switch (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) {
    case ZLIB_FILEFUNC_MODE_READ:
        flags |= O_RDONLY;
        break;
    case ZLIB_FILEFUNC_MODE_WRITE:
        flags |= O_WRONLY;
        break;
    // Any other combination of the read/write bits, including both or neither, opens read-write.
    default:
        flags |= O_RDWR;
        break;
    }
    // Creating also truncates an existing file, so the archive is written from offset 0.
    if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        flags |= O_CREAT | O_TRUNC;
    // The mode 0666 applies only when O_CREAT makes a new file, narrowed by the process umask.
    const int fd = ::open(path, flags, 0666);
    if (fd < 0)
        return nullptr;
    return new Stream {fd, 0};
}

uLong ZCALLBACK ReadFile(voidpf, voidpf stream, void* buffer, uLong size)
{
    Stream* s = static_cast<Stream*>(stream);
    char* bytes = static_cast<char*>(buffer);
    uLong done = 0;
    // read may return fewer bytes than asked. EINTR retries, 0 (end of file) stops, and an error
    // stops after recording errno. The count so far is returned, so asking 100 with 40 left before
    // the end yields 40.
    while (done < size) {
        const ssize_t got = ::read(s->fFd, bytes + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            s->fError = errno;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<uLong>(got);
    }
    return done;
}

uLong ZCALLBACK WriteFile(voidpf, voidpf stream, const void* buffer, uLong size)
{
    Stream* s = static_cast<Stream*>(stream);
    const char* bytes = static_cast<const char*>(buffer);
    uLong done = 0;
    // Same loop as ReadFile. Here a short count means only that write failed with an error other
    // than EINTR.
    while (done < size) {
        const ssize_t put = ::write(s->fFd, bytes + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            s->fError = errno;
            break;
        }
        done += static_cast<uLong>(put);
    }
    return done;
}

ZPOS64_T ZCALLBACK TellFile(voidpf, voidpf stream)
{
    Stream* s = static_cast<Stream*>(stream);
    const off_t position = ::lseek(s->fFd, 0, SEEK_CUR);
    if (position < 0) {
        s->fError = errno;
        // The all-ones value signals a failed tell.
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(position);
}

int ZCALLBACK SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    Stream* s = static_cast<Stream*>(stream);
    int whence = SEEK_SET;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        whence = SEEK_CUR;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        whence = SEEK_END;
        break;
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    default:
        // An unknown origin fails without moving the position or recording an error.
        return -1;
    }
    // The library hands relative moves backwards as large unsigned values.
    if (::lseek(s->fFd, static_cast<off_t>(offset), whence) < 0) {
        s->fError = errno;
        return -1;
    }
    return 0;
}

int ZCALLBACK CloseFile(voidpf, voidpf stream)
{
    Stream* s = static_cast<Stream*>(stream);
    const int result = ::close(s->fFd);
    // The Stream is freed whether or not close succeeds.
    delete s;
    return result == 0 ? 0 : -1;
}

int ZCALLBACK ErrorOfFile(voidpf, voidpf stream)
{
    return static_cast<Stream*>(stream)->fError;
}

} // namespace

void PUNIXZipFileFunctions::Fill(zlib_filefunc64_def_s& functions)
{
    functions.zopen64_file = OpenFile;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = TellFile;
    functions.zseek64_file = SeekFile;
    functions.zclose_file = CloseFile;
    functions.zerror_file = ErrorOfFile;
    // The callbacks ignore their first, opaque argument, so nothing needs to be passed through it.
    functions.opaque = nullptr;
    // Used in place of closing when an archive is opened without closing its
    // file; the descriptor is ours either way.
    functions.zfakeclose_file = CloseFile;
}
