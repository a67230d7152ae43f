// The Installer pane in a sandbox volume: the installations it finds, the
// choice it leaves for the package as "PPATH" and as a link, browsing, and
// the alerts it shows. The texts come from the built Pickwell bundle.
#include "InDesignCC2023.h"

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <AppKit/NSOpenPanel.h>
#include <AppKit/NSPanel.h>
#include <CarbonCore/Files.h>
#include <CarbonCore/Finder.h>
#include <Foundation/NSFileManagerFaults.h>
#include <Foundation/NSLog.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSRunLoop.h>
#include <Spotlight/NSMetadataQuery.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using testsupport::AppBundle;
using testsupport::MakeAppBundle;
using testsupport::MakeFolders;

// File name of the link the pane makes under "<volume>/private/tmp". LinkPath and the tests that
// read the link on another root all build their paths from it, so a change here must match the
// pane's own name.
const char cLinkName[] = "InDesignCC2023";

// One alert as the responder recorded it. Tests compare whole vectors of these, so one extra or
// missing alert fails an expectation.
struct Alert {
    std::string title;
    std::string message;
};

// Both parts must match, so the right message under the wrong title fails. For example,
// "ErrorAppAlreadyExists" shown under "Error" instead of "Warning".
bool operator==(const Alert& a, const Alert& b)
{
    return a.title == b.title && a.message == b.message;
}

// Lets gtest print each recorded alert as "[title: message]" when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const Alert& alert)
{
    return out << "[" << alert.title << ": " << alert.message << "]";
}

// Each test gets a fresh sandbox volume, recorders in place of the alert, log and open panel
// handlers, and a pane over the built bundle. The protected fields are what those recorders fill
// and what the tests steer.
class PaneTest : public testsupport::SandboxTest {
protected:
    // The recorders are installed before the pane is built, so anything it shows or logs while
    // being made is captured. The target volume is set before the pane exists.
    void SetUp() override
    {
        // The target volume lives inside the sandbox. Every installation, link and hidden folder
        // checked below is relative to it.
        fVolume = fSandbox.Path("Volumes/Disk");
        ASSERT_TRUE(MakeFolders(fVolume + "/Applications"));
        // Spotlight's index covers the volume.
        fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", fVolume);
        // Pins the language so the exact English texts in the title test match. That test switches
        // to German itself.
        fSandbox.SetEnv("OSTREL_LANGUAGES", "en");
        // Every alert is recorded and answered with the default button, so no test waits on a
        // modal panel. The handler it replaces is kept and put back in TearDown.
        fPreviousAlertResponder = NSAlertPanelSetResponder([this](const NSAlertPanelRequest& request) {
            fAlerts.push_back({request.title, request.message});
            return static_cast<long>(NSAlertDefaultReturn);
        });
        // Tests compare the whole log, so any message beyond the expected ones fails them.
        fPreviousLogHandler = NSLogSetHandler([this](const std::string& message) { fLog.push_back(message); });
        // Counts showings and records whether the panel allows one file only, with no folders and
        // no multiple selection. It then returns fBrowseChoice, and an empty choice acts as a
        // cancel.
        fPreviousOpenPanelResponder = NSOpenPanelSetResponder([this](const NSOpenPanel& panel) {
            ++fPanelsShown;
            fPanelSettingsRight
                = panel.canChooseFiles() && !panel.canChooseDirectories() && !panel.allowsMultipleSelection();
            return fBrowseChoice;
        });
        // fSection must outlive the pane, which is given only its raw pointer. That is why it is
        // created first here and why TearDown destroys the pane first.
        fSection = std::make_unique<InstallerSection>(PICKWELL_BUNDLE_PATH);
        // The pane searches this volume and makes its link there.
        fSection->installerState().setTargetVolumePath(fVolume);
        fPane = std::make_unique<InDesignCC2023>(fSection.get());
    }

    // The pane goes first and the run loop is drained while the recorders are still installed.
    // Only then are the earlier handlers restored, so blocks the pane left behind cannot reach
    // them.
    void TearDown() override
    {
        fPane.reset();
        RunLoop();
        NSAlertPanelSetResponder(std::move(fPreviousAlertResponder));
        NSLogSetHandler(std::move(fPreviousLogHandler));
        NSOpenPanelSetResponder(std::move(fPreviousOpenPanelResponder));
    }

    // An installation: "<folder>/Adobe InDesign 2023.app"; returns the folder.
    std::string Install(const std::string& folder, const AppBundle& app = AppBundle())
    {
        // A default AppBundle is what these tests treat as a supported installation. Tests change
        // one field of it to make a bundle the pane should reject.
        MakeAppBundle(folder + "/Adobe InDesign 2023.app", app);
        return folder;
    }

    // Delivers what waits for the main run loop, the end of a gathering among it.
    void RunLoop()
    {
        // The limit is the current time, so no pass waits for new input. Looping until runMode
        // returns false also runs blocks that earlier blocks posted.
        while (NSRunLoop::mainRunLoop().runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now())) {
        }
    }

    // Enters forward and lets the gathering finish. This is the usual start for tests that need
    // the filled list.
    void EnterAndGather()
    {
        fPane->didEnterPane(InstallerDirectionForward);
        RunLoop();
    }

    // An empty optional means the pane has stored nothing yet, as when no installation was found.
    std::optional<std::string> SharedPath() const
    {
        return fSection->sharedDictionary().valueForKey(InDesignCC2023::cInstallationPathKey);
    }

    // The link is expected on the target volume, not on the machine's own /private/tmp.
    std::string LinkPath() const { return fVolume + "/private/tmp/" + cLinkName; }

    // readlink writes no terminating null, so the returned length sizes the string. A missing path
    // or a non-link gives an empty string, which never equals an installation folder.
    std::string LinkTarget() const
    {
        char text[4096];
        const ssize_t length = ::readlink(LinkPath().c_str(), text, sizeof text);
        return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
    }

    // lstat rather than stat, so a link counts as existing even when its target is missing, and it
    // is never followed.
    bool Exists(const std::string& path) const
    {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0;
    }

    // Built from the pane's own lookups, so tests depend on which keys are used, not on the
    // English wording.
    Alert Expected(const std::string& titleKey, const std::string& messageKey) const
    {
        return {fPane->GetLocalizedString(titleKey), fPane->GetLocalizedString(messageKey)};
    }

    // The folders the list shows for each of its items, by selecting each.
    std::vector<std::string> FoldersOfItems()
    {
        // Each item is selected and its action sent, as a user click would, so the pane updates
        // pathOfSelectedApp. The last item stays selected afterwards, so callers use this after
        // their selection checks.
        std::vector<std::string> folders;
        NSComboBox& list = fPane->installations();
        for (long i = 0; i < list.numberOfItems(); ++i) {
            list.selectItemAtIndex(i);
            list.sendAction();
            folders.push_back(fPane->pathOfSelectedApp().title());
        }
        return folders;
    }

    std::string fVolume;
    std::unique_ptr<InstallerSection> fSection;
    std::unique_ptr<InDesignCC2023> fPane;
    // Alerts in the order shown; tests clear it between cases.
    std::vector<Alert> fAlerts;
    std::vector<std::string> fLog;
    // Paths the open panel hands back; empty means the user cancelled.
    std::vector<std::string> fBrowseChoice;
    int fPanelsShown = 0;
    // True when the last panel shown allowed exactly one file and no folders.
    bool fPanelSettingsRight = false;

private:
    // Restored in TearDown so tests that follow see the original handlers.
    NSAlertPanelResponder fPreviousAlertResponder;
    NSLogHandler fPreviousLogHandler;
    NSOpenPanelResponder fPreviousOpenPanelResponder;
};

TEST_F(PaneTest, TitlePreparesTheViewInTheUsersLanguage)
{
    EXPECT_EQ(fPane->title(), "Choose InDesign CC 2023");
    EXPECT_EQ(fPane->browseButton().title(), "Browse…");
    // The list's text cannot be selected.
    EXPECT_FALSE(fPane->installations().isSelectable());

    // Every "%@" stands for the display name; an unknown key reads as itself.
    EXPECT_EQ(fPane->GetLocalizedString("ErrorAppNotSelected"),
        "The chosen item is not InDesign CC 2023. Please choose the InDesign CC 2023 application.");
    // A missing key comes back unchanged instead of empty.
    EXPECT_EQ(fPane->GetLocalizedString("NoSuchKey"), "NoSuchKey");

    // The user's language is that of the Installer's start.
    fSandbox.SetEnv("OSTREL_LANGUAGES", "de-DE,en");
    // Built after the change of language, so it picks the German table. The English pane made in
    // SetUp keeps its texts.
    InDesignCC2023 german(fSection.get());
    EXPECT_EQ(german.title(), "InDesign CC 2023 auswählen");
}

// The whole table is loaded at the first lookup. "Warning" was never asked for before the rewrite,
// yet it still reads "Careful" after the rewrite and after the file is deleted.
TEST_F(PaneTest, TheStringTableIsReadOnce)
{
    // A bundle of the test's own, whose table changes after the first text.
    const std::string bundle = fSandbox.Path("Strings Test.bundle");
    const std::string table = bundle + "/Contents/Resources/en.lproj/Localizable.strings";
    ASSERT_TRUE(MakeFolders(bundle + "/Contents/Resources/en.lproj"));
    ASSERT_TRUE(testsupport::WriteFile(table, "\"Error\" = \"First %@\";\n\"Warning\" = \"Careful\";\n"));
    InstallerSection section(bundle);
    InDesignCC2023 pane(&section);
    // "%@" is replaced by the display name, so "First %@" becomes "First InDesign CC 2023".
    EXPECT_EQ(pane.GetLocalizedString("Error"), "First InDesign CC 2023");

    ASSERT_TRUE(testsupport::WriteFile(table, "\"Error\" = \"Second\";\n"));
    EXPECT_EQ(pane.GetLocalizedString("Error"), "First InDesign CC 2023");
    EXPECT_EQ(pane.GetLocalizedString("Warning"), "Careful");
    ASSERT_EQ(::unlink(table.c_str()), 0);
    EXPECT_EQ(pane.GetLocalizedString("Warning"), "Careful");
}

// Five bundles, of which only two pass the search. The others fail on version "17999", package
// type "BNDL", or another identifier. The two matches share a display name, so the second gets "
// (1)".
TEST_F(PaneTest, ListsTheInstallationsSpotlightFinds)
{
    const std::string first = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string second = Install(fVolume + "/Users/Shared/Second InDesign");
    AppBundle older;
    older.version = "17999";
    Install(fVolume + "/Applications/Adobe InDesign 2022", older);
    AppBundle plugIn;
    plugIn.packageType = "BNDL";
    Install(fVolume + "/Applications/Plug-in", plugIn);
    AppBundle other;
    other.identifier = "com.adobe.Illustrator";
    Install(fVolume + "/Applications/Adobe Illustrator 2023", other);

    // No RunLoop yet, so the gathering has not ended.
    fPane->didEnterPane(InstallerDirectionForward);
    // Until the gathering ends the list is empty, and leaving is refused.
    EXPECT_EQ(fPane->installations().numberOfItems(), 0);
    EXPECT_FALSE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_EQ(fAlerts, std::vector<Alert> {Expected("Error", "ErrorNoAppSelected")});

    // The gathering's end arrives through the run loop. Only then does the list fill, select its
    // first item and store its folder.
    RunLoop();
    NSComboBox& list = fPane->installations();
    EXPECT_EQ(list.objectValues(), (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));
    EXPECT_EQ(list.indexOfSelectedItem(), 0);
    EXPECT_EQ(list.stringValue(), "InDesign CC 2023");
    EXPECT_EQ(list.toolTip(), first);
    EXPECT_EQ(fPane->pathOfSelectedApp().title(), first);
    EXPECT_EQ(SharedPath(), first);
    // Checked last because FoldersOfItems leaves the second item selected.
    EXPECT_EQ(FoldersOfItems(), (std::vector<std::string> {first, second}));
}

// Spotlight roots point at an empty folder, so the pane falls back to scanning
// "<volume>/Applications". Version "17000" is rejected there just as in the search.
TEST_F(PaneTest, ScansTheVolumesApplicationsWhenSpotlightFindsNothing)
{
    const std::string emptyIndex = fSandbox.Path("EmptyIndex");
    ASSERT_TRUE(MakeFolders(emptyIndex));
    fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", emptyIndex);
    AppBundle older;
    older.version = "17000";
    Install(fVolume + "/Applications/Adobe InDesign 2022", older);
    const std::string supported = Install(fVolume + "/Applications/Adobe InDesign 2023");
    // Deeper than the scan goes.
    Install(fVolume + "/Applications/InDesign Extras/Nested");

    EnterAndGather();
    EXPECT_EQ(fPane->installations().objectValues(), std::vector<std::string> {"InDesign CC 2023"});
    EXPECT_EQ(SharedPath(), supported);
}

TEST_F(PaneTest, GoingForwardLinksTheChoiceAndHidesThePrivateFolder)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    EnterAndGather();

    // Going forward makes the link to the folder that holds the application, not to the .app
    // itself.
    EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_TRUE(fAlerts.empty());
    EXPECT_EQ(LinkTarget(), installation);
    struct stat link;
    ASSERT_EQ(::lstat(LinkPath().c_str(), &link), 0);
    // The link belongs to the effective user running the pane.
    EXPECT_EQ(link.st_uid, ::geteuid());
    // Nothing was there to remove.
    EXPECT_EQ(fLog, std::vector<std::string> {"unlink deZarizo failed"});

    FSRef ref;
    // The pane also marks "<volume>/private" invisible in its Finder information.
    const std::string privateFolder = fVolume + "/private";
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(privateFolder.c_str()), &ref, nullptr), noErr);
    FSCatalogInfo catalog {};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &catalog, nullptr, nullptr, nullptr), noErr);
    FolderInfo finder;
    std::memcpy(&finder, catalog.finderInfo, sizeof finder);
    // The Finder flag is checked only when the filesystem keeps extended attributes. That holds
    // when the probe succeeds or fails with anything other than ENOTSUP.
    const bool attributesKept = ::getxattr(privateFolder.c_str(), "user.ostrel.hidden", nullptr, 0) >= 0
        || errno != ENOTSUP;
    if (attributesKept) {
        EXPECT_TRUE(finder.finderFlags & kIsInvisible);
    }
}

// An earlier link at the link path points at a folder off the volume.
TEST_F(PaneTest, GoingForwardReplacesAnOldLinkWithoutFollowingIt)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string victim = fSandbox.Path("victim");
    ASSERT_TRUE(MakeFolders(victim));
    ASSERT_TRUE(MakeFolders(fVolume + "/private/tmp"));
    ASSERT_EQ(::symlink(victim.c_str(), LinkPath().c_str()), 0);
    EnterAndGather();

    EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_EQ(LinkTarget(), installation);
    // The old link was removed without error, so the unlink message of the first-time case is
    // absent.
    EXPECT_TRUE(fLog.empty());
    // The new link replaced the old one rather than being made inside the folder it pointed to.
    EXPECT_FALSE(Exists(victim + "/" + cLinkName));
}

// Leaving backward stores the user's second choice, but makes no link and creates no private
// folder.
TEST_F(PaneTest, GoingBackStoresTheSelectionAndLinksNothing)
{
    Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string second = Install(fVolume + "/Applications/InDesign Copy");
    EnterAndGather();
    NSComboBox& list = fPane->installations();
    list.selectItemAtIndex(1);
    list.sendAction();

    EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionBackward));
    EXPECT_EQ(SharedPath(), second);
    EXPECT_FALSE(Exists(fVolume + "/private"));
    EXPECT_TRUE(fAlerts.empty());
}

// With an empty list the label reads "" and forward is refused. Backward is still allowed, and
// stores nothing.
TEST_F(PaneTest, WithNothingFoundOnlyGoingBackIsAllowed)
{
    EnterAndGather();
    EXPECT_EQ(fPane->installations().numberOfItems(), 0);
    EXPECT_EQ(fPane->pathOfSelectedApp().title(), "");

    EXPECT_FALSE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_EQ(fAlerts, std::vector<Alert> {Expected("Error", "ErrorNoAppSelected")});
    EXPECT_FALSE(Exists(fVolume + "/private"));
    EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionBackward));
    EXPECT_FALSE(SharedPath());
}

TEST_F(PaneTest, NothingIsLinkedWhenNoItemIsSelected)
{
    Install(fVolume + "/Applications/Adobe InDesign 2023");
    EnterAndGather();
    // The user typed into the field: the list has items, none selected, and
    // "PPATH" still names the earlier choice.
    fSection->sharedDictionary().setValueForKey("/Volumes/Old/Applications", InDesignCC2023::cInstallationPathKey);
    fPane->installations().deselectItemAtIndex(0);

    // Refused although "PPATH" holds a path, since the pane decides by the list's selection, not
    // by the stored value.
    EXPECT_FALSE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_EQ(fAlerts, std::vector<Alert> {Expected("Error", "ErrorNoAppSelected")});
    EXPECT_FALSE(Exists(LinkPath()));
}

TEST_F(PaneTest, AFailedLinkIsReportedAndCanBeTriedAgain)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    EnterAndGather();
    // A file where the temporary folder should be.
    ASSERT_TRUE(MakeFolders(fVolume + "/private"));
    // A regular file named tmp makes it impossible to make the link.
    ASSERT_TRUE(testsupport::WriteFile(fVolume + "/private/tmp", "in the way"));

    EXPECT_FALSE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_EQ(fAlerts, std::vector<Alert> {Expected("Error", "ErrorLinkFailed")});
    // Both failures are logged in order: the absent old link, then the link itself.
    EXPECT_EQ(fLog, (std::vector<std::string> {"unlink deZarizo failed", "symlink deZarizo failed"}));

    // Once the file is gone, the same pane succeeds on a second try, so nothing from the failed
    // attempt blocks it.
    ASSERT_EQ(::unlink((fVolume + "/private/tmp").c_str()), 0);
    EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_EQ(LinkTarget(), installation);
}

TEST_F(PaneTest, AFailedHidingIsOnlyLogged)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    EnterAndGather();
    // The injected fault lasts only while this scope object lives.
    NSFileManagerFaultScope faults;
    // Setting attributes now fails with EIO, so hiding the private folder cannot succeed.
    NSFileManagerInjectFault(NSFileSystemCall::SetAttribute, EIO, -1);

    // Failing to hide the folder still lets the user go forward, with the link made and no alert.
    EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionForward));
    EXPECT_EQ(LinkTarget(), installation);
    EXPECT_EQ(fLog, (std::vector<std::string> {"unlink deZarizo failed",
                        "Error setting visibility bit for " + fVolume + "/private. The error returned was: -36"}));
    EXPECT_TRUE(fAlerts.empty());
}

// One browsing case. `what` labels each failure.
struct BrowseCase {
    const char* what;
    // Makes the item to choose; returns its path.
    std::function<std::string(const std::string& volume)> make;
    // Empty: the installation is added.
    std::string alertTitleKey;
    std::string alertMessageKey;
};

TEST_F(PaneTest, BrowsingAddsOnlyNewInstallationsOfTheSupportedHost)
{
    const std::string listed = Install(fVolume + "/Applications/Adobe InDesign 2023");
    // Returns the .app path the panel hands back. For an accepted item the pane shows the folder
    // holding it, such as "<volume>/Elsewhere".
    auto app = [](const std::string& path, AppBundle bundle) {
        return MakeAppBundle(path + "/Adobe InDesign 2023.app", bundle);
    };
    AppBundle otherIdentifier;
    otherIdentifier.identifier = "com.adobe.InCopy";
    AppBundle newer;
    newer.version = "19000";
    AppBundle noVersion;
    noVersion.version.reset();
    AppBundle noIdentifier;
    noIdentifier.identifier.reset();
    AppBundle plugInType;
    plugInType.packageType = "BNDL";
    // Six cases are rejected as the wrong application: a plain file, another identifier, another
    // version, a missing version, a missing identifier, and an unreadable Info.plist. Three name
    // the listed folder a different way and draw a warning instead. The last is accepted even
    // though its type is "BNDL".
    const BrowseCase cases[] = {
        {"a plain file", [](const std::string& v) {
             testsupport::WriteFile(v + "/notes.txt", "x");
             return v + "/notes.txt";
         }, "Error", "ErrorAppNotSelected"},
        {"another application", [&](const std::string& v) { return app(v + "/InCopy", otherIdentifier); }, "Error",
            "ErrorAppNotSelected"},
        {"another major version", [&](const std::string& v) { return app(v + "/Newer", newer); }, "Error",
            "ErrorAppNotSelected"},
        {"no version", [&](const std::string& v) { return app(v + "/NoVersion", noVersion); }, "Error",
            "ErrorAppNotSelected"},
        {"no identifier", [&](const std::string& v) { return app(v + "/NoIdentifier", noIdentifier); }, "Error",
            "ErrorAppNotSelected"},
        {"damaged information", [&](const std::string& v) {
             const std::string path = app(v + "/Damaged", AppBundle());
             // Overwrites the fresh Info.plist with a truncated document.
             testsupport::WriteFile(path + "/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key>");
             return path;
         }, "Error", "ErrorAppNotSelected"},
        {"the listed folder in other letter case",
            [&](const std::string& v) { return app(v + "/Applications/ADOBE INDESIGN 2023", AppBundle()); },
            "Warning", "ErrorAppAlreadyExists"},
        // The same folder by another way: its real path decides.
        {"the listed folder through \"..\"",
            [&](const std::string& v) {
                // The path is passed unnormalised; only the pane's resolution makes it equal to
                // the listed folder.
                return v + "/Applications/../Applications/Adobe InDesign 2023/Adobe InDesign 2023.app";
            },
            "Warning", "ErrorAppAlreadyExists"},
        {"the listed folder through a linked folder",
            [&](const std::string& v) {
                ::symlink((v + "/Applications").c_str(), (v + "/Shortcut").c_str());
                // Reaches the listed folder through a linked parent, not a linked bundle.
                return v + "/Shortcut/Adobe InDesign 2023/Adobe InDesign 2023.app";
            },
            "Warning", "ErrorAppAlreadyExists"},
        // The package type is not asked here.
        {"a supported installation", [&](const std::string& v) { return app(v + "/Elsewhere", plugInType); }, "", ""},
    };
    EnterAndGather();
    ASSERT_EQ(fPane->installations().numberOfItems(), 1);

    // All cases run on one pane in order. Only the last adds an item, so each rejection is checked
    // against the single listed installation.
    for (const BrowseCase& c : cases) {
        fAlerts.clear();
        fBrowseChoice = {c.make(fVolume)};
        const std::vector<std::string> itemsBefore = fPane->installations().objectValues();
        fPane->browseButton().performClick();
        // Checked for every case, rejected or not.
        EXPECT_TRUE(fPanelSettingsRight) << c.what;
        if (!c.alertTitleKey.empty()) {
            EXPECT_EQ(fAlerts, std::vector<Alert> {Expected(c.alertTitleKey, c.alertMessageKey)}) << c.what;
            // A rejected choice leaves the items and the selected folder as they were.
            EXPECT_EQ(fPane->installations().objectValues(), itemsBefore) << c.what;
            EXPECT_EQ(fPane->pathOfSelectedApp().title(), listed) << c.what;
            continue;
        }
        EXPECT_TRUE(fAlerts.empty()) << c.what;
        NSComboBox& list = fPane->installations();
        EXPECT_EQ(list.objectValues(), (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));
        EXPECT_EQ(list.indexOfSelectedItem(), 1);
        EXPECT_EQ(list.toolTip(), fVolume + "/Elsewhere");
        EXPECT_EQ(fPane->pathOfSelectedApp().title(), fVolume + "/Elsewhere");
        // Stored when the pane is left.
        EXPECT_EQ(SharedPath(), listed);
        EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionBackward));
        EXPECT_EQ(SharedPath(), fVolume + "/Elsewhere");
    }

    // Cancelling the panel changes nothing.
    fAlerts.clear();
    fBrowseChoice.clear();
    const int shown = fPanelsShown;
    fPane->browseButton().performClick();
    EXPECT_EQ(fPanelsShown, shown + 1);
    EXPECT_TRUE(fAlerts.empty());
    EXPECT_EQ(fPane->installations().numberOfItems(), 2);
}

TEST_F(PaneTest, TheChosenItemShowsItsFolderWithoutStoringIt)
{
    const std::string first = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string second = Install(fVolume + "/Applications/InDesign Copy");
    EnterAndGather();
    NSComboBox& list = fPane->installations();
    list.selectItemAtIndex(1);
    list.sendAction();
    EXPECT_EQ(fPane->pathOfSelectedApp().title(), second);
    EXPECT_EQ(list.toolTip(), second);
    // "PPATH" still names the first folder picked after gathering.
    EXPECT_EQ(SharedPath(), first);
}

TEST_F(PaneTest, ReenteringTheSameVolumeKeepsTheSelection)
{
    Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string second = Install(fVolume + "/Applications/InDesign Copy");
    EnterAndGather();
    NSComboBox& list = fPane->installations();
    list.selectItemAtIndex(1);
    list.sendAction();

    // The same volume, whatever the letter case of its path.
    std::string sameVolume = fVolume;
    // Upper-cases every character of the volume path. This builds the same path in other letter
    // case.
    for (char& c : sameVolume)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fSection->installerState().setTargetVolumePath(sameVolume);
    // Re-entering the same volume, compared without regard to case, queues no new gathering and
    // keeps the user's selection.
    fPane->didEnterPane(InstallerDirectionBackward);
    EXPECT_FALSE(NSRunLoop::mainRunLoop().hasPendingBlocks());
    EXPECT_EQ(list.indexOfSelectedItem(), 1);
    EXPECT_EQ(fPane->pathOfSelectedApp().title(), second);

    // Another volume: a new gathering fills the list once.
    const std::string otherVolume = fSandbox.Path("Volumes/Other");
    const std::string other = Install(otherVolume + "/Applications/Adobe InDesign 2023");
    fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", otherVolume);
    fSection->installerState().setTargetVolumePath(otherVolume);
    // On another volume the list is emptied at once and refilled only when the run loop delivers
    // the gathering's end.
    fPane->didEnterPane(InstallerDirectionForward);
    EXPECT_EQ(list.numberOfItems(), 0);
    EXPECT_EQ(fPane->pathOfSelectedApp().title(), "");
    RunLoop();
    EXPECT_EQ(list.objectValues(), std::vector<std::string> {"InDesign CC 2023"});
    EXPECT_EQ(SharedPath(), other);

    // Going forward links on the other volume.
    EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionForward));
    char text[4096];
    const ssize_t length = ::readlink((otherVolume + "/private/tmp/" + cLinkName).c_str(), text, sizeof text);
    // A failed readlink returns -1, so the guard keeps the string length at zero instead of
    // converting -1.
    EXPECT_EQ(std::string(text, length > 0 ? static_cast<size_t>(length) : 0), other);
}

// Browsing before the gathering ends adds the item at once. When the results arrive, a folder the
// search did not find is kept and stays selected as "(2)". A folder the search also finds through
// the link is not added twice, and the selection moves to the found item.
TEST_F(PaneTest, AnInstallationBrowsedToDuringTheGatheringStays)
{
    const std::string first = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string second = Install(fVolume + "/Applications/InDesign Copy");
    const std::string elsewhere = Install(fSandbox.Path("Elsewhere"));
    // The second installation's folder, reached through a link.
    const std::string linked = fSandbox.Path("Linked");
    ASSERT_EQ(::symlink((fVolume + "/Applications").c_str(), linked.c_str()), 0);
    struct Case {
        const char* what;
        std::string browsedApp;
        std::vector<std::string> names;
        std::vector<std::string> folders;
        long selected;
    };
    const Case cases[] = {
        {"an installation the search does not find", elsewhere + "/Adobe InDesign 2023.app",
            {"InDesign CC 2023", "InDesign CC 2023 (1)", "InDesign CC 2023 (2)"}, {first, second, elsewhere}, 2},
        {"one the search finds too, through a link", linked + "/InDesign Copy/Adobe InDesign 2023.app",
            {"InDesign CC 2023", "InDesign CC 2023 (1)"}, {first, second}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pane for each case, so the second starts with an empty list and a gathering of its
        // own.
        fPane = std::make_unique<InDesignCC2023>(fSection.get());
        fPane->didEnterPane(InstallerDirectionForward);
        fBrowseChoice = {c.browsedApp};
        fPane->browseButton().performClick();
        // Only the browsed item is listed, since the search results have not arrived yet.
        ASSERT_EQ(fPane->installations().numberOfItems(), 1);

        RunLoop();
        NSComboBox& list = fPane->installations();
        EXPECT_EQ(list.objectValues(), c.names);
        // The user's choice stays chosen, and is what the package is told.
        EXPECT_EQ(list.indexOfSelectedItem(), c.selected);
        // In the link case the chosen folder is the real path `second`, not the path through
        // "Linked".
        const std::string chosen = c.folders[static_cast<size_t>(c.selected)];
        EXPECT_EQ(fPane->pathOfSelectedApp().title(), chosen);
        EXPECT_EQ(SharedPath(), chosen);
        EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionForward));
        EXPECT_EQ(LinkTarget(), chosen);
        EXPECT_EQ(FoldersOfItems(), c.folders);
    }
}

// A target volume of "/" makes the pane work under the sandbox's local root.
TEST_F(PaneTest, TheStartupVolumeIsTheLocalRoot)
{
    // The Installer installs on "/": the stand-ins take the local root for it.
    const std::string root = fSandbox.LocalRoot();
    const std::string installation = Install(root + "/Applications/Adobe InDesign 2023");
    const std::string realLink = "/private/tmp/InDesignCC2023";
    struct stat info;
    // The machine's own link is checked afterwards only if it was absent before, so an existing
    // one cannot fail the test.
    const bool realLinkWasThere = ::lstat(realLink.c_str(), &info) == 0;
    const std::string emptyIndex = fSandbox.Path("EmptyIndex");
    ASSERT_TRUE(MakeFolders(emptyIndex));
    // Found by Spotlight, and by the scan of the volume's Applications.
    for (const std::string& index : {root + "/Applications", emptyIndex}) {
        SCOPED_TRACE(index);
        // Removed each round, so the second round starts with no link.
        testsupport::RemoveTree(root + "/private");
        fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", index);
        fSection->installerState().setTargetVolumePath(std::string("/"));
        // A new pane each round, so the volume is searched again instead of the earlier selection
        // being kept.
        fPane = std::make_unique<InDesignCC2023>(fSection.get());
        EnterAndGather();
        EXPECT_EQ(fPane->installations().objectValues(), std::vector<std::string> {"InDesign CC 2023"});
        EXPECT_EQ(SharedPath(), installation);

        EXPECT_TRUE(fPane->shouldExitPane(InstallerDirectionForward));
        char text[4096];
        const ssize_t length = ::readlink((root + "/private/tmp/" + cLinkName).c_str(), text, sizeof text);
        EXPECT_EQ(std::string(text, length > 0 ? static_cast<size_t>(length) : 0), installation);
        if (!realLinkWasThere) {
            // The pane must not have written to the machine's real /private/tmp.
            EXPECT_NE(::lstat(realLink.c_str(), &info), 0);
        }
    }
}

// Three layouts put something other than plain folders at "private" or "private/tmp". Each time,
// going forward must fail with ErrorLinkFailed, and the outside folder must gain no entry, no
// attribute and no invisible flag.
TEST_F(PaneTest, NoLinkIsMadeThroughAPlantedFolder)
{
    Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string victim = fSandbox.Path("victim");
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"private/tmp a link to a folder off the volume",
            [&] {
                ::mkdir((fVolume + "/private").c_str(), 0777);
                ::symlink(victim.c_str(), (fVolume + "/private/tmp").c_str());
            }},
        {"private a link to a folder off the volume",
            [&] { ::symlink(victim.c_str(), (fVolume + "/private").c_str()); }},
        {"private a file", [&] { testsupport::WriteFile(fVolume + "/private", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // RemoveTree clears a folder left by an earlier case and unlink clears a file or link.
        // Their results are ignored because on the first round neither exists.
        testsupport::RemoveTree(fVolume + "/private");
        ::unlink((fVolume + "/private").c_str());
        testsupport::RemoveTree(victim);
        ASSERT_TRUE(MakeFolders(victim));
        c.plant();
        fAlerts.clear();
        // A fresh pane per case, so no state carries over from the case before.
        fPane = std::make_unique<InDesignCC2023>(fSection.get());
        EnterAndGather();

        EXPECT_FALSE(fPane->shouldExitPane(InstallerDirectionForward));
        EXPECT_EQ(fAlerts, std::vector<Alert> {Expected("Error", "ErrorLinkFailed")});
        // Nothing was made in the victim folder, nor was it hidden.
        EXPECT_FALSE(Exists(victim + "/tmp"));
        EXPECT_FALSE(Exists(victim + "/" + cLinkName));
        // A negative result means the folder carries no such attribute.
        EXPECT_LT(::getxattr(victim.c_str(), "user.ostrel.hidden", nullptr, 0), 0);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(victim.c_str()), &ref, nullptr), noErr);
        FSCatalogInfo catalog {};
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &catalog, nullptr, nullptr, nullptr), noErr);
        FolderInfo finder;
        std::memcpy(&finder, catalog.finderInfo, sizeof finder);
        EXPECT_FALSE(finder.finderFlags & kIsInvisible);
    }
}

// The pane reacts only to its own query finishing. Another query's end, and a notification with no
// object, leave the list, its selection and the stored path as they were.
TEST_F(PaneTest, AnotherQueryFinishingLeavesTheListAlone)
{
    const std::string first = Install(fVolume + "/Applications/Adobe InDesign 2023");
    Install(fVolume + "/Applications/InDesign Copy");
    EnterAndGather();
    NSComboBox& list = fPane->installations();
    list.selectItemAtIndex(1);
    list.sendAction();

    // Another query of the process, and a notification from no query at all.
    NSMetadataQuery other;
    other.setPredicate(NSPredicate::predicateWithFormat("kMDItemCFBundleIdentifier == %@", {"com.adobe.InDesign"}));
    ASSERT_TRUE(other.startQuery());
    RunLoop();
    // One post has no sending object and the other names the other query. Neither may reach the
    // pane's handling.
    NSNotificationCenter::defaultCenter().postNotificationName(NSMetadataQueryDidFinishGatheringNotification, nullptr);
    NSNotificationCenter::defaultCenter().postNotificationName(NSMetadataQueryDidFinishGatheringNotification, &other);

    EXPECT_EQ(list.indexOfSelectedItem(), 1);
    EXPECT_EQ(list.numberOfItems(), 2);
    // Still the folder stored after the first gathering, since selecting an item does not store
    // it.
    EXPECT_EQ(SharedPath(), first);
}

// Runs `work` in a child process that an alarm ends should it block; true
// when it ended by itself with status 0.
bool EndsWithoutBlocking(const std::function<bool()>& work)
{
    // Run in a child, a blocked call ends only that child. SIGALRM's default action kills it, so
    // WIFEXITED is false and the result is false.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    // Retried when a signal interrupts the wait; any other error counts as a failure.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reading a FIFO blocks until a writer opens it, so a pane that opened one of these would hang.
// The alarm in the child turns that into a failure.
TEST_F(PaneTest, AFifoInPlaceOfTheInformationBlocksNothing)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    // An application whose Info.plist, and another whose PkgInfo, is a FIFO.
    const std::string fifoInfo = MakeAppBundle(fVolume + "/Applications/InDesign Trap/Adobe InDesign 2023.app");
    // The regular Info.plist is removed first, since mkfifo fails on an existing path.
    ASSERT_EQ(::unlink((fifoInfo + "/Contents/Info.plist").c_str()), 0);
    ASSERT_EQ(::mkfifo((fifoInfo + "/Contents/Info.plist").c_str(), 0600), 0);
    const std::string fifoPkgInfo = MakeAppBundle(fVolume + "/Applications/InDesign Trap 2/Adobe InDesign 2023.app");
    // No unlink here: for mkfifo to succeed, the default bundle must have no PkgInfo.
    ASSERT_EQ(::mkfifo((fifoPkgInfo + "/Contents/PkgInfo").c_str(), 0600), 0);
    const std::string emptyIndex = fSandbox.Path("EmptyIndex");
    ASSERT_TRUE(MakeFolders(emptyIndex));

    // A root at the volume sends the search through Spotlight; the empty index forces the scan.
    for (const std::string& index : {fVolume, emptyIndex}) {
        SCOPED_TRACE(index);
        fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", index);
        EXPECT_TRUE(EndsWithoutBlocking([&] {
            InDesignCC2023 pane(fSection.get());
            pane.didEnterPane(InstallerDirectionForward);
            RunLoop();
            // The one with the FIFO for PkgInfo has its type in its information.
            return pane.installations().numberOfItems() == 2 && pane.pathOfSelectedApp().title() == installation;
        }));
    }
}

TEST_F(PaneTest, AnInstallationWithABinaryInformationIsFound)
{
    const std::string installation = fVolume + "/Applications/Adobe InDesign 2023";
    // These bundles' Info.plist is a binary property list, not XML.
    ASSERT_FALSE(testsupport::MakeBinaryAppBundle(installation + "/Adobe InDesign 2023.app").empty());
    const std::string browsed = fSandbox.Path("Elsewhere");
    ASSERT_FALSE(testsupport::MakeBinaryAppBundle(browsed + "/Adobe InDesign 2023.app").empty());
    EnterAndGather();
    // The search accepts the binary Info.plist.
    EXPECT_EQ(FoldersOfItems(), std::vector<std::string> {installation});

    fBrowseChoice = {browsed + "/Adobe InDesign 2023.app"};
    fPane->browseButton().performClick();
    EXPECT_TRUE(fAlerts.empty());
    // Browsing accepts it too, adding the folder after the found one.
    EXPECT_EQ(FoldersOfItems(), (std::vector<std::string> {installation, browsed}));
}

} // namespace
