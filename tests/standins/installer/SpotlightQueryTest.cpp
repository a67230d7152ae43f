// The Spotlight stand-in: bundles found by identifier in the folders it
// indexes, and the end of the gathering announced through the main run loop.
#include <Spotlight/NSMetadataQuery.h>

#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSRunLoop.h>

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testsupport::AppBundle;
using testsupport::MakeAppBundle;
using testsupport::MakeFolders;

// Calls runMode with a limit of the present moment until it returns false, so work already queued
// on the main run loop, such as the finish notification, is delivered without waiting.
void RunLoop()
{
    while (NSRunLoop::mainRunLoop().runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now())) {
    }
}

// Exact match on the bundle identifier; the optional is empty when the format is refused.
std::optional<NSPredicate> ByIdentifier(const std::string& identifier)
{
    return NSPredicate::predicateWithFormat("kMDItemCFBundleIdentifier == %@", {identifier});
}

// An item without a path attribute yields "?", so it still shows up as a mismatch rather than
// being dropped; the order is that of results().
std::vector<std::string> PathsOf(const NSMetadataQuery& query)
{
    std::vector<std::string> paths;
    for (const NSMetadataItem& item : query.results())
        paths.push_back(item.valueForAttribute(kMDItemPath).value_or("?"));
    return paths;
}

TEST(SpotlightPredicate, TakesOnlyAnAttributeEqualToItsArgument)
{
    // Spaces around the format and none around "==" are both accepted.
    const std::optional<NSPredicate> predicate = NSPredicate::predicateWithFormat(
        "  kMDItemCFBundleIdentifier==%@ ", {"com.adobe.\"In\"Design"});
    ASSERT_TRUE(predicate);
    EXPECT_EQ(predicate->attribute(), "kMDItemCFBundleIdentifier");
    EXPECT_EQ(predicate->value(), "com.adobe.\"In\"Design");
    // The argument's quotes are kept raw in value() and escaped with backslashes only when
    // predicateFormat prints the predicate back.
    EXPECT_EQ(predicate->predicateFormat(), "kMDItemCFBundleIdentifier == \"com.adobe.\\\"In\\\"Design\"");
    EXPECT_TRUE(predicate->evaluateWithValue(std::string("com.adobe.\"In\"Design")));
    // Comparison is case-sensitive, and a missing attribute (nullopt) never matches.
    EXPECT_FALSE(predicate->evaluateWithValue(std::string("COM.ADOBE.\"IN\"DESIGN")));
    EXPECT_FALSE(predicate->evaluateWithValue(std::nullopt));

    const char* const refused[] = {
        "kMDItemCFBundleIdentifier == 'x'",
        "kMDItemCFBundleIdentifier != %@",
        "kMDItemCFBundleIdentifier == %@ && kMDItemPath == %@",
        "== %@",
        "1abc == %@",
        "",
    };
    for (const char* format : refused)
        EXPECT_FALSE(NSPredicate::predicateWithFormat(format, {"x"})) << format;
    EXPECT_FALSE(NSPredicate::predicateWithFormat("kMDItemPath == %@", {}));
}

// Points the roots setting at one sandbox volume and records the object of each finish-gathering
// notification in order, so a test can tell which query finished and how often.
class SpotlightQueryTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fRoot = fSandbox.Path("Volumes/Disk");
        ASSERT_TRUE(MakeFolders(fRoot));
        fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", fRoot);
        NSNotificationCenter::defaultCenter().addObserver(
            this, [this](const NSNotification& n) { fFinishedBy.push_back(n.object); },
            NSMetadataQueryDidFinishGatheringNotification, nullptr);
    }

    void TearDown() override
    {
        // The loop is drained before the observer goes, so an announcement still queued by a test
        // is delivered here and not to a later test.
        RunLoop();
        NSNotificationCenter::defaultCenter().removeObserver(this);
    }

    std::string fRoot;
    // Only compared with query addresses, never used to reach the query, which may be gone by
    // then.
    std::vector<const void*> fFinishedBy;
};

TEST_F(SpotlightQueryTest, FindsBundlesByIdentifierInTheIndexedFolders)
{
    const std::string found1 = MakeAppBundle(fRoot + "/Applications/Adobe InDesign 2023/Adobe InDesign 2023.app");
    const std::string found2 = MakeAppBundle(fRoot + "/Users/me/Old/InDesign.app");
    AppBundle other;
    other.identifier = "com.adobe.InCopy";
    MakeAppBundle(fRoot + "/Applications/InCopy.app", other);
    AppBundle otherCase;
    otherCase.identifier = "COM.ADOBE.INDESIGN";
    MakeAppBundle(fRoot + "/Applications/Upper.app", otherCase);
    // Not indexed: inside a bundle, behind a link, hidden, too deep, damaged.
    MakeAppBundle(found1 + "/Contents/Helpers/Inner.app");
    // Were this link followed, the bundles under Applications would be found twice.
    ASSERT_EQ(::symlink((fRoot + "/Applications").c_str(), (fRoot + "/Link").c_str()), 0);
    MakeAppBundle(fRoot + "/.hidden/Hidden.app");
    MakeAppBundle(fRoot + "/1/2/3/4/5/6/7/8/9/Deep.app");
    const std::string damaged = MakeAppBundle(fRoot + "/Applications/Damaged.app");
    // The Info.plist is cut off inside the identifier, so it cannot be read; the bundle is left
    // out while the query still succeeds.
    testsupport::WriteFile(damaged + "/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key><string>");
    // Outside the index.
    MakeAppBundle(fSandbox.Path("Elsewhere/InDesign.app"));

    NSMetadataQuery query;
    query.setPredicate(ByIdentifier("com.adobe.InDesign"));
    ASSERT_TRUE(query.startQuery());
    // Found in path order, Applications before Users; Upper.app is left out because matching is
    // case-sensitive.
    EXPECT_EQ(PathsOf(query), (std::vector<std::string> {found1, found2}));
    const std::vector<NSMetadataItem> results = query.results();
    EXPECT_EQ(results.front().valueForAttribute(kMDItemFSName), "Adobe InDesign 2023.app");
    EXPECT_EQ(results.front().valueForAttribute(kMDItemCFBundleIdentifier), "com.adobe.InDesign");
    // An attribute the index does not hold gives nullopt, not an empty text.
    EXPECT_FALSE(results.front().valueForAttribute("kMDItemVersion"));

    // Limited to a scope.
    query.stopQuery();
    // stopQuery came first because startQuery refuses a query already started; the scope narrows
    // the search to Users, so only found2 remains.
    query.setSearchScopes({fRoot + "/Users"});
    ASSERT_TRUE(query.startQuery());
    EXPECT_EQ(PathsOf(query), std::vector<std::string> {found2});
}

// By default every volume's Applications folder is indexed, as the system
// indexes every volume: the local root's and each one under its "Volumes".
TEST_F(SpotlightQueryTest, IndexesEveryVolumesApplicationsFolderByDefault)
{
    ::unsetenv("OSTREL_SPOTLIGHT_ROOTS");
    const std::string local = fSandbox.LocalRoot();
    const std::string startup = MakeAppBundle(local + "/Applications/InDesign.app");
    // A volume name with a space and a non-ASCII letter, and a bundle one folder deeper inside
    // Applications, are still found.
    const std::string disk = MakeAppBundle(local + "/Volumes/Mac Disk é/Applications/Adobe/InDesign.app");
    const std::string backup = MakeAppBundle(local + "/Volumes/Backup/Applications/InDesign.app");
    // Not indexed: outside a volume's Applications, a hidden volume, a link
    // standing for a volume, a volume folder outside the local root.
    MakeAppBundle(local + "/Volumes/Backup/Users/InDesign.app");
    MakeAppBundle(local + "/Volumes/.hidden/Applications/InDesign.app");
    ASSERT_EQ(::symlink((local + "/Volumes/Backup").c_str(), (local + "/Volumes/Link").c_str()), 0);
    // fRoot lies outside the local root, so only the query with the setting below finds this
    // bundle, which shows the setting replaces the default folders instead of adding to them.
    MakeAppBundle(fRoot + "/Applications/InDesign.app");

    NSMetadataQuery query;
    query.setPredicate(ByIdentifier("com.adobe.InDesign"));
    ASSERT_TRUE(query.startQuery());
    // The startup Applications first, then the volumes, Backup before "Mac Disk é".
    EXPECT_EQ(PathsOf(query), (std::vector<std::string> {startup, backup, disk}));

    // The setting names the folders instead.
    fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", fRoot);
    NSMetadataQuery named;
    named.setPredicate(ByIdentifier("com.adobe.InDesign"));
    ASSERT_TRUE(named.startQuery());
    EXPECT_EQ(PathsOf(named), std::vector<std::string> {fRoot + "/Applications/InDesign.app"});
}

TEST_F(SpotlightQueryTest, AnnouncesTheEndOfTheGatheringOnTheMainRunLoop)
{
    MakeAppBundle(fRoot + "/InDesign.app");
    NSMetadataQuery query;
    // startQuery returns false without a predicate, leaving the query unstarted.
    EXPECT_FALSE(query.startQuery()) << "no predicate";
    query.setPredicate(ByIdentifier("com.adobe.InDesign"));
    ASSERT_TRUE(query.startQuery());
    EXPECT_FALSE(query.startQuery()) << "started already";
    EXPECT_TRUE(query.isStarted());
    EXPECT_TRUE(query.isGathering());
    // startQuery gathers at once, yet the end is announced only when the main run loop runs, so
    // nothing has arrived yet.
    EXPECT_TRUE(fFinishedBy.empty());

    RunLoop();
    // Exactly one announcement, whose object is the query itself.
    EXPECT_EQ(fFinishedBy, std::vector<const void*> {&query});
    EXPECT_FALSE(query.isGathering());
    EXPECT_EQ(query.resultCount(), 1);

    // A stopped query may start again and finishes once more.
    query.stopQuery();
    EXPECT_TRUE(query.isStopped());
    // After stopQuery the same query starts again and is announced a second time.
    ASSERT_TRUE(query.startQuery());
    RunLoop();
    EXPECT_EQ(fFinishedBy.size(), 2u);
}

TEST_F(SpotlightQueryTest, AQueryStoppedOrGoneBeforeTheLoopRunsAnnouncesNothing)
{
    {
        NSMetadataQuery query;
        query.setPredicate(ByIdentifier("com.adobe.InDesign"));
        ASSERT_TRUE(query.startQuery());
        // Stopping before the loop runs drops the announcement already queued.
        query.stopQuery();
        RunLoop();
        EXPECT_TRUE(fFinishedBy.empty());

        ASSERT_TRUE(query.startQuery());
    }
    // The query started again was destroyed at the closing brace; its queued announcement is
    // dropped instead of arriving with a gone object.
    RunLoop();
    EXPECT_TRUE(fFinishedBy.empty());
}

} // namespace
