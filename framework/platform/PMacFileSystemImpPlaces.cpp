// Volumes, packages, the program's own paths and the special folders.
#include "PMacFileSystemImp.h"

#include "GException.h"
#include "GExceptionLocation.h"
#include "GPathName.h"
#include "GString.h"
#include "GTable.h"
#include "GUTF8Encoding.h"
#include "PMacFileSystemImpCocoa.h"
#include "PSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysctl.h>
#include <unistd.h>

namespace {

using Cocoa = PMacFileSystemImpCocoa;
using FSRefUse = PMacPathNameImpBase::FSRefUse;
using Imp = PMacFileSystemImp;

const char cGlobalTempFolder[] = "/tmp";
// Only a value that starts with '/' takes effect. Anything else keeps the /tmp root.
const char cGlobalTempSetting[] = "OSTREL_GLOBAL_TEMP";
// The leaf that GetDebugFolder puts under the temp root, or swaps in for it.
const char cDebugFolderName[] = "BrevaneDebug";
// A parent equal to this string marks the top of a mounted volume for FindRoot.
const char cVolumesFolder[] = "/Volumes";

// Written by SetCopyResourceForksEnabled and read by GetCopyResourceForksEnabled, so it is shared
// by the whole process. Being atomic lets threads flip and read it without a lock. It starts
// enabled.
std::atomic<bool> sCopyResourceForksEnabled {true};


// The length is given explicitly, so the bytes need no NUL at the end. The length is narrowed to
// int.
GString TextFromUTF8(const char* text, size_t length)
{
    return GString(
        reinterpret_cast<const unsigned char*>(text), static_cast<int>(length), GUTF8Encoding::GetInstance());
}


// The root temporary folder: "/tmp", or the absolute folder the setting
// names, so that a run can keep its exports and its debug folder in a
// sandbox. A relative or empty setting is ignored.
GPathName GlobalTempFolder()
{
    std::string folder = cGlobalTempFolder;
    const char* setting = std::getenv(cGlobalTempSetting);
    if (setting && setting[0] == '/') {
        folder = setting;
        // For example, "/sandbox//" becomes "/sandbox", while "/" alone stays "/" because at least
        // one character is kept.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    }
    return GPathName(TextFromUTF8(folder.data(), folder.size()));
}


// The executable's path from the process's argument area: the text after
// the argument count, up to its NUL, all within what the system filled in.
// False when any step fails.
bool ExecutablePathFromArguments(std::string& executable)
{
    // KERN_ARGMAX sizes the buffer for the second query. It must exceed sizeof(int) because the
    // area starts with the int argument count.
    int name[3] = {CTL_KERN, KERN_ARGMAX, 0};
    int argumentMax = 0;
    size_t size = sizeof argumentMax;
    if (::sysctl(name, 2, &argumentMax, &size, nullptr, 0) != 0 || size != sizeof argumentMax
        || argumentMax <= static_cast<int>(sizeof(int)))
        return false;
    std::vector<char> buffer(static_cast<size_t>(argumentMax));
    name[1] = KERN_PROCARGS2;
    name[2] = static_cast<int>(::getpid());
    size = buffer.size();
    // sysctl rewrites size to the bytes it filled in. The result must have room past the count and
    // must not exceed the buffer.
    if (::sysctl(name, 3, buffer.data(), &size, nullptr, 0) != 0 || size <= sizeof(int)
        || size > buffer.size())
        return false;
    const char* start = buffer.data() + sizeof(int);
    const size_t room = size - sizeof(int);
    // memchr is bounded by room, so a missing NUL gives false instead of a read past the filled
    // bytes.
    const void* end = std::memchr(start, '\0', room);
    if (!end)
        return false;
    executable.assign(start, static_cast<const char*>(end));
    return !executable.empty();
}

// Volume-tree root and package tests of FindMacPackageRoot and
// FindMacFrameworkRoot.
template <class Test> void FindRoot(const GPathName& path, GPathName& root, int32_t notFoundID, Test test)
{
    // The test runs on the path itself first and then on each parent. For
    // /Volumes/Disk/A.app/Contents it tests Contents, then A.app, and a match leaves root there.
    // The walk stops before testing a volume's top folder or a leafless root, and throws with root
    // left at the last path reached.
    root = path;
    for (;;) {
        if (!root.HasLeaf())
            break;
        const GPathName parent = root.GetMachOBranch();
        // The top folder of a mounted volume: nothing above it belongs to it.
        if (parent.GetCrossPlatformString() == GString(cVolumesFolder))
            break;
        if (test(root))
            return;
        root = parent;
    }
    throw GSimpleException(notFoundID);
}

void SpecialFolder(short domain, unsigned int type, GPathName& path)
{
    // Every special-folder getter below comes through here with a fixed true as the last argument.
    Cocoa::GetSpecialFolder(domain, type, path, true);
}

} // namespace

// ---- Volumes ----

int PMacFileSystemImp::GetVolumeType(const GPathName& path, bool resolve)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    const GPathName examined = resolve ? Imp::GetResolvedPath(path) : path;
    // The checks run in order. Local wins; only non-local volumes are asked about internal;
    // removability is asked only for internal ones. Everything else counts as remote.
    if (Cocoa::IsVolumeLocal(examined))
        return cVolumeLocal;
    if (Cocoa::IsVolumeInternal(examined))
        return Cocoa::IsVolumeRemovable(examined) ? cVolumeInternalRemovable : cVolumeInternalFixed;
    return cVolumeRemote;
}

bool PMacFileSystemImp::IsOnSameVolume(const GPathName& a, const GPathName& b)
{
    FSRefUse firstUse(a);
    FSRefUse secondUse(b);
    GExceptionLocation location(a);
    // Both paths are resolved first, so an alias or link is judged by the volume of its target.
    const GPathName first = Imp::GetResolvedPath(a);
    const GPathName second = Imp::GetResolvedPath(b);
    return Cocoa::IsOnSameVolume(first, second);
}

bool PMacFileSystemImp::VolumeNameExists(const GString& name)
{
    GExceptionLocation location(name);
    return Cocoa::VolumeNameExists(name);
}

GString PMacFileSystemImp::GetVolumeUrlForRemounting(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    return Cocoa::GetVolumeUrlForRemounting(path);
}

GTable<GString> PMacFileSystemImp::GetMountedVolumeUrls()
{
    return Cocoa::GetMountedVolumeUrls();
}

// ---- Packages and frameworks ----

bool PMacFileSystemImp::IsMacPackage(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // Existence is checked on the resolved path, but the later tests use the path as passed. Those
    // tests go from the cheap extension list, to the Cocoa query, to a Contents/PkgInfo file.
    if (!FolderExists(Imp::GetResolvedPath(path)))
        return false;
    const GString extension = path.GetExtension();
    if (extension == GString("app") || extension == GString("bundle") || extension == GString("pkg")
        || extension == GString("mpkg"))
        return true;
    if (Cocoa::IsMacPackage(path))
        return true;
    GPathName info = path;
    info.Append("Contents/PkgInfo");
    return FileExists(info);
}

bool PMacFileSystemImp::IsMacFramework(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    return FolderExists(Imp::GetResolvedPath(path)) && path.GetExtension() == GString("framework");
}

void PMacFileSystemImp::FindMacPackageRoot(const GPathName& path, GPathName& root)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // The lambda adapts the static test to FindRoot. A miss throws this class's package-root id.
    FindRoot(path, root, cPackageRootNotFoundExceptionID, [](const GPathName& p) { return IsMacPackage(p); });
}

void PMacFileSystemImp::FindMacFrameworkRoot(const GPathName& path, GPathName& root)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    FindRoot(
        path, root, cFrameworkRootNotFoundExceptionID, [](const GPathName& p) { return IsMacFramework(p); });
}

// ---- The program's own paths ----

void PMacFileSystemImp::GetApplicationPath(GPathName& path)
{
    GPathName bundle;
    Cocoa::GetApplicationBundleRoot(bundle);
    // A bundle that is not a package is passed over, so a bare tool reports its main executable.
    if (!bundle.IsEmpty() && IsMacPackage(bundle)) {
        path = bundle;
        return;
    }
    Cocoa::GetApplicationMainExecutable(path);
}

void PMacFileSystemImp::GetExecutablePath(GPathName& path)
{
    std::string executable;
    if (ExecutablePathFromArguments(executable)) {
        // The argument-area text is stored as found, with no resolving.
        path.SetCrossPlatformString(TextFromUTF8(executable.data(), executable.size()));
        return;
    }
    // The argument area could not be read: the main bundle knows the
    // executable too.
    GPathName found;
    Cocoa::GetApplicationMainExecutable(found);
    // Only when both the argument area and the main bundle give nothing does this throw
    // file-not-found.
    if (found.IsEmpty())
        throw GSimpleException(cFileNotFoundExceptionID);
    path = found;
}

void PMacFileSystemImp::GetDllPath(GPathName& path)
{
    GBuffer identifier;
    PSystem::GetASCIIBundleIdentifier(identifier);
    // With a bundle identifier the Cocoa layer finds the path. Otherwise dladdr, given a function
    // of this class, names the image that holds this code.
    if (identifier.GetLength() > 0) {
        Cocoa::GetDLLPath(identifier, path);
        return;
    }
    Dl_info info;
    // Zeroing first makes unset fields read as null for the checks below.
    std::memset(&info, 0, sizeof info);
    void* self = reinterpret_cast<void*>(&PMacFileSystemImp::GetDllPath);
    // When dladdr fails or gives no name, the application path stands in.
    if (::dladdr(self, &info) == 0 || !info.dli_fname || info.dli_fname[0] == '\0') {
        GetApplicationPath(path);
        return;
    }
    std::string file = info.dli_fname;
    if (file[0] != '/') {
        // The main program is named as it was started; its real path is
        // the executable's.
        char* real = ::realpath(file.c_str(), nullptr);
        // A name with no slash, such as one found on the search path, cannot be resolved from the
        // current folder, so the executable path is used. free accepts a null pointer.
        if (!real || file.find('/') == std::string::npos) {
            std::free(real);
            GetExecutablePath(path);
            return;
        }
        file = real;
        std::free(real);
    }
    path.SetCrossPlatformString(TextFromUTF8(file.data(), file.size()));
}

void PMacFileSystemImp::FindRealExecutable(const GPathName& path, GPathName& executable)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::FindRealExecutable(path, executable);
}

void PMacFileSystemImp::GetApplicationVersion(const GPathName& path, int& major, int& minor)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // A false result from Cocoa becomes the version-not-found exception. major and minor are not
    // set here.
    if (!Cocoa::GetApplicationVersion(Imp::GetResolvedPath(path), major, minor))
        throw GSimpleException(cVersionNotFoundExceptionID);
}

void PMacFileSystemImp::GetResourceFolder(GPathName& path)
{
    GBuffer identifier;
    PSystem::GetASCIIBundleIdentifier(identifier);
    // A true result means the path is already the package's resource folder. Otherwise "Resources"
    // is appended, but only to a non-empty path.
    const bool isPackage = Cocoa::GetResourceFolder(identifier, path);
    // No bundle at all leaves the path empty rather than a bare name.
    if (!isPackage && !path.IsEmpty())
        path.Append("Resources");
}

void PMacFileSystemImp::GetCurrentFolder(GPathName& path)
{
    Cocoa::GetCurrentFolder(path);
}

void PMacFileSystemImp::GetDebugFolder(GPathName& path)
{
    path = GlobalTempFolder();
    // When the temp root is a file, its leaf is replaced: a root of /sandbox/out that is a file
    // gives /sandbox/ plus cDebugFolderName. A folder root such as /tmp gets the name appended.
    // Nothing is created.
    if (FileExists(path))
        path.ReplaceLeaf(cDebugFolderName);
    else
        path.Append(cDebugFolderName);
}

void PMacFileSystemImp::GetGlobalTempFolder(GPathName& path)
{
    path = GlobalTempFolder();
}

// ---- Special folders ----

void PMacFileSystemImp::GetTrashFolder(GPathName& path)
{
    // Per-user folders use the user domain and machine-wide ones the local domain.
    // GetGlobalSystemFolder and GetSystemFolder ask for the same pair.
    SpecialFolder(Cocoa::cUserDomain, Cocoa::cTrashFolderType, path);
}

void PMacFileSystemImp::GetUserHomeFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cUserDomain, Cocoa::cHomeFolderType, path);
}

void PMacFileSystemImp::GetUserDocumentsFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cUserDomain, Cocoa::cDocumentsFolderType, path);
}

void PMacFileSystemImp::GetApplicationsFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cLocalDomain, Cocoa::cApplicationsFolderType, path);
}

void PMacFileSystemImp::GetGlobalPreferenceFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cLocalDomain, Cocoa::cPreferencesFolderType, path);
}

void PMacFileSystemImp::GetUserPreferenceFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cUserDomain, Cocoa::cPreferencesFolderType, path);
}

void PMacFileSystemImp::GetUserApplicationDataFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cUserDomain, Cocoa::cApplicationSupportFolderType, path);
}

void PMacFileSystemImp::GetDesktopFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cUserDomain, Cocoa::cDesktopFolderType, path);
}

void PMacFileSystemImp::GetCommonAppDataFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cLocalDomain, Cocoa::cApplicationSupportFolderType, path);
}

void PMacFileSystemImp::GetGlobalSystemFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cLocalDomain, Cocoa::cSystemFolderType, path);
}

void PMacFileSystemImp::GetSystemFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cLocalDomain, Cocoa::cSystemFolderType, path);
}

void PMacFileSystemImp::GetLocalTempFolder(GPathName& path)
{
    SpecialFolder(Cocoa::cLocalDomain, Cocoa::cTemporaryFolderType, path);
}

void PMacFileSystemImp::GetSpecialFolder(short domain, unsigned int type, GPathName& path)
{
    // The caller's domain and type are passed on unchanged.
    SpecialFolder(domain, type, path);
}

// ---- Odds and ends ----

bool PMacFileSystemImp::IsSameFileOrFolder(const GPathName& a, const GPathName& b, bool links)
{
    FSRefUse firstUse(a);
    FSRefUse secondUse(b);
    GExceptionLocation location(a);
    if (links)
        return Cocoa::AreLinksIdentical(a, b);
    std::string first;
    std::string second;
    if (!Imp::GetPOSIXPath(a, first) || !Imp::GetPOSIXPath(b, second))
        return false;
    struct stat firstInfo;
    struct stat secondInfo;
    // A path that cannot be converted or stat'ed gives false rather than an exception. Besides
    // device and inode, size and modification time must match too.
    if (::stat(first.c_str(), &firstInfo) != 0 || ::stat(second.c_str(), &secondInfo) != 0)
        return false;
    return firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino
        && firstInfo.st_size == secondInfo.st_size && firstInfo.st_mtime == secondInfo.st_mtime;
}

void PMacFileSystemImp::SetCopyResourceForksEnabled(bool enabled)
{
    sCopyResourceForksEnabled = enabled;
}

bool PMacFileSystemImp::GetCopyResourceForksEnabled()
{
    return sCopyResourceForksEnabled;
}

void PMacFileSystemImp::UInt32ToBytes(unsigned int value, unsigned char* bytes)
{
    // Most significant byte first: 0x01020304 becomes 01 02 03 04. bytes must have room for four.
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}
