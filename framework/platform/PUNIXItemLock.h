// PUNIXItemLock: an advisory lock that a process holds on a file or folder
// of its own for as long as it uses it, so that another process cleaning up
// leftovers (the items listed for deletion at start-up) can tell a live
// owner's item from a dead one's and leave it alone.
//
// The lock is a non-blocking exclusive flock on the item itself, taken
// without following a link. Whoever takes it checks afterwards that the path
// still names the very item locked: an item removed (or replaced) between
// the opening and the lock is not held. The lock goes when the holder drops
// it, closes, or dies; a process that dies holding it frees it at once.
//
// An item made here and then refused its lock (no lock records left, no
// descriptors, no memory) is removed again at once: it is new, empty and
// this process's own, and nobody would ever know to remove it later.
//
// Test hook: OSTREL_ITEM_LOCK_FAILURE set to ENOLCK, EMFILE, ENFILE or
// ENOMEM makes every lock on an item made here fail with that error; any
// other value, or none, changes nothing.
//
// Results are 0 or an errno value; nothing throws.
#pragma once

class GPathName;

class PUNIXItemLock {
public:
    PUNIXItemLock() = default;
    ~PUNIXItemLock();
    PUNIXItemLock(const PUNIXItemLock&) = delete;
    PUNIXItemLock& operator=(const PUNIXItemLock&) = delete;

    // Takes the lock on `item`: 0 when it is held now; EWOULDBLOCK when
    // another holder has it; ENOENT when nothing is there; ESTALE when the
    // item went or was replaced while it was being locked; ELOOP for a
    // link; another errno when it could not be opened. A lock held before
    // is dropped first.
    int Take(const GPathName& item);
    // Makes a new folder at `folder`, private from the start (mode 0700),
    // and takes its lock: EEXIST when the name is taken; an error of Take
    // when the new folder was taken away before it could be locked.
    int MakeFolderAndTake(const GPathName& folder);
    // Makes a new, empty file at `file` (O_EXCL, no link followed; its mode
    // from the umask) and takes its lock: EEXIST when the name is taken by
    // anything, a link too; ESTALE when another process took the new file's
    // lock first or it was taken away before it could be held; another
    // errno when it could not be made or locked (then nothing is left).
    int MakeFileAndTake(const GPathName& file);

    // Whether the item held is a file without a byte in it.
    bool HoldsEmptyFile() const;

    bool IsHeld() const { return fFd >= 0; }
    void Drop() noexcept;

private:
    int fFd = -1;
};
