// GCPTSmartFileList: the list of items to delete (GCPTSmartPathName) as it
// is stored now, for changes of it.
//
// Where the plug-in's preference module (-3) is kept in a file, several
// hosts of one user change the list in that file: the object takes the
// exclusive lock of the file's lock file (the one GPrefSharedFileModule
// names; a lock that goes with its process), waits for it a bounded time,
// and reads the file again; Get gives that fresh copy, and the lock is held
// until the object goes. The copy of module -3 in memory is not touched.
// Where module -3 is not kept in a file, Get is module -3 itself.
//
// A change is a function applied to the list as stored now. Right before
// the stored file is replaced it is checked to be the very file that was
// read (PUNIXFileIdentity); when another process has replaced it meanwhile
// (one that went on without the lock), it is read again and the change
// runs again on what it holds then. So a change must be one that can run
// again on a fresh copy: whatever it allocates (a key) it allocates anew in
// each run, and its caller takes the result of the run that was stored.
//
// The list is housekeeping, and a change kept is better than one lost: a
// lock not had in time (a host that hangs holding it) or refused by the
// system is traced, and the list is changed without it. The bounded wait is
// paid once: after it, the process remembers that the holder does not
// answer, and only glances at the lock until it has it again. A file that
// could not be read whole (it is never written over from a part), or not
// written, is traced, and the object is then not open or the change gives
// false.
//
// Test hook: OSTREL_LIST_PAUSE names the socket of a PUNIXTestPause ("LIST"),
// at which a change pauses with the lock held and its copy read and changed,
// right before it is written.
#pragma once

#include "GNonCopyable.h"

#include <functional>
#include <memory>

class GLockFile;
class GPathName;
class GPrefFileModule;
class GPrefModule;
class PUNIXFileIdentity;

class GCPTSmartFileList : public GNonCopyable {
public:
    // The list of `module`, module -3 when null.
    explicit GCPTSmartFileList(GPrefModule* module = nullptr);
    // The copy (written before) goes first, then the lock's handle, which
    // drops the lock.
    ~GCPTSmartFileList();

    bool IsOpen() const { return fList != nullptr; }
    // The list as read last.
    const GPrefModule& Get() const { return *fList; }

    using Change = std::function<void(GPrefModule& list)>;
    // Applies `change` to the list as stored now and stores the result
    // (when it changed anything), again on a fresh copy while the stored
    // file turns out replaced since it was read; false (traced) when the
    // change could not be stored.
    bool Apply(const Change& change);

    // For the owner of the whole file: `write` is given the list as the file
    // holds it now and the file's identity as read, writes the whole file
    // unless it was replaced since (GPrefFileModule::WriteFileUnlessReplaced)
    // and says whether it wrote; while it did not, it is called again with
    // the list as the file holds it then. False when the file's list cannot
    // be had (the object is not open): `write` was not called. What `write`
    // throws passes on.
    using WholeWrite = std::function<bool(const GPrefModule& list, const PUNIXFileIdentity& read)>;
    bool WriteWhole(const WholeWrite& write);

    // How long the lock is waited for: another host holds it for one read
    // and write of the file, milliseconds; longer means a host that hangs.
    static constexpr int cLockWaitMilliseconds = 3000;
    // How long it is waited for once a wait ran out, until it is had again.
    static constexpr int cLockGlanceMilliseconds = 100;
    // How often a change runs again on a file replaced meanwhile.
    static constexpr int cRunLimit = 100;

    static const char* GetPauseSettingName() { return "OSTREL_LIST_PAUSE"; }

private:
    void Open();
    // Reads the stored file again, with the identity of what was read;
    // false (traced) when it could not be read whole.
    bool ReadStored();
    // Takes the lock, waiting at most cLockWaitMilliseconds (or the glance);
    // traced when it is not had.
    void TakeLock(const GPathName& file);

    GPrefFileModule* fFileModule = nullptr;
    std::unique_ptr<GLockFile> fLock;
    std::unique_ptr<PUNIXFileIdentity> fRead;
    std::unique_ptr<GPrefFileModule> fStored;
    GPrefModule* fList = nullptr;
    // The stored file has been written from the copy since it was read.
    bool fWritten = false;
};
