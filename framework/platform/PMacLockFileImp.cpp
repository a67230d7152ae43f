#include "PMacLockFileImp.h"

#include "GException.h"
#include "GFileSystem.h"
#include "GFileType.h"
#include "GUTF8Encoding.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/sync/file_lock.hpp>

#include <string>

struct PMacLockFileImp::FileLock {
    // No descriptor until the first Lock.
    boost::interprocess::file_lock fLock;
};

PMacLockFileImp::PMacLockFileImp(const GPathName& lockFile)
    : fLockFile(lockFile)
    , fLockKind(0)
    , fFileLock(new FileLock)
{
}

PMacLockFileImp::PMacLockFileImp(const PMacLockFileImp& other)
    : GLockFileImp(other)
    , fLockFile(other.fLockFile)
    , fLockKind(0)
    , fFileLock(new FileLock)
{
}

// The file lock's destructor closes the descriptor, which drops the lock.
PMacLockFileImp::~PMacLockFileImp() = default;

bool PMacLockFileImp::Lock(GLockFile::LockType kind)
{
    if (fLockKind != 0)
        return false;
    if (!GFileSystem::FileExists(fLockFile))
        CreateTheLockFile();

    GBuffer path;
    fLockFile.GetNativePathString().GetBuffer(path, GUTF8Encoding::GetInstance());
    try {
        {
            boost::interprocess::file_lock fresh(
                std::string(reinterpret_cast<const char*>(path.GetBytes()), path.GetLength()).c_str());
            fFileLock->fLock.swap(fresh);
            // `fresh` now holds the old descriptor and closes it here, before
            // the new one locks: closing a descriptor of the file afterwards
            // would drop the new lock with it.
        }
        bool locked = false;
        if (kind == GLockFile::cLockShared)
            locked = fFileLock->fLock.try_lock_sharable();
        else if (kind == GLockFile::cLockExclusive)
            locked = fFileLock->fLock.try_lock();
        fLockKind = locked ? kind : 0;
    } catch (const boost::interprocess::interprocess_exception&) {
        fLockKind = 0;
        throw GSimpleException(GLockFile::cCouldNotLockID);
    }
    return IsLocked(kind);
}

void PMacLockFileImp::UnLock()
{
    if (fLockKind == 0)
        return;
    try {
        fFileLock->fLock.unlock();
        fLockKind = 0;
    } catch (const boost::interprocess::interprocess_exception&) {
        // Closing the descriptor drops the lock for certain; the failure is
        // still reported.
        fLockKind = 0;
        boost::interprocess::file_lock closed;
        fFileLock->fLock.swap(closed);
        throw GSimpleException(GLockFile::cCouldNotLockID);
    }
}

bool PMacLockFileImp::IsLocked(GLockFile::LockType kind) const
{
    return fLockKind == kind;
}

const GPathName& PMacLockFileImp::GetLockFileSpec() const
{
    return fLockFile;
}

void PMacLockFileImp::CreateTheLockFile()
{
    GPathName path(fLockFile);
    GFileSystem::CreateFile(path, GFileType::GetFromUserID(GFileType::cTemporaryFileUserID), false);
}
