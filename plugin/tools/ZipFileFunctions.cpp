/*
 * Adapts PUNIXArchiveFile to minizip's 64-bit file-function table, so the library opens, reads,
 * seeks and closes the archive through it. Each open allocates a Stream that holds the file and
 * the shared State passed as the table's opaque pointer. State records the last open's error code
 * and the file that is currently open. CloseFile clears that pointer only while it still refers to
 * the closing stream, then frees the Stream.
 */
#include "ZipFileFunctions.h"

#include "PUNIXArchiveFile.h"

#include <quazip/ioapi.h>

#include <cerrno>
#include <new>

namespace {

using State = ZipFileFunctions::State;

struct Stream {
    PUNIXArchiveFile fFile;
    State* fState = nullptr;
};

voidpf ZCALLBACK OpenFile(voidpf opaque, voidpf file, int mode)
{
    State* state = static_cast<State*>(opaque);
    const char* path = static_cast<const char*>(file);
    PUNIXArchiveFile::Access access = PUNIXArchiveFile::Access::cReadWrite;
    // The create bit is passed to Open separately. Any combination other than read-only or
    // write-only opens the file for reading and writing.
    switch (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) {
    case ZLIB_FILEFUNC_MODE_READ:
        access = PUNIXArchiveFile::Access::cRead;
        break;
    case ZLIB_FILEFUNC_MODE_WRITE:
        access = PUNIXArchiveFile::Access::cWrite;
        break;
    default:
        break;
    }
    // Called from the library's C code: nothing may be thrown through it.
    Stream* stream = new (std::nothrow) Stream;
    if (stream == nullptr) {
        // The state may be null; when it is given, ENOMEM lets the caller tell a failed allocation
        // apart from a failure to open.
        if (state != nullptr)
            state->fOpenError = ENOMEM;
        return nullptr;
    }
    const int error = stream->fFile.Open(path, access, (mode & ZLIB_FILEFUNC_MODE_CREATE) != 0);
    // The error is recorded on success too (as 0), so no code from an earlier open remains.
    if (state != nullptr)
        state->fOpenError = error;
    if (error != 0) {
        delete stream;
        return nullptr;
    }
    stream->fState = state;
    // This points into the heap Stream and stays valid until CloseFile frees it.
    if (state != nullptr)
        state->fOpenFile = &stream->fFile;
    return stream;
}

uLong ZCALLBACK ReadFile(voidpf, voidpf stream, void* buffer, uLong size)
{
    return static_cast<uLong>(static_cast<Stream*>(stream)->fFile.Read(buffer, size));
}

uLong ZCALLBACK WriteFile(voidpf, voidpf stream, const void* buffer, uLong size)
{
    return static_cast<uLong>(static_cast<Stream*>(stream)->fFile.Write(buffer, size));
}

ZPOS64_T ZCALLBACK TellFile(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<Stream*>(stream)->fFile.Tell());
}

int ZCALLBACK SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    PUNIXArchiveFile::Origin from = PUNIXArchiveFile::Origin::cStart;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        from = PUNIXArchiveFile::Origin::cCurrent;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        from = PUNIXArchiveFile::Origin::cEnd;
        break;
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    default:
        // An unknown origin is refused rather than treated as the start of the file.
        return -1;
    }
    // The library hands relative moves backwards as large unsigned values.
    return static_cast<Stream*>(stream)->fFile.Seek(static_cast<int64_t>(offset), from);
}

int ZCALLBACK CloseFile(voidpf, voidpf stream)
{
    Stream* s = static_cast<Stream*>(stream);
    // Closing a different stream leaves the pointer to a file that is still open untouched.
    if (s->fState != nullptr && s->fState->fOpenFile == &s->fFile)
        s->fState->fOpenFile = nullptr;
    const int result = s->fFile.Close();
    delete s;
    // Any nonzero result from Close becomes -1 for the library.
    return result == 0 ? 0 : -1;
}

int ZCALLBACK ErrorOfFile(voidpf, voidpf stream)
{
    return static_cast<Stream*>(stream)->fFile.Error();
}

} // namespace

void ZipFileFunctions::Fill(zlib_filefunc64_def_s& functions, State* state)
{
    functions.zopen64_file = OpenFile;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = TellFile;
    functions.zseek64_file = SeekFile;
    functions.zclose_file = CloseFile;
    functions.zerror_file = ErrorOfFile;
    // The library hands this value back as the first argument of each callback. Only OpenFile uses
    // it; the rest work from the Stream.
    functions.opaque = state;
    // Used in place of closing when an archive is opened without closing its
    // file; the file is ours either way.
    functions.zfakeclose_file = CloseFile;
}
