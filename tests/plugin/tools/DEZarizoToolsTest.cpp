// Ostrelet access over a sandboxed Ostrelet world: which Ostrelets the
// plug-in lists and under which names, what it takes out of a context
// archive (and what it refuses), where extracted job options go and that
// nothing is left behind when nothing was delivered, and the archive
// password as a setting.
#include "DEZarizoTools.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GFileSystem.h"
#include "GPPActorRegistry.h"
#include "GPrefMemoryModule.h"
#include "GUTF8Encoding.h"
#include "ILogInterface.h"
#include "OstreletWorld.h"
#include "PSystem.h"
#include "Sandbox.h"
#include "ZipFixture.h"
#include "PathProbes.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::Native;
using testsupport::Text;
using testsupport::Texts;
using testsupport::Utf8;

using testsupport::OstreletSetup;
using testsupport::ZipEntry;
using Problem = DEZarizoTools::Problem;

// Reads the password the plug-in uses for context archives as Latin-1 bytes, so the zip fixture
// can encrypt test entries with it and the log text can be searched for it; once the sandbox sets
// kArchivePasswordSetting, the result follows that setting, as the password test checks.
std::string Password()
{
    return DEZarizoTools::GetArchivePassword().toLatin1().toStdString();
}

// Builds one OstreletSetup for BuildOstreletWorld. With plugin set to false, the entry is
// registered but GetPluginOstrelets does not list it, as "Hidden Desk" shows below. Fields not set
// here, such as fJobOptions, fProjectPrefs, fRegisterAgain and fWriteArchive, keep their defaults.
OstreletSetup Ostrelet(const std::string& name, const std::string& guid, int build, const std::string& pdf,
                      bool plugin = true)
{
    OstreletSetup setup;
    setup.fName = name;
    setup.fGuid = guid;
    setup.fBuild = build;
    setup.fPDFSettings = pdf;
    setup.fIsPlugin = plugin;
    return setup;
}

// Every report of the archive reader while it lives.
class RecordingLog : public Brevane::ILogInterface {
public:
    // Passing true registers the logger as soon as it is built, so every report made while it
    // lives is forwarded to WriteLog; see the ILogInterface test for that routing.
    RecordingLog()
        : ILogInterface(true)
    {
    }
    void WriteLog(Severity, const QString& message, const QString& location) override
    {
        // Each report becomes one line of message, a space and location, so a later search over
        // the whole text finds a password wherever it appears.
        fText += (message + QLatin1Char(' ') + location + QLatin1Char('\n')).toStdString();
    }
    std::string fText;
};

class DEZarizoToolsTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // Every DEZarizoTools call below needs the framework up; an ASSERT in SetUp stops the test
        // body from running if initialization fails.
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        // Extraction folders go below the sandbox, not the machine's "/tmp".
        fTemp = fSandbox.Path("global-temp");
        // The folder must exist before it is registered, because extraction creates its private
        // folders inside it and TempItems iterates it.
        std::filesystem::create_directories(fTemp);
        // Registering it as the global temporary path sends every extraction folder, and the
        // output folder of GetOutputPDFPath, into the sandbox.
        GFileSystem::AddSpecialPath(GFileSystem::cGlobalTempPathID, GPathName(Utf8(fTemp)));
    }
    void TearDown() override
    {
        // The special path is removed before Finalize, in the reverse order of SetUp, so no later
        // test resolves the global temporary path to this sandbox.
        GFileSystem::RemoveSpecialPath(GFileSystem::cGlobalTempPathID);
        GBasicFrameworkCoreLayer::Finalize();
    }

    // The items right in the temporary folder.
    std::set<std::string> TempItems() const
    {
        // Only the top level is listed: each extraction makes exactly one private folder there, so
        // a difference of one in the count means one extraction kept its folder.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fTemp))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string Archive(const std::vector<ZipEntry>& entries)
    {
        // Each call uses a new numbered name (archive-1.zip, archive-2.zip, ...), so the archives
        // of earlier cases stay on disk and are never overwritten.
        const std::string path = fSandbox.Path("archive-" + std::to_string(++fArchives) + ".zip");
        // A failed write is reported, but the path is still returned so the current case can run
        // on and report its own failures.
        EXPECT_TRUE(testsupport::WriteZipArchive(path, entries));
        return path;
    }

    std::string fTemp;
    // Counter behind the numbered archive names; it starts again for every test because the
    // fixture is rebuilt for each one.
    int fArchives = 0;
};

TEST_F(DEZarizoToolsTest, ListsThePublishedOstreletsByTheirDialogNames)
{
    // "Hidden Desk" is registered but is not a plug-in Ostrelet, and the Unicode desk has no PDF
    // settings name of its own.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({
        Ostrelet("Proof Desk", "GUID-PROOF", 637640, "Press Quality"),
        Ostrelet("Hidden Desk", "GUID-HIDDEN", 637000, "Hidden PDF", false),
        Ostrelet("Ünïcode Desk", "GUID-UNI", 666, ""),
    }));

    GTable<GString> names;
    // The stale item shows that GetPluginOstrelets empties the table before it fills it.
    names.AddItem(Utf8("stale"));
    ASSERT_TRUE(DEZarizoTools::GetPluginOstrelets(names));
    std::vector<std::string> listed = Texts(names);
    // The lists are compared as sets, so only membership is checked and not the order of the
    // listing.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string> {"Proof Desk", "Ünïcode Desk"}));

    // A desk without a PDF settings name reports its dialog name instead, and "Hidden Desk" is
    // still found by name. Unknown and empty names return false and leave both outputs at
    // "untouched".
    struct Case {
        std::string name;
        bool found;
        std::string pdfName;
        std::string guid;
    } cases[] = {
        {"Proof Desk", true, "Press Quality", "GUID-PROOF"},
        {"Ünïcode Desk", true, "Ünïcode Desk", "GUID-UNI"},
        {"Hidden Desk", true, "Hidden PDF", "GUID-HIDDEN"},
        {"Nobody", false, "untouched", "untouched"},
        {"", false, "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GString pdf = Utf8("untouched");
        EXPECT_EQ(DEZarizoTools::GetPDFSettingsName(Utf8(c.name), pdf), c.found);
        EXPECT_EQ(Text(pdf), c.pdfName);
        GString guid = Utf8("untouched");
        EXPECT_EQ(DEZarizoTools::GetGUID(Utf8(c.name), guid), c.found);
        if (c.found)
            EXPECT_EQ(Text(guid), c.guid);
        else
            EXPECT_EQ(Text(guid), "untouched");
    }
}

// No world is built here, so the registry has no entries: the call returns false and still clears
// the stale item.
TEST_F(DEZarizoToolsTest, AnEmptyRegistryListsNothing)
{
    GTable<GString> names;
    names.AddItem(Utf8("stale"));
    EXPECT_FALSE(DEZarizoTools::GetPluginOstrelets(names));
    EXPECT_TRUE(names.IsEmpty());
}

TEST_F(DEZarizoToolsTest, AWithdrawnOstreletStaysInTheRegistryButIsNoLongerListed)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({
        Ostrelet("Proof Desk", "GUID-PROOF", 637640, "Press Quality"),
        Ostrelet("Plate Desk", "GUID-PLATE", 637640, ""),
    }));
    const std::string registryFile = Native(GPPActorRegistry::GetRegistryFile());
    // The registry file's bytes are kept, so the next calls can be shown to leave the file
    // unchanged when they find nothing to withdraw.
    const std::string before = testsupport::ReadFile(registryFile);
    EXPECT_FALSE(DEZarizoTools::DeletePluginOstrelet(Utf8("Nobody")));
    EXPECT_FALSE(DEZarizoTools::DeletePluginOstrelet(GString()));
    EXPECT_EQ(testsupport::ReadFile(registryFile), before);

    // Withdrawing removes the desk from the listing, yet a look-up by name still finds it with its
    // PDF settings name; the entry stays in the registry.
    EXPECT_TRUE(DEZarizoTools::DeletePluginOstrelet(Utf8("Proof Desk")));
    GTable<GString> names;
    EXPECT_TRUE(DEZarizoTools::GetPluginOstrelets(names));
    EXPECT_EQ(Texts(names), std::vector<std::string> {"Plate Desk"});
    GString pdf;
    EXPECT_TRUE(DEZarizoTools::GetPDFSettingsName(Utf8("Proof Desk"), pdf));
    EXPECT_EQ(Text(pdf), "Press Quality");
}

// Two published entries under one name: the entry that a look-up finds is
// the one withdrawn, and after the registry is written it is still the one
// found, whatever other entries lie around them.
TEST_F(DEZarizoToolsTest, AnOstreletPublishedTwiceUnderOneNameIsWithdrawnInOneCall)
{
    // The number of other entries grows from 0 to 11, which shifts where the duplicate pair sits
    // among the entries, so the outcome is checked across many layouts.
    for (int others = 0; others < 12; ++others) {
        SCOPED_TRACE("entries besides: " + std::to_string(others));
        // Called before each round so that the entries of an earlier round do not add to the
        // listing checked below.
        GPPActorRegistry().CleanUp();
        std::vector<OstreletSetup> world;
        std::vector<std::string> listed;
        for (int i = 0; i < others; ++i) {
            const std::string name = "Desk " + std::to_string(i);
            world.push_back(Ostrelet(name, "GUID-DESK-" + std::to_string(i), 637640, ""));
            listed.push_back(name);
        }
        world.push_back(Ostrelet("Proof Desk", "GUID-PROOF-1", 637640, "Press Quality"));
        world.push_back(Ostrelet("Proof Desk", "GUID-PROOF-2", 637641, "Smallest File"));
        // The second "Proof Desk" carries fRegisterAgain, so the registry ends up with two entries
        // under one name but different GUIDs, builds and settings.
        world.back().fRegisterAgain = true;
        // No context archives are written for this world, because only the registry entries matter
        // here.
        for (OstreletSetup& setup : world)
            setup.fWriteArchive = false;
        ASSERT_TRUE(testsupport::BuildOstreletWorld(world));

        GTable<GString> names;
        ASSERT_TRUE(DEZarizoTools::GetPluginOstrelets(names));
        const std::vector<std::string> before = Texts(names);
        // Both entries must be listed before the withdrawal; otherwise the round would not cover a
        // duplicate name.
        ASSERT_EQ(std::count(before.begin(), before.end(), "Proof Desk"), 2);

        EXPECT_TRUE(DEZarizoTools::DeletePluginOstrelet(Utf8("Proof Desk")));
        names.RemoveAll();
        DEZarizoTools::GetPluginOstrelets(names);
        // The single call removed both listings of the name, and the other desks remain in the
        // order they were built.
        EXPECT_EQ(Texts(names), listed);
        // Still registered: the first entry, with its own settings.
        GString pdf;
        EXPECT_TRUE(DEZarizoTools::GetPDFSettingsName(Utf8("Proof Desk"), pdf));
        EXPECT_EQ(Text(pdf), "Press Quality");
    }
}

TEST_F(DEZarizoToolsTest, TakesJobOptionsAndSettingsOfARegisteredOstrelet)
{
    OstreletSetup proof = Ostrelet("Proof Desk", "GUID-PROOF", 637640, "");
    proof.fJobOptions = {{"Press.joboptions", "<< /Press true >>"}};
    proof.fProjectPrefs = testsupport::PluginSettingsText({{"BleedChoice", "BleedUseDocSettingsSet"},
                                                           {"PrintSpreads", "true"}});
    ASSERT_TRUE(testsupport::BuildOstreletWorld({proof}));

    GPathName jobOptions;
    GPrefMemoryModule prefs;
    // Sentinels: -1 and cNoOstrelet are values a successful call must overwrite.
    int build = -1;
    Problem problem = Problem::cNoOstrelet;
    ASSERT_TRUE(DEZarizoTools::GetProjectProperties(Utf8("Proof Desk"), jobOptions, prefs, build, &problem));
    EXPECT_EQ(problem, Problem::cNone);
    EXPECT_EQ(build, 637640);
    EXPECT_EQ(testsupport::ReadFile(Native(jobOptions)), "<< /Press true >>");
    // The settings from the Ostrelet's project preferences arrive under the PluginSettings group
    // of the module that was passed in.
    EXPECT_EQ(Text(prefs.Get(GBuffer("PluginSettings"), GBuffer("BleedChoice"))), "BleedUseDocSettingsSet");
    EXPECT_EQ(Text(prefs.Get(GBuffer("PluginSettings"), GBuffer("PrintSpreads"))), "true");

    // The job options lie in a new private folder right below the
    // temporary folder, keeping their path inside the archive.
    const std::filesystem::path extracted(Native(jobOptions));
    EXPECT_EQ(extracted.filename(), "Press.joboptions");
    EXPECT_EQ(extracted.parent_path().filename(), "PrinterFiles");
    // The extraction folder is two levels above the file, with PrinterFiles in between, and sits
    // directly in the registered temporary folder.
    const std::filesystem::path folder = extracted.parent_path().parent_path();
    EXPECT_EQ(folder.parent_path(), std::filesystem::path(fTemp));
    EXPECT_EQ(folder.filename().string().size(), 5u);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // Only the permission bits are compared: the folder has mode 0700, so only its owner can enter
    // it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second request extracts into a folder of its own; the check-only
    // extraction of the export goes again on request.
    GPathName again;
    // A second extraction goes into a new folder, so two folders now sit in the temporary folder.
    ASSERT_TRUE(DEZarizoTools::GetJobOptionsFile(Utf8("Proof Desk"), again));
    EXPECT_NE(Native(again), Native(jobOptions));
    EXPECT_EQ(TempItems().size(), 2u);
    // Removing through the file's path takes away the second folder and leaves the first one in
    // place.
    EXPECT_TRUE(DEZarizoTools::RemoveExtractionFolder(again));
    EXPECT_EQ(TempItems(), std::set<std::string> {folder.filename().string()});

    // Nothing outside the extraction folders is removed that way.
    ASSERT_TRUE(testsupport::WriteFile(fSandbox.Path("keep.joboptions"), "x"));
    // Neither a file outside the temporary folder nor the temporary folder itself is accepted for
    // removal.
    EXPECT_FALSE(DEZarizoTools::RemoveExtractionFolder(GPathName(Utf8(fSandbox.Path("keep.joboptions")))));
    EXPECT_FALSE(DEZarizoTools::RemoveExtractionFolder(GPathName(Utf8(fTemp))));
    EXPECT_TRUE(std::filesystem::exists(fSandbox.Path("keep.joboptions")));
    // Nor a folder of the name's form that others may enter, or of five
    // letters.
    for (const std::string name : {"97531", "abcde"}) {
        const std::string other = fTemp + "/" + name + "/PrinterFiles";
        std::filesystem::create_directories(other);
        std::filesystem::permissions(fTemp + "/" + name, std::filesystem::perms::owner_all
            | (name == "97531" ? std::filesystem::perms::others_exec : std::filesystem::perms::none));
        ASSERT_TRUE(testsupport::WriteFile(other + "/x.joboptions", "x"));
        EXPECT_FALSE(DEZarizoTools::RemoveExtractionFolder(GPathName(Utf8(other + "/x.joboptions"))));
        EXPECT_EQ(testsupport::ReadFile(other + "/x.joboptions"), "x");
    }

    // Unknown and empty names find nothing and set the build to 0.
    for (const std::string& name : {std::string("Nobody"), std::string()}) {
        GPathName untouched(Utf8("/untouched"));
        build = 12;
        // For an unknown or empty name, the build is reset from 12 to 0 and the path stays as it
        // was. The problem is reported as cNoOstrelet.
        EXPECT_FALSE(DEZarizoTools::GetProjectProperties(Utf8(name), untouched, prefs, build, &problem));
        EXPECT_EQ(build, 0);
        EXPECT_EQ(problem, Problem::cNoOstrelet);
        EXPECT_EQ(Native(untouched), "/untouched");
        EXPECT_FALSE(DEZarizoTools::GetJobOptionsFile(Utf8(name), untouched));
    }
}

// One archive per case; `jobOptions` is the expected path below the
// extraction folder ("" when the path stays untouched).
TEST_F(DEZarizoToolsTest, ReadsWhatAContextArchiveHoldsAndNamesWhatIsWrong)
{
    const std::string pw = Password();
    const std::string prefs = testsupport::PluginSettingsText({{"UserSettings", "true"}});
    ZipEntry damagedPrefs = ZipEntry::File("Project/Project.prefs", prefs, 0644);
    // The forced CRC makes the stored checksum of the settings entry disagree with its contents,
    // which must be reported as cSettingsDamaged instead of being read.
    damagedPrefs.fForcedCrc = 0x12345678;

    // In the "last job options" case, the archive holds A, then Deep/B, then the settings, then C.
    // Once the settings come, both parts are found and the latest job options seen so far, B, is
    // taken; C is never used. ExtractFileToTemp stops at the first match, A.
    struct Case {
        const char* label;
        std::optional<std::vector<ZipEntry>> entries;  // none: no archive at all
        bool result;
        Problem problem;
        std::string jobOptions;
        bool settingsRead;
        std::string firstJobOptions;  // what ExtractFileToTemp gives ("" for false)
    } cases[] = {
        {"both parts",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw),
                                ZipEntry::File("Project/Project.prefs", prefs, 0644, pw)},
         true, Problem::cNone, "PrinterFiles/A.joboptions", true, "PrinterFiles/A.joboptions"},
        {"job options only",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw)},
         false, Problem::cSettingsMissing, "PrinterFiles/A.joboptions", false, "PrinterFiles/A.joboptions"},
        {"empty settings entry",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw),
                                ZipEntry::File("Project/Project.prefs", "", 0644, pw)},
         false, Problem::cSettingsMissing, "PrinterFiles/A.joboptions", false, "PrinterFiles/A.joboptions"},
        {"settings only", std::vector<ZipEntry> {ZipEntry::File("Project/Project.prefs", prefs, 0644, pw)},
         false, Problem::cJobOptionsMissing, "", true, ""},
        {"wrong-case settings name",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw),
                                ZipEntry::File("project/Project.prefs", prefs, 0644, pw)},
         false, Problem::cSettingsMissing, "PrinterFiles/A.joboptions", false, "PrinterFiles/A.joboptions"},
        {"backslash after PrinterFiles",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles\\A.joboptions", "A", 0644, pw),
                                ZipEntry::File("Project/Project.prefs", prefs, 0644, pw)},
         false, Problem::cJobOptionsMissing, "", true, ""},
        {"folder entry first",
         std::vector<ZipEntry> {ZipEntry::Folder("PrinterFiles/"),
                                ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw),
                                ZipEntry::File("Project/Project.prefs", prefs, 0644, pw)},
         true, Problem::cNone, "PrinterFiles/A.joboptions", true, "PrinterFiles/A.joboptions"},
        {"the last job options before both are found decide",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw),
                                ZipEntry::File("Deep/PrinterFiles/B.joboptions", "B", 0644, pw),
                                ZipEntry::File("Project/Project.prefs", prefs, 0644, pw),
                                ZipEntry::File("PrinterFiles/C.joboptions", "C", 0644, pw)},
         true, Problem::cNone, "Deep/PrinterFiles/B.joboptions", true, "PrinterFiles/A.joboptions"},
        {"damaged settings",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw), damagedPrefs},
         false, Problem::cSettingsDamaged, "PrinterFiles/A.joboptions", false, "PrinterFiles/A.joboptions"},
        {"names leading outside",
         std::vector<ZipEntry> {ZipEntry::File("PrinterFiles/../../../escaped.joboptions", "X", 0644, pw),
                                ZipEntry::File("/abs/PrinterFiles/escaped.joboptions", "X", 0644, pw),
                                ZipEntry::File("Project/Project.prefs", prefs, 0644, pw)},
         false, Problem::cNameRefused, "", true, ""},
        {"only folder entries hold the names",
         std::vector<ZipEntry> {ZipEntry::Folder("PrinterFiles/"), ZipEntry::Folder("Project/Project.prefs/")},
         false, Problem::cJobOptionsMissing, "", false, ""},
        {"not an archive", std::nullopt, false, Problem::cArchiveMissing, "", false, ""},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // When a case has no entries, the archive path names a file that never exists.
        const std::string archive = c.entries ? Archive(*c.entries) : fSandbox.Path("missing.zip");
        const std::set<std::string> before = TempItems();

        // The "/untouched" path and the "before" setting show exactly what a failing call leaves
        // alone.
        GPathName jobOptions(Utf8("/untouched"));
        GPrefMemoryModule module;
        module.Set(GBuffer("PluginSettings"), GBuffer("UserSettings"), Utf8("before"));
        Problem problem = Problem::cNone;
        EXPECT_EQ(DEZarizoTools::GetProjectProperties(GPathName(Utf8(archive)), jobOptions, module, &problem),
                  c.result);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(Text(module.Get(GBuffer("PluginSettings"), GBuffer("UserSettings"))),
                  c.settingsRead ? "true" : "before");
        std::set<std::string> after = TempItems();
        if (c.jobOptions.empty()) {
            EXPECT_EQ(Native(jobOptions), "/untouched");
            // Nothing delivered: no folder left behind.
            EXPECT_EQ(after, before);
        } else {
            const std::string path = Native(jobOptions);
            // The returned path must start with the temporary folder and a slash.
            ASSERT_EQ(path.compare(0, fTemp.size() + 1, fTemp + "/"), 0) << path;
            // fTemp.size() + 7 skips the slash, the five-character folder name and the next slash.
            // For fTemp "/s/t" and the path "/s/t/ab123/PrinterFiles/A.joboptions", substr(11)
            // gives "PrinterFiles/A.joboptions".
            EXPECT_EQ(path.substr(fTemp.size() + 7), c.jobOptions);
            // Exactly one new folder is kept for the delivered job options.
            EXPECT_EQ(after.size(), before.size() + 1);
        }

        GPathName first(Utf8("/untouched"));
        const std::set<std::string> beforeFirst = TempItems();
        // ExtractFileToTemp returns true only when it finds job options, and it needs no settings
        // entry to do so.
        EXPECT_EQ(DEZarizoTools::ExtractFileToTemp(GPathName(Utf8(archive)), first), !c.firstJobOptions.empty());
        if (c.firstJobOptions.empty()) {
            EXPECT_EQ(Native(first), "/untouched");
            EXPECT_EQ(TempItems(), beforeFirst);
        } else {
            EXPECT_EQ(Native(first).substr(fTemp.size() + 7), c.firstJobOptions);
        }
    }
    // A file that is no archive at all.
    const std::string junk = fSandbox.Path("junk.zip");
    // The file starts with the zip signature "PK" but holds no valid archive structure.
    ASSERT_TRUE(testsupport::WriteFile(junk, "PK but not really an archive"));
    const std::set<std::string> before = TempItems();
    GPathName jobOptions;
    GPrefMemoryModule module;
    Problem problem = Problem::cNone;
    EXPECT_FALSE(DEZarizoTools::GetProjectProperties(GPathName(Utf8(junk)), jobOptions, module, &problem));
    EXPECT_EQ(problem, Problem::cNotAnArchive);
    EXPECT_FALSE(DEZarizoTools::ExtractFileToTemp(GPathName(Utf8(junk)), jobOptions, &problem));
    EXPECT_EQ(problem, Problem::cNotAnArchive);
    // Neither call left a folder behind for the file that is not an archive.
    EXPECT_EQ(TempItems(), before);

    // An archive whose last entry has no header to read (its extra field
    // runs past the end of the file) is damaged, whatever came before it:
    // nothing is delivered from it.
    const ZipEntry jobOptionsEntry = ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, pw);
    const ZipEntry settingsEntry = ZipEntry::File("Project/Project.prefs", prefs, 0644, pw);
    for (const auto& entries : {std::vector<ZipEntry> {jobOptionsEntry, settingsEntry},
                                std::vector<ZipEntry> {settingsEntry, jobOptionsEntry}}) {
        SCOPED_TRACE(entries.back().fName + " damaged");
        const std::string damaged = Archive(entries);
        // The fixture damages the archive on disk so that the header of its last entry cannot be
        // read.
        ASSERT_TRUE(testsupport::RunLastExtraFieldPastTheEnd(damaged));
        GPathName untouched(Utf8("/untouched"));
        // The module is shared across both rounds, so the marker value is set again for each
        // round.
        module.Set(GBuffer("PluginSettings"), GBuffer("UserSettings"), Utf8("before"));
        problem = Problem::cNone;
        EXPECT_FALSE(DEZarizoTools::GetProjectProperties(GPathName(Utf8(damaged)), untouched, module, &problem));
        // A damaged last entry makes the whole archive count as not an archive, even though an
        // earlier entry could be read.
        EXPECT_EQ(problem, Problem::cNotAnArchive);
        EXPECT_EQ(Native(untouched), "/untouched");
        EXPECT_EQ(Text(module.Get(GBuffer("PluginSettings"), GBuffer("UserSettings"))), "before");
        EXPECT_EQ(TempItems(), before);
        // ExtractFileToTemp is checked only in the order where the job options entry is itself the
        // damaged last one.
        if (entries.back().fName == jobOptionsEntry.fName) {
            EXPECT_FALSE(DEZarizoTools::ExtractFileToTemp(GPathName(Utf8(damaged)), untouched, &problem));
            EXPECT_EQ(problem, Problem::cNotAnArchive);
            EXPECT_EQ(TempItems(), before);
        }
    }

    // Nothing was written outside the extraction folders.
    EXPECT_FALSE(std::filesystem::exists(fSandbox.Path("escaped.joboptions")));
    EXPECT_FALSE(std::filesystem::exists(fSandbox.Path("global-temp/escaped.joboptions")));
}

// The job-options path handed back is the file the reader wrote, whatever
// the entry name held (an accented letter is written decomposed, a backslash
// makes a folder), and a folder entry first is no job options.
TEST_F(DEZarizoToolsTest, TheJobOptionsPathIsTheFileTheReaderWrote)
{
    const std::string pw = Password();
    const std::string prefs = testsupport::PluginSettingsText({{"UserSettings", "true"}});
    // One name has an accented letter, one has a backslash after PrinterFiles/, and one is plain.
    for (const std::string& name : {std::string("PrinterFiles/\xC3\xA9preuve.joboptions"),
             std::string("PrinterFiles/a\\b.joboptions"), std::string("PrinterFiles/Plain.joboptions")}) {
        SCOPED_TRACE(name);
        // A folder entry comes first, so the job options must be taken from the file entry and not
        // from that folder entry.
        const std::string archive = Archive({ZipEntry::Folder("PrinterFiles/"),
            ZipEntry::File(name, "the job options", 0644, pw), ZipEntry::File("Project/Project.prefs", prefs, 0644, pw)});
        GPathName jobOptions;
        GPrefMemoryModule module;
        ASSERT_TRUE(DEZarizoTools::GetProjectProperties(GPathName(Utf8(archive)), jobOptions, module));
        // The returned path is read as it is, not rebuilt from the entry name, because the file on
        // disk may be named differently from the entry.
        EXPECT_EQ(testsupport::ReadFile(Native(jobOptions)), "the job options") << Native(jobOptions);
        GPathName first;
        ASSERT_TRUE(DEZarizoTools::ExtractFileToTemp(GPathName(Utf8(archive)), first));
        EXPECT_EQ(testsupport::ReadFile(Native(first)), "the job options") << Native(first);
    }
}

TEST_F(DEZarizoToolsTest, TheArchivePasswordIsASettingAndNeverReported)
{
    const std::string builtIn = Password();
    // The built-in password must exist, and it is at most 14 bytes long.
    ASSERT_FALSE(builtIn.empty());
    EXPECT_LE(builtIn.size(), 14u);

    // The built-in password is the wrong one here: chosen so that it fails
    // the check byte of both entries (test archives are the same on every
    // run), it is told as a wrong password every time.
    std::string other;
    std::string archive;
    // Candidates start at "Other-Secret-7" and count upward until the built-in password fails the
    // check byte of both entries. Each try writes a new archive, and because test archives are the
    // same on every run, the same candidate wins each time.
    for (int i = 7; other.empty(); ++i) {
        const std::string candidate = "Other-Secret-" + std::to_string(i);
        archive = Archive({ZipEntry::File("PrinterFiles/A.joboptions", "A", 0644, candidate),
                           ZipEntry::File("Project/Project.prefs", testsupport::PluginSettingsText({{"Trim", "true"}}),
                                          0644, candidate)});
        if (testsupport::ZipPasswordCheckResults(archive, builtIn) == std::vector<bool> {false, false})
            other = candidate;
    }
    // The logger is created before any archive is read, so it records every report the reader
    // makes from here on.
    RecordingLog log;
    GPathName jobOptions;
    GPrefMemoryModule prefs;
    Problem problem = Problem::cNone;
    EXPECT_FALSE(DEZarizoTools::GetProjectProperties(GPathName(Utf8(archive)), jobOptions, prefs, &problem));
    // The archive is encrypted with the other password, so the built-in one is reported as
    // cWrongPassword.
    EXPECT_EQ(problem, Problem::cWrongPassword);

    // Setting the environment value makes Password() and the reader use the other password from
    // now on.
    fSandbox.SetEnv(DEZarizoTools::kArchivePasswordSetting, other);
    EXPECT_EQ(Password(), other);
    EXPECT_TRUE(DEZarizoTools::GetProjectProperties(GPathName(Utf8(archive)), jobOptions, prefs, &problem));
    EXPECT_EQ(Text(prefs.Get(GBuffer("PluginSettings"), GBuffer("Trim"))), "true");

    // An Ostrelet world built under the setting uses the same password.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof Desk", "GUID-PROOF", 1, "")}));
    GPathName fromWorld;
    EXPECT_TRUE(DEZarizoTools::GetJobOptionsFile(Utf8("Proof Desk"), fromWorld));

    // The reader did log something, yet neither password appears anywhere in the logged text.
    EXPECT_FALSE(log.fText.empty());
    EXPECT_EQ(log.fText.find(other), std::string::npos);
    EXPECT_EQ(log.fText.find(builtIn), std::string::npos);
}

TEST_F(DEZarizoToolsTest, OutputFolderAndAnAnnouncementWithoutListeners)
{
    GPathName out;
    DEZarizoTools::GetOutputPDFPath(out);
    GString logon;
    PSystem::GetLogonName(logon);
    // The output folder is the user's logon name inside the registered temporary folder.
    EXPECT_EQ(Native(out), fTemp + "/" + Text(logon));
    // No Ostrelet is listening in this test, so the announcement returns false.
    EXPECT_FALSE(DEZarizoTools::NotifyPrinterProcessor(Utf8("Proof Desk"), GPathName(Utf8(fTemp + "/a.pdf"))));
}

} // namespace
