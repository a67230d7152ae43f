#include <Foundation/NSBundleSearch.h>

#include "FoundationPosix.h"

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const char cPackageTypeKey[] = "CFBundlePackageType";
const char cSignatureKey[] = "CFBundleSignature";
const char cPkgInfoFile[] = "PkgInfo";
const OSType cDefaultType = 0x424E444C; // 'BNDL'
const OSType cDefaultCreator = 0x3F3F3F3F; // '????'
// A PkgInfo file holds eight bytes; a larger one is not read.
const std::streamsize cMaxPkgInfoSize = 4096;

OSType CodeOf(const char* bytes)
{
    return (OSType(static_cast<unsigned char>(bytes[0])) << 24)
        | (OSType(static_cast<unsigned char>(bytes[1])) << 16)
        | (OSType(static_cast<unsigned char>(bytes[2])) << 8) | OSType(static_cast<unsigned char>(bytes[3]));
}

} // namespace

std::vector<NSBundle> NSBundlesInDirectory(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = nsposix::OpenFolder(folder)) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    std::vector<NSBundle> bundles;
    for (const std::string& name : names) {
        const std::string path = nsposix::Join(folder, name);
        if (!nsposix::IsFolder(path))
            continue;
        if (std::optional<NSBundle> bundle = NSBundle::bundleWithPath(path))
            bundles.push_back(std::move(*bundle));
    }
    return bundles;
}

bool NSBundleGetPackageInfoInDirectory(const std::string& path, OSType* packageType, OSType* packageCreator)
{
    const std::optional<NSBundle> bundle = NSBundle::bundleWithPath(path);
    if (!bundle)
        return false;
    bool hasType = false;
    bool hasCreator = false;
    OSType type = cDefaultType;
    OSType creator = cDefaultCreator;

    const std::string contents = nsposix::Join(bundle->bundlePath(), "Contents");
    const std::string pkgInfo
        = nsposix::Join(nsposix::IsFolder(contents) ? contents : bundle->bundlePath(), cPkgInfoFile);
    // A regular file only, read without waiting (FoundationPosix.h).
    std::string bytes;
    if (nsposix::ReadSmallFile(pkgInfo, cMaxPkgInfoSize, bytes) && bytes.size() >= 8) {
        type = CodeOf(bytes.data());
        creator = CodeOf(bytes.data() + 4);
        hasType = hasCreator = true;
    }
    if (!hasType) {
        const std::optional<std::string> text = bundle->objectForInfoDictionaryKey(cPackageTypeKey);
        if (text && text->size() == 4) {
            type = CodeOf(text->data());
            hasType = true;
        }
    }
    if (!hasCreator) {
        const std::optional<std::string> text = bundle->objectForInfoDictionaryKey(cSignatureKey);
        if (text && text->size() == 4) {
            creator = CodeOf(text->data());
            hasCreator = true;
        }
    }
    if (packageType)
        *packageType = type;
    if (packageCreator)
        *packageCreator = creator;
    return hasType || hasCreator;
}
