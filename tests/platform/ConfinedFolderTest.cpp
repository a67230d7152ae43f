// Writing below one folder: no step below it follows a link or accepts a
// component that leaves it, a file takes its name only when committed, and
// modes are only ever added to.
#include "PUNIXConfinedFolder.h"
#include "Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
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

// In a private folder that goes whole on failure, a free name takes the file
// at once: nothing else appears beside it, a discard removes it, and a name
// that is taken goes the temporary way (a link replaced as itself, a folder
// refused), so that what stood there survives a discard.
TEST_F(ConfinedFolderTest, AFileWrittenInPlaceIsRemovedWhenDiscardedAndTakenNamesGoTheTemporaryWay)
{
    {
        PUNIXConfinedFolder::NewFile file;
        ASSERT_EQ(fFolder.CreateFileInPlace("new", file), 0);
        ASSERT_EQ(file.Write("part", 4), 0);
        EXPECT_EQ(Names(fRoot), (std::set<std::string> {"new"}));
        // Dropped without a commit.
    }
    EXPECT_TRUE(Names(fRoot).empty());

    // Modes: the first file learns what the umask gives, the next take it
    // from there; the archive's bits are added either way.
    for (const unsigned addMode : {0644u, 0u, 0755u}) {
        SCOPED_TRACE(addMode);
        const std::string name = "file" + std::to_string(addMode); // decimal
        PUNIXConfinedFolder::NewFile file;
        ASSERT_EQ(fFolder.CreateFileInPlace(name, file), 0);
        ASSERT_EQ(file.Write("whole", 5), 0);
        ASSERT_EQ(file.Commit(addMode | 04000), 0);
        EXPECT_EQ(testsupport::ReadFile(fRoot + "/" + name), "whole");
        struct stat info {};
        ASSERT_EQ(::stat((fRoot + "/" + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u | addMode);
    }

    ASSERT_TRUE(testsupport::WriteFile(fOutside + "/target", "keep"));
    std::filesystem::create_symlink(fOutside + "/target", fRoot + "/link");
    ASSERT_TRUE(testsupport::WriteFile(fRoot + "/taken", "before"));
    for (const char* name : {"link", "taken"}) {
        SCOPED_TRACE(name);
        PUNIXConfinedFolder::NewFile file;
        ASSERT_EQ(fFolder.CreateFileInPlace(name, file), 0);
        ASSERT_EQ(file.Write("part", 4), 0);
        file.Discard();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(fRoot + "/link"));
    EXPECT_EQ(testsupport::ReadFile(fRoot + "/taken"), "before");
    PUNIXConfinedFolder::NewFile file;
    ASSERT_EQ(fFolder.CreateFileInPlace("link", file), 0);
    ASSERT_EQ(file.Write("whole", 5), 0);
    ASSERT_EQ(file.Commit(0), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(fRoot + "/link"));
    EXPECT_EQ(testsupport::ReadFile(fRoot + "/link"), "whole");
    EXPECT_EQ(testsupport::ReadFile(fOutside + "/target"), "keep");
    std::filesystem::create_directory(fRoot + "/dir");
    PUNIXConfinedFolder::NewFile onFolder;
    EXPECT_EQ(fFolder.CreateFileInPlace("dir", onFolder), EISDIR);
    EXPECT_EQ(Names(fRoot), (std::set<std::string> {"file420", "file0", "file493", "link", "taken", "dir"}));
}

TEST_F(ConfinedFolderTest, OnlyAFolderWithNothingForGroupOrOthersIsPrivate)
{
    const struct {
        mode_t fMode;
        bool fPrivate;
    } cases[] = {{0700, true}, {0500, true}, {0750, false}, {0701, false}, {0755, false}, {0777, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fMode);
        ASSERT_EQ(::chmod(fRoot.c_str(), c.fMode), 0);
        EXPECT_EQ(fFolder.IsPrivate(), c.fPrivate);
    }
    ASSERT_EQ(::chmod(fRoot.c_str(), 0755), 0);
    EXPECT_FALSE(PUNIXConfinedFolder().IsPrivate());
}

} // namespace

namespace {

// A chain of `depth` folders below `folder`, each holding a file and a link
// that points outside, made by descriptors: the deepest paths are longer
// than any path the system opens.
void MakeChain(const std::string& folder, int depth, const std::string& outside)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "dddddddddd", 0700), 0);
        const int next = ::openat(fd, "dddddddddd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
        ASSERT_EQ(::symlinkat(outside.c_str(), fd, "link"), 0);
    }
    ::close(fd);
}

} // namespace

TEST_F(ConfinedFolderTest, RemovesATreeOfAnyDepthOrWidthWithoutFollowingLinks)
{
    ASSERT_TRUE(testsupport::WriteFile(fOutside + "/kept.txt", "kept"));
    struct Case {
        const char* fLabel;
        std::function<void(const std::string&)> fMake;
    };
    const std::vector<Case> cases = {
        {"empty folder", [](const std::string& top) { std::filesystem::create_directory(top); }},
        {"600 deep, 6600 bytes", [this](const std::string& top) {
             std::filesystem::create_directory(top);
             MakeChain(top, 600, fOutside);
         }},
        {"wide", [this](const std::string& top) {
             for (int i = 0; i < 300; ++i) {
                 const std::string sub = top + "/sub " + std::to_string(i);
                 std::filesystem::create_directories(sub + "/inner");
                 testsupport::WriteFile(sub + "/a.txt", "a");
                 testsupport::WriteFile(sub + "/inner/b.txt", "b");
                 std::filesystem::create_directory_symlink(fOutside, sub + "/to-outside");
             }
         }},
        {"a file", [](const std::string& top) { testsupport::WriteFile(top, "file"); }},
        {"a link to a folder", [this](const std::string& top) { std::filesystem::create_directory_symlink(fOutside, top); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        const std::string top = fRoot + "/tree";
        c.fMake(top);
        EXPECT_EQ(PUNIXConfinedFolder::RemoveTree(top + (std::string(c.fLabel) == "wide" ? "/" : "")), 0);
        EXPECT_TRUE(Names(fRoot).empty());
        EXPECT_EQ(Names(fOutside), (std::set<std::string> {"kept.txt"}));
        EXPECT_EQ(testsupport::ReadFile(fOutside + "/kept.txt"), "kept");
    }
    EXPECT_EQ(PUNIXConfinedFolder::RemoveTree(fRoot + "/none"), ENOENT);
    EXPECT_EQ(PUNIXConfinedFolder::RemoveTree(""), EINVAL);
    EXPECT_EQ(PUNIXConfinedFolder::RemoveTree(fRoot + "/.."), EINVAL);
    EXPECT_TRUE(std::filesystem::is_directory(fRoot));
}
