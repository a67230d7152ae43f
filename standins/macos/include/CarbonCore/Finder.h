// The Finder information of files and folders (FSCatalogInfo's finderInfo)
// and the Finder flags the stand-ins keep.
#pragma once

#include <MacTypes.h>

struct FileInfo {
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};
typedef struct FileInfo FileInfo;

struct FolderInfo {
    Rect windowBounds;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};
typedef struct FolderInfo FolderInfo;

enum {
    kIsInvisible = 0x4000
};
