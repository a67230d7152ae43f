/*
 * A bundle here is only a retained folder URL. The main bundle is the folder holding the running
 * executable, other bundles are made only for existing folders, and no identifier is ever known.
 */
#include "CFRuntime.h"

#include <CoreFoundation/CFBundle.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

struct __CFBundle final : __CFObject {
    static CFTypeID TypeID()
    {
        static const CFTypeID sTypeID = NewTypeID();
        return sTypeID;
    }

    explicit __CFBundle(CFURLRef url)
        : fURL(url)
    {
    }
    ~__CFBundle() override { CFRelease(fURL); }

    CFTypeID GetTypeID() const override { return TypeID(); }

    bool Equals(const __CFObject& other) const override
    {
        return CFEqual(fURL, static_cast<const __CFBundle&>(other).fURL);
    }

    // Owned: a directory URL of the bundle's folder.
    CFURLRef fURL;
};

namespace {

bool IsFolder(CFURLRef url)
{
    char path[PATH_MAX];
    // The URL is resolved to an absolute path; a path longer than PATH_MAX fails.
    if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return false;
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder.
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

CFURLRef CopyDirectoryURL(CFURLRef url)
{
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    if (!path)
        return nullptr;
    // Rebuilt from the path as a directory URL, whatever form the given URL had.
    CFURLRef folder = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
    CFRelease(path);
    return folder;
}

CFBundleRef MakeMainBundle()
{
    char executable[PATH_MAX];
    // readlink adds no NUL, so only `length` bytes are used.
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return nullptr;
    std::string folder(executable, static_cast<size_t>(length));
    // Cuts at the last slash to leave the executable's folder: "/usr/bin/tool" gives "/usr/bin",
    // and "/tool" keeps "/".
    folder.erase(folder.find_last_of('/') == 0 ? 1 : folder.find_last_of('/'));
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(folder.data()), static_cast<CFIndex>(folder.size()), true);
    if (!url)
        return nullptr;
    auto* bundle = new __CFBundle(url);
    // Immortal, so the shared main bundle survives any CFRelease.
    bundle->MakeImmortal();
    return bundle;
}

} // namespace

CFTypeID CFBundleGetTypeID(void)
{
    return __CFBundle::TypeID();
}

CFBundleRef CFBundleGetMainBundle(void)
{
    // Made once; if making it fails, it stays null for the rest of the process.
    static const CFBundleRef sMainBundle = MakeMainBundle();
    return sMainBundle;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef)
{
    return nullptr;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    if (!bundleURL || !IsFolder(bundleURL))
        return nullptr;
    CFURLRef folder = CopyDirectoryURL(bundleURL);
    return folder ? new __CFBundle(folder) : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    if (!bundle)
        return nullptr;
    // Retained for the caller, who must release it.
    return static_cast<CFURLRef>(CFRetain(bundle->fURL));
}

CFStringRef CFBundleGetIdentifier(CFBundleRef)
{
    return nullptr;
}
