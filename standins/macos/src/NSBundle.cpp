/*
 * Builds bundles from folders. Each bundle records its absolute path, a contents folder (Contents
 * when present, else the bundle folder itself for a flat bundle) and the top-level string entries
 * of Info.plist. mainBundle finds the running executable through /proc/self/exe. When the
 * executable sits in X.app/Contents/MacOS, the bundle is the .app folder; otherwise it is the
 * executable's folder. Lookup by identifier can only match the main bundle.
 */
#include <Foundation/NSBundle.h>
#include <Foundation/NSPropertyList.h>

#include "FoundationPosix.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char cContentsFolder[] = "Contents";
const char cInfoFile[] = "Info.plist";
const char cExecutableKey[] = "CFBundleExecutable";
const char cIdentifierKey[] = "CFBundleIdentifier";
// Information files larger than this are not read.
const std::streamsize cMaxInfoFileSize = 4 * 1024 * 1024;

bool IsFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::optional<NSBundle> NSBundle::bundleWithURL(const NSURL& url)
{
    return bundleWithPath(url.path());
}

std::optional<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    if (path.empty() || !nsposix::IsFolder(path))
        return std::nullopt;
    NSBundle bundle;
    bundle.fPath = nsposix::MakeAbsolute(path);
    if (bundle.fPath.empty())
        return std::nullopt;
    const std::string contents = nsposix::Join(bundle.fPath, cContentsFolder);
    // Without a Contents folder the bundle is flat: its information, resources and executable live
    // in the bundle folder itself.
    bundle.fContents = nsposix::IsFolder(contents) ? contents : bundle.fPath;
    // An information file that cannot be read (binary, malformed) leaves
    // the bundle without information, as one without the file.
    std::string data;
    // A file that is missing, too large or not regular leaves fInfo empty.
    if (nsposix::ReadSmallFile(nsposix::Join(bundle.fContents, cInfoFile), cMaxInfoFileSize, data))
        NSPropertyListReadTopLevelStrings(data, bundle.fInfo);
    return bundle;
}

std::optional<NSBundle> NSBundle::bundleWithIdentifier(const std::string& identifier)
{
    std::optional<NSBundle> main = mainBundle();
    if (!identifier.empty() && main && main->bundleIdentifier() == identifier)
        return main;
    return std::nullopt;
}

std::optional<NSBundle> NSBundle::mainBundle()
{
    std::string executable;
    if (!nsposix::ReadLink("/proc/self/exe", executable) || executable.empty())
        return std::nullopt;
    const std::string macOSFolder = nsposix::ParentOf(executable);
    const std::string contents = nsposix::ParentOf(macOSFolder);
    const std::string bundleFolder = nsposix::ParentOf(contents);
    const std::string appSuffix = ".app";
    std::string path = nsposix::ParentOf(executable);
    // For /opt/Foo.app/Contents/MacOS/foo the bundle is /opt/Foo.app; the size check requires a
    // name before ".app".
    if (nsposix::LeafOf(macOSFolder) == "MacOS" && nsposix::LeafOf(contents) == cContentsFolder
        && bundleFolder.size() > appSuffix.size()
        && bundleFolder.compare(bundleFolder.size() - appSuffix.size(), appSuffix.size(), appSuffix) == 0)
        path = bundleFolder;
    std::optional<NSBundle> bundle = bundleWithPath(path);
    // The main bundle's executable comes from the link, so it needs no CFBundleExecutable entry.
    if (bundle)
        bundle->fExecutable = executable;
    return bundle;
}

NSURL NSBundle::bundleURL() const
{
    return NSURL(fPath);
}

std::string NSBundle::executablePath() const
{
    if (!fExecutable.empty())
        return fExecutable;
    const std::optional<std::string> name = objectForInfoDictionaryKey(cExecutableKey);
    // The name must be a single path entry, so it cannot point outside the bundle.
    if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..")
        return std::string();
    const std::string path = fContents == fPath ? nsposix::Join(fPath, *name)
                                                : nsposix::Join(nsposix::Join(fContents, "MacOS"), *name);
    // An empty string when no regular file exists at that place.
    return IsFile(path) ? path : std::string();
}

std::string NSBundle::resourcePath() const
{
    return fContents == fPath ? fPath : nsposix::Join(fContents, "Resources");
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    const auto found = fInfo.find(key);
    if (found == fInfo.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> NSBundle::bundleIdentifier() const
{
    return objectForInfoDictionaryKey(cIdentifierKey);
}
