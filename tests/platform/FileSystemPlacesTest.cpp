/*
 * Checks how the macOS file system layer finds places in a real sandbox folder: it tells packages
 * and frameworks apart, climbs to their roots, reads application versions and executables, and
 * reports the program's own paths. It also covers the temporary folders and their environment
 * setting, the special folders under the sandbox's home and local roots, same-item comparisons,
 * volumes and two small helpers. Each test starts from the bundle tree built by the fixture
 * constructor and names items by sandbox-relative paths through G and Path. One test checks the
 * kernel's argument-area layout directly through sysctl.
 */
#include "MacFileSystemTestSupport.h"

#include "GTable.h"
#include "PMacFileSystemImp.h"
#include "PMacFileSystemImpCocoa.h"

#include <sys/sysctl.h>

#include <cerrno>
#include <vector>

using namespace macfstest;

namespace {

using Imp = PMacFileSystemImp;
using Cocoa = PMacFileSystemImpCocoa;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

// Strips every trailing slash but never empties the text, so "/a//" becomes "/a" and "/" stays
// "/"; expected paths are compared in this form.
std::string WithoutTrailingSlash(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Builds the smallest Info.plist the tests need; a null version leaves out the short version key,
// which GetApplicationVersion answers with 0.0.
std::string InfoFile(const char* version)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                      "<key>CFBundleExecutable</key><string>tool</string>\n";
    if (version)
        xml += std::string("<key>CFBundleShortVersionString</key><string>") + version + "</string>\n";
    return xml + "</dict>\n</plist>\n";
}

// An application bundle, a framework, a plain folder marked as a package
// and one that is not.
class FileSystemPlacesTest : public RealSandboxTest {
protected:
    // Tool.app is a package by its extension, Marked by its Contents/PkgInfo file, while Plain has
    // neither and x.app is a plain file despite its extension.
    FileSystemPlacesTest()
    {
        MakeFolder("Tool.app");
        MakeFolder("Tool.app/Contents");
        MakeFolder("Tool.app/Contents/MacOS");
        MakeFile("Tool.app/Contents/MacOS/tool", "#!");
        MakeFile("Tool.app/Contents/Info.plist", InfoFile("3.7.1"));
        MakeFolder("Marked");
        MakeFolder("Marked/Contents");
        MakeFile("Marked/Contents/PkgInfo", "APPL????");
        MakeFolder("Plain");
        MakeFile("x.app", "");
        MakeFolder("Lib.framework");
        MakeFolder("Lib.framework/Versions");
        MakeFile("Lib.framework/Versions/lib", "");
        // The link's own name has no package extension, which the cases below rely on.
        MakeLink("toolLink", "Tool.app");
    }
};

TEST_F(FileSystemPlacesTest, PackagesAndFrameworks)
{
    const struct {
        const char* name;
        bool package;
        bool framework;
    } cases[] = {
        {"Tool.app", true, false},
        {"Marked", true, false},
        {"Plain", false, false},
        {"x.app", false, false},
        {"Lib.framework", false, true},
        {"Lib.framework/Versions/lib", false, false},
        // By its own name, not its target's.
        {"toolLink", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE names the failing case, since every case shares these two checks.
        EXPECT_EQ(Imp::IsMacPackage(G(c.name)), c.package);
        EXPECT_EQ(Imp::IsMacFramework(G(c.name)), c.framework);
    }
}

TEST_F(FileSystemPlacesTest, PackageAndFrameworkRoots)
{
    GPathName root;
    // The search climbs from an item inside the package to the package folder, and a package given
    // directly is its own root.
    Imp::FindMacPackageRoot(G("Tool.app/Contents/MacOS/tool"), root);
    EXPECT_EQ(Native(root), Path("Tool.app"));
    Imp::FindMacPackageRoot(G("Tool.app"), root);
    EXPECT_EQ(Native(root), Path("Tool.app"));
    Imp::FindMacFrameworkRoot(G("Lib.framework/Versions/lib"), root);
    EXPECT_EQ(Native(root), Path("Lib.framework"));

    // When no package encloses the path, the search reaches the top and leaves root at "/" before
    // throwing.
    EXPECT_EQ(
        ThrownID([&] { Imp::FindMacPackageRoot(G("Plain"), root); }), Imp::cPackageRootNotFoundExceptionID);
    EXPECT_EQ(Native(root), "/");
    EXPECT_EQ(ThrownID([&] { Imp::FindMacFrameworkRoot(G("Tool.app/Contents"), root); }),
        Imp::cFrameworkRootNotFoundExceptionID);
    // The top folder of a mounted volume ends the search at once.
    EXPECT_EQ(ThrownID([&] { Imp::FindMacPackageRoot(P("/Volumes/Disk"), root); }),
        Imp::cPackageRootNotFoundExceptionID);
    // Here root stops at the volume folder itself instead of climbing on to "/".
    EXPECT_EQ(Native(root), "/Volumes/Disk");
}

// Short.app and None.app have an Info.plist but no executable, which is enough for reading a
// version.
TEST_F(FileSystemPlacesTest, ApplicationVersionsAndExecutables)
{
    MakeFolder("Short.app");
    MakeFolder("Short.app/Contents");
    MakeFile("Short.app/Contents/Info.plist", InfoFile("12"));
    MakeFolder("None.app");
    MakeFolder("None.app/Contents");
    MakeFile("None.app/Contents/Info.plist", InfoFile(nullptr));
    const struct {
        const char* name;
        int major;
        int minor;
    } cases[] = {{"Tool.app", 3, 7}, {"toolLink", 3, 7}, {"Short.app", 12, 0}, {"None.app", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 shows that the call writes both outputs even when it finds no version.
        int major = -1;
        int minor = -1;
        Imp::GetApplicationVersion(G(c.name), major, minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
    int major = 0;
    int minor = 0;
    // x.app is a file with no Info.plist, so asking for its version throws instead of answering
    // 0.0.
    EXPECT_EQ(ThrownID([&] { Imp::GetApplicationVersion(G("x.app"), major, minor); }),
        Imp::cVersionNotFoundExceptionID);

    GPathName executable;
    // For a package the executable inside Contents/MacOS is returned; x.app is no package, so it
    // stands for itself.
    Imp::FindRealExecutable(G("Tool.app"), executable);
    EXPECT_EQ(Native(executable), Path("Tool.app/Contents/MacOS/tool"));
    Imp::FindRealExecutable(G("x.app"), executable);
    EXPECT_EQ(Native(executable), Path("x.app"));
}

TEST_F(FileSystemPlacesTest, TheProgramsOwnPaths)
{
    // RealPath resolves links, so the comparisons below hold even if the program was started
    // through one.
    const std::string self = RealPath("/proc/self/exe");
    GPathName path;
    Imp::GetExecutablePath(path);
    EXPECT_EQ(Native(path), self);
    // The framework is linked into the test program.
    Imp::GetDllPath(path);
    EXPECT_EQ(RealPath(Native(path)), self);
    // The program is no package: its executable stands for it.
    Imp::GetApplicationPath(path);
    EXPECT_EQ(Native(path), self);
    Imp::GetResourceFolder(path);
    // The resource folder is a Resources folder beside the executable, found by cutting at the
    // last slash.
    EXPECT_EQ(Native(path), self.substr(0, self.rfind('/')) + "/Resources");

    Imp::GetCurrentFolder(path);
    EXPECT_EQ(Native(path), RealPath("."));
    Imp::GetGlobalTempFolder(path);
    // With no setting in effect the global temporary folder is the system's /tmp, and the debug
    // folder lies inside it.
    EXPECT_EQ(Native(path), "/tmp");
    Imp::GetDebugFolder(path);
    EXPECT_EQ(Native(path), "/tmp/BrevaneDebug");
}

// The setting keeps a run's exports and debug folder inside its sandbox; a
// value that names no absolute folder leaves the system's own.
TEST_F(FileSystemPlacesTest, TheRootTemporaryFolderFollowsItsSetting)
{
    const std::string sandboxTemp = Path("temp root");
    const struct {
        const char* setting; // null: unset
        std::string folder;
    } cases[] = {
        {nullptr, "/tmp"},
        {"", "/tmp"},
        {"relative/temp", "/tmp"},
        {sandboxTemp.c_str(), sandboxTemp},
        {"/", "/"},
    };
    // Two trailing slashes check that the setting is read without them.
    const std::string trailing = sandboxTemp + "//";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        if (c.setting)
            fSandbox.SetEnv("OSTREL_GLOBAL_TEMP", c.setting);
        else
            ::unsetenv("OSTREL_GLOBAL_TEMP");
        GPathName path;
        Imp::GetGlobalTempFolder(path);
        EXPECT_EQ(Native(path), c.folder);
        Imp::GetDebugFolder(path);
        // The debug folder is the temporary folder plus "/BrevaneDebug", with no second slash
        // after the root: "/tmp" gives "/tmp/BrevaneDebug" and "/" gives "/BrevaneDebug".
        EXPECT_EQ(Native(path), WithoutTrailingSlash(c.folder) + (c.folder == "/" ? "" : "/") + "BrevaneDebug");
    }
    fSandbox.SetEnv("OSTREL_GLOBAL_TEMP", trailing);
    GPathName path;
    Imp::GetGlobalTempFolder(path);
    // sandboxTemp + "//" comes back as sandboxTemp.
    EXPECT_EQ(Native(path), sandboxTemp);
    ::unsetenv("OSTREL_GLOBAL_TEMP");
}

TEST_F(FileSystemPlacesTest, TheArgumentAreaIsLaidOutAndBoundedLikeThePlatforms)
{
    // The same name array serves both queries: only its first two entries count for KERN_ARGMAX,
    // and the third later carries the process id.
    int name[3] = {CTL_KERN, KERN_ARGMAX, 0};
    int argumentMax = 0;
    size_t size = sizeof argumentMax;
    ASSERT_EQ(::sysctl(name, 2, &argumentMax, &size, nullptr, 0), 0);
    EXPECT_GT(argumentMax, 4096);

    name[1] = KERN_PROCARGS2;
    name[2] = static_cast<int>(::getpid());
    // A null buffer with size 0 asks only for the size needed; the second call fills a buffer of
    // that size.
    size = 0;
    ASSERT_EQ(::sysctl(name, 3, nullptr, &size, nullptr, 0), 0);
    std::vector<char> buffer(size);
    ASSERT_EQ(::sysctl(name, 3, buffer.data(), &size, nullptr, 0), 0);
    int count = 0;
    // The area starts with the argument count as an int, followed straight away by the
    // executable's path as a terminated string.
    std::memcpy(&count, buffer.data(), sizeof count);
    EXPECT_GE(count, 1);
    EXPECT_EQ(std::string(buffer.data() + sizeof count), RealPath("/proc/self/exe"));

    // A buffer too small gets nothing; a process that is not there fails.
    size_t small = 8;
    char tooSmall[8] = {};
    // Eight bytes cannot hold the area, so the call fails with ENOMEM and does not truncate.
    EXPECT_EQ(::sysctl(name, 3, tooSmall, &small, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    // A process id taken to be unused; the query must fail with ESRCH.
    name[2] = 0x7FFFFFF0;
    size = buffer.size();
    EXPECT_EQ(::sysctl(name, 3, buffer.data(), &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(FileSystemPlacesTest, SpecialFoldersLieInTheSandbox)
{
    // Trailing slashes are stripped on both sides, so a root given as "/x/" still matches a
    // returned "/x".
    const std::string home = WithoutTrailingSlash(fSandbox.Home());
    const std::string local = WithoutTrailingSlash(fSandbox.LocalRoot());
    using Getter = void (*)(GPathName&);
    // User folders lie under the sandbox's home, machine-wide ones under its local root, and the
    // system folders are always /System.
    const struct {
        const char* label;
        Getter get;
        std::string expected;
    } cases[] = {
        {"home", Imp::GetUserHomeFolder, home},
        {"documents", Imp::GetUserDocumentsFolder, home + "/Documents"},
        {"desktop", Imp::GetDesktopFolder, home + "/Desktop"},
        {"trash", Imp::GetTrashFolder, home + "/.Trash"},
        {"user preferences", Imp::GetUserPreferenceFolder, home + "/Library/Preferences"},
        {"user application data", Imp::GetUserApplicationDataFolder, home + "/Library/Application Support"},
        {"applications", Imp::GetApplicationsFolder, local + "/Applications"},
        {"global preferences", Imp::GetGlobalPreferenceFolder, local + "/Library/Preferences"},
        {"common application data", Imp::GetCommonAppDataFolder, local + "/Library/Application Support"},
        {"local temporary", Imp::GetLocalTempFolder, WithoutTrailingSlash(fSandbox.Temp())},
        {"system", Imp::GetSystemFolder, "/System"},
        {"global system", Imp::GetGlobalSystemFolder, "/System"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GPathName path;
        c.get(path);
        // Each getter fills a fresh path, so nothing carries over from the case before.
        EXPECT_EQ(WithoutTrailingSlash(Native(path)), c.expected);
    }
    // The folders the user's library needs are made on the way.
    EXPECT_TRUE(Imp::FolderExists(P(home + "/Documents")));
    EXPECT_TRUE(Imp::FolderExists(P(local + "/Library/Application Support")));

    GPathName path;
    // GetSpecialFolder takes a domain and a folder type, and the user domain's documents folder
    // matches GetUserDocumentsFolder.
    Imp::GetSpecialFolder(Cocoa::cUserDomain, Cocoa::cDocumentsFolderType, path);
    EXPECT_EQ(WithoutTrailingSlash(Native(path)), home + "/Documents");
    for (unsigned int type : {Cocoa::cHomeFolderType, Cocoa::cTemporaryFolderType}) {
        // A domain it does not know throws the invalid-domain ID for both folder types.
        EXPECT_EQ(ThrownID([&] { Imp::GetSpecialFolder(-32764, type, path); }),
            Cocoa::cInvalidSearchDomainExceptionID);
    }
    // A folder type it does not know throws the invalid-type ID even with a known domain.
    EXPECT_EQ(ThrownID([&] { Imp::GetSpecialFolder(Cocoa::cUserDomain, 0x78787878, path); }),
        Cocoa::cInvalidFolderTypeExceptionID);
}

TEST_F(FileSystemPlacesTest, SameFileOrFolder)
{
    MakeFile("a", "1");
    // b has the same contents as a, so a match must rest on identity, not on data.
    MakeFile("b", "1");
    MakeLink("aLink", "a");
    const struct {
        const char* first;
        const char* second;
        bool links;
        bool same;
    } cases[] = {
        {"a", "a", false, true},
        {"a", "aLink", false, true},
        {"a", "b", false, false},
        {"missing", "missing", false, false},
        {"a", "a", true, true},
        // The same item by another path.
        {"a", "aLink", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second + (c.links ? " links" : ""));
        EXPECT_EQ(Imp::IsSameFileOrFolder(G(c.first), G(c.second), c.links), c.same);
    }
}

TEST_F(FileSystemPlacesTest, VolumesOfTheSandbox)
{
    // The startup volume's name comes from OSTREL_STARTUP_VOLUME, and names are compared
    // case-sensitively.
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Test Disk");
    EXPECT_TRUE(Imp::VolumeNameExists(GString("Test Disk")));
    EXPECT_FALSE(Imp::VolumeNameExists(GString("test disk")));
    EXPECT_TRUE(Imp::IsOnSameVolume(G("Tool.app"), G("toolLink")));
    // An item in the sandbox yields an empty remount URL.
    EXPECT_EQ(Imp::GetVolumeUrlForRemounting(G("Tool.app")), GString());
    const int type = Imp::GetVolumeType(G("toolLink"), false);
    // The type must be local or remote, must stay the same whichever way the flag is set, and a
    // missing item throws the access-denied ID.
    EXPECT_TRUE(type == Imp::cVolumeLocal || type == Imp::cVolumeRemote) << type;
    EXPECT_EQ(Imp::GetVolumeType(G("toolLink"), true), type);
    EXPECT_EQ(ThrownID([&] { Imp::GetVolumeType(G("missing"), true); }), Imp::cAccessDeniedExceptionID);
}

TEST_F(FileSystemPlacesTest, SmallHelpers)
{
    unsigned char bytes[4] = {};
    // The expected text checks the order in which the four bytes are written, highest byte first.
    Imp::UInt32ToBytes(0x62726F6B, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "brok");

    // Copying resource forks is on by default; setting it back to true keeps that default for
    // later tests.
    EXPECT_TRUE(Imp::GetCopyResourceForksEnabled());
    Imp::SetCopyResourceForksEnabled(false);
    EXPECT_FALSE(Imp::GetCopyResourceForksEnabled());
    Imp::SetCopyResourceForksEnabled(true);
}

} // namespace
