// The link to the chosen installation in a folder that others may write to.
#include "InstallationLink.h"

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using pickwell::IsOwnLinkTo;
using pickwell::MakeInstallationLink;

// SetUp makes the folder that will hold the link and the installation folder it should point at,
// both inside the sandbox, but never creates fLink itself, so every test starts with nothing at
// the link's place.
class InstallationLinkTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fFolder = fSandbox.Path("private/tmp");
        ASSERT_TRUE(testsupport::MakeFolders(fFolder));
        fTarget = fSandbox.Path("Applications/Adobe InDesign 2023");
        ASSERT_TRUE(testsupport::MakeFolders(fTarget));
        fLink = fFolder + "/InDesignCC2023";
    }

    std::string ReadLink(const std::string& path) const
    {
        char text[4096];
        // readlink does not end the text with a NUL, so the string is built from the returned
        // length; any failure, such as no entry or an entry that is no link, gives an empty
        // string.
        const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
        return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
    }

    std::string fFolder;
    std::string fTarget;
    std::string fLink;
};

TEST_F(InstallationLinkTest, MakesALinkToTheTarget)
{
    ASSERT_TRUE(MakeInstallationLink(fLink, fTarget));
    // The link holds the target path exactly as it was passed, with nothing resolved or added.
    EXPECT_EQ(ReadLink(fLink), fTarget);
    EXPECT_TRUE(IsOwnLinkTo(fLink, fTarget));
}

TEST_F(InstallationLinkTest, NeverFollowsOrReplacesWhatIsInItsPlace)
{
    // A link planted there, pointing where writing would do harm, stays as it
    // is, and nothing appears at its target.
    const std::string planted = fSandbox.Path("elsewhere/victim");
    // The planted link points at a path that does not exist; lstat failing on that path afterwards
    // shows nothing was created through the link.
    ASSERT_EQ(::symlink(planted.c_str(), fLink.c_str()), 0);
    EXPECT_FALSE(MakeInstallationLink(fLink, fTarget));
    EXPECT_EQ(ReadLink(fLink), planted);
    struct stat info;
    EXPECT_NE(::lstat(planted.c_str(), &info), 0);

    // A folder in its place is not entered either.
    ASSERT_EQ(::unlink(fLink.c_str()), 0);
    ASSERT_EQ(::mkdir(fLink.c_str(), 0700), 0);
    EXPECT_FALSE(MakeInstallationLink(fLink, fTarget));
    // Had the folder been entered, an entry named after the target's last component would appear
    // inside it.
    EXPECT_NE(::lstat((fLink + "/" + "Adobe InDesign 2023").c_str(), &info), 0);
}

TEST_F(InstallationLinkTest, NothingIsLinkedToAnEmptyTarget)
{
    // An empty target is refused before anything is made at the link's place.
    EXPECT_FALSE(MakeInstallationLink(fLink, ""));
    struct stat info;
    EXPECT_NE(::lstat(fLink.c_str(), &info), 0);
}

TEST_F(InstallationLinkTest, TrustsOnlyOwnLinksToTheTarget)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        bool trusted;
    };
    // Only the first case is trusted: the link text must equal the target text, so a trailing
    // slash that names the same folder still fails, as do files, folders and an empty place.
    const Case cases[] = {
        {"own link to the target", [&] { ::symlink(fTarget.c_str(), fLink.c_str()); }, true},
        {"own link elsewhere", [&] { ::symlink("/etc", fLink.c_str()); }, false},
        {"own link to the target with a slash more", [&] { ::symlink((fTarget + "/").c_str(), fLink.c_str()); },
            false},
        {"a file", [&] { testsupport::WriteFile(fLink, fTarget); }, false},
        {"a folder", [&] { ::mkdir(fLink.c_str(), 0700); }, false},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        // Both calls clear what the previous case left, and their results are not checked, so each
        // case builds on an empty place.
        testsupport::RemoveTree(fLink);
        ::unlink(fLink.c_str());
        c.make();
        EXPECT_EQ(IsOwnLinkTo(fLink, fTarget), c.trusted) << c.what;
    }
}

TEST_F(InstallationLinkTest, ALinkOfAnotherUserIsNotTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    ASSERT_EQ(::symlink(fTarget.c_str(), fLink.c_str()), 0);
    // lchown changes the owner of the link itself, not of its target, so the link text still
    // equals the target and only its owner differs from the running user.
    ASSERT_EQ(::lchown(fLink.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(IsOwnLinkTo(fLink, fTarget));
}

} // namespace
