#include "BinaryPlistBytes.h"
#include "BundleFixtures.h"
#include "ChildProcess.h"
#include "Sandbox.h"

#include <Foundation/Foundation.h>
#include <Foundation/NSFileManagerFaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Gives an empty string when realpath fails, for example on a missing path.
std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

// Uses lstat, so a link reports its own mode. The mask keeps the permission and special bits, and
// a missing item gives 0.
mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Uses lstat, so a dangling link counts as existing; the tests rely on this to see links that were
// left in place.
bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Takes the value out of the result of fileURLWithPath, which must hold one.
NSURL URL(const std::string& path)
{
    return *NSURL::fileURLWithPath(path);
}

// Sets the umask for a scope.
class UmaskScope {
public:
    // umask returns the previous mask, which is kept so the destructor can restore it.
    explicit UmaskScope(mode_t mask)
        : fOld(::umask(mask))
    {
    }
    ~UmaskScope() { ::umask(fOld); }

private:
    mode_t fOld;
};

// A sandbox folder (its real path) and whether its file system keeps user
// extended attributes; the faults are cleared after every test.
class FoundationFileManagerTest : public testsupport::SandboxTest {
protected:
    // The probe file is made, given one user attribute and removed again. Only whether setxattr
    // succeeded is kept, in fAttributesSupported, for the tests that need attributes.
    FoundationFileManagerTest()
        : fRoot(RealPath(fSandbox.Root()))
    {
        const std::string probe = fRoot + "/probe";
        testsupport::WriteFile(probe, "");
        fAttributesSupported = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        ::unlink(probe.c_str());
    }

    // An empty relative part gives the root with a trailing "/", as the volume test uses.
    std::string Path(const std::string& relative) const { return fRoot + "/" + relative; }

    NSFileManager& fManager = NSFileManager::defaultManager();
    NSFileManagerFaultScope fFaults;
    std::string fRoot;
    bool fAttributesSupported = false;
};

// createFileAtPath refuses an existing file, a dangling link and a folder, each with EEXIST and a
// non-empty description. The file keeps "keep" instead of being truncated, and a fresh name is
// created with the given contents.
TEST_F(FoundationFileManagerTest, CreationIsExclusiveAndNeverTruncates)
{
    ASSERT_TRUE(testsupport::WriteFile(Path("file"), "keep"));
    ASSERT_EQ(::symlink(Path("elsewhere").c_str(), Path("dangling").c_str()), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);

    for (const char* name : {"file", "dangling", "folder"}) {
        SCOPED_TRACE(name);
        NSError error;
        const NSData contents = "new";
        EXPECT_FALSE(fManager.createFileAtPath(Path(name), &contents, &error));
        EXPECT_EQ(error.code(), EEXIST);
        EXPECT_FALSE(error.localizedDescription().empty());
    }
    EXPECT_EQ(testsupport::ReadFile(Path("file")), "keep");
    // Creation through a dangling link would have made its target.
    EXPECT_FALSE(Exists(Path("elsewhere")));

    const NSData contents = "fresh";
    EXPECT_TRUE(fManager.createFileAtPath(Path("new"), &contents, nullptr));
    EXPECT_EQ(testsupport::ReadFile(Path("new")), "fresh");
}

// Under umask 027, a new file gets 0666 & ~027 = 0640, and each folder, including the intermediate
// "a", gets 0777 & ~027 = 0750. The copy of a 0604 file is masked again: 0604 & ~027 = 0600.
TEST_F(FoundationFileManagerTest, NewItemsTakeTheirModeFromTheUmask)
{
    UmaskScope mask(027);
    ASSERT_TRUE(fManager.createFileAtPath(Path("file"), nullptr, nullptr));
    EXPECT_EQ(ModeOf(Path("file")), 0640u);
    ASSERT_TRUE(fManager.createDirectoryAtURL(URL(Path("a/b")), true, nullptr));
    EXPECT_EQ(ModeOf(Path("a")), 0750u);
    EXPECT_EQ(ModeOf(Path("a/b")), 0750u);

    // A copy keeps no more than its original and no more than the umask.
    ASSERT_EQ(::chmod(Path("file").c_str(), 0604), 0);
    ASSERT_TRUE(fManager.copyItemAtURL(URL(Path("file")), URL(Path("copy")), nullptr));
    EXPECT_EQ(ModeOf(Path("copy")), 0600u);
}

// The cases run in order and share state: the first makes "new", so the second finds it there. An
// existing folder counts as success only when intermediates are allowed. "x/y" fails without x,
// while "x/y/z" with intermediates makes all three. A file where the folder should be, or on the
// way to it, fails.
TEST_F(FoundationFileManagerTest, FoldersAreCreatedOnlyWhereNothingIs)
{
    ASSERT_TRUE(testsupport::WriteFile(Path("file"), ""));
    const struct {
        const char* label;
        const char* path;
        bool intermediate;
        int error;
    } cases[] = {
        {"new", "new", false, 0},
        {"existing folder", "new", false, EEXIST},
        {"existing folder, intermediates", "new", true, 0},
        {"missing parent", "x/y", false, ENOENT},
        {"missing parents made", "x/y/z", true, 0},
        {"a file is there", "file", true, EEXIST},
        {"a file on the way", "file/sub", true, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NSError error;
        // Success is expected exactly when the case's code is 0, and error.code() must then be 0
        // as well.
        EXPECT_EQ(fManager.createDirectoryAtURL(URL(Path(c.path)), c.intermediate, &error), c.error == 0);
        EXPECT_EQ(error.code(), c.error);
    }
    bool isFolder = false;
    EXPECT_TRUE(fManager.fileExistsAtPath(Path("x/y/z"), &isFolder));
    EXPECT_TRUE(isFolder);
}

// A move refuses to replace a file or a folder, failing with EEXIST and leaving both contents as
// they were. Moving into a folder needs the full destination name. A missing source gives ENOENT.
TEST_F(FoundationFileManagerTest, MovesNeverReplace)
{
    ASSERT_TRUE(testsupport::WriteFile(Path("a"), "a"));
    ASSERT_TRUE(testsupport::WriteFile(Path("b"), "b"));
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("other").c_str(), 0700), 0);

    NSError error;
    EXPECT_FALSE(fManager.moveItemAtPath(Path("a"), Path("b"), &error));
    EXPECT_EQ(error.code(), EEXIST);
    EXPECT_FALSE(fManager.moveItemAtPath(Path("folder"), Path("other"), &error));
    EXPECT_EQ(error.code(), EEXIST);
    EXPECT_EQ(testsupport::ReadFile(Path("a")), "a");
    EXPECT_EQ(testsupport::ReadFile(Path("b")), "b");

    EXPECT_TRUE(fManager.moveItemAtPath(Path("a"), Path("folder/a"), nullptr));
    EXPECT_EQ(testsupport::ReadFile(Path("folder/a")), "a");
    EXPECT_FALSE(Exists(Path("a")));
    EXPECT_FALSE(fManager.moveItemAtPath(Path("missing"), Path("c"), &error));
    EXPECT_EQ(error.code(), ENOENT);
}

// Removing tree deletes it recursively, but the link inside is removed as a link, so
// outside/precious survives. A second removal of tree gives ENOENT.
TEST_F(FoundationFileManagerTest, RemovalTakesFoldersWithoutFollowingLinks)
{
    ASSERT_EQ(::mkdir(Path("outside").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("outside/precious"), "x"));
    ASSERT_EQ(::mkdir(Path("tree").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("tree/sub").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("tree/sub/file"), "x"));
    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("tree/sub/link").c_str()), 0);
    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("toplink").c_str()), 0);

    EXPECT_TRUE(fManager.removeItemAtPath(Path("tree"), nullptr));
    EXPECT_FALSE(Exists(Path("tree")));
    // A link to a folder is removed as a link.
    EXPECT_TRUE(fManager.removeItemAtPath(Path("toplink"), nullptr));
    EXPECT_EQ(testsupport::ReadFile(Path("outside/precious")), "x");

    NSError error;
    EXPECT_FALSE(fManager.removeItemAtPath(Path("tree"), &error));
    EXPECT_EQ(error.code(), ENOENT);
}

// Each case injects a one-call fault into the system call its operation uses, then checks that the
// operation fails with exactly that errno.
TEST_F(FoundationFileManagerTest, InjectedFaultsRefuseAsTheSystemWould)
{
    const struct {
        const char* label;
        NSFileSystemCall call;
        int error;
    } cases[] = {
        {"create", NSFileSystemCall::Open, EACCES},
        {"folder", NSFileSystemCall::MakeFolder, EACCES},
        {"remove", NSFileSystemCall::Remove, EPERM},
        {"move", NSFileSystemCall::Rename, EACCES},
    };
    ASSERT_TRUE(testsupport::WriteFile(Path("file"), "x"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NSFileManagerInjectFault(c.call, c.error);
        NSError error;
        bool done = false;
        // The switch picks the operation for the faulted call; default covers Rename, the only
        // call left.
        switch (c.call) {
        case NSFileSystemCall::Open:
            done = fManager.createFileAtPath(Path("new"), nullptr, &error);
            break;
        case NSFileSystemCall::MakeFolder:
            done = fManager.createDirectoryAtURL(URL(Path("folder")), false, &error);
            break;
        case NSFileSystemCall::Remove:
            done = fManager.removeItemAtPath(Path("file"), &error);
            break;
        default:
            done = fManager.moveItemAtPath(Path("file"), Path("moved"), &error);
            break;
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(error.code(), c.error);
    }
    // Each fault was for one call only; nothing was changed.
    EXPECT_TRUE(Exists(Path("file")));
    EXPECT_FALSE(Exists(Path("new")));
    EXPECT_TRUE(fManager.createFileAtPath(Path("new"), nullptr, nullptr));

    // A lasting fault holds until cleared.
    NSFileManagerInjectFault(NSFileSystemCall::Remove, EACCES, -1);
    EXPECT_FALSE(fManager.removeItemAtPath(Path("new"), nullptr));
    EXPECT_FALSE(fManager.removeItemAtPath(Path("new"), nullptr));
    NSFileManagerClearFaults();
    EXPECT_TRUE(fManager.removeItemAtPath(Path("new"), nullptr));
}

// Needs the attribute probe to have succeeded. It checks a round trip of the hidden flag, type and
// creator codes stored as a 4-byte attribute whose bytes match the text, a creation date, and a
// lock. The lock makes removal and moving fail with EPERM and is cleared before the final removal.
TEST_F(FoundationFileManagerTest, MacAttributesLiveInExtendedAttributes)
{
    if (!fAttributesSupported)
        GTEST_SKIP() << "the sandbox's file system keeps no user extended attributes";
    ASSERT_TRUE(testsupport::WriteFile(Path("file"), "x"));
    const NSURL url = URL(Path("file"));

    std::optional<bool> flag;
    ASSERT_TRUE(url.getResourceValue(flag, NSURLIsHiddenKey, nullptr));
    EXPECT_EQ(flag, false);
    ASSERT_TRUE(url.setResourceValue(true, NSURLIsHiddenKey, nullptr));
    ASSERT_TRUE(url.getResourceValue(flag, NSURLIsHiddenKey, nullptr));
    EXPECT_EQ(flag, true);
    ASSERT_TRUE(url.setResourceValue(false, NSURLIsHiddenKey, nullptr));
    ASSERT_TRUE(url.getResourceValue(flag, NSURLIsHiddenKey, nullptr));
    EXPECT_EQ(flag, false);

    NSFileAttributes codes;
    codes.fHFSTypeCode = 0x54455854; // TEXT
    codes.fHFSCreatorCode = 0x74747874; // ttxt
    ASSERT_TRUE(fManager.setAttributes(codes, Path("file"), nullptr));
    char raw[8] = {};
    // getxattr returns the value's length. The 8-byte buffer leaves room for a value longer than 4
    // to show as a different length.
    EXPECT_EQ(::getxattr(Path("file").c_str(), NSExtendedAttributeNames::cTypeCode, raw, sizeof raw), 4);
    EXPECT_EQ(std::string(raw, 4), "TEXT");
    std::optional<NSFileAttributes> read = fManager.attributesOfItemAtPath(Path("file"), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fHFSTypeCode, 0x54455854u);
    EXPECT_EQ(read->fHFSCreatorCode, 0x74747874u);

    const NSDate created = NSDate::dateWithTimeIntervalSince1970(1000000000, 5);
    ASSERT_TRUE(url.setResourceValue(created, NSURLCreationDateKey, nullptr));
    std::optional<NSDate> date;
    ASSERT_TRUE(url.getResourceValue(date, NSURLCreationDateKey, nullptr));
    EXPECT_EQ(date, created);

    // A locked item is neither removed nor moved, as macOS refuses.
    ASSERT_TRUE(url.setResourceValue(true, NSURLIsUserImmutableKey, nullptr));
    NSError error;
    EXPECT_FALSE(fManager.removeItemAtPath(Path("file"), &error));
    EXPECT_EQ(error.code(), EPERM);
    EXPECT_FALSE(fManager.moveItemAtPath(Path("file"), Path("moved"), &error));
    EXPECT_EQ(error.code(), EPERM);
    ASSERT_TRUE(url.setResourceValue(false, NSURLIsUserImmutableKey, nullptr));
    EXPECT_TRUE(fManager.removeItemAtPath(Path("file"), nullptr));
}

// With both attribute calls failing with ENOTSUP for every call, writing the hidden flag, the
// lock, the label and the type code still reports success and stores nothing. Reads give false, no
// label and a type code of 0, for the file and for the link alike.
TEST_F(FoundationFileManagerTest, UnsupportedAttributesReadAbsentAndWriteNothing)
{
    ASSERT_TRUE(testsupport::WriteFile(Path("file"), "x"));
    ASSERT_EQ(::symlink("file", Path("link").c_str()), 0);
    // Linux keeps no user attributes on links; elsewhere the file system
    // may have none at all, which the fault stands in for.
    NSFileManagerInjectFault(NSFileSystemCall::GetAttribute, ENOTSUP, -1);
    NSFileManagerInjectFault(NSFileSystemCall::SetAttribute, ENOTSUP, -1);
    for (const char* name : {"file", "link"}) {
        SCOPED_TRACE(name);
        const NSURL url = URL(Path(name));
        NSError error;
        EXPECT_TRUE(url.setResourceValue(true, NSURLIsHiddenKey, &error));
        EXPECT_TRUE(url.setResourceValue(true, NSURLIsUserImmutableKey, &error));
        EXPECT_TRUE(url.setResourceValue(std::string("red"), NSURLLabelColorKey, &error));
        NSFileAttributes codes;
        codes.fHFSTypeCode = 0x54455854;
        EXPECT_TRUE(fManager.setAttributes(codes, Path(name), &error));

        std::optional<bool> flag;
        ASSERT_TRUE(url.getResourceValue(flag, NSURLIsHiddenKey, &error));
        EXPECT_EQ(flag, false);
        ASSERT_TRUE(url.getResourceValue(flag, NSURLIsUserImmutableKey, &error));
        EXPECT_EQ(flag, false);
        std::optional<std::string> label;
        ASSERT_TRUE(url.getResourceValue(label, NSURLLabelColorKey, &error));
        EXPECT_FALSE(label);
        std::optional<NSFileAttributes> read = fManager.attributesOfItemAtPath(Path(name), &error);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->fHFSTypeCode);
    }
    // The removal does not stop at a lock it cannot read.
    EXPECT_TRUE(fManager.removeItemAtPath(Path("file"), nullptr));

    // Other failures still report.
    NSFileManagerClearFaults();
    // A third argument of 1 limits the fault to one call. Because it is EACCES rather than
    // ENOTSUP, the read fails and reports that code.
    NSFileManagerInjectFault(NSFileSystemCall::GetAttribute, EACCES, 1);
    ASSERT_TRUE(testsupport::WriteFile(Path("other"), "x"));
    std::optional<bool> flag;
    NSError error;
    EXPECT_FALSE(URL(Path("other")).getResourceValue(flag, NSURLIsHiddenKey, &error));
    EXPECT_EQ(error.code(), EACCES);
}

// A plain file resolves to itself, a relative link to its target, and a chain through an absolute
// link to the end. A dangling link gives ENOENT, a self-loop ELOOP, and a missing item ENOENT.
TEST_F(FoundationFileManagerTest, AliasesAreSymbolicLinks)
{
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("folder/file"), "x"));
    ASSERT_EQ(::symlink("folder/file", Path("relative").c_str()), 0);
    ASSERT_EQ(::symlink(Path("relative").c_str(), Path("chain").c_str()), 0);
    ASSERT_EQ(::symlink("folder/missing", Path("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);

    const struct {
        const char* name;
        const char* resolved; // null: fails
        int error;
    } cases[] = {
        {"folder/file", "folder/file", 0},
        {"relative", "folder/file", 0},
        {"chain", "folder/file", 0},
        {"dangling", nullptr, ENOENT},
        {"loop", nullptr, ELOOP},
        {"nothing", nullptr, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSError error;
        std::optional<NSURL> resolved = NSURL::URLByResolvingAliasFileAtURL(
            URL(Path(c.name)), NSURLBookmarkResolutionWithoutUI, &error);
        // On success the error code must stay 0; on failure the path isn't checked.
        EXPECT_EQ(resolved.has_value(), c.resolved != nullptr);
        if (resolved && c.resolved) {
            EXPECT_EQ(resolved->path(), Path(c.resolved));
        }
        EXPECT_EQ(error.code(), c.error);
    }

    // A broken alias still records its target, made absolute.
    std::optional<NSData> bookmark = NSURL::bookmarkDataWithContentsOfURL(URL(Path("dangling")), nullptr);
    ASSERT_TRUE(bookmark);
    // The dangling link's text is relative, and the bookmark reports it joined to the sandbox
    // root.
    EXPECT_EQ(NSURL::resourceValueForKeyFromBookmarkData(NSURLPathKey, *bookmark), Path("folder/missing"));
    NSError error;
    // A folder is not a link, so reading bookmark data from it fails with EINVAL.
    EXPECT_FALSE(NSURL::bookmarkDataWithContentsOfURL(URL(Path("folder")), &error));
    EXPECT_EQ(error.code(), EINVAL);

    // Writing an alias makes an absolute link and never replaces an item.
    std::optional<NSData> data = URL(Path("folder")).bookmarkDataWithOptions(0, nullptr);
    ASSERT_TRUE(data);
    EXPECT_TRUE(NSURL::writeBookmarkData(*data, URL(Path("alias")), 0, nullptr));
    // readlink doesn't add a NUL and returns -1 on failure. Clamping to 0 and resizing trims the
    // text to the bytes read, and turns a failure into an empty string.
    std::string text(256, '\0');
    text.resize(static_cast<size_t>(
        std::max<ssize_t>(0, ::readlink(Path("alias").c_str(), text.data(), text.size()))));
    EXPECT_EQ(text, Path("folder"));
    // The existing "relative" link is not replaced, and the write fails with EEXIST.
    EXPECT_FALSE(NSURL::writeBookmarkData(*data, URL(Path("relative")), 0, &error));
    EXPECT_EQ(error.code(), EEXIST);
}

// Six flags are checked for each item. A ".app" extension makes a package in any letter case, but
// the non-ASCII extension doesn't. The dotfile is hidden. Both links, dangling or not, count as
// alias and symbolic link but not as folder, so the values describe the link itself. Each of them
// is reachable.
TEST_F(FoundationFileManagerTest, ResourceValuesDescribeTheItemItself)
{
    ASSERT_EQ(::mkdir(Path("My App.app").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("Loud.APP").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("Caf\xC3\xA9.\xC3\x89PS").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path(".dotfile"), ""));
    ASSERT_EQ(::symlink("My App.app", Path("link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", Path("dangling").c_str()), 0);

    const struct {
        const char* name;
        bool folder, link, regular, hidden, package;
    } cases[] = {
        {"My App.app", true, false, false, false, true},
        {"Loud.APP", true, false, false, false, true},
        {"Caf\xC3\xA9.\xC3\x89PS", true, false, false, false, false},
        {".dotfile", false, false, true, true, false},
        {"link", false, true, false, false, false},
        {"dangling", false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NSURL url = URL(Path(c.name));
        EXPECT_TRUE(url.checkResourceIsReachable(nullptr));
        const std::pair<NSURLResourceKey, bool> expected[] = {{NSURLIsDirectoryKey, c.folder},
            {NSURLIsAliasFileKey, c.link}, {NSURLIsSymbolicLinkKey, c.link},
            {NSURLIsRegularFileKey, c.regular}, {NSURLIsHiddenKey, c.hidden}, {NSURLIsPackageKey, c.package}};
        for (const auto& [key, value] : expected) {
            std::optional<bool> flag;
            ASSERT_TRUE(url.getResourceValue(flag, key, nullptr)) << key;
            EXPECT_EQ(flag, value) << key;
        }
    }
    NSError error;
    std::optional<bool> flag;
    EXPECT_FALSE(URL(Path("missing")).checkResourceIsReachable(&error));
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_FALSE(URL(Path("missing")).getResourceValue(flag, NSURLIsDirectoryKey, &error));
    EXPECT_EQ(error.code(), ENOENT);
    // A key asked with the wrong type.
    std::optional<NSDate> date;
    // Asking for a bool key into an NSDate fails with EINVAL, even on an item that exists.
    EXPECT_FALSE(URL(Path("link")).getResourceValue(date, NSURLIsDirectoryKey, &error));
    EXPECT_EQ(error.code(), EINVAL);

    // absoluteString escapes the space as %20 and ends a folder with "/". The link to a folder
    // gets the slash too, while the dangling link, whose target is missing, doesn't.
    EXPECT_EQ(URL(Path("My App.app")).absoluteString(), "file://" + fRoot + "/My%20App.app/");
    EXPECT_EQ(URL(Path("link")).absoluteString(), "file://" + fRoot + "/link/");
    EXPECT_EQ(URL(Path("dangling")).absoluteString(), "file://" + fRoot + "/dangling");
}

// The listing includes the hidden file and the link. With SkipsHiddenFiles, ".hidden" drops out
// and leaves 3 items. Names are sorted so the test doesn't depend on the listing order.
TEST_F(FoundationFileManagerTest, ListingsCarryTheirFlags)
{
    ASSERT_EQ(::mkdir(Path("list").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("list/sub").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("list/file"), ""));
    ASSERT_TRUE(testsupport::WriteFile(Path("list/.hidden"), ""));
    ASSERT_EQ(::symlink("sub", Path("list/link").c_str()), 0);

    const std::vector<NSURLResourceKey> keys = {NSURLIsHiddenKey, NSURLIsDirectoryKey};
    std::optional<std::vector<NSURL>> items
        = fManager.contentsOfDirectoryAtURL(URL(Path("list")), keys, 0, nullptr);
    ASSERT_TRUE(items);
    std::vector<std::string> names;
    for (const NSURL& item : *items)
        names.push_back(item.lastPathComponent());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {".hidden", "file", "link", "sub"}));

    items = fManager.contentsOfDirectoryAtURL(
        URL(Path("list")), keys, NSDirectoryEnumerationSkipsHiddenFiles, nullptr);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 3u);

    NSError error;
    EXPECT_FALSE(fManager.contentsOfDirectoryAtURL(URL(Path("missing")), keys, 0, &error));
    EXPECT_EQ(error.code(), ENOENT);
    // A one-call fault on listing gives EACCES for the next call.
    NSFileManagerInjectFault(NSFileSystemCall::ListFolder, EACCES);
    EXPECT_FALSE(fManager.contentsOfDirectoryAtURL(URL(Path("list")), keys, 0, &error));
    EXPECT_EQ(error.code(), EACCES);
}

// A folder copy takes the file's contents, copies the link as a link with the same relative text,
// and keeps the file's modification date. Copying over an existing file fails with EEXIST and
// leaves it as it was.
TEST_F(FoundationFileManagerTest, CopiesTakeContentsLinksAndTimes)
{
    ASSERT_EQ(::mkdir(Path("tree").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("tree/file"), "contents"));
    ASSERT_EQ(::symlink("file", Path("tree/link").c_str()), 0);
    const NSDate past = NSDate::dateWithTimeIntervalSince1970(1500000000);
    ASSERT_TRUE(URL(Path("tree/file")).setResourceValue(past, NSURLContentModificationDateKey, nullptr));

    ASSERT_TRUE(fManager.copyItemAtURL(URL(Path("tree")), URL(Path("copy")), nullptr));
    EXPECT_EQ(testsupport::ReadFile(Path("copy/file")), "contents");
    std::string text(64, '\0');
    text.resize(static_cast<size_t>(
        std::max<ssize_t>(0, ::readlink(Path("copy/link").c_str(), text.data(), text.size()))));
    EXPECT_EQ(text, "file");
    std::optional<NSDate> date;
    ASSERT_TRUE(URL(Path("copy/file")).getResourceValue(date, NSURLContentModificationDateKey, nullptr));
    EXPECT_EQ(date, past);

    NSError error;
    EXPECT_FALSE(fManager.copyItemAtURL(URL(Path("tree/file")), URL(Path("copy/file")), &error));
    EXPECT_EQ(error.code(), EEXIST);
    EXPECT_EQ(testsupport::ReadFile(Path("copy/file")), "contents");
}

// A second item with the same name goes into the trash as "a 2.txt", with the number placed before
// the extension. Each name keeps its own contents.
TEST_F(FoundationFileManagerTest, TrashKeepsNamesApart)
{
    ASSERT_TRUE(testsupport::WriteFile(Path("a.txt"), "1"));
    std::optional<NSURL> first;
    ASSERT_TRUE(fManager.trashItemAtURL(URL(Path("a.txt")), &first, nullptr));
    ASSERT_TRUE(testsupport::WriteFile(Path("a.txt"), "2"));
    std::optional<NSURL> second;
    ASSERT_TRUE(fManager.trashItemAtURL(URL(Path("a.txt")), &second, nullptr));

    const std::string trash = fSandbox.Home() + "/.Trash";
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->path(), trash + "/a.txt");
    EXPECT_EQ(second->path(), trash + "/a 2.txt");
    EXPECT_EQ(testsupport::ReadFile(trash + "/a.txt"), "1");
    EXPECT_EQ(testsupport::ReadFile(trash + "/a 2.txt"), "2");
}

// By default the replaced item keeps its own mode (0640) and the new item is gone; with
// UsingNewMetadataOnly the mode comes from the new item (0600). A missing new item gives ENOENT,
// and asking for a backup name gives ENOTSUP.
TEST_F(FoundationFileManagerTest, ReplacementIsOneStep)
{
    ASSERT_TRUE(testsupport::WriteFile(Path("item"), "old"));
    ASSERT_TRUE(testsupport::WriteFile(Path("new"), "new"));
    ASSERT_EQ(::chmod(Path("item").c_str(), 0640), 0);
    ASSERT_EQ(::chmod(Path("new").c_str(), 0600), 0);
    std::optional<NSURL> result;
    ASSERT_TRUE(fManager.replaceItemAtURL(URL(Path("item")), URL(Path("new")), nullptr, 0, &result, nullptr));
    EXPECT_EQ(testsupport::ReadFile(Path("item")), "new");
    EXPECT_FALSE(Exists(Path("new")));
    EXPECT_EQ(ModeOf(Path("item")), 0640u); // the original's metadata
    ASSERT_TRUE(result);
    EXPECT_EQ(result->path(), Path("item"));

    ASSERT_TRUE(testsupport::WriteFile(Path("newer"), "newer"));
    ASSERT_EQ(::chmod(Path("newer").c_str(), 0600), 0);
    ASSERT_TRUE(fManager.replaceItemAtURL(URL(Path("item")), URL(Path("newer")), nullptr,
        NSFileManagerItemReplacementUsingNewMetadataOnly, &result, nullptr));
    EXPECT_EQ(ModeOf(Path("item")), 0600u);

    NSError error;
    const std::string backup = "backup";
    EXPECT_FALSE(
        fManager.replaceItemAtURL(URL(Path("item")), URL(Path("missing")), nullptr, 0, &result, &error));
    EXPECT_EQ(error.code(), ENOENT);
    ASSERT_TRUE(testsupport::WriteFile(Path("x"), "x"));
    EXPECT_FALSE(fManager.replaceItemAtURL(URL(Path("item")), URL(Path("x")), &backup, 0, &result, &error));
    EXPECT_EQ(error.code(), ENOTSUP);
}

// User-domain folders lie under the sandbox home and local ones under the local root, and they are
// created on request. A local Desktop doesn't exist, so that case gives ENOENT. Setting
// OSTREL_LOCAL_ROOT to empty makes the local Library "/", plus "Library"; create is false there,
// so nothing is made.
TEST_F(FoundationFileManagerTest, SpecialFoldersComeFromHomeAndTheLocalRoot)
{
    const std::string home = fSandbox.Home();
    const std::string local = fSandbox.LocalRoot();
    const struct {
        NSSearchPathDirectory directory;
        NSSearchPathDomainMask domain;
        std::string path; // empty: none
    } cases[] = {
        {NSDesktopDirectory, NSUserDomainMask, home + "/Desktop"},
        {NSDocumentDirectory, NSUserDomainMask, home + "/Documents"},
        {NSApplicationDirectory, NSUserDomainMask, home + "/Applications"},
        {NSApplicationSupportDirectory, NSUserDomainMask, home + "/Library/Application Support"},
        {NSLibraryDirectory, NSUserDomainMask, home + "/Library"},
        {NSTrashDirectory, NSUserDomainMask, home + "/.Trash"},
        {NSApplicationDirectory, NSLocalDomainMask, local + "/Applications"},
        {NSApplicationSupportDirectory, NSLocalDomainMask, local + "/Library/Application Support"},
        {NSLibraryDirectory, NSLocalDomainMask, local + "/Library"},
        {NSDesktopDirectory, NSLocalDomainMask, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        NSError error;
        std::optional<NSURL> url = fManager.URLForDirectory(c.directory, c.domain, nullptr, true, &error);
        ASSERT_EQ(url.has_value(), !c.path.empty());
        if (!url) {
            EXPECT_EQ(error.code(), ENOENT);
            continue;
        }
        EXPECT_EQ(url->path(), c.path);
        bool isFolder = false;
        EXPECT_TRUE(fManager.fileExistsAtPath(c.path, &isFolder) && isFolder);
    }
    EXPECT_EQ(NSHomeDirectory(), home);
    // The temporary directory comes back with a trailing "/".
    EXPECT_EQ(NSTemporaryDirectory(), fSandbox.Temp() + "/");

    fSandbox.SetEnv("OSTREL_LOCAL_ROOT", "");
    std::optional<NSURL> root
        = fManager.URLForDirectory(NSLibraryDirectory, NSLocalDomainMask, nullptr, false, nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), "/Library");
}

// The first mounted volume is "/". The sandbox root reports the startup volume's name from the
// environment and no URL for remounting. Two files in the same folder must share a volume
// identifier.
TEST_F(FoundationFileManagerTest, VolumesStartWithTheStartupVolume)
{
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Boot Disk");
    const std::vector<NSURL> volumes = fManager.mountedVolumeURLsIncludingResourceValuesForKeys({}, 0);
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes[0].path(), "/");
    std::optional<std::string> name;
    ASSERT_TRUE(URL(Path("")).getResourceValue(name, NSURLVolumeNameKey, nullptr));
    EXPECT_EQ(name, "Boot Disk");
    std::optional<std::string> remount;
    ASSERT_TRUE(volumes[0].getResourceValue(remount, NSURLVolumeURLForRemountingKey, nullptr));
    EXPECT_FALSE(remount);

    // Items on one file system share the identifier.
    ASSERT_TRUE(testsupport::WriteFile(Path("a"), ""));
    ASSERT_TRUE(testsupport::WriteFile(Path("b"), ""));
    std::optional<std::string> a;
    std::optional<std::string> b;
    ASSERT_TRUE(URL(Path("a")).getResourceValue(a, NSURLVolumeIdentifierKey, nullptr));
    ASSERT_TRUE(URL(Path("b")).getResourceValue(b, NSURLVolumeIdentifierKey, nullptr));
    EXPECT_EQ(a, b);
}

// NSPropertyListReadTopLevelStrings keeps only string values set directly in the top dictionary,
// decoding entities and character references. It skips nested containers and booleans, keeps
// whitespace and CDATA text, and accepts a dictionary without a plist element. Any malformed input
// gives Malformed and no values at all.
TEST(FoundationPropertyListTest, TopLevelTextsAreRead)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n";
    using Status = NSPropertyListReadStatus;
    const Status Read = Status::Read;
    const Status Malformed = Status::Malformed;
    const struct {
        const char* label;
        std::string data;
        NSPropertyListReadStatus status;
        std::map<std::string, std::string> values;
    } cases[] = {
        {"plain",
            header
                + "<plist version=\"1.0\"><dict><key>A</key><string>1.2</string>"
                  "<key>B</key><string>x &amp; &lt;y&gt; &#x263A;</string></dict></plist>",
            Read, {{"A", "1.2"}, {"B", "x & <y> \xE2\x98\xBA"}}},
        {"nested values skipped",
            header
                + "<plist><dict><!-- c --><key>N</key><dict><key>A</key><string>in</string>"
                  "</dict><key>L</key><array><string>a</string></array>"
                  "<key>T</key><true/><key>E</key><string/><key>S</key><string>s</string>"
                  "</dict></plist>",
            Read, {{"E", ""}, {"S", "s"}}},
        {"whitespace and CDATA kept",
            "<plist><dict><key>A</key><string>  a <![CDATA[<b>]]> </string></dict></plist>", Read,
            {{"A", "  a <b> "}}},
        {"empty dictionary", "<plist><dict/></plist>", Read, {}},
        {"unknown entity", "<plist><dict><key>A</key><string>&bad;</string></dict></plist>", Malformed, {}},
        // The dictionary alone is a property list too.
        {"no plist element", "<dict><key>A</key><string>1</string></dict>", Read, {{"A", "1"}}},
        {"no dictionary at the top", "<plist><array><string>1</string></array></plist>", Malformed, {}},
        {"unterminated", "<plist><dict><key>A</key><string>1", Malformed, {}},
        {"reference beyond Unicode", "<plist><dict><key>A</key><string>&#x110000;</string></dict></plist>",
            Malformed, {}},
        {"value without key", "<plist><dict><string>1</string></dict></plist>", Malformed, {}},
        {"two keys in a row", "<plist><dict><key>A</key><key>B</key><string>1</string></dict></plist>", Malformed,
            {}},
        {"mismatched closing tag", "<plist><dict><key>A</key><string>1</key></dict></plist>", Malformed, {}},
        {"mismatched closing container", "<plist><dict><key>A</key><string>1</string></array></plist>",
            Malformed, {}},
        // libplist keeps the byte in the text; the platform refuses the list.
        {"NUL inside a string",
            std::string("<plist><dict><key>A</key><string>ok</string><key>B</key><string>a") + '\0'
                + "b</string></dict></plist>",
            Malformed, {}},
        {"binary cut short",
            std::string("bplist00\xD1\x01\x02_\x10\x1a"
                        "CFBundleShortVersionString",
                40),
            Malformed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The map starts with a stale entry, so each outcome, failure included, must replace the
        // whole map rather than add to it.
        std::map<std::string, std::string> values = {{"stale", "x"}};
        EXPECT_EQ(NSPropertyListReadTopLevelStrings(c.data, values), c.status);
        EXPECT_EQ(values, c.values);
    }
}

TEST(FoundationPropertyListTest, BinaryListsMadeElsewhereAreRead)
{
    testsupport::Sandbox sandbox;
    const std::string path = sandbox.Path("Info.plist");
    ASSERT_TRUE(testsupport::WriteBinaryPlist(
        path, {{"CFBundleIdentifier", "com.example.Tool"}, {"Name", "Caf\xC3\xA9 \xE2\x98\xBA"}}));
    const std::string data = testsupport::ReadFile(path);
    // The first 8 bytes confirm that the helper really wrote a binary list, not an XML one.
    ASSERT_EQ(data.compare(0, 8, "bplist00"), 0);
    std::map<std::string, std::string> values;
    EXPECT_EQ(NSPropertyListReadTopLevelStrings(data, values), NSPropertyListReadStatus::Read);
    EXPECT_EQ(values, (std::map<std::string, std::string> {
                          {"CFBundleIdentifier", "com.example.Tool"}, {"Name", "Caf\xC3\xA9 \xE2\x98\xBA"}}));
}

// What python3's plistlib, a reader outside our code, makes of each file:
// the list as Python writes it (ascii()), or "refused"; one line a file.
std::vector<std::string> PythonViews(const std::vector<std::string>& paths)
{
    // The script is run through /usr/bin/env so python3 is found on PATH. Each file prints one
    // line, either its ascii() view or "refused", and the paths are added as arguments.
    std::vector<std::string> args {"python3", "-c",
        "import plistlib, sys\n"
        "for path in sys.argv[1:]:\n"
        "    try:\n"
        "        view = ascii(plistlib.load(open(path, 'rb')))\n"
        "    except Exception:\n"
        "        view = 'refused'\n"
        "    print(view)\n"};
    args.insert(args.end(), paths.begin(), paths.end());
    std::string output;
    // A nonzero exit returns a single line holding the message. The caller's size check then fails
    // and shows it.
    if (testsupport::RunToEnd("/usr/bin/env", args, output) != 0)
        return {"python3 failed: " + output};
    std::vector<std::string> views;
    // end is set in the loop condition. Each line up to a newline becomes one view, so text after
    // the last newline is dropped.
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        views.push_back(output.substr(start, end - start));
    return views;
}

// A NUL inside a key or a string, in every form and at any depth, makes the
// list malformed: libplist cuts some of these texts short at the NUL (XML
// keys, one-byte binary strings and keys) and aborts on a UTF-16 key holding
// one. The lists are written here, the binary ones byte by byte, and each is
// shown to hold what it should by Python's reader.
TEST(FoundationPropertyListTest, ANulInAnyKeyOrStringMakesTheListMalformed)
{
    using testsupport::BinaryPlistBytes;
    using Status = NSPropertyListReadStatus;
    const std::string nul(1, '\0');
    const auto xml = [](const std::string& inside) { return "<plist><dict>" + inside + "</dict></plist>"; };
    // The build callback adds objects to a fresh list and returns the index of the top object, and
    // Bytes serialises the list from that object.
    const auto binary = [](auto build) {
        BinaryPlistBytes list;
        const size_t top = build(list);
        return list.Bytes(top);
    };
    // A dictionary of one entry.
    const auto pair = [](BinaryPlistBytes& list, size_t key, size_t value) {
        return list.Dict({{key, value}});
    };
    const std::u16string eAcute = u"\u00E9";
    const struct {
        const char* label;
        std::string data;
        Status status;
        std::map<std::string, std::string> values;
        std::string python;
    } cases[] = {
        {"XML key", xml("<key>CFBundleIdentifier" + nul + "junk</key><string>com.example.pane</string>"),
            Status::Malformed, {}, "refused"},
        {"XML string", xml("<key>CFBundleIdentifier</key><string>com.example.pane" + nul + ".evil</string>"),
            Status::Malformed, {}, "refused"},
        {"XML key by reference", xml("<key>A&#0;B</key><string>x</string>"), Status::Malformed, {},
            "refused"},
        {"XML string by reference", xml("<key>A</key><string>x&#x00;y</string>"), Status::Malformed, {},
            "refused"},
        {"XML nested key", xml("<key>N</key><dict><key>a" + nul + "b</key><string>x</string></dict>"),
            Status::Malformed, {}, "refused"},
        {"XML string in an array", xml("<key>L</key><array><string>a" + nul + "b</string></array>"),
            Status::Malformed, {}, "refused"},
        {"XML string in CDATA", xml("<key>A</key><string><![CDATA[a" + nul + "b]]></string>"),
            Status::Malformed, {}, "refused"},
        // Text, not a reference: no NUL.
        {"XML reference written in CDATA", xml("<key>A</key><string><![CDATA[a&#0;b]]></string>"),
            Status::Read, {{"A", "a&#0;b"}}, "{'A': 'a&#0;b'}"},
        {"binary one-byte key", binary([&](BinaryPlistBytes& l) {
             return pair(l, l.Ascii("CFBundleIdentifier" + nul + "junk"), l.Ascii("com.example.pane"));
         }),
            Status::Malformed, {}, "{'CFBundleIdentifier\\x00junk': 'com.example.pane'}"},
        {"binary one-byte string", binary([&](BinaryPlistBytes& l) {
             return pair(l, l.Ascii("CFBundleIdentifier"), l.Ascii("com.example.pane" + nul + ".evil"));
         }),
            Status::Malformed, {}, "{'CFBundleIdentifier': 'com.example.pane\\x00.evil'}"},
        {"binary one-byte nested key", binary([&](BinaryPlistBytes& l) {
             return pair(l, l.Ascii("N"), pair(l, l.Ascii("a" + nul + "b"), l.Ascii("x")));
         }),
            Status::Malformed, {}, "{'N': {'a\\x00b': 'x'}}"},
        {"binary one-byte string in an array", binary([&](BinaryPlistBytes& l) {
             return pair(l, l.Ascii("L"), l.Array({l.Ascii("ok"), l.Ascii("a" + nul + "b")}));
         }),
            Status::Malformed, {}, "{'L': ['ok', 'a\\x00b']}"},
        {"binary UTF-16 key", binary([&](BinaryPlistBytes& l) {
             // UTF-16 forms hold é after the NUL, so they cannot be written as one-byte text.
             return pair(l, l.Utf16(u"CFBundleIdentifier" + std::u16string(1, u'\0') + eAcute),
                 l.Ascii("com.example.pane"));
         }),
            Status::Malformed, {}, "{'CFBundleIdentifier\\x00\\xe9': 'com.example.pane'}"},
        {"binary UTF-16 string", binary([&](BinaryPlistBytes& l) {
             return pair(l, l.Ascii("CFBundleIdentifier"),
                 l.Utf16(u"com.example.pane" + std::u16string(1, u'\0') + eAcute));
         }),
            Status::Malformed, {}, "{'CFBundleIdentifier': 'com.example.pane\\x00\\xe9'}"},
        {"binary UTF-16 nested key", binary([&](BinaryPlistBytes& l) {
             return pair(
                 l, l.Ascii("N"), pair(l, l.Utf16(u"a" + std::u16string(1, u'\0') + eAcute), l.Ascii("x")));
         }),
            Status::Malformed, {}, "{'N': {'a\\x00\\xe9': 'x'}}"},
        {"binary UTF-16 string in an array", binary([&](BinaryPlistBytes& l) {
             return pair(l, l.Ascii("L"), l.Array({l.Utf16(eAcute + std::u16string(1, u'\0'))}));
         }),
            Status::Malformed, {}, "{'L': ['\\xe9\\x00']}"},
        // The cases beside: texts of both kinds without a NUL, one string
        // referred to twice, and a NUL in an object nothing refers to.
        {"binary without a NUL", binary([&](BinaryPlistBytes& l) {
             // One string is referred to four times: as a value, as a nested value and twice in
             // the array. Only the two top-level strings count; N and L are skipped.
             const size_t shared = l.Ascii("com.example.pane");
             return l.Dict(
                 {{l.Ascii("CFBundleIdentifier"), shared}, {l.Utf16(u"Caf" + eAcute), l.Utf16(u"\u263A")},
                     {l.Ascii("N"), pair(l, l.Utf16(eAcute), shared)},
                     {l.Ascii("L"), l.Array({shared, shared})}});
         }),
            Status::Read, {{"CFBundleIdentifier", "com.example.pane"}, {"Caf\xC3\xA9", "\xE2\x98\xBA"}},
            "{'CFBundleIdentifier': 'com.example.pane', 'Caf\\xe9': '\\u263a', "
            "'N': {'\\xe9': 'com.example.pane'}, 'L': ['com.example.pane', 'com.example.pane']}"},
        {"binary NUL outside the list", binary([&](BinaryPlistBytes& l) {
             // This object is written but nothing refers to it, so its NUL doesn't make the list
             // malformed.
             l.Utf16(u"a" + std::u16string(1, u'\0'));
             return pair(l, l.Ascii("A"), l.Ascii("x"));
         }),
            Status::Read, {{"A", "x"}}, "{'A': 'x'}"},
    };
    testsupport::Sandbox sandbox;
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        // Files are named by index so that each line of Python's output lines up with its case.
        paths.push_back(sandbox.Path("Info " + std::to_string(paths.size()) + ".plist"));
        ASSERT_TRUE(testsupport::WriteFile(paths.back(), c.data));
    }
    const std::vector<std::string> views = PythonViews(paths);
    // On a count mismatch, the first view is shown, which holds the message if python3 failed.
    ASSERT_EQ(views.size(), paths.size()) << (views.empty() ? "" : views.front());
    for (size_t index = 0; index < paths.size(); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(views[index], c.python);
        std::map<std::string, std::string> values = {{"stale", "x"}};
        EXPECT_EQ(NSPropertyListReadTopLevelStrings(testsupport::ReadFile(paths[index]), values), c.status);
        EXPECT_EQ(values, c.values);
    }
}

// The executable path comes from CFBundleExecutable under Contents/MacOS, and the resource path is
// given even though no Resources folder exists. A plain file is not a bundle, and an unknown
// identifier finds nothing. The main bundle's path is the folder of its executable.
TEST_F(FoundationFileManagerTest, BundlesReadTheirInformation)
{
    ASSERT_EQ(::mkdir(Path("Tool.app").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("Tool.app/Contents").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("Tool.app/Contents/MacOS").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("Tool.app/Contents/Info.plist"),
        "<plist><dict><key>CFBundleExecutable</key><string>tool</string>"
        "<key>CFBundleShortVersionString</key><string>2.5</string></dict></plist>"));
    ASSERT_TRUE(testsupport::WriteFile(Path("Tool.app/Contents/MacOS/tool"), ""));

    std::optional<NSBundle> bundle = NSBundle::bundleWithPath(Path("Tool.app"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), Path("Tool.app"));
    EXPECT_EQ(bundle->executablePath(), Path("Tool.app/Contents/MacOS/tool"));
    EXPECT_EQ(bundle->resourcePath(), Path("Tool.app/Contents/Resources"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), "2.5");

    ASSERT_TRUE(testsupport::WriteFile(Path("plain"), ""));
    EXPECT_FALSE(NSBundle::bundleWithPath(Path("plain")));
    EXPECT_FALSE(NSBundle::bundleWithIdentifier("com.example.none"));

    std::optional<NSBundle> main = NSBundle::mainBundle();
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->executablePath().empty());
    EXPECT_EQ(main->bundlePath(), main->executablePath().substr(0, main->executablePath().rfind('/')));
}

// Gregorian is available and buddhist isn't; the abbreviation UTC is known and CEST isn't.
// 1234567890 seconds after 1970 is 2009-02-13 23:31:30 UTC, and the extra second argument leaves
// second at 30.
TEST(FoundationCalendarTest, ComponentsAndDatesAgree)
{
    std::optional<NSCalendar> calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    ASSERT_TRUE(calendar);
    EXPECT_FALSE(NSCalendar::calendarWithIdentifier("buddhist"));
    calendar->setTimeZone(*NSTimeZone::timeZoneWithAbbreviation("UTC"));
    EXPECT_FALSE(NSTimeZone::timeZoneWithAbbreviation("CEST"));

    const unsigned long units = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay
        | NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond;
    // Pins the combined value of the six unit flags.
    EXPECT_EQ(units, 252u);
    const NSDateComponents fields
        = calendar->components(units, NSDate::dateWithTimeIntervalSince1970(1234567890, 999999999));
    EXPECT_EQ(fields.year, 2009);
    EXPECT_EQ(fields.month, 2);
    EXPECT_EQ(fields.day, 13);
    EXPECT_EQ(fields.hour, 23);
    EXPECT_EQ(fields.minute, 31);
    EXPECT_EQ(fields.second, 30);
    // Only the requested units are filled in, so month stays 0 when only the year is asked for.
    EXPECT_EQ(calendar->components(NSCalendarUnitYear, NSDate()).month, 0);

    NSDateComponents carry;
    carry.year = 2008;
    carry.month = 14; // February of the next year
    carry.day = 13;
    carry.hour = 23;
    carry.minute = 31;
    carry.second = 30;
    // Month 14 of 2008 carries into February 2009, giving the same instant as the fields above.
    EXPECT_EQ(calendar->dateFromComponents(carry), NSDate::dateWithTimeIntervalSince1970(1234567890));
}

} // namespace
