// GCPTSmartPathName: a file or folder to delete later. A path given to it is
// listed in the plug-in preference group "SmartFileList" (module -3), so
// that it is deleted at the next start even when the program ended before
// the object did; the object deletes it too, when it is replaced, removed
// or destroyed.
//
// Only items of the plug-in's own, inside the global temporary folder, are
// ever deleted: the list lives in a file the user (or anyone who can write
// it) may change, so a listed path elsewhere, or one that leads through a
// symbolic link, is dropped from the list and left alone.
//
// Several hosts of one user share the list. An object that holds its item
// (Hold, MakeFolder) keeps an advisory lock on it while it lives; the
// clean-up of another host leaves a held item, and its entry, alone, so a
// host starting while another exports does not pull the export's files away.
//
// The list is housekeeping: when it cannot be written (a full disk), the
// problem is traced and the work goes on.
#pragma once

#include "GBuffer.h"
#include "GNonCopyable.h"
#include "GPathName.h"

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
    // could not be made, or was taken away before it could be held.
    int MakeFolder();
    // Lists `path` in place of the current one, under the same key, and
    // deletes nothing: for a name that turned out to be taken before this
    // object made anything there.
    void Retarget(const GPathName& path);
    // Takes the path off the list, deleting nothing.
    void Forget();

    // Counted; the first Initialize and the last Finalize delete every
    // listed item and empty the list.
    static void Initialize();
    static void Finalize();
    static int32_t GetInitializeCount();

    // Deletes a file, or a folder with its content (through descriptors,
    // never following a link), when it lies inside the global temporary
    // folder without a link on the way; true when it was allowed (whether or
    // not anything was there).
    static bool DeleteItem(const GPathName& path);

private:
    enum class Deletion { cDone, cInUse, cRefused };

    void Register();
    // Removes this item's entry from the list, when it has one.
    void TakeOffList();
    // Writes the list to the preference file; a failure is traced.
    static void FlushList();
    static Deletion DeleteUnlessHeld(const GPathName& path);
    static void CleanUp();

    GPathName fPath;
    GBuffer fKey;
    std::unique_ptr<PUNIXItemLock> fHeld;

    static int32_t sInitialized;
};
