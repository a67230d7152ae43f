/*
 * Checks the rules GPPSettings applies to paths inside a sandboxed home: where the cache and
 * settings folders lie, the defaults of a new record, how a build number and an identifier are
 * read from the first folder below the cache or settings folder, and how UpdateGUID replaces that
 * identifier. The fixture starts the basic framework layer and reads both folders once per test.
 * Cases that need real files have them made on disk before the call, and relative paths are
 * expected to throw GPathName::cPathNotAbsoluteID.
 */
#include "GPPSettings.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GUTF8Encoding.h"
#include "Sandbox.h"
#include "PathProbes.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testsupport::Native;
using testsupport::Text;
using testsupport::ThrownID;
using testsupport::Utf8;

// The cache folder laid out on disk in the sandbox's home, as Ostrelets
// install themselves.
class SettingsTest : public testsupport::SandboxTest {
protected:
    // The framework layer must be up before the folders are asked for; they are kept as native
    // strings so cases can be built by concatenation.
    void SetUp() override
    {
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        fCache = Native(GPPSettings::GetCacheFolder());
        fSettings = Native(GPPSettings::GetSettingsFolder());
    }
    void TearDown() override { GBasicFrameworkCoreLayer::Finalize(); }

    // Makes the file (and its folders) and returns its path.
    GPathName Make(const std::string& path)
    {
        // Creates the parent folders before writing the one-byte file; a failed write marks the
        // case as failed without aborting the loop.
        GPathName file(Utf8(path));
        GFileSystem::CreateFolder(file.GetBranch());
        EXPECT_TRUE(testsupport::WriteFile(path, "x"));
        return file;
    }

    // Records with only one path set, leaving every other field at its default.
    GPPSettings WithApplication(const std::string& path)
    {
        GPPSettings settings;
        settings.ApplicationPath = GPathName(Utf8(path));
        return settings;
    }
    GPPSettings WithContext(const std::string& path)
    {
        GPPSettings settings;
        settings.ContextFilePath = GPathName(Utf8(path));
        return settings;
    }

    std::string fCache;
    std::string fSettings;
};

TEST_F(SettingsTest, TheCacheFolderLiesInTheMakersApplicationSupportFolder)
{
    EXPECT_EQ(fCache, fSandbox.Home() + "/Library/Application Support/Brevane/Ostrelet/Cache");
    EXPECT_EQ(fSettings, fCache + "/Settings");
}

TEST_F(SettingsTest, ANewRecordIsActiveAndNothingElse)
{
    const GPPSettings settings;
    EXPECT_TRUE(settings.ApplicationPath.IsEmpty());
    EXPECT_TRUE(settings.ContextFilePath.IsEmpty());
    EXPECT_TRUE(settings.OstreletIconPath.IsEmpty());
    EXPECT_FALSE(settings.IsVirtualPrinter);
    EXPECT_FALSE(settings.IsPlugin);
    EXPECT_TRUE(settings.IsActive);
    EXPECT_TRUE(settings.PDFSettings.IsEmpty());
    EXPECT_TRUE(settings.OstreletName.IsEmpty());
}

TEST_F(SettingsTest, TheBuildNumberIsTheApplicationsFirstFolderBelowTheCache)
{
    struct Case {
        std::string path;
        int build;
    };
    // The number is read from leading digits only: "12ab" gives 12 and "abc" gives 0. Only the
    // first folder counts, so 637640 comes from the folder right below the cache. The cache
    // itself, a path outside it and the relative-looking "/1234/..." all give 0.
    const Case cases[] = {
        {fCache + "/1234/Proof Desk.app", 1234},
        {fCache + "/637640/Contents/MacOS/Proof Desk.app", 637640},
        {fCache + "/12ab/Proof Desk.app", 12},
        {fCache + "/abc/Proof Desk.app", 0},
        {fCache + "/666", 666},
        {fCache, 0},
        {fSandbox.Home() + "/Applications/Proof Desk.app", 0},
        {"/1234/Proof Desk.app", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const GPPSettings settings = WithApplication(c.path);
        // Only applications inside the cache are laid out on disk, with an Info.plist file; the
        // others stay absent.
        if (c.path.compare(0, fCache.size(), fCache) == 0)
            Make(c.path + "/Info.plist");
        EXPECT_EQ(GPPSettings::GetBuildNumber(settings), c.build);
    }
    // An empty record gives 0, while a relative application path throws.
    EXPECT_EQ(GPPSettings::GetBuildNumber(GPPSettings()), 0);
    EXPECT_EQ(ThrownID([&] { GPPSettings::GetBuildNumber(WithApplication("1234/Proof Desk.app")); }),
        GPathName::cPathNotAbsoluteID);
}

TEST_F(SettingsTest, TheIdentifierIsTheArchivesFirstFolderBelowSettings)
{
    struct Case {
        std::string path;
        bool found;
        std::string guid;
    };
    // A file directly under Settings has the file name itself as its first component, so
    // "Context.zip" becomes the identifier.
    const Case cases[] = {
        {fSettings + "/5f0c2a/Context.zip", true, "5f0c2a"},
        {fSettings + "/5f0c2a/deeper/Context.zip", true, "5f0c2a"},
        {fSettings + "/Context.zip", true, "Context.zip"},
        // Outside "Settings" the first component is "..": no identifier.
        {fCache + "/5f0c2a/Context.zip", false, ""},
        {fSandbox.Home() + "/Context.zip", false, ""},
        {fSettings, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // For the settings folder itself, a file is written inside it so that the folder exists
        // without the path becoming a file.
        Make(c.path == fSettings ? c.path + "/keep" : c.path);
        // Starting from "stale" shows that a miss clears the identifier instead of leaving the old
        // value.
        GString guid("stale");
        EXPECT_EQ(GPPSettings::GetGUID(WithContext(c.path), guid), c.found);
        EXPECT_EQ(Text(guid), c.guid);
    }
    GString guid("stale");
    EXPECT_FALSE(GPPSettings::GetGUID(GPPSettings(), guid));
    EXPECT_TRUE(guid.IsEmpty());
    EXPECT_EQ(ThrownID([&] { GPPSettings::GetGUID(WithContext("5f0c2a/Context.zip"), guid); }),
        GPathName::cPathNotAbsoluteID);
}

TEST_F(SettingsTest, UpdateGUIDPutsAUsableIdentifierInPlaceOfTheCurrentOne)
{
    struct Case {
        std::string path;
        std::string newGuid;
        bool result;
        std::string after;
    };
    // A new identifier equal to the old one succeeds with no change; "..", one containing "/", an
    // empty one, a path outside Settings and an empty path are all refused.
    const Case cases[] = {
        {fSettings + "/aaaa/Context.zip", "bbbb", true, fSettings + "/bbbb/Context.zip"},
        // Every occurrence of the old identifier goes.
        {fSettings + "/aaaa/aaaa.zip", "bbbb", true, fSettings + "/bbbb/bbbb.zip"},
        {fSettings + "/aaaa/Context.zip", "aaaa", true, fSettings + "/aaaa/Context.zip"},
        {fSettings + "/aaaa/Context.zip", "..", false, fSettings + "/aaaa/Context.zip"},
        {fSettings + "/aaaa/Context.zip", "b/b", false, fSettings + "/aaaa/Context.zip"},
        {fSettings + "/aaaa/Context.zip", "", false, fSettings + "/aaaa/Context.zip"},
        {fCache + "/aaaa/Context.zip", "bbbb", false, fCache + "/aaaa/Context.zip"},
        {"", "bbbb", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " -> " + c.newGuid);
        GPPSettings settings = WithContext(c.path);
        EXPECT_EQ(GPPSettings::UpdateGUID(Utf8(c.newGuid), settings), c.result);
        // When the update is refused, the context path is left exactly as it was.
        EXPECT_EQ(Native(settings.ContextFilePath), c.after);
    }
}

} // namespace
