/*
 * Forwards each call to a PMacLockFileImp built from the lock file's path, which decides how locks
 * are taken and held. IsLocked lets a held exclusive lock answer a shared query, and DeleteFile
 * refuses while either kind is held.
 */
#include "GLockFile.h"

#include "GException.h"
#include "GFileSystem.h"
#include "GLockFileImp.h"
#include "PMacLockFileImp.h"

GLockFileImp::~GLockFileImp() = default;

GLockFile::GLockFile(const GPathName& lockFile)
    : fImp(new PMacLockFileImp(lockFile))
{
}

GLockFile::GLockFile(const GLockFile& other)
    : fImp(new PMacLockFileImp(other.GetLockFileSpec()))
{
}

GLockFile::~GLockFile() = default;

bool GLockFile::Lock(LockType kind)
{
    return fImp->Lock(kind);
}

void GLockFile::UnLock()
{
    fImp->UnLock();
}

bool GLockFile::IsLocked(LockType kind) const
{
    if (fImp->IsLocked(kind))
        return true;
    // The implementation compares kinds exactly, so the shared query needs this second check
    // against the exclusive kind.
    return kind == cLockShared && fImp->IsLocked(cLockExclusive);
}

const GPathName& GLockFile::GetLockFileSpec() const
{
    return fImp->GetLockFileSpec();
}

void GLockFile::DeleteFile()
{
    if (fImp->IsLocked(cLockShared) || fImp->IsLocked(cLockExclusive))
        throw GSimpleException(cLockFileInUseID);
    // Reached only with no lock held by this handle, so no lock of its own is on the file when it
    // is removed.
    try {
        GFileSystem::RemoveFile(GetLockFileSpec());
    } catch (const GException&) {
        // Lock files are left behind harmlessly; a failed removal is no error.
    }
}
