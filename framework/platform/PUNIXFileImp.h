// A file's descriptor on POSIX, beneath the framework's file object.
//
// The descriptor is the only state kept here; the path, the open mode and
// the cached position and length belong to the owner (GFileBase), which
// supplies them through the pure virtual callbacks. The owner serialises
// access and closes the file; this class's destructor does not.
//
// Open takes a whole-file POSIX record lock without waiting (see Open).
// Record locks belong to the process: they keep other processes away but
// never block another thread of this one, and closing any descriptor of the
// file drops all of the process's locks on it.
//
// Every failing system call ends in PUNIXSystemException (40074) carrying
// errno, except ENOTSUP from a lock call (the file system has no locks) and
// ENOENT from the length of a closed file.
#pragma once

#include "GCommonFileImp.h"

#include <cstdint>

class GBuffer;
class GPathName;

class PUNIXFileImp : public GCommonFileImp {
public:
    // Open modes; other bits are ignored.
    enum : int {
        // Read access; a whole-file read lock unless cOpenShareRead.
        cOpenRead = 0x01,
        // Write access; a whole-file write lock unless cOpenShareWrite.
        cOpenWrite = 0x02,
        // Creates a missing file (owner read and write) and its missing folders.
        cOpenCreate = 0x04,
        // Empties the file; with cOpenRead, read-write access.
        cOpenTruncate = 0x08,
        // A shared open-time lock (flock) in place of the record read lock.
        cOpenShareRead = 0x10,
        // A shared open-time lock (flock) in place of the record write lock.
        cOpenShareWrite = 0x20,
        // Refuses a symbolic link as the file itself (O_NOFOLLOW), so that a
        // link planted in a shared folder is never opened or truncated.
        cOpenNoFollow = 0x40,
    };

    PUNIXFileImp();
    // Does not close the descriptor: the owner calls Close.
    ~PUNIXFileImp() override;

    // ---- Supplied by the owner ----

    // The cached position, asking the descriptor (and caching) when unset.
    virtual long long GetPos() const = 0;
    virtual const GPathName& GetFilePath() const = 0;
    // Cached position and length: -1 means unset.
    virtual long long GetCachedPos() const = 0;
    virtual void SetCachedPos(long long position) const = 0;
    virtual long long GetCachedLength() const = 0;
    virtual void SetCachedLength(long long length) const = 0;
    virtual bool GetReopenWritable() const = 0;

    // ---- The descriptor ----

    // Opens GetFilePath() with the mode, then takes the whole-file lock. A
    // failed open keeps the previous descriptor; a failed lock keeps the new
    // one (and throws).
    void Open(int mode);
    // Close, then Open.
    void Reopen(int mode);
    // Closes an open descriptor. The descriptor is gone even when the close
    // reports a failure (which throws).
    void Close();
    bool IsOpen() const { return fFileDescriptor >= 0; }
    int GetFileDescriptor() const { return fFileDescriptor; }

    // Reads up to n bytes with one successful read: `out` holds what was
    // read, and the count is returned (0 at the end of the file). The cached
    // position advances by the count.
    int Read(GBuffer& out, int n) const;
    // Writes all of `in` (short writes are continued) or throws; returns its
    // length. The cached position advances, and the cached length grows when
    // the write passes it.
    int Write(const GBuffer& in);
    // Writes go straight to the descriptor: nothing to do.
    void Flush() const;

    // Open: the descriptor's length; its offset is kept, and the cached
    // position becomes unset. Closed: the file's size, -1 when it is missing.
    long long GetLength() const;
    // The descriptor's offset.
    long long GetFilePosition() const;
    // Moves the descriptor's offset to the cached position (which must be set).
    void SetFilePosition() const;

    // Sets (lock) or clears a record lock on length bytes from start, without
    // waiting: a write lock when exclusive, else a read lock. Length 0 reaches
    // past the end of the file.
    void SetRegionLocked(long long start, long long length, bool lock, bool exclusive);

private:
    // Advances the cached position after a transfer of count bytes.
    long long AdvanceCachedPos(long long count) const;

    int32_t fFileDescriptor;
};
