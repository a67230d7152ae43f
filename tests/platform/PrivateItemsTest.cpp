// A program's own items below a folder that others may write to: new folders
// private from the start and never taken twice, a full name space ending at
// once with a reason, trees removed without following links whatever their
// depth, the checks on links on the way, the user's own output folders and
// settings from the environment.
#include "PUNIXEnvironmentSetting.h"
#include "PUNIXOwnFolder.h"
#include "PUNIXPrivateItems.h"

#include "GBasicFrameworkCoreLayer.h"
#include "PathProbes.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::Native;
using testsupport::P;

class PrivateItemsTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // Each test runs with the framework core started and stops it again in TearDown. The
        // shared parent has a space in its name.
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        fParent = fSandbox.Path("shared temp");
        fs::create_directory(fParent);
    }
    void TearDown() override { GBasicFrameworkCoreLayer::Finalize(); }

    std::set<std::string> Names(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Takes every name of `digits` digits in the parent, one kind after
    // another (files, links to elsewhere, now and then a folder), but `free`.
    void TakeAllNames(int digits, int free = -1)
    {
        // Entries are created relative to a descriptor of the parent with the *at calls.
        const int fd = ::open(fParent.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        // The number of names is 10 to the power of digits. For example, 5 digits give 100000
        // names.
        int space = 1;
        for (int i = 0; i < digits; ++i)
            space *= 10;
        char name[16];
        for (int n = 0; n < space; ++n) {
            if (n == free)
                continue;
            // Zero-padded to the full width. For example, n = 7 with 5 digits gives "00007".
            std::snprintf(name, sizeof name, "%0*d", digits, n);
            // Folders come first in the test, so n = 1, 1001 and so on become folders although
            // odd. Other even n become files, and other odd n become dangling links.
            if (n % 1000 == 1) {
                ASSERT_EQ(::mkdirat(fd, name, 0755), 0) << name;
            } else if (n % 2 == 0) {
                const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
                ASSERT_GE(file, 0) << name;
                ::close(file);
            } else {
                ASSERT_EQ(::symlinkat("/nowhere", fd, name), 0) << name;
            }
        }
        ::close(fd);
    }

    std::string fParent;
};

TEST_F(PrivateItemsTest, ANewFolderIsPrivateFromTheStartAndNeverOneThatWasThere)
{
    // With the umask at 0, a 0700 mode shows the folder was made private by the call itself, not
    // by the umask.
    const mode_t old = ::umask(0);
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        GPathName folder;
        // Returns 0 on success and an errno value on failure. The name is always digits long and
        // made only of digits.
        ASSERT_EQ(PUNIXPrivateItems::MakeUniqueFolder(P(fParent), 5, folder), 0);
        const fs::path path(Native(folder));
        EXPECT_EQ(path.parent_path(), fs::path(fParent));
        const std::string leaf = path.filename().string();
        EXPECT_EQ(leaf.size(), 5u);
        EXPECT_EQ(leaf.find_first_not_of("0123456789"), std::string::npos) << leaf;
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        // A leaf seen twice would mean an existing folder was taken again.
        EXPECT_TRUE(made.insert(leaf).second) << leaf;
    }
    ::umask(old);

    // Each failure returns its errno value and leaves the caller's path untouched.
    struct Case {
        const char* label;
        std::string parent;
        int digits;
        int error;
    } cases[] = {
        {"no such parent", fSandbox.Path("missing"), 5, ENOENT},
        {"no digits", fParent, 0, EINVAL},
        {"too many digits", fParent, 10, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GPathName untouched(P("/untouched"));
        EXPECT_EQ(PUNIXPrivateItems::MakeUniqueFolder(P(c.parent), c.digits, untouched), c.error);
        EXPECT_EQ(Native(untouched), "/untouched");
    }
    // Exactly the 20 folders made above, so the failing calls created nothing.
    EXPECT_EQ(Names(fParent).size(), 20u);
}

TEST_F(PrivateItemsTest, EveryFiveDigitNameTakenEndsAfterOnePassWithTheReason)
{
    TakeAllNames(5);
    GPathName folder(P("/untouched"));
    // With every name taken, the call returns EEXIST rather than searching forever. The parent
    // still holds exactly the 100000 entries TakeAllNames made.
    EXPECT_EQ(PUNIXPrivateItems::MakeUniqueFolder(P(fParent), 5, folder), EEXIST);
    EXPECT_EQ(Native(folder), "/untouched");
    EXPECT_EQ(Names(fParent).size(), 100000u);
}

TEST_F(PrivateItemsTest, TheOneFreeNameIsFoundWhereverTheSearchStarts)
{
    TakeAllNames(2, 57);
    for (int i = 0; i < 5; ++i) {
        GPathName folder;
        ASSERT_EQ(PUNIXPrivateItems::MakeUniqueFolder(P(fParent), 2, folder), 0);
        // Only "57" is free, and it is removed after each round, so every call must find it again
        // wherever its search starts.
        EXPECT_EQ(Native(folder), fParent + "/57");
        ASSERT_EQ(::rmdir(Native(folder).c_str()), 0);
    }
}

TEST_F(PrivateItemsTest, ATreeGoesWithoutFollowingLinksWhateverItsDepth)
{
    const std::string outside = fSandbox.Path("outside");
    fs::create_directories(outside + "/kept");
    ASSERT_TRUE(testsupport::WriteFile(outside + "/kept/file", "keep"));

    // 1100 folders deep: deeper than any path may name (PATH_MAX), and
    // than a walk by paths could remove in reasonable time.
    const std::string top = fParent + "/12345";
    ASSERT_EQ(::mkdir(top.c_str(), 0700), 0);
    // The tree is built by descriptors with the *at calls, so no path ever grows longer than one
    // name.
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int depth = 0; depth < 1100; ++depth) {
        ASSERT_EQ(::mkdirat(fd, "deep", 0700), 0);
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
        // At depths 0, 250, 500, 750 and 1000, links out of the tree and a folder without write
        // permission are added.
        if (depth % 250 == 0) {
            ASSERT_EQ(::symlinkat(outside.c_str(), fd, "to-outside"), 0);
            ASSERT_EQ(::symlinkat((outside + "/kept/file").c_str(), fd, "to-file"), 0);
            ASSERT_EQ(::mkdirat(fd, "side", 0500), 0);  // a read-only folder on the way
        }
        const int inner = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = inner;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);

    EXPECT_EQ(PUNIXPrivateItems::RemoveTree(P(top)), 0);
    // symlink_status, so even a dangling link left at the top would count as still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_EQ(testsupport::ReadFile(outside + "/kept/file"), "keep");
    // The links were removed and not followed, so everything outside is intact.
    EXPECT_EQ(Names(outside), std::set<std::string> {"kept"});

    // Nothing there is no failure; a link as the top is refused and stays,
    // with what it points to.
    EXPECT_EQ(PUNIXPrivateItems::RemoveTree(P(top)), 0);
    const std::string link = fParent + "/54321";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    // A link at the top gives ELOOP, and neither the link nor its target is touched.
    EXPECT_EQ(PUNIXPrivateItems::RemoveTree(P(link)), ELOOP);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testsupport::ReadFile(outside + "/kept/file"), "keep");
}

TEST_F(PrivateItemsTest, LinksOnTheWayBelowAFolderAreSeen)
{
    const std::string below = fParent + "/12345/PrinterFiles";
    fs::create_directories(below);
    ASSERT_TRUE(testsupport::WriteFile(below + "/A.joboptions", "A"));
    fs::create_directory_symlink(fSandbox.Path("elsewhere"), fParent + "/linked");
    fs::create_symlink(below + "/A.joboptions", below + "/link.joboptions");

    struct Case {
        const char* label;
        std::string folder;
        std::string item;
        bool itemMayBeLink;
        bool below;
    } cases[] = {
        {"file below", fParent, below + "/A.joboptions", false, true},
        {"the folder itself", fParent, fParent, false, false},
        {"beside the folder", fParent, fSandbox.Path("other"), false, false},
        {"through a linked folder", fParent, fParent + "/linked/x", false, false},
        {"a link as the item", fParent, below + "/link.joboptions", false, false},
        {"a link as the item, allowed", fParent, below + "/link.joboptions", true, true},
        {"a way up", fParent, fParent + "/12345/../../x", false, false},
        {"a relative folder", "relative", "relative/x", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PUNIXPrivateItems::IsBelowWithoutLinks(P(c.folder), P(c.item), c.itemMayBeLink), c.below);
    }

    EXPECT_TRUE(PUNIXPrivateItems::IsSymbolicLink(P(below + "/link.joboptions")));
    EXPECT_FALSE(PUNIXPrivateItems::IsSymbolicLink(P(below + "/A.joboptions")));
    // RemoveLink refuses a plain file and returns false; for a link it removes the link and leaves
    // the target.
    EXPECT_FALSE(PUNIXPrivateItems::RemoveLink(P(below + "/A.joboptions")));
    EXPECT_TRUE(PUNIXPrivateItems::RemoveLink(P(below + "/link.joboptions")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(below + "/link.joboptions")));
    EXPECT_EQ(testsupport::ReadFile(below + "/A.joboptions"), "A");
}

TEST_F(PrivateItemsTest, AnOwnFolderIsARealFolderOfTheUser)
{
    const mode_t old = ::umask(0);
    const std::string made = fParent + "/user";
    EXPECT_TRUE(PUNIXOwnFolder::MakeOwnFolder(P(made)));
    // With the umask at 0, the 0700 mode comes from the call itself.
    EXPECT_EQ(testsupport::ModeOf(made) & 07777, 0700u);
    // A folder already there is taken as it is.
    EXPECT_TRUE(PUNIXOwnFolder::MakeOwnFolder(P(made)));
    ::umask(old);

    fs::create_directory_symlink(made, fParent + "/link");
    ASSERT_TRUE(testsupport::WriteFile(fParent + "/file", "x"));
    // A link to a folder, a file, or a path whose parent is missing is refused, and no parent is
    // created.
    EXPECT_FALSE(PUNIXOwnFolder::MakeOwnFolder(P(fParent + "/link")));
    EXPECT_FALSE(PUNIXOwnFolder::MakeOwnFolder(P(fParent + "/file")));
    EXPECT_FALSE(PUNIXOwnFolder::MakeOwnFolder(P(fParent + "/missing/deeper")));
}

TEST_F(PrivateItemsTest, ASettingIsTheVariableWhenItHoldsSomething)
{
    std::string value = "stale";
    ::unsetenv("OSTREL_TEST_SETTING");
    // Reading an unset variable clears value and returns false. Reading one set to "" also returns
    // false.
    EXPECT_FALSE(PUNIXEnvironmentSetting::Read("OSTREL_TEST_SETTING", value));
    EXPECT_EQ(value, "");
    fSandbox.SetEnv("OSTREL_TEST_SETTING", "");
    EXPECT_FALSE(PUNIXEnvironmentSetting::Read("OSTREL_TEST_SETTING", value));
    fSandbox.SetEnv("OSTREL_TEST_SETTING", "Épreuve 7");
    EXPECT_TRUE(PUNIXEnvironmentSetting::Read("OSTREL_TEST_SETTING", value));
    // A non-ASCII value comes back byte for byte.
    EXPECT_EQ(value, "Épreuve 7");
}

} // namespace
