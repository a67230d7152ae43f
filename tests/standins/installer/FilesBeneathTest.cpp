// Folders and the link made below a volume one name at a time, never
// through a link planted on the way.
#include <Foundation/NSFileManagerBeneath.h>

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test gets three sandbox folders: the volume the Beneath calls work under, a victim folder
// outside it whose staying empty shows that no planted link was followed, and a target for the
// made link to point at.
class FilesBeneathTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fVolume = fSandbox.Path("Volumes/Disk");
        ASSERT_TRUE(testsupport::MakeFolders(fVolume));
        fVictim = fSandbox.Path("victim");
        ASSERT_TRUE(testsupport::MakeFolders(fVictim));
        fTarget = fSandbox.Path("Applications/Adobe InDesign 2023");
        ASSERT_TRUE(testsupport::MakeFolders(fTarget));
    }

    // readlink does not end the text with NUL, so the returned length bounds the string; any
    // failure, such as a missing path or one that is not a link, gives an empty string, so a
    // comparison with an expected target fails instead of throwing.
    std::string ReadLink(const std::string& path) const
    {
        char text[4096];
        const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
        return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
    }

    // lstat rather than stat, so a dangling link still counts as existing and no link is followed
    // to decide.
    bool Exists(const std::string& path) const
    {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0;
    }

    std::string fVolume;
    std::string fVictim;
    std::string fTarget;
};

TEST_F(FilesBeneathTest, MakesTheFoldersAndALinkToTheTarget)
{
    EXPECT_EQ(NSCreateDirectoryBeneath(fVolume, "private/tmp"), 0);
    // Existing folders are success.
    EXPECT_EQ(NSCreateDirectoryBeneath(fVolume, "private/tmp"), 0);
    EXPECT_EQ(NSCreateDirectoryBeneath(fVolume, "private"), 0);
    EXPECT_EQ(NSCreateSymbolicLinkBeneath(fVolume, "private/tmp/InDesignCC2023", fTarget), 0);
    EXPECT_EQ(ReadLink(fVolume + "/private/tmp/InDesignCC2023"), fTarget);
    struct stat info;
    // lstat reports the link itself, so st_uid is the link's owner, which must be this process's
    // effective user.
    ASSERT_EQ(::lstat((fVolume + "/private/tmp/InDesignCC2023").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());

    EXPECT_EQ(NSRemoveFileBeneath(fVolume, "private/tmp/InDesignCC2023"), 0);
    EXPECT_FALSE(Exists(fVolume + "/private/tmp/InDesignCC2023"));
    // Removing a second time returns ENOENT, which tells a missing link apart from one just
    // removed.
    EXPECT_EQ(NSRemoveFileBeneath(fVolume, "private/tmp/InDesignCC2023"), ENOENT);
    // A folder is never removed.
    EXPECT_NE(NSRemoveFileBeneath(fVolume, "private/tmp"), 0);
    EXPECT_TRUE(Exists(fVolume + "/private/tmp"));
}

TEST_F(FilesBeneathTest, NeverFollowsOrReplacesWhatIsInTheLinksPlace)
{
    ASSERT_EQ(NSCreateDirectoryBeneath(fVolume, "private/tmp"), 0);
    const std::string link = fVolume + "/private/tmp/InDesignCC2023";
    // A link planted there, pointing where writing would do harm, stays as
    // it is, and nothing appears at its target.
    const std::string planted = fVictim + "/planted";
    ASSERT_EQ(::symlink(planted.c_str(), link.c_str()), 0);
    // EEXIST both here and for the folder below: the call neither replaces what holds the name nor
    // writes through it.
    EXPECT_EQ(NSCreateSymbolicLinkBeneath(fVolume, "private/tmp/InDesignCC2023", fTarget), EEXIST);
    EXPECT_EQ(ReadLink(link), planted);
    // Exists uses lstat, so false means not even a dangling entry was created at the planted
    // link's target.
    EXPECT_FALSE(Exists(planted));

    // A folder in its place is not entered either.
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::mkdir(link.c_str(), 0700), 0);
    EXPECT_EQ(NSCreateSymbolicLinkBeneath(fVolume, "private/tmp/InDesignCC2023", fTarget), EEXIST);
    // The path checked is the folder plus the target's last name, where a link made inside an
    // existing folder would appear.
    EXPECT_FALSE(Exists(link + "/Adobe InDesign 2023"));
}

TEST_F(FilesBeneathTest, RefusesWhatLeadsOffTheVolume)
{
    // Each case plants one obstacle on the way and names the errno that all three calls must
    // return: ELOOP for a link at any step, even one pointing inside the volume, ENOTDIR for a
    // plain file.
    struct Case {
        const char* what;
        std::function<void()> plant;
        int error;
    };
    const Case cases[] = {
        {"private a link to a folder elsewhere",
            [&] { ::symlink(fVictim.c_str(), (fVolume + "/private").c_str()); }, ELOOP},
        {"private/tmp a link to a folder elsewhere",
            [&] {
                ::mkdir((fVolume + "/private").c_str(), 0777);
                ::symlink(fVictim.c_str(), (fVolume + "/private/tmp").c_str());
            },
            ELOOP},
        {"private a link within the volume",
            [&] {
                ::mkdir((fVolume + "/elsewhere").c_str(), 0777);
                ::symlink("elsewhere", (fVolume + "/private").c_str());
            },
            ELOOP},
        {"private a file", [&] { testsupport::WriteFile(fVolume + "/private", "x"); }, ENOTDIR},
        {"private/tmp a file",
            [&] {
                ::mkdir((fVolume + "/private").c_str(), 0777);
                testsupport::WriteFile(fVolume + "/private/tmp", "x");
            },
            ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied and made again for each case, so an obstacle planted by one
        // case cannot reach the next.
        testsupport::RemoveTree(fVolume);
        testsupport::RemoveTree(fVictim);
        ASSERT_TRUE(testsupport::MakeFolders(fVolume));
        ASSERT_TRUE(testsupport::MakeFolders(fVictim));
        c.plant();

        EXPECT_EQ(NSCreateDirectoryBeneath(fVolume, "private/tmp"), c.error);
        // Removal returns the same error as creation, so the walk stops at the obstacle before the
        // last name is looked at.
        EXPECT_EQ(NSRemoveFileBeneath(fVolume, "private/tmp/InDesignCC2023"), c.error);
        EXPECT_EQ(NSCreateSymbolicLinkBeneath(fVolume, "private/tmp/InDesignCC2023", fTarget), c.error);
        // Nothing was made in the victim folder.
        EXPECT_FALSE(Exists(fVictim + "/tmp"));
        EXPECT_FALSE(Exists(fVictim + "/InDesignCC2023"));
        // "elsewhere" exists only in the link-within-the-volume case; this shows that link was not
        // followed to make "tmp" there.
        EXPECT_FALSE(Exists(fVolume + "/elsewhere/tmp"));
    }
}

TEST_F(FilesBeneathTest, RefusesNamesThatClimbAndAnEmptyTarget)
{
    ASSERT_EQ(NSCreateDirectoryBeneath(fVolume, "private/tmp"), 0);
    EXPECT_EQ(NSCreateDirectoryBeneath(fVolume, "private/../../escape"), EINVAL);
    EXPECT_EQ(NSCreateSymbolicLinkBeneath(fVolume, "private/tmp/../../x", fTarget), EINVAL);
    EXPECT_EQ(NSCreateSymbolicLinkBeneath(fVolume, "", fTarget), EINVAL);
    EXPECT_EQ(NSCreateSymbolicLinkBeneath(fVolume, "private/tmp/InDesignCC2023", ""), EINVAL);
    EXPECT_FALSE(Exists(fSandbox.Path("Volumes/escape")));
    EXPECT_FALSE(Exists(fVolume + "/private/tmp/InDesignCC2023"));
}

} // namespace
