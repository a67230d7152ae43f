// PUNIXFileIdentity: which file a path named at a moment (its device and
// inode), or that it named none, so that a writer who read the file then can
// tell whether another process has replaced it since.
//
// Files that several processes rewrite are replaced in one step by a rename
// (PUNIXAtomicFile): a replaced file is another inode. The file taken is
// kept open while the object lives, so that its inode number cannot pass to
// a new file meanwhile and make a replaced file look unchanged.
//
// Nothing throws; a file that cannot be looked at counts as another one.
#pragma once

#include <sys/types.h>

class GPathName;

class PUNIXFileIdentity {
public:
    // Names no file.
    PUNIXFileIdentity() = default;
    ~PUNIXFileIdentity();
    PUNIXFileIdentity(const PUNIXFileIdentity&) = delete;
    PUNIXFileIdentity& operator=(const PUNIXFileIdentity&) = delete;

    // The file `path` names now (through links), or none; false when the
    // path could not be looked at.
    bool Take(const GPathName& path) noexcept;
    // Whether `path` still names the file taken (or still none).
    bool IsStill(const GPathName& path) const noexcept;
    // The same for a native path.
    bool IsStillNative(const char* path) const noexcept;

    bool NamesFile() const { return fFd >= 0; }

private:
    void Drop() noexcept;

    int fFd = -1;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    // Taken and found to name nothing.
    bool fAbsent = false;
};
