// PUNIXArchiveFile: a file that an archive library reads a few bytes at a
// time, seeking back and forth (headers, then data, then the next header).
//
// Small reads go through two buffers filled with pread at the logical
// position, the one used longer ago refilled first: an archive is read in
// two places by turns (its directory at the end, each entry's header and
// data before it), and each place keeps its buffer, so a run of small reads
// and seeks costs no system call. A larger read goes straight to the
// caller's memory. The logical position is kept here, not in the
// descriptor. Writes go straight to the file at the logical position
// (pwrite) and drop what the buffers hold. Failures keep the errno value of the first one (Error); nothing
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PUNIXArchiveFile {
public:
    enum class Access { cRead, cWrite, cReadWrite };
    enum class Origin { cStart, cCurrent, cEnd };

    // Bytes each buffer holds, and the smallest read that skips them.
    static constexpr size_t cBufferSize = 32 * 1024;
    static constexpr size_t cDirectReadSize = 8 * 1024;

    PUNIXArchiveFile() = default;
    ~PUNIXArchiveFile();
    PUNIXArchiveFile(const PUNIXArchiveFile&) = delete;
    PUNIXArchiveFile& operator=(const PUNIXArchiveFile&) = delete;

    // Opens `path` (a zero-terminated native path); `create` makes a new
    // file or empties an existing one (mode from the umask). 0 or errno.
    int Open(const char* path, Access access, bool create);
    bool IsOpen() const { return fFd >= 0; }
    // Closes the file; 0 or errno (a failing close can be a lost write).
    int Close();

    // Reads up to `size` bytes at the position and moves past them; fewer
    // at the end of the file or on a failure.
    size_t Read(void* to, size_t size);
    // Reads up to `size` bytes at `offset` without moving the position.
    size_t ReadAt(int64_t offset, void* to, size_t size);
    // Writes all bytes at the position and moves past them; fewer on a
    // failure.
    size_t Write(const void* from, size_t size);
    // The position; -1 when the file is not open.
    int64_t Tell() const;
    // Moves the position; `offset` may be negative from the current
    // position or the end. 0, or -1 (a position before the start, or the
    // size could not be read).
    int Seek(int64_t offset, Origin origin);
    // The errno value of the first failure, else 0.
    int Error() const { return fError; }

private:
    // The bytes of the file from fStart on.
    struct Buffer {
        std::vector<char> fBytes;
        int64_t fStart = 0;
        size_t fFill = 0;
    };

    size_t FromBuffers(int64_t offset, char* to, size_t size);
    void DropBuffers();
    void Fail(int error);

    int fFd = -1;
    int fError = 0;
    int64_t fPosition = 0;
    Buffer fBuffers[2];
    // The buffer used last.
    int fLastUsed = 0;
};
