// GLockFileImp: what a platform supplies behind GLockFile.
#pragma once

#include "GLockFile.h"

class GLockFileImp {
public:
    virtual ~GLockFileImp();

    // As GLockFile, except that IsLocked compares the kind exactly.
    virtual bool Lock(GLockFile::LockType kind) = 0;
    virtual void UnLock() = 0;
    virtual bool IsLocked(GLockFile::LockType kind) const = 0;
    virtual const GPathName& GetLockFileSpec() const = 0;

protected:
    GLockFileImp() = default;
    GLockFileImp(const GLockFileImp&) = default;
    GLockFileImp& operator=(const GLockFileImp&) = delete;
};
