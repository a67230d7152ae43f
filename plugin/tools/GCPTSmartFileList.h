// GCPTSmartFileList: the list of items to delete (GCPTSmartPathName) as it
// is stored now, for one change of it.
//
// Where the plug-in's preference module (-3) is kept in a file, several
// hosts of one user change the list in that file: the object takes the
// exclusive lock of the file's lock file (the one GPrefSharedFileModule
// names; a lock that goes with its process), waits for it a bounded time,
// and reads the file again; Get gives that fresh copy, Write stores a
// change of it, and the lock is held until the object goes. The copy of
// module -3 in memory is not touched. Where module -3 is not kept in a
// file, Get is module -3 itself.
//
// The list is housekeeping, and a change kept is better than one lost: a
// lock not had in time (a host that hangs holding it) or refused by the
// system is traced, and the list is changed without it. A file that could
// not be read whole (it is never written over from a part), or not
// written, is traced, and the object is then not open or Write gives false.
#pragma once

#include "GNonCopyable.h"

#include <memory>

class GLockFile;
class GPathName;
class GPrefFileModule;
class GPrefModule;

class GCPTSmartFileList : public GNonCopyable {
public:
    // The list of `module`, module -3 when null.
    explicit GCPTSmartFileList(GPrefModule* module = nullptr);
    // The copy (written before) goes first, then the lock's handle, which
    // drops the lock.
    ~GCPTSmartFileList();

    bool IsOpen() const { return fList != nullptr; }
    GPrefModule& Get() { return *fList; }

    // Stores the changes made to the list; false (traced) when they could
    // not be stored.
    bool Write();

    // How long the lock is waited for: another host holds it for one read
    // and write of the file, milliseconds; longer means a host that hangs.
    static constexpr int cLockWaitMilliseconds = 10000;

private:
    void Open();
    // Takes the lock, waiting at most cLockWaitMilliseconds; traced when
    // it is not had.
    void TakeLock(const GPathName& file);

    GPrefFileModule* fFileModule = nullptr;
    std::unique_ptr<GLockFile> fLock;
    std::unique_ptr<GPrefFileModule> fStored;
    GPrefModule* fList = nullptr;
};
