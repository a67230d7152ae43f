// PMacLockFileImp: lock files over whole-file POSIX record locks.
//
// The first Lock opens a descriptor on the lock file (creating the file when
// missing) and each later Lock opens a fresh one, closing the old one before
// it locks; UnLock keeps the descriptor. The descriptor is closed with the
// object, which drops any lock still held.
#pragma once

#include "GAutoPtr.h"
#include "GLockFileImp.h"

#include <cstdint>

class PMacLockFileImp : public GLockFileImp {
public:
    explicit PMacLockFileImp(const GPathName& lockFile);
    // The same lock file, holding no lock and no descriptor: a copy cannot
    // hold the lock of the original.
    PMacLockFileImp(const PMacLockFileImp& other);
    ~PMacLockFileImp() override;

    bool Lock(GLockFile::LockType kind) override;
    void UnLock() override;
    bool IsLocked(GLockFile::LockType kind) const override;
    const GPathName& GetLockFileSpec() const override;

    // Creates the lock file empty, with the temporary-file type.
    void CreateTheLockFile();

private:
    // The descriptor and its record locks; defined beside the code that
    // uses it, so that the lock library stays out of this header.
    struct FileLock;

    GPathName fLockFile;
    // 0 none, else the GLockFile::LockType held.
    int32_t fLockKind;
    GAutoPtr<FileLock> fFileLock;
};
