// GLockByFile: holds a lock file's lock for the scope it lives in.
//
// With `wait`, the constructor tries again every 150 ms until it has the
// lock, without limit: another process's lock goes at the latest when that
// process ends. Without, one try decides, and HasLock tells.
#pragma once

#include "GLockFile.h"

class GLockByFile {
public:
    // An exception of the lock (see GLockFile::Lock) leaves the constructor.
    GLockByFile(const GPathName& lockFile, GLockFile::LockType kind, bool wait);
    GLockByFile(const GLockByFile&) = delete;
    GLockByFile& operator=(const GLockByFile&) = delete;
    // Releases the lock; a failure of the release goes to the failure
    // reporter, never out (closing the handle drops the lock anyway).
    ~GLockByFile();

    bool HasLock() const { return fHeld; }
    // Releases the lock when held; a failure throws as GLockFile::UnLock.
    void ReleaseLock();

    static constexpr int cRetryMilliseconds = 150;

    // Told of a release that failed in the destructor, when set (the trace
    // log installs one). Whatever it throws is dropped.
    using FailureReporter = void (*)(const GPathName& lockFile);
    static void SetFailureReporter(FailureReporter reporter);
    static FailureReporter GetFailureReporter();

private:
    bool fHeld;
    GLockFile fLockFile;
};
