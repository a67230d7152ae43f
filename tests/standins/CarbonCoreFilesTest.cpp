#include "Sandbox.h"

#include <CarbonCore/Files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns an HFSUniStr255 into narrow text for comparison. It reads only the first length units,
// copies each UTF-16 unit below 0x80 as one byte and writes '?' for any other unit. So "a/b"
// compares exactly, while a name with non-ASCII characters shows them as question marks.
std::string Name(const HFSUniStr255& name)
{
    std::string text;
    for (int i = 0; i < name.length; ++i)
        text += name.unicode[i] < 0x80 ? static_cast<char>(name.unicode[i]) : '?';
    return text;
}

// A sandbox folder (its real path) with a folder, a file with a ":" in its
// name and a few links.
class CarbonCoreFilesTest : public testsupport::SandboxTest {
protected:
    // The volume name is set first, so that catalog and volume information for "/" report it.
    // fRoot must be filled before the fixture items are made, because each of them is named from
    // it.
    CarbonCoreFilesTest()
    {
        fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Macintosh HD");
        char* real = ::realpath(fSandbox.Root().c_str(), nullptr);
        fRoot = real;
        std::free(real);
        EXPECT_EQ(::mkdir((fRoot + "/dir").c_str(), 0700), 0);
        EXPECT_TRUE(testsupport::WriteFile(fRoot + "/a:b", "x"));
        // link1 points at dir and link2 at link1, a chain of two. dangling points at a name that
        // doesn't exist, and loop points at itself. All targets are relative, so they resolve
        // inside the sandbox.
        EXPECT_EQ(::symlink("dir", (fRoot + "/link1").c_str()), 0);
        EXPECT_EQ(::symlink("link1", (fRoot + "/link2").c_str()), 0);
        EXPECT_EQ(::symlink("missing", (fRoot + "/dangling").c_str()), 0);
        EXPECT_EQ(::symlink("loop", (fRoot + "/loop").c_str()), 0);
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(fRoot.c_str()), &fFolder, nullptr), noErr);
    }

    FSRef Ref(const std::string& relative) const
    {
        FSRef ref;
        std::strcpy(ref.path, (fRoot + relative).c_str());
        return ref;
    }

    std::string fRoot;
    FSRef fFolder;
};

// Each case looks up one UTF-16 name under the sandbox folder. An empty name gives the folder
// itself, a classic "/" becomes ":" on disk, and a link comes back unresolved. A missing name is
// fnfErr, while ".", "..", an embedded NUL and a lone high surrogate are refused as bad names.
TEST_F(CarbonCoreFilesTest, NamesAreLookedUpInAFolder)
{
    const struct {
        const char* label;
        std::u16string name;
        OSErr error;
        const char* found;
    } cases[] = {
        {"empty: the folder itself", u"", noErr, ""},
        {"plain", u"dir", noErr, "/dir"},
        {"classic slash is a POSIX colon", u"a/b", noErr, "/a:b"},
        {"link stays a link", u"link1", noErr, "/link1"},
        {"missing", u"none", fnfErr, nullptr},
        {".", u".", bdNamErr, nullptr},
        {"..", u"..", bdNamErr, nullptr},
        {"NUL", std::u16string(u"a\0b", 3), bdNamErr, nullptr},
        {"lone surrogate", std::u16string(1, char16_t(0xD800)), bdNamErr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FSRef ref;
        // The length is counted in UTF-16 units. For the NUL case, the explicit count of 3 keeps
        // the embedded NUL in the u16string, so size() is 3 rather than 1.
        EXPECT_EQ(FSMakeFSRefUnicode(&fFolder, c.name.size(), reinterpret_cast<const UniChar*>(c.name.data()),
                      kTextEncodingUnknown, &ref),
            c.error);
        // The path is compared only for lookups that should succeed; what a failed lookup leaves
        // in ref isn't checked.
        if (c.found) {
            EXPECT_EQ(std::string(ref.path), fRoot + c.found);
        }
    }
    // A name looked up under a regular file instead of a folder gives dirNFErr.
    const FSRef file = Ref("/a:b");
    FSRef ref;
    EXPECT_EQ(
        FSMakeFSRefUnicode(&file, 1, reinterpret_cast<const UniChar*>(u"x"), kTextEncodingUnknown, &ref),
        dirNFErr);
}

// With chains resolved, link2 is followed through link1 to dir, and both flags are set. With
// chains off, only one step is taken, giving link1. A plain folder resolves to itself with
// wasAliased false. A dangling link and a self-loop both report fnfErr.
TEST_F(CarbonCoreFilesTest, ResolvesLinks)
{
    Boolean isFolder = false;
    Boolean wasAliased = false;
    FSRef ref = Ref("/link2");
    EXPECT_EQ(FSResolveAliasFile(&ref, true, &isFolder, &wasAliased), noErr);
    EXPECT_EQ(std::string(ref.path), fRoot + "/dir");
    EXPECT_TRUE(isFolder);
    EXPECT_TRUE(wasAliased);

    ref = Ref("/link2");
    EXPECT_EQ(FSResolveAliasFile(&ref, false, &isFolder, &wasAliased), noErr);
    EXPECT_EQ(std::string(ref.path), fRoot + "/link1");

    ref = Ref("/dir");
    EXPECT_EQ(FSResolveAliasFile(&ref, true, &isFolder, &wasAliased), noErr);
    EXPECT_EQ(std::string(ref.path), fRoot + "/dir");
    EXPECT_FALSE(wasAliased);

    for (const char* broken : {"/dangling", "/loop"}) {
        SCOPED_TRACE(broken);
        ref = Ref(broken);
        EXPECT_EQ(FSResolveAliasFile(&ref, true, &isFolder, &wasAliased), fnfErr);
    }
}

// The parent of "/a:b" is the sandbox folder, and its name comes back with the ":" shown as "/".
// Only the root "/" reports fsRtParID as its parent and the startup volume's name as its own name.
// A missing item is fnfErr.
TEST_F(CarbonCoreFilesTest, CatalogInfoWalksUpToTheVolume)
{
    FSCatalogInfo info;
    HFSUniStr255 name;
    FSRef parent;
    const FSRef file = Ref("/a:b");
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoParentDirID, &info, &name, nullptr, &parent), noErr);
    EXPECT_EQ(Name(name), "a/b");
    EXPECT_NE(info.parentDirID, static_cast<UInt32>(fsRtParID));
    EXPECT_EQ(std::string(parent.path), fRoot);

    FSRef root;
    std::strcpy(root.path, "/");
    ASSERT_EQ(FSGetCatalogInfo(&root, kFSCatInfoParentDirID, &info, &name, nullptr, nullptr), noErr);
    EXPECT_EQ(Name(name), "Macintosh HD");
    EXPECT_EQ(info.parentDirID, static_cast<UInt32>(fsRtParID));

    const FSRef missing = Ref("/none");
    EXPECT_EQ(FSGetCatalogInfo(&missing, kFSCatInfoParentDirID, &info, &name, nullptr, nullptr), fnfErr);
}

// Index 1 is the startup volume at "/". The loop walks from index 2 until the first error, which
// must be nsvErr, and every volume met before that must lie under /Volumes/. The bound of 1000
// stops a walk that never fails, and EXPECT_LT shows the loop ended by break. Index 0 is a
// parameter error.
TEST_F(CarbonCoreFilesTest, VolumesByIndex)
{
    HFSUniStr255 name;
    FSRef root;
    ASSERT_EQ(
        FSGetVolumeInfo(kFSInvalidVolumeRefNum, 1, nullptr, kFSVolInfoNone, nullptr, &name, &root), noErr);
    EXPECT_EQ(Name(name), "Macintosh HD");
    EXPECT_STREQ(root.path, "/");
    // Any further volume is a folder under /Volumes; the walk ends.
    ItemCount index = 2;
    for (; index < 1000; ++index) {
        const OSErr error
            = FSGetVolumeInfo(kFSInvalidVolumeRefNum, index, nullptr, kFSVolInfoNone, nullptr, &name, &root);
        if (error != noErr) {
            EXPECT_EQ(error, nsvErr);
            break;
        }
        // The 9 in compare is the length of "/Volumes/", so only that prefix is checked.
        EXPECT_EQ(std::string(root.path).compare(0, 9, "/Volumes/"), 0);
    }
    EXPECT_LT(index, 1000u);
    EXPECT_EQ(
        FSGetVolumeInfo(kFSInvalidVolumeRefNum, 0, nullptr, kFSVolInfoNone, nullptr, &name, &root), paramErr);
}

// A relative path is refused with paramErr, and a missing absolute path gives fnfErr. A link is
// followed, so link1 yields dir with isFolder set.
TEST_F(CarbonCoreFilesTest, PathsAndReferences)
{
    FSRef ref;
    Boolean isFolder = false;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>("relative"), &ref, &isFolder), paramErr);
    EXPECT_EQ(
        FSPathMakeRef(reinterpret_cast<const UInt8*>((fRoot + "/none").c_str()), &ref, &isFolder), fnfErr);
    ASSERT_EQ(
        FSPathMakeRef(reinterpret_cast<const UInt8*>((fRoot + "/link1").c_str()), &ref, &isFolder), noErr);
    EXPECT_EQ(std::string(ref.path), fRoot + "/dir");
    EXPECT_TRUE(isFolder);

    // Eight bytes can't hold the sandbox path and its NUL, so FSRefMakePath reports paramErr
    // instead of cutting the path short.
    UInt8 path[8];
    EXPECT_EQ(FSRefMakePath(&ref, path, sizeof(path)), paramErr);
    std::string whole(ref.path);
    // The buffer is the path length plus one for the terminating NUL, the smallest size that fits.
    // It is filled with 'x' so that EXPECT_STREQ, which stops at the first NUL, matches only if
    // the call wrote the whole path and its terminator.
    std::string buffer(whole.size() + 1, 'x');
    EXPECT_EQ(
        FSRefMakePath(&ref, reinterpret_cast<UInt8*>(buffer.data()), static_cast<UInt32>(buffer.size())),
        noErr);
    EXPECT_STREQ(buffer.c_str(), whole.c_str());
}

} // namespace
