// GLockFile: a handle on a lock file, the guard of a file that several
// processes of one user share.
//
// A lock file is an empty file next to the shared one. Readers take the
// shared lock, writers the exclusive one; the locks are advisory record
// locks, so they exclude other processes only, and only those that lock the
// same lock file. Within one process they exclude nothing, and closing any
// handle of a lock file drops all of the process's locks on it: use one
// handle per lock file at a time.
//
// A handle holds at most one lock at a time; it must release it before it
// can take the other kind. The lock file is created (empty, mode from the
// umask) by the first Lock when it is missing, and never removed but by
// DeleteFile.
#pragma once

#include "GAutoPtr.h"
#include "GPathName.h"

#include <cstdint>

class GLockFileImp;

class GLockFile {
public:
    enum LockType : int32_t {
        cLockShared = 1, // reading; several holders
        cLockExclusive = 2, // writing; one holder
    };

    enum : int32_t {
        cCouldNotLockID = 40092, // "Internal error. Could not lock."
        cLockFileInUseID = 40093, // "Internal error. The lock file is still in use."
    };

    // Touches no file.
    explicit GLockFile(const GPathName& lockFile);
    // A new handle on the same lock file, holding no lock.
    GLockFile(const GLockFile& other);
    GLockFile& operator=(const GLockFile&) = delete;
    // Closes the handle, which drops its lock.
    ~GLockFile();

    // Tries once, without waiting: true when the lock is now held. False
    // when another process holds a conflicting lock, or when this handle
    // holds a lock already (which it keeps). Throws 40092 when the lock file
    // cannot be opened or the system refuses the lock for another reason; a
    // failure to create the lock file passes out as it is.
    bool Lock(LockType kind);
    // Releases the lock held; nothing when none is held. Throws 40092 when
    // the system fails to release it (the handle then holds nothing).
    void UnLock();
    // Whether this handle holds that kind; asked for the shared kind, also
    // when it holds the exclusive one.
    bool IsLocked(LockType kind) const;
    const GPathName& GetLockFileSpec() const;
    // Removes the lock file, dropping any failure of the removal; throws
    // 40093 while this handle holds a lock.
    void DeleteFile();

private:
    GAutoPtr<GLockFileImp> fImp;
};
