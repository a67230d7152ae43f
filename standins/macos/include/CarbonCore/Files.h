// File references of the CoreServices stand-in: the few File Manager calls
// that the framework's path names make, done over POSIX.
//
// An FSRef holds an absolute POSIX path whose folders are resolved and whose
// last item is not (a reference to a symbolic link is the link's own). Names
// handed in and out are the classic ones: a "/" inside a name stands for the
// ":" of its POSIX name, and the other way round.
//
// Volumes: the start-up volume, mounted at "/", comes first; its name is the
// setting OSTREL_STARTUP_VOLUME ("Macintosh HD" when unset), read at every
// call. Every folder under "/Volumes" (in name order, hidden ones skipped) is
// one more volume, named after its folder. A volume's root folder is its own
// top: its parent folder id is fsRtParID.
#pragma once

#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long UniCharCount;
typedef UInt32 TextEncoding;
typedef SInt16 FSVolumeRefNum;
typedef UInt32 FSCatalogInfoBitmap;
typedef UInt32 FSVolumeInfoBitmap;

enum {
    // Longest path an FSRef holds, terminator included.
    kFSRefPathCapacity = 4096
};

struct FSRef {
    char path[kFSRefPathCapacity];
};
typedef struct FSRef FSRef;
typedef FSRef* FSRefPtr;

// Accepted and never filled.
typedef struct FSSpec FSSpec;
typedef FSSpec* FSSpecPtr;

struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};
typedef struct HFSUniStr255 HFSUniStr255;

// The fields the stand-in fills. The Finder information is a FileInfo or a
// FolderInfo (CarbonCore/Finder.h), in the byte order of the machine.
struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    UInt8 finderInfo[16];
};
typedef struct FSCatalogInfo FSCatalogInfo;

struct FSVolumeInfo {
    UInt64 totalBytes;
    UInt64 freeBytes;
};
typedef struct FSVolumeInfo FSVolumeInfo;

enum {
    kFSCatInfoNone = 0x00000000,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoFinderInfo = 0x00000800
};

enum { kFSNodeIsDirectoryMask = 0x0010 };

enum { kFSVolInfoNone = 0x0000 };
enum { kFSInvalidVolumeRefNum = 0 };
enum { kTextEncodingUnknown = 0xFFFF };

// The parent id of a volume's root folder, and the root folder's own id.
enum { fsRtParID = 1, fsRtDirID = 2 };

enum {
    ioErr = -36,
    bdNamErr = -37,
    nsvErr = -35,
    fnfErr = -43,
    paramErr = -50,
    dirNFErr = -120,
    afpAccessDenied = -5000
};

// The item at a POSIX path, symbolic links followed; fnfErr when missing.
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);

// The item named `name` in the folder `parentRef`, not followed when it is a
// link. An empty name gives the folder itself; "." and "..", a name holding
// NUL and a name that is not valid UTF-16 give bdNamErr; a parent that is no
// folder gives dirNFErr. The encoding hint is ignored.
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    TextEncoding textEncodingHint, FSRef* newRef);

// Resolves a symbolic link in place (with `resolveAliasChains`, through every
// link of a chain); fnfErr when the target is missing or the chain loops.
OSErr FSResolveAliasFile(
    FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);

// The item's name (a volume root gives the volume's name), its parent folder,
// the ids above and the Finder information (see FSSetCatalogInfo). Null
// out-arguments are skipped.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
    HFSUniStr255* outName, FSSpecPtr fsSpec, FSRef* parentRef);

// Writes the parts of `catalogInfo` that `whichInfo` selects; of them the
// stand-in keeps only the Finder information: the invisible flag is the
// item's hidden flag, the type and creator of a file its codes (NSURL.h).
// The Finder information's other fields and flags are not kept, and an item
// that cannot carry the attributes (a link, a file system without them)
// takes nothing. fnfErr when the item is missing.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo);

// The mounted volumes by index from 1 when `volume` is kFSInvalidVolumeRefNum;
// nsvErr past the last one. `info` is left alone.
OSErr FSGetVolumeInfo(FSVolumeRefNum volume, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
    FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info, HFSUniStr255* volumeName, FSRef* rootDirectory);

// The reference's POSIX path as NUL-terminated UTF-8; paramErr when it does
// not fit into `maxPathSize` bytes.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);

#ifdef __cplusplus
}
#endif
