// GCPTSmartPathName: a file or folder to delete later. A path given to it is
// listed in the plug-in preference group "SmartFileList" (module -3), so
// that it is deleted at the next start even when the program ended before
// the object did; the object deletes it too, when it is replaced, removed
// or destroyed.
//
// Only items of the plug-in's own, inside the global temporary folder, are
// ever deleted: the list lives in a file the user (or anyone who can write
// it) may change, so a listed path elsewhere, or one that leads through a
// symbolic link, is dropped from the list and left alone; so is a listed
// link itself, as the plug-in lists none. A folder right below the global
// temporary folder goes with what it holds only when it bears every mark of
// an extraction folder (see GCPTExtractionFolders): another program's
// folder, or the user's output folder, named in a damaged or older list,
// does not. Any other item goes only while it holds nothing: an empty file
// (the name an export reserved and never wrote), an empty folder (an
// export's numbered folder). A file with content is somebody's result and
// stays. With an export's reservation go the partial files a host killed
// before its PDF was in place left beside it, or in its numbered folder
// (see GCPTHostPartialFiles), unless a live writer holds them.
//
// Several hosts of one user share the list. An object that holds its item
// (MakeFolder, MakeFile) keeps an advisory lock on it while it lives;
// the clean-up of another host leaves a held item, and its entry, alone, so
// a host starting while another exports does not pull the export's files
// away. Every change of the list reads the preference file again and writes
// it back under the exclusive lock of the file's lock file (the one the
// shared preference module uses), so that no host writes another's entries
// away and every key names one entry; the copy of module -3 in memory is
// left as it is. A lock file's lock goes with its process, and the wait for
// it is bounded, and paid once while its holder hangs (see
// GCPTSmartFileList). A change is written only over the very file it read:
// a file replaced meanwhile (by a host that went on without the lock) is
// read again and the change made anew on it, a new entry under a key that
// is free then. An item made through the list is made within the same
// hold of the lock as its listing, so no clean-up can drop an entry whose
// item is just being made. Where module -3 is not kept in a file, the list
// is module -3 itself.
//
// "MaxCount" is a decimal number from 0 up to INT32_MAX; the entries are
// the keys from 1 up to it. A count that is none (not a number, negative,
// beyond the range) is damage: every key there is then an entry, and the
// next entry added, or the next clean-up, mends the count. A new
// key never runs over the range: at its top the next key is a free one.
//
// The list is housekeeping: when it cannot be written (a full disk), the
// problem is traced and the work goes on; a lock not had in time (a host
// that hangs holding it) is traced, and the list changed without it.
#pragma once

#include "GBuffer.h"
#include "GNonCopyable.h"
#include "GPathName.h"
#include "GString.h"

#include <cstdint>
#include <memory>

class PUNIXItemLock;

class GCPTSmartPathName : public GNonCopyable {
public:
    static const char cFilePath_GroupId[];
    static const char cFilePath_PrefIdMaxCount[];
    static const char cFilePath_PrefIdNamePrefix[];

    explicit GCPTSmartPathName(const GPathName& path);
    virtual ~GCPTSmartPathName();

    // Deletes what the old path names, then takes and lists the new one.
    void SetPath(const GPathName& path);
    // Deletes what the path names; the listing stays.
    void Remove();
    // Lets go of the path without deleting it; the listing stays, so it is
    // deleted at the next start (or at the shut-down clean-up).
    void Release();
    const GPathName& GetPath() const { return fPath; }

    // Makes the folder the path names, private from the start, and holds
    // it: 0; EEXIST when the name is taken; another errno value when it
    // could not be made, or was taken away before it could be held (ESTALE).
    // The path is listed first, anew when its entry went meanwhile; a
    // folder refused its lock is removed again.
    int MakeFolder();
    // The same for a new, empty file (see PUNIXItemLock::MakeFileAndTake).
    int MakeFile();
    // Lists `path` in place of the current one, under the same key, and
    // deletes nothing: for a name that turned out to be taken before this
    // object made anything there.
    void Retarget(const GPathName& path);
    // Lets go of the item and takes the path off the list, deleting
    // nothing: for an item that is somebody's result now, or that was
    // never this object's.
    void Forget();

    // Counted; the first Initialize and the last Finalize delete every
    // listed item and empty the list.
    static void Initialize();
    static void Finalize();
    static int32_t GetInitializeCount();

    // Deletes an item by the rules above (a folder with its content through
    // descriptors, never following a link) when it lies inside the global
    // temporary folder without a link on the way and is no link itself;
    // true when it was allowed (whether or not anything was there).
    static bool DeleteItem(const GPathName& path);

private:
    enum class Deletion { cDone, cInUse, cRefused };

    void Register();
    // Makes the item by `make` (an errno value) within one hold of the
    // list's lock, after listing it.
    template <class Make> int MakeListed(Make make);
    // Removes this object's entry from the list, when it still names what
    // this object listed.
    void TakeOffList();
    static Deletion DeleteUnlessHeld(const GPathName& path);
    static void CleanUp();

    GPathName fPath;
    GBuffer fKey;
    // The text listed under the key: an entry under the key that says
    // something else is another item's.
    GString fListed;
    std::unique_ptr<PUNIXItemLock> fHeld;

    static int32_t sInitialized;
};
