// PMachOPathNameImp: the POSIX syntax of macOS paths, beneath GPathName.
//
// The root is a single leading "/"; there is no root name (drive or host).
// Every operation reads the portable string (GetPortablePath), which on this
// platform is also the native and the POSIX form.
#pragma once

#include "PMacPathNameImpBase.h"

class PMachOPathNameImp : public PMacPathNameImpBase {
public:
    PMachOPathNameImp() = default;
    PMachOPathNameImp(const PMachOPathNameImp& other) = default;
    PMachOPathNameImp& operator=(const PMachOPathNameImp& other) = default;
    ~PMachOPathNameImp() override;

    // Stores a portable string, normalised, and drops the cached reference.
    virtual void SetCrossPlatformString(const GString& path) = 0;
    virtual void ConvertPortableToMachO(const GString& in, GString& out) const = 0;
    virtual void ConvertMachOToPortable(const GString& in, GString& out) const = 0;

    // The empty path is relative.
    bool IsRelative() const;
    bool HasRootDirectory() const;
    bool HasRootName() const { return false; }
    int GetRootNameLength() const { return 0; }
    int GetRootDirectoryLength() const;
    // Where the part after the root begins.
    int GetStartPositionRelativePath() const;
    // -1 for the empty path and for a path ending in "/"; else one past the
    // last "/" (0 without one).
    int GetLeafStartPosition() const;
    // Of the lower-cased string, so that paths equal ignoring case hash alike.
    int GetHash() const;

    void ConvertPortableToNative(const GString& in, GString& out) const;
    void ConvertNativeToPortable(const GString& in, GString& out) const;

    void SetCrossPlatformRootNameString(const GString& rootName);
    // Ignores its argument: MakeRootDirectory.
    void SetCrossPlatformRootPathString(const GString& rootPath);
    // Makes the path absolute by putting "/" in front (the empty path becomes
    // "/"); a path beginning with ".." throws 40068.
    void MakeRootDirectory();
};
