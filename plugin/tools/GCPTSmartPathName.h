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
#pragma once

#include "GBuffer.h"
#include "GNonCopyable.h"
#include "GPathName.h"

#include <cstdint>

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
    void Register();
    static void CleanUp();

    GPathName fPath;
    GBuffer fKey;

    static int32_t sInitialized;
};
