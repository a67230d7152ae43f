// Writing below one folder: no step below it follows a link or accepts a
// component that leaves it, a file takes its name only when committed, and
// modes are only ever added to.
#include "PUNIXConfinedFolder.h"
#include "Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

class ConfinedFolderTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fOldUmask = ::umask(022);
        fRoot = fSandbox.Path("root");
        fOutside = fSandbox.Path("outside");
        std::filesystem::create_directory(fRoot);
        std::filesystem::create_directory(fOutside);
        ASSERT_EQ(fFolder.Open(fRoot), 0);
    }
    void TearDown() override { ::umask(fOldUmask); }

    std::set<std::string> Names(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    mode_t fOldUmask = 0;
    std::string fRoot;
    std::string fOutside;
    PUNIXConfinedFolder fFolder;
};

TEST_F(ConfinedFolderTest, RefusesComponentsThatAreNotPlainNames)
{
    for (const std::string& bad : std::vector<std::string> {"", ".", "..", "a/b", "/", std::string("a\0b", 3)}) {
        SCOPED_TRACE(bad);
        PUNIXConfinedFolder into;
        bool made = false;
        EXPECT_EQ(fFolder.MakeFolders({"ok", bad}, into, made), EINVAL);
        PUNIXConfinedFolder::NewFile file;
        EXPECT_EQ(fFolder.CreateFile(bad, file), EINVAL);
    }
    EXPECT_TRUE(Names(fRoot).empty());
    PUNIXConfinedFolder closed;
    PUNIXConfinedFolder into;
    bool made = false;
    EXPECT_EQ(closed.MakeFolders({}, into, made), EBADF);
}

TEST_F(ConfinedFolderTest, MakesFoldersWithoutFollowingLinks)
{
    std::filesystem::create_directory_symlink(fOutside, fRoot + "/link");
    ASSERT_TRUE(testsupport::WriteFile(fRoot + "/file", "x"));
    PUNIXConfinedFolder into;
    bool made = false;
    // Linux answers ENOTDIR for a link opened as a folder without following.
    EXPECT_THAT(fFolder.MakeFolders({"link"}, into, made), testing::AnyOf(ELOOP, ENOTDIR));
    EXPECT_THAT(fFolder.MakeFolders({"link", "x"}, into, made), testing::AnyOf(ELOOP, ENOTDIR));
    EXPECT_EQ(fFolder.MakeFolders({"file", "x"}, into, made), ENOTDIR);

    ASSERT_EQ(fFolder.MakeFolders({"a", "b"}, into, made), 0);
    EXPECT_TRUE(made);
    ASSERT_EQ(fFolder.MakeFolders({"a", "b"}, into, made), 0);
    EXPECT_FALSE(made);
    EXPECT_TRUE(std::filesystem::is_directory(fRoot + "/a/b"));
    EXPECT_TRUE(Names(fOutside).empty());
}

TEST_F(ConfinedFolderTest, AFileTakesItsNameOnlyWhenCommitted)
{
    ASSERT_TRUE(testsupport::WriteFile(fOutside + "/target", "keep"));
    std::filesystem::create_symlink(fOutside + "/target", fRoot + "/name");
    {
        PUNIXConfinedFolder::NewFile file;
        ASSERT_EQ(fFolder.CreateFile("name", file), 0);
        ASSERT_EQ(file.Write("part", 4), 0);
        EXPECT_EQ(Names(fRoot).size(), 2u);
        // Dropped without a commit: gone, the link untouched.
    }
    EXPECT_EQ(Names(fRoot), (std::set<std::string> {"name"}));
    EXPECT_TRUE(std::filesystem::is_symlink(fRoot + "/name"));

    PUNIXConfinedFolder::NewFile file;
    ASSERT_EQ(fFolder.CreateFile("name", file), 0);
    ASSERT_EQ(file.Write("whole", 5), 0);
    ASSERT_EQ(file.Commit(0644 | 04000 | 0111), 0);
    EXPECT_FALSE(file.IsOpen());
    // The link was replaced as itself; the mode gained the permission bits
    // only (umask 022 gave 0644).
    EXPECT_FALSE(std::filesystem::is_symlink(fRoot + "/name"));
    EXPECT_EQ(testsupport::ReadFile(fRoot + "/name"), "whole");
    EXPECT_EQ(testsupport::ReadFile(fOutside + "/target"), "keep");
    struct stat info {};
    ASSERT_EQ(::stat((fRoot + "/name").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    // A folder under the name is never replaced.
    std::filesystem::create_directory(fRoot + "/dir");
    PUNIXConfinedFolder::NewFile onFolder;
    EXPECT_EQ(fFolder.CreateFile("dir", onFolder), EISDIR);
    EXPECT_EQ(Names(fRoot), (std::set<std::string> {"name", "dir"}));
}

} // namespace
