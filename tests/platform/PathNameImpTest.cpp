/*
 * Tests the macOS path implementation behind GPathName: how long a volume prefix is, where the
 * root and leaf start, case-insensitive hashing and equality, the mapping between POSIX mount
 * points and classic volume names, and making a path rooted. The fixture names the start-up volume
 * through an environment variable, and the volume-name results follow that variable at each call.
 * The file-reference tests build a small tree of folders, files and links in the sandbox. They
 * check how an FSRef is made from a path and turned back into one. They also check that a
 * GPathName reuses its cached FSRef only while its use count is above zero, and that copies,
 * assignments and string changes drop the cached reference.
 */
#include "PathProbes.h"
#include "GASCIIEncoding.h"
#include "GException.h"
#include "GPathName.h"
#include "GPlatformEncodingFactory.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPathNameImpBase.h"
#include "PMacPlatformEncodingFactory.h"
#include "Sandbox.h"
#include "EncodingsEnvironment.h"

#include <CarbonCore/Files.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Decodes the bytes of utf8 as UTF-8 into a GString, passing the length explicitly so no
// terminating zero is needed.
GString U(const std::string& utf8)
{
    return GString(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
        GUTF8Encoding::GetInstance());
}

// Encodes text back to UTF-8 so expectations compare as std::string; the length comes from the
// buffer, not from a terminating zero.
std::string S(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

using testsupport::ThrownID;

class PathNameImpTest : public testsupport::SandboxTest {
protected:
    // Every test of this fixture and of the fixtures derived from it starts with "Macintosh HD" as
    // the start-up volume name, set through the sandbox.
    PathNameImpTest() { fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Macintosh HD"); }
};

TEST_F(PathNameImpTest, VolumePathLength)
{
    // Each case pairs a path with the length of its volume prefix. "/Volumes/" followed by a name
    // counts in full up to the next slash, and that match is case-sensitive. Any other absolute
    // path counts only its leading "/", giving 1, and a relative path gives 0. For example,
    // "/Volumes/Data/x" gives 13, the length of "/Volumes/Data".
    const struct {
        const char* path;
        int length;
    } cases[] = {
        {"", 0},
        {"a/b", 0},
        {"/", 1},
        {"/Users/joe/file", 1},
        {"/Volumes/", 1}, // shorter than 10 characters
        {"/Volumes/x", 10},
        {"/Volumes/Data", 13},
        {"/Volumes/Data/x", 13},
        {"/volumes/Data/x", 1},
        {"/VolumesX/Data", 1},
    };
    // The static helper and GPathName::GetCFMRootNameLength must agree on every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PMacPathNameImpBase::GetVolumePathLength(GString(c.path)), c.length);
        EXPECT_EQ(GPathName(c.path).GetCFMRootNameLength(), c.length);
    }
}

TEST_F(PathNameImpTest, RootAndLeafPositions)
{
    // A relative path has a root directory of length 0 and an absolute one a root of one
    // character, and no case has a root name. leafStart is the index where the last component
    // begins, or -1 when there is none: "/a/b" has its leaf at 3, while "" and "/" give -1.
    const struct {
        const char* path;
        bool relative;
        int rootLength;
        int leafStart;
    } cases[] = {
        {"", true, 0, -1}, {"/", false, 1, -1}, {"a", true, 0, 0}, {"/a/b", false, 1, 3},
        {"a//", true, 0, 0}, // normalised to "a"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const GPathName path(c.path);
        EXPECT_EQ(path.IsRelative(), c.relative);
        EXPECT_EQ(path.HasRootDirectory(), !c.relative);
        EXPECT_FALSE(path.HasRootName());
        EXPECT_EQ(path.GetRootNameLength(), 0);
        EXPECT_EQ(path.GetRootDirectoryLength(), c.rootLength);
        // The relative part begins right after the root directory, so its position equals
        // rootLength in every case.
        EXPECT_EQ(path.GetStartPositionRelativePath(), c.rootLength);
        EXPECT_EQ(path.GetLeafStartPosition(), c.leafStart);
    }
}

// Paths that differ only in case must hash alike, because Equals treats them as equal and hash
// containers rely on the two agreeing.
TEST_F(PathNameImpTest, HashAndEqualityIgnoreCase)
{
    const GPathName a("/Users/A");
    const GPathName b("/users/a");
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(GPathName("/Users/B")));
}

TEST_F(PathNameImpTest, VolumeNames)
{
    // Not mounted: derived from the text, "/" and ":" trading places.
    EXPECT_EQ(S(PMacPathNameImpBase::GetMachOVolumeName(GString("A/B"))), "/Volumes/A:B");
    // The reverse mapping strips "/Volumes/" and turns each ":" back into "/".
    EXPECT_EQ(S(PMacPathNameImpBase::GetCFMVolumeName(GString("/Volumes/A:B"))), "A/B");
    // An empty name maps to an empty path and back, with no "/Volumes/" prefix added.
    EXPECT_EQ(S(PMacPathNameImpBase::GetMachOVolumeName(GString())), "");
    EXPECT_EQ(S(PMacPathNameImpBase::GetCFMVolumeName(GString())), "");
    // The start-up volume is mounted at "/", and its name comes from its root.
    EXPECT_EQ(S(PMacPathNameImpBase::GetCFMVolumeName(GString("/"))), "Macintosh HD");
    EXPECT_EQ(S(PMacPathNameImpBase::GetMachOVolumeName(GString("Macintosh HD"))), "/");
    // GetVolumeName gives the start-up volume for a path outside "/Volumes", the name after
    // "/Volumes/" for a path inside it, and an empty name for a relative path.
    EXPECT_EQ(S(GPathName("/Users/x").GetVolumeName()), "Macintosh HD");
    EXPECT_EQ(S(GPathName("/Volumes/Data/x").GetVolumeName()), "Data");
    EXPECT_EQ(S(GPathName("x/y").GetVolumeName()), "");

    // Changing the variable in the middle of the test changes the answers at once. The old name
    // "Macintosh HD" then maps to an ordinary mount point under "/Volumes".
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Work");
    EXPECT_EQ(S(PMacPathNameImpBase::GetCFMVolumeName(GString("/"))), "Work");
    EXPECT_EQ(S(PMacPathNameImpBase::GetMachOVolumeName(GString("Work"))), "/");
    EXPECT_EQ(S(PMacPathNameImpBase::GetMachOVolumeName(GString("Macintosh HD"))), "/Volumes/Macintosh HD");
}

TEST_F(PathNameImpTest, MakeRootDirectory)
{
    // MakeRootDirectory puts "/" in front of a relative path, leaves an absolute one unchanged and
    // drops a leading "./". So "" becomes "/" and "./a" becomes "/a".
    const struct {
        const char* path;
        const char* result;
    } cases[] = {
        {"", "/"},
        {"a/b", "/a/b"},
        {"/x", "/x"},
        {"./a", "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GPathName path(c.path);
        path.MakeRootDirectory();
        EXPECT_EQ(S(path.GetCrossPlatformString()), c.result);
    }
    // A path starting with ".." cannot be made rooted: both calls throw cInvalidPathExceptionID,
    // and the path keeps its text afterwards.
    GPathName up("../a");
    EXPECT_EQ(ThrownID([&] { up.MakeRootDirectory(); }), PMacPathNameImpBase::cInvalidPathExceptionID);
    EXPECT_EQ(ThrownID([&] { up.SetCrossPlatformRootPathString(GString("ignored")); }),
        PMacPathNameImpBase::cInvalidPathExceptionID);
    EXPECT_EQ(S(up.GetCrossPlatformString()), "../a");
}

// A sandbox folder (its real path) with a folder, a file, links to both and
// a file whose name holds a ":".
class FileReferenceTest : public PathNameImpTest {
protected:
    FileReferenceTest()
    {
        // realpath resolves any links in the sandbox root, because the reference paths the tests
        // read back are resolved too. Its buffer is malloc'ed, so it is copied into fRoot and then
        // freed.
        char* real = ::realpath(fSandbox.Root().c_str(), nullptr);
        fRoot = real;
        std::free(real);
        EXPECT_EQ(::mkdir((fRoot + "/dir").c_str(), 0700), 0);
        EXPECT_TRUE(testsupport::WriteFile(fRoot + "/dir/file.txt", "x"));
        EXPECT_TRUE(testsupport::WriteFile(fRoot + "/a:b", "y"));
        // folderlink has an absolute target and filelink a relative one, which is resolved from
        // the folder holding the link.
        EXPECT_EQ(::symlink((fRoot + "/dir").c_str(), (fRoot + "/folderlink").c_str()), 0);
        EXPECT_EQ(::symlink("dir/file.txt", (fRoot + "/filelink").c_str()), 0);
    }

    // The tests compare references by the file-system path stored in the FSRef's path member.
    static std::string PathOf(const FSRef& ref) { return ref.path; }

    // Puts the resolved sandbox root in front, so a name such as "/dir" becomes an absolute path
    // inside the sandbox.
    GPathName Path(const std::string& relative) const { return GPathName(U(fRoot + relative)); }

    std::string fRoot;
};

TEST_F(FileReferenceTest, FoldersOnTheWayAreResolvedButNotTheLastItem)
{
    // Links among the folders on the way are followed, but the last item is kept as written even
    // when it is itself a link. A missing last item gives fnfErr, and a file used as a folder
    // gives dirNFErr. refPath is null where the call fails, and then the reference is not checked.
    const struct {
        const char* path;
        const char* refPath;
        short error;
    } cases[] = {
        {"/dir/file.txt", "/dir/file.txt", noErr},
        {"/folderlink/file.txt", "/dir/file.txt", noErr},
        {"/folderlink", "/folderlink", noErr},
        {"/filelink", "/filelink", noErr},
        {"/a:b", "/a:b", noErr},
        {"/none", nullptr, fnfErr},
        {"/dir/file.txt/x", nullptr, dirNFErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FSRef ref;
        EXPECT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(U(fRoot + c.path), ref), c.error);
        if (c.refPath) {
            EXPECT_EQ(PathOf(ref), fRoot + c.refPath);
        }
    }
    FSRef root;
    // The root itself yields a reference whose path is "/".
    ASSERT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(GString("/"), root), noErr);
    EXPECT_EQ(PathOf(root), "/");
}

TEST_F(FileReferenceTest, ReferencesGiveBackTheirPaths)
{
    FSRef ref;
    // The link is a folder on the way, so the path read back goes through dir instead of
    // folderlink.
    ASSERT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(U(fRoot + "/folderlink/file.txt"), ref), noErr);
    GString posix;
    ASSERT_EQ(PMacPathNameImpBase::MakeMachOPathFromFSRef(&ref, posix), noErr);
    EXPECT_EQ(S(posix), fRoot + "/dir/file.txt");
    // A null reference gives fnfErr.
    EXPECT_EQ(PMacPathNameImpBase::MakeMachOPathFromFSRef(nullptr, posix), fnfErr);

    // The classic path names the volume first; a ":" of a POSIX name is a "/".
    ASSERT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(U(fRoot + "/a:b"), ref), noErr);
    GString classic;
    ASSERT_EQ(PMacPathNameImpBase::MakeCFMPathFromFSRef(ref, classic), noErr);
    // Builds the expected classic path from the volume name, then fRoot with each "/" turned into
    // ":", then the file "a:b" written as "a/b". For example, a root of "/tmp/s" would give
    // "Macintosh HD:tmp:s:a/b".
    std::string folders = fRoot;
    for (char& c : folders) {
        if (c == '/')
            c = ':';
    }
    EXPECT_EQ(S(classic), "Macintosh HD" + folders + ":a/b");

    // The root of the start-up volume gives the bare volume name.
    ASSERT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(GString("/"), ref), noErr);
    ASSERT_EQ(PMacPathNameImpBase::MakeCFMPathFromFSRef(ref, classic), noErr);
    EXPECT_EQ(S(classic), "Macintosh HD");
}

TEST_F(FileReferenceTest, RelativePathsStartAtTheCurrentFolder)
{
    char buffer[PATH_MAX];
    // Saves the working folder so it can be restored at the end, falling back to "/" if getcwd
    // fails.
    const std::string previous = ::getcwd(buffer, sizeof(buffer)) ? buffer : "/";
    ASSERT_EQ(::chdir(fRoot.c_str()), 0);
    FSRef ref;
    // A relative path is resolved against the current folder, and an empty path names the current
    // folder itself.
    EXPECT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(GString("dir/file.txt"), ref), noErr);
    EXPECT_EQ(PathOf(ref), fRoot + "/dir/file.txt");
    EXPECT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(GString(), ref), noErr);
    EXPECT_EQ(PathOf(ref), fRoot);
    EXPECT_EQ(S(PMacPathNameImpBase::GetCurrentFolderPath()), fRoot);
    EXPECT_EQ(::chdir(previous.c_str()), 0);
}

TEST_F(FileReferenceTest, WithoutAUserTheReferenceIsMadeAtEveryRequest)
{
    const GPathName path = Path("/dir/file.txt");
    // error starts at 1 so the test can see that the call overwrites it. With a use count of 0
    // nothing is reused, so after the unlink the next request asks the file system again, returns
    // null and sets fnfErr.
    short error = 1;
    FSRef* ref = path.TryGetFSRef(error);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(error, noErr);
    EXPECT_EQ(PathOf(*ref), fRoot + "/dir/file.txt");
    ASSERT_EQ(::unlink((fRoot + "/dir/file.txt").c_str()), 0);
    EXPECT_EQ(path.TryGetFSRef(error), nullptr);
    EXPECT_EQ(error, fnfErr);
}

TEST_F(FileReferenceTest, WhileInUseTheCachedReferenceIsReused)
{
    const GPathName path = Path("/dir/file.txt");
    // FSRefUse raises the use count for its scope. While the count is raised, the first reference
    // is cached and the same pointer comes back even after the file is gone.
    PMacPathNameImpBase::FSRefUse use(path);
    EXPECT_EQ(path.GetFSRefUseCount(), 1);
    short error = 1;
    FSRef* first = path.TryGetFSRef(error);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(::unlink((fRoot + "/dir/file.txt").c_str()), 0);
    // Not asked of the file system again.
    EXPECT_EQ(path.TryGetFSRef(error), first);
    EXPECT_EQ(error, noErr);
}

TEST_F(FileReferenceTest, RaisingTheCountFromZeroDropsAnOldReference)
{
    const GPathName path = Path("/dir/file.txt");
    short error = 1;
    // A reference fetched at count 0 is cached, but raising the count from 0 discards it. The
    // first request made while in use therefore goes to the file system and fails.
    ASSERT_NE(path.TryGetFSRef(error), nullptr); // cached, count 0
    ASSERT_EQ(::unlink((fRoot + "/dir/file.txt").c_str()), 0);
    {
        PMacPathNameImpBase::FSRefUse use(path);
        EXPECT_EQ(path.TryGetFSRef(error), nullptr);
        EXPECT_EQ(error, fnfErr);
    }
    // Leaving the FSRefUse scope brings the count back to 0.
    EXPECT_EQ(path.GetFSRefUseCount(), 0);
}

TEST_F(FileReferenceTest, CopiesAndChangesNeverCarryTheReference)
{
    GPathName path = Path("/dir/file.txt");
    // This manual increment is balanced by the decrement at the end of the test.
    path.IncrementFSRefUseCount();
    short error = 1;
    ASSERT_NE(path.TryGetFSRef(error), nullptr);

    // A copy starts with count 0 and nothing cached.
    const GPathName copy(path);
    EXPECT_EQ(copy.GetFSRefUseCount(), 0);
    ASSERT_EQ(::unlink((fRoot + "/dir/file.txt").c_str()), 0);
    {
        PMacPathNameImpBase::FSRefUse use(copy);
        EXPECT_EQ(copy.TryGetFSRef(error), nullptr);
    }
    // The original still holds its cached reference at count 1, so the unlink does not affect it.
    EXPECT_NE(path.TryGetFSRef(error), nullptr);

    // Assignment drops the target's reference and keeps its count.
    path = Path("/a:b");
    EXPECT_EQ(path.GetFSRefUseCount(), 1);
    FSRef* ref = path.TryGetFSRef(error);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(PathOf(*ref), fRoot + "/a:b");

    // So does every change of the string.
    path.SetCrossPlatformString(U(fRoot + "/dir"));
    ref = path.TryGetFSRef(error);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(PathOf(*ref), fRoot + "/dir");
    // Appending "none" changes the string, so the cached "dir" reference is dropped and the
    // missing path fails.
    path.Append(GString("none"));
    EXPECT_EQ(path.TryGetFSRef(error), nullptr);
    path.DecrementFSRefUseCount();
}

TEST_F(FileReferenceTest, SettingAReference)
{
    FSRef other;
    ASSERT_EQ(PMacPathNameImpBase::MakeFSRefFromMachOPath(U(fRoot + "/a:b"), other), noErr);

    // Count 0: the path takes the reference's path.
    GPathName path = Path("/dir");
    // At count 0, SetFSRef rewrites the path from the reference even though updating was not asked
    // for.
    path.SetFSRef(other, false);
    EXPECT_EQ(S(path.GetCrossPlatformString()), fRoot + "/a:b");

    // In use, without updating the path: only the cache changes.
    GPathName held = Path("/dir");
    PMacPathNameImpBase::FSRefUse use(held);
    held.SetFSRef(other, false);
    EXPECT_EQ(S(held.GetCrossPlatformString()), fRoot + "/dir");
    short error = 1;
    FSRef* cached = held.TryGetFSRef(error);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(PathOf(*cached), fRoot + "/a:b");
    // Passing true updates the path string from the reference while it is in use as well.
    held.SetFSRef(other, true);
    EXPECT_EQ(S(held.GetCrossPlatformString()), fRoot + "/a:b");

    GPathName fromRef;
    // MakePathFromFSRef sets the path from a reference, and a null reference gives fnfErr.
    EXPECT_EQ(fromRef.MakePathFromFSRef(&other), noErr);
    EXPECT_EQ(S(fromRef.GetCrossPlatformString()), fRoot + "/a:b");
    EXPECT_EQ(fromRef.MakePathFromFSRef(nullptr), fnfErr);

    FSRef made;
    // MakeFSRef follows links among the folders on the way, just as MakeFSRefFromMachOPath does.
    EXPECT_EQ(Path("/folderlink/file.txt").MakeFSRef(made), noErr);
    EXPECT_EQ(PathOf(made), fRoot + "/dir/file.txt");
}

} // namespace
