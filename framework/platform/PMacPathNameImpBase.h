// PMacPathNameImpBase: the volume and file-reference side of a path value.
//
// Volumes: the start-up volume is mounted at "/", every other one at
// "/Volumes/" followed by its folder name. The classic (colon) form names a
// path by its volume's name; the device-independent (DI) form is "/", the
// volume's name and the rest of the path, with a ":" of a name written as
// backslash and slash. In the portable form a ":" inside a name stands for
// the "/" of the classic name.
//
// Each path value may keep one platform file reference (FSRef) of its path.
// A copy never takes it over, and any change of the path drops it. While the
// use count is above 0 (a file-system operation is working with the path) the
// cached reference is reused; at 0 every request makes it again.
//
// The cache is not locked: a path value is used by one thread at a time.
#pragma once

#include "GString.h"
#include "GTable.h"

#include <cstdint>

struct FSRef;

class PMacPathNameImpBase {
public:
    enum : int32_t {
        cFSRefInvalidExceptionID = 40038,
        cInvalidPathExceptionID = 40068,
        cUNIXSystemErrorExceptionID = 40074,
    };

    PMacPathNameImpBase();
    // The copy starts with count 0 and no reference.
    PMacPathNameImpBase(const PMacPathNameImpBase& other);
    // Drops this object's reference; the count stays and nothing is copied.
    PMacPathNameImpBase& operator=(const PMacPathNameImpBase& other);
    virtual ~PMacPathNameImpBase();

    // The stored portable string, and storing one unchanged (no normalising,
    // the cached reference stays).
    virtual const GString& GetPortablePath() const = 0;
    virtual void SetPortablePath(const GString& path) const = 0;

    // The two portable strings are equal ignoring case.
    bool Equals(const PMacPathNameImpBase& other) const;

    // ---- The cached file reference ----

    void RemoveFSRef() const;
    // The path's reference (cached as described above), or null with the
    // platform's error code in `error`.
    FSRef* TryGetFSRef(short& error) const;
    // TryGetFSRef; a failure throws the exception of its code.
    FSRef* GetFSRef() const;
    // The path's reference made into `ref`; the cache is not touched.
    short MakeFSRef(FSRef& ref) const;
    // With count 0 or `updatePath`, the path becomes the reference's (kept
    // when the reference cannot be read back); with count above 0 a copy of
    // the reference becomes the cached one.
    void SetFSRef(const FSRef& ref, bool updatePath) const;
    // Stores the reference's path whatever the code, and returns the code.
    short MakePathFromFSRef(const FSRef* ref) const;

    // A file-system operation raises the count while it works with the path
    // (raising it from 0 drops what was cached) and lowers it when it ends.
    void IncrementFSRefUseCount() const;
    void DecrementFSRefUseCount() const;
    int32_t GetFSRefUseCount() const { return fFSRefUseCount; }

    // Holds a path's use count for a scope.
    class FSRefUse {
    public:
        explicit FSRefUse(const PMacPathNameImpBase& path)
            : fPath(path)
        {
            fPath.IncrementFSRefUseCount();
        }
        ~FSRefUse() { fPath.DecrementFSRefUseCount(); }
        FSRefUse(const FSRefUse&) = delete;
        FSRefUse& operator=(const FSRefUse&) = delete;

    private:
        const PMacPathNameImpBase& fPath;
    };

    // ---- Volumes ----

    // The length of the path's mount point (see GetVolumePathLength).
    int GetCFMRootNameLength() const;
    // The classic name of the path's volume; empty for a relative path.
    GString GetVolumeName() const;

    // Characters of a POSIX path that name its mount point: 0 for a relative
    // or empty path, "/Volumes/<name>" for another volume, else 1 ("/").
    static int GetVolumePathLength(const GString& path);
    // The classic name of the volume mounted at `volumeRoot` ("/" or
    // "/Volumes/<folder>"). A volume that is not mounted is named after the
    // last component, ":" turned into "/". Throws 40038 when a mounted
    // volume's classic path cannot be made.
    static GString GetCFMVolumeName(const GString& volumeRoot);
    // The mount point of the volume with that classic name; for one that is
    // not mounted "/Volumes/" and the name with "/" turned into ":". Throws
    // 40038 when a mounted volume's path cannot be made.
    static GString GetMachOVolumeName(const GString& volumeName);

    // ---- Other forms of a path ----

    static void ConvertPortableToDISpec(const GString& portable, GString& di);
    static void ConvertDISpecToPortable(const GString& di, GString& portable);
    // The UNC form is the portable form on this platform.
    static void ConvertPortableToUNCSpec(const GString& in, GString& out);
    static void ConvertUNCSpecToPortable(const GString& in, GString& out);

    // ---- Paths and references ----

    // The root folder of the mounted volume with that name.
    static short GetVolumeRootFolderFSRef(const GString& volumeName, FSRef& ref);
    // The reference of a POSIX path: every folder on the way is resolved
    // through links, the last item is not. Relative paths start at the
    // current folder.
    static short MakeFSRefFromMachOPath(const GString& path, FSRef& ref);
    // Walks `names` down from the folder `start`.
    static short BuildFSRefFromVolumeFSRef(const FSRef& start, const GTable<GString>& names, FSRef& ref);
    // The current folder's reference; throws 40074 when the folder cannot
    // be read.
    static short GetCurrentFolderReference(FSRef& ref);
    // The current folder's POSIX path; throws 40074 when it cannot be read.
    static GString GetCurrentFolderPath();
    // The POSIX path and the classic path of a reference; -43 when the
    // reference is null or cannot be read.
    static short MakeMachOPathFromFSRef(const FSRef* ref, GString& path);
    static short MakeCFMPathFromFSRef(const FSRef& ref, GString& path);

protected:
    // ---- Text helpers shared with the path classes ----

    // The length in UTF-16 units, and one unit (the index must be valid).
    static int UnitCount(const GString& text);
    static unsigned short UnitAt(const GString& text, int index);
    // The units as they are (GString::GetSubstring would compose them, and a
    // decomposed name on disk must keep its form); count -1: to the end.
    static GString Substring(const GString& text, int start, int count = -1);
    // The text as UTF-16 as it is: a decomposed name is not composed. Throws
    // 40068 as GetUTF8 does.
    static GString Uncomposed(const GString& text);
    static bool StartsWithUnit(const GString& text, unsigned short unit);
    static bool EndsWithUnit(const GString& text, unsigned short unit);
    // Splits at every `separator`, empty pieces kept or dropped, and joins
    // again. Unlike the general string splitting these keep each piece's
    // units as they are.
    static void Split(const GString& text, unsigned short separator, bool keepEmpty, GTable<GString>& pieces);
    static GString Join(const GTable<GString>& pieces, unsigned short separator, int first = 0);
    // The text in UTF-8; throws 40068 unless it converts exactly into
    // well-formed UTF-8 without NUL.
    static void GetUTF8(const GString& text, GBuffer& utf8);
    static GString FromUTF8(const GBuffer& utf8);

private:
    mutable int32_t fFSRefUseCount;
    mutable FSRef* fFSRef;
};
