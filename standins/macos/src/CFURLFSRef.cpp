/*
 * Gets an FSRef for a URL by writing its path as UTF-8 into a kFSRefPathCapacity buffer and
 * resolving it with FSPathMakeRef.
 */
#include <CarbonCore/Files.h>
#include <CoreFoundation/CFURL.h>

#include <vector>

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef)
{
    if (!url || !fsRef)
        return false;
    std::vector<UInt8> path(kFSRefPathCapacity);
    if (!CFURLGetFileSystemRepresentation(url, true, path.data(), static_cast<CFIndex>(path.size())))
        return false;
    return FSPathMakeRef(path.data(), fsRef, nullptr) == noErr;
}
