// The bundles in a folder and a bundle's package type and creator.
#include <Foundation/NSBundleSearch.h>

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Each case builds its folders under its own sandbox.
class BundleSearchTest : public testsupport::SandboxTest {};

TEST_F(BundleSearchTest, EveryFolderIsABundleInNameOrder)
{
    const std::string folder = fSandbox.Path("Applications");
    // Only b.app is a real app bundle; the other entries are a plain folder, a file, a link to a
    // folder and a link to nothing.
    testsupport::MakeAppBundle(folder + "/b.app");
    testsupport::MakeFolders(folder + "/a plain folder");
    testsupport::WriteFile(folder + "/c.txt", "x");
    testsupport::MakeFolders(fSandbox.Path("Linked"));
    ASSERT_EQ(::symlink(fSandbox.Path("Linked").c_str(), (folder + "/d link").c_str()), 0);
    ASSERT_EQ(::symlink(fSandbox.Path("Missing").c_str(), (folder + "/e dangling").c_str()), 0);

    std::vector<std::string> paths;
    std::vector<bool> identified;
    // Every folder counts as a bundle, including links to folders, listed in name order; the file
    // and the dangling link are left out, and only b.app has an identifier.
    for (const NSBundle& bundle : NSBundlesInDirectory(folder)) {
        paths.push_back(bundle.bundlePath());
        identified.push_back(bundle.bundleIdentifier().has_value());
    }
    EXPECT_EQ(paths, (std::vector<std::string> {folder + "/a plain folder", folder + "/b.app", folder + "/d link"}));
    EXPECT_EQ(identified, (std::vector<bool> {false, true, false}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(NSBundlesInDirectory(fSandbox.Path("Missing")).empty());
}

TEST_F(BundleSearchTest, PackageInfoComesFromPkgInfoThenFromTheInformation)
{
    const std::string root = fSandbox.Path("Apps");
    struct Case {
        const char* what;
        std::optional<std::string> plistType;
        std::optional<std::string> pkgInfo;
        bool found;
        OSType type;
        OSType creator;
    };
    // Each row gives the Info.plist package type and the PkgInfo text, then the expected result
    // and codes. PkgInfo wins when present; without it the type comes from the plist and the
    // creator is the code reported whenever none is given. Failing rows still report the same
    // fallback type and creator codes.
    const Case cases[] = {
        {"from the information", std::string("APPL"), std::nullopt, true, 0x4150504C, 0x3F3F3F3F},
        {"from PkgInfo first", std::string("BNDL"), std::string("APPLInDn"), true, 0x4150504C, 0x496E446E},
        {"nothing", std::nullopt, std::nullopt, false, 0x424E444C, 0x3F3F3F3F},
        {"a short PkgInfo", std::nullopt, std::string("APP"), false, 0x424E444C, 0x3F3F3F3F},
        {"a type of the wrong length", std::string("APPLE"), std::nullopt, false, 0x424E444C, 0x3F3F3F3F},
    };
    // n numbers the bundles so each row has a folder of its own.
    int n = 0;
    for (const Case& c : cases) {
        testsupport::AppBundle app;
        app.packageType = c.plistType;
        const std::string path = testsupport::MakeAppBundle(root + "/" + std::to_string(n++) + ".app", app);
        if (c.pkgInfo)
            testsupport::WriteFile(path + "/Contents/PkgInfo", *c.pkgInfo);
        OSType type = 0;
        OSType creator = 0;
        EXPECT_EQ(NSBundleGetPackageInfoInDirectory(path, &type, &creator), c.found) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(creator, c.creator) << c.what;
    }
    OSType type = 0;
    // A missing bundle fails, and a null creator pointer is accepted.
    EXPECT_FALSE(NSBundleGetPackageInfoInDirectory(root + "/missing.app", &type, nullptr));
}

} // namespace
