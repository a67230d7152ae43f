// Removing a tree by the framework's one walk (PUNIXConfinedFolder's, under
// PUNIXPrivateItems as the product calls it): a folder as wide as a context
// archive can make one, and folders that are not empty yet when their turn
// comes to go, as when something is put into them after they were read.
//
// This binary puts its own unlinkat in front of the C library's, so that a
// test can put items into a folder right before the walk removes it; unless
// a test arms it, it only passes the call on.
#include "PUNIXConfinedFolder.h"
#include "PUNIXPrivateItems.h"

#include "GBasicFrameworkCoreLayer.h"
#include "PathProbes.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

namespace {

// Armed: before the folder named fFolder is removed, a file and a folder
// holding a file are put into it, fTimes times (-1: every time).
struct LateItems {
    std::string fFolder;
    int fTimes = 0;
    int fPut = 0;
};
LateItems gLateItems;

void PutLateItems(int parentFd, const char* name)
{
    const int folder = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    ++gLateItems.fPut;
    const std::string late = "late " + std::to_string(gLateItems.fPut);
    ::mkdirat(folder, late.c_str(), 0700);
    for (const std::string& file : {late + ".txt", late + "/inner.txt"}) {
        const int fd = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    ::close(folder);
}

} // namespace

extern "C" int unlinkat(int fd, const char* name, int flags) noexcept
{
    if ((flags & AT_REMOVEDIR) != 0 && gLateItems.fTimes != 0 && gLateItems.fFolder == name) {
        if (gLateItems.fTimes > 0)
            --gLateItems.fTimes;
        PutLateItems(fd, name);
    }
    return static_cast<int>(::syscall(SYS_unlinkat, fd, name, flags));
}

namespace {

namespace fs = std::filesystem;
using testsupport::P;

class TreeRemovalTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        fParent = fSandbox.Path("shared temp");
        fOutside = fSandbox.Path("outside");
        fs::create_directory(fParent);
        fs::create_directory(fOutside);
        ASSERT_TRUE(testsupport::WriteFile(fOutside + "/kept.txt", "kept"));
    }
    void TearDown() override
    {
        gLateItems = LateItems();
        GBasicFrameworkCoreLayer::Finalize();
    }

    static std::set<std::string> Names(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    bool OutsideUntouched() const
    {
        return Names(fOutside) == std::set<std::string> {"kept.txt"}
            && testsupport::ReadFile(fOutside + "/kept.txt") == "kept";
    }

    std::string fParent;
    std::string fOutside;
};

// An extraction folder whose "PrinterFiles" holds 20,000 folders of one
// file each (every hundredth with a link to a folder outside besides):
// removed whole, each folder read once, nothing outside touched.
TEST_F(TreeRemovalTest, AFolderTwentyThousandSubfoldersWideGoesWhole)
{
    const std::string top = fParent + "/12345";
    fs::create_directories(top + "/PrinterFiles");
    const int wide = ::open((top + "/PrinterFiles").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(wide, 0);
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "Set " + std::to_string(i);
        ASSERT_EQ(::mkdirat(wide, name.c_str(), 0700), 0);
        const int file = ::openat(wide, (name + "/Press.joboptions").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
        if (i % 100 == 0) {
            ASSERT_EQ(::symlinkat(fOutside.c_str(), wide, (name + "/to outside").c_str()), 0);
        }
    }
    ::close(wide);

    EXPECT_EQ(PUNIXPrivateItems::RemoveTree(P(top)), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_TRUE(fs::is_empty(fParent));
    EXPECT_TRUE(OutsideUntouched());
}

// Items put into a folder after it was read make its removal meet a folder
// that is not empty: the walk reads it again and removes them too, at the
// top or further down. Items that keep coming end the walk after a few
// readings with the reason, the rest of the tree gone.
TEST_F(TreeRemovalTest, AFolderThatIsNotEmptyWhenItsTurnComesIsReadAgain)
{
    struct Case {
        const char* fLabel;
        const char* fFolder; // where items come late
        int fTimes;          // how often (-1: always)
        int fResult;
    };
    const Case cases[] = {
        {"once, at the top", "12345", 1, 0},
        {"four times, two levels down", "inner", 4, 0},
        {"in a folder among many", "Set 7", 2, 0},
        {"without end", "inner", -1, ENOTEMPTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        const std::string top = fParent + "/12345";
        fs::create_directories(top + "/PrinterFiles/inner");
        ASSERT_TRUE(testsupport::WriteFile(top + "/PrinterFiles/inner/A.joboptions", "A"));
        fs::create_directory_symlink(fOutside, top + "/PrinterFiles/inner/to outside");
        for (int i = 0; i < 20; ++i) {
            fs::create_directories(top + "/Sets/Set " + std::to_string(i));
            ASSERT_TRUE(testsupport::WriteFile(top + "/Sets/Set " + std::to_string(i) + "/B.joboptions", "B"));
        }
        gLateItems = LateItems {c.fFolder, c.fTimes, 0};

        EXPECT_EQ(PUNIXPrivateItems::RemoveTree(P(top)), c.fResult);
        const int put = gLateItems.fPut;
        gLateItems = LateItems();
        EXPECT_GT(put, 0);
        EXPECT_TRUE(OutsideUntouched());
        if (c.fResult == 0) {
            EXPECT_EQ(put, c.fTimes);
            EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
        } else {
            // Only the folder that kept filling stays, with its late items,
            // and the folders on its way.
            EXPECT_EQ(Names(top), std::set<std::string> {"PrinterFiles"});
            EXPECT_EQ(Names(top + "/PrinterFiles"), std::set<std::string> {"inner"});
            for (const std::string& name : Names(top + "/PrinterFiles/inner"))
                EXPECT_EQ(name.rfind("late ", 0), 0u) << name;
            EXPECT_EQ(PUNIXConfinedFolder::RemoveTree(top), 0);
        }
    }
}

} // namespace
