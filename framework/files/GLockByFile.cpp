#include "GLockByFile.h"

#include "GException.h"
#include "PSystem.h"

namespace {

GLockByFile::FailureReporter sFailureReporter = nullptr;

} // namespace

GLockByFile::GLockByFile(const GPathName& lockFile, GLockFile::LockType kind, bool wait)
    : fHeld(false)
    , fLockFile(lockFile)
{
    fHeld = fLockFile.Lock(kind);
    while (!fHeld && wait) {
        PSystem::MilliSleep(cRetryMilliseconds);
        fHeld = fLockFile.Lock(kind);
    }
}

GLockByFile::~GLockByFile()
{
    try {
        ReleaseLock();
    } catch (...) {
        // Nothing may leave a destructor; the lock goes with the handle.
        fHeld = false;
        if (sFailureReporter != nullptr) {
            try {
                sFailureReporter(fLockFile.GetLockFileSpec());
            } catch (...) {
            }
        }
    }
}

GLockByFile::FailureReporter GLockByFile::GetFailureReporter()
{
    return sFailureReporter;
}

void GLockByFile::SetFailureReporter(FailureReporter reporter)
{
    sFailureReporter = reporter;
}

void GLockByFile::ReleaseLock()
{
    if (!fHeld)
        return;
    // Not held any more, whatever the release says: it drops the lock or
    // leaves none to drop.
    fHeld = false;
    fLockFile.UnLock();
}
