/*
 * Answers GPathName's syntax questions for POSIX paths, where the single root is a leading "/" and
 * no root name exists. Every query reads the stored portable string and compares UTF-16 code units
 * against cSlashUnit. Conversions to and from the native form delegate to the Mach-O conversions
 * that subclasses supply, and rooting a path writes back through SetCrossPlatformString.
 */
#include "PMachOPathNameImp.h"

#include "GException.h"

#include <climits>

namespace {

// The slash as a GString code unit, so comparisons with path units need no conversion.
const unsigned short cSlashUnit = '/';

} // namespace

PMachOPathNameImp::~PMachOPathNameImp() = default;

bool PMachOPathNameImp::IsRelative() const
{
    // IsRelative and HasRootDirectory are exact opposites: "/a" is absolute and rooted, while "a"
    // and "" are relative and unrooted.
    return !StartsWithUnit(GetPortablePath(), cSlashUnit);
}

bool PMachOPathNameImp::HasRootDirectory() const
{
    return StartsWithUnit(GetPortablePath(), cSlashUnit);
}

int PMachOPathNameImp::GetRootDirectoryLength() const
{
    // The root directory, when present, is the single leading "/", so its length is 1.
    return HasRootDirectory() ? 1 : 0;
}

int PMachOPathNameImp::GetStartPositionRelativePath() const
{
    return HasRootDirectory() ? 1 : 0;
}

int PMachOPathNameImp::GetLeafStartPosition() const
{
    const GString& path = GetPortablePath();
    const int length = UnitCount(path);
    // An empty path has no leaf.
    if (length == 0)
        return -1;
    const int slash = path.FindLast(cSlashUnit, INT_MAX);
    // A trailing slash means the path ends in a folder, not a leaf: "/a/" gives -1.
    if (slash == length - 1)
        return -1;
    // For "/a/b" the last slash is at 2, so the leaf starts at 3. For "b" there is no slash and
    // the leaf starts at 0.
    return slash + 1;
}

int PMachOPathNameImp::GetHash() const
{
    // A lower-cased copy is hashed, so "/Users/A" and "/users/a" get the same hash; the stored
    // path is left unchanged.
    GString lower(GetPortablePath());
    lower.ToLower();
    return static_cast<int>(lower.GetHash());
}

void PMachOPathNameImp::ConvertPortableToNative(const GString& in, GString& out) const
{
    ConvertPortableToMachO(in, out);
}

void PMachOPathNameImp::ConvertNativeToPortable(const GString& in, GString& out) const
{
    ConvertMachOToPortable(in, out);
}

// Intentionally empty: POSIX paths have no drive or host part to set.
void PMachOPathNameImp::SetCrossPlatformRootNameString(const GString&)
{
}

void PMachOPathNameImp::SetCrossPlatformRootPathString(const GString&)
{
    MakeRootDirectory();
}

void PMachOPathNameImp::MakeRootDirectory()
{
    const GString& path = GetPortablePath();
    // The empty path becomes the root itself.
    if (path.IsEmpty()) {
        SetCrossPlatformString(GString("/"));
        return;
    }
    // Already absolute: the path is left unchanged.
    if (StartsWithUnit(path, cSlashUnit))
        return;
    // Any path whose first two units are "..", including "..x", cannot be made absolute and throws
    // instead.
    if (Substring(path, 0, 2) == GString(".."))
        throw GSimpleException(cInvalidPathExceptionID);
    // "a/b" becomes "/a/b".
    SetCrossPlatformString(GString("/") + path);
}
