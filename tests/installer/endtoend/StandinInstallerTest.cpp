// The installer pane's bundle run by the stand-in Installer as a separate
// process over sandboxed volumes holding installations of the host: what it
// finds, browsing, its alerts, the link going forward makes on the volume
// and the choice kept going back. The transcript tells what happened.
#include "BinaryPlistBytes.h"
#include "BundleFixtures.h"
#include "ChildProcess.h"
#include "InstallerScript.h"
#include "PythonPlists.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::MakeAppBundle;
using testsupport::MakeFolders;

const char cAppName[] = "Adobe InDesign 2023.app";
const char cLinkName[] = "InDesignCC2023";

// A run's transcript, as records of fields.
struct Transcript {
    std::vector<std::vector<std::string>> fRecords;

    // The fields after the kind of every record of that kind.
    std::vector<std::vector<std::string>> All(const std::string& kind) const
    {
        std::vector<std::vector<std::string>> found;
        for (const auto& record : fRecords) {
            if (!record.empty() && record.front() == kind)
                found.emplace_back(record.begin() + 1, record.end());
        }
        return found;
    }
    // The first field of the last record of that kind; empty when none.
    std::string Last(const std::string& kind) const
    {
        const auto all = All(kind);
        return all.empty() || all.back().empty() ? std::string() : all.back().front();
    }
    bool Has(const std::string& kind) const { return !All(kind).empty(); }
};

class StandinInstallerTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fVolume = fSandbox.Path("Volumes/Mac Disk é");
        ASSERT_TRUE(MakeFolders(fVolume + "/Applications"));
        fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", fVolume);
        fSandbox.SetEnv("OSTREL_LANGUAGES", "en");
    }

    // An installation: the folder holding the application; returns the folder.
    std::string Install(const std::string& folder)
    {
        MakeAppBundle(folder + "/" + cAppName);
        return folder;
    }

    // Runs the stand-in Installer with the script; the exit status. What it
    // writes to standard output and error goes to fOutput. Its watchdog
    // ends a run that takes longer with status 3; one that outlives that
    // too is killed and gives -1.
    int RunInstaller(
        const std::string& script, const std::vector<std::string>& more = {}, int watchdogSeconds = 60)
    {
        const std::string scriptPath = fSandbox.Path("steps.txt");
        EXPECT_TRUE(testsupport::WriteFile(scriptPath, script));
        const std::string transcriptPath = fSandbox.Path("transcript.txt");
        ::unlink(transcriptPath.c_str());
        std::vector<std::string> args {"--bundle", PICKWELL_BUNDLE_PATH, "--volume", fVolume, "--script", scriptPath,
            "--transcript", transcriptPath, "--timeout", std::to_string(watchdogSeconds)};
        args.insert(args.end(), more.begin(), more.end());
        const int status = testsupport::RunToEnd(STANDIN_INSTALLER_PATH, args, fOutput, watchdogSeconds * 2000);
        fTranscript = Transcript();
        std::ifstream in(transcriptPath);
        std::string line;
        while (std::getline(in, line))
            fTranscript.fRecords.push_back(TranscriptFields(line));
        return status;
    }

    std::string LinkTarget(const std::string& volume) const
    {
        char text[4096];
        const ssize_t length = ::readlink((volume + "/private/tmp/" + cLinkName).c_str(), text, sizeof text);
        return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
    }

    std::string fVolume;
    Transcript fTranscript;
    std::string fOutput;
};

TEST_F(StandinInstallerTest, ListsTheInstallationsAndLinksTheFirstGoingForward)
{
    const std::string first = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string second = Install(fVolume + "/Users/Shared/InDesign Zweit");

    ASSERT_EQ(RunInstaller("enter\nforward\n"), 0);
    EXPECT_EQ(fTranscript.Last("title"), "Choose InDesign CC 2023");
    EXPECT_EQ(fTranscript.All("items").front(),
        (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));
    EXPECT_EQ(fTranscript.Last("shown"), first);
    EXPECT_EQ(fTranscript.Last("left"), "yes");
    EXPECT_EQ(fTranscript.Last("PPATH"), first);
    EXPECT_EQ(fTranscript.All("link"),
        (std::vector<std::vector<std::string>> {{fVolume + "/private/tmp/" + cLinkName, first}}));
    EXPECT_EQ(LinkTarget(fVolume), first);
    EXPECT_FALSE(fTranscript.Has("alert"));
    EXPECT_EQ(fTranscript.Last("end"), "0");
}

TEST_F(StandinInstallerTest, BrowsingShowsItsAlertsAndAddsANewInstallation)
{
    const std::string listed = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string browsed = Install(fSandbox.Path("Other Disk/Programme/InDesign Kopie"));
    testsupport::WriteFile(fVolume + "/notes.txt", "not an application");
    ASSERT_EQ(::symlink((fVolume + "/Applications").c_str(), fSandbox.Path("Shortcut").c_str()), 0);

    const std::string script = "enter\n"
                               "browse \"" + fVolume + "/notes.txt\"\n"
                               "alert ok\n"
                               "browse \"" + fSandbox.Path("Shortcut") + "/Adobe InDesign 2023/" + cAppName + "\"\n"
                               "alert ok\n"
                               "browse cancel\n"
                               "browse \"" + browsed + "/" + cAppName + "\"\n"
                               "forward\n";
    ASSERT_EQ(RunInstaller(script), 0);
    EXPECT_EQ(fTranscript.All("alert"),
        (std::vector<std::vector<std::string>> {
            {"Error", "The chosen item is not InDesign CC 2023. Please choose the InDesign CC 2023 application.",
                "answered"},
            {"Warning", "This installation of InDesign CC 2023 is already in the list.", "answered"}}));
    EXPECT_EQ(fTranscript.All("items").back(),
        (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));
    EXPECT_EQ(fTranscript.Last("selected"), "1");
    EXPECT_EQ(fTranscript.Last("PPATH"), browsed);
    EXPECT_EQ(LinkTarget(fVolume), browsed);
    EXPECT_EQ(fTranscript.All("panel").size(), 4u);
}

TEST_F(StandinInstallerTest, GoingBackKeepsTheChoiceAndLinksNothing)
{
    Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string second = Install(fVolume + "/Applications/InDesign Zweit");

    ASSERT_EQ(RunInstaller("enter\nselect 1\nback\n"), 0);
    EXPECT_EQ(fTranscript.Last("left"), "yes");
    EXPECT_EQ(fTranscript.Last("PPATH"), second);
    EXPECT_FALSE(fTranscript.Has("link"));
    struct stat info;
    EXPECT_NE(::lstat((fVolume + "/private").c_str(), &info), 0);

    // Back and in again: the list and the choice stay, and forward links it.
    ASSERT_EQ(RunInstaller("enter\nselect 1\nback\nenter\nforward\n"), 0);
    const auto selected = fTranscript.All("selected");
    ASSERT_EQ(selected.size(), 5u);
    EXPECT_EQ(selected[3], std::vector<std::string> {"1"});
    EXPECT_EQ(fTranscript.Last("PPATH"), second);
    EXPECT_EQ(LinkTarget(fVolume), second);
}

TEST_F(StandinInstallerTest, WithoutAnInstallationOnlyGoingBackIsAllowed)
{
    ASSERT_EQ(RunInstaller("enter\nforward\nalert ok\nback\n"), 0);
    EXPECT_EQ(fTranscript.All("alert"),
        (std::vector<std::vector<std::string>> {{"Error",
            "No installation of InDesign CC 2023 is selected. Please choose one from the list, or click “Browse…” "
            "to find it.",
            "answered"}}));
    EXPECT_EQ(fTranscript.All("left"), (std::vector<std::vector<std::string>> {{"no"}, {"yes"}}));
    EXPECT_FALSE(fTranscript.Has("PPATH"));
    EXPECT_FALSE(fTranscript.Has("link"));

    // An alert the script did not expect fails the run, and a step left over too.
    EXPECT_EQ(RunInstaller("enter\nforward\n"), 3);
    EXPECT_EQ(fTranscript.All("alert").front().back(), "unexpected");
    EXPECT_EQ(RunInstaller("enter\nalert ok\n"), 3);

    // What the section's dictionary held before stays when nothing is chosen.
    EXPECT_EQ(RunInstaller("enter\nback\n", {"--shared", "PPATH=/Volumes/Old Disk/Applications"}), 0);
    EXPECT_EQ(fTranscript.Last("PPATH"), "/Volumes/Old Disk/Applications");
}

TEST_F(StandinInstallerTest, TheLinkStaysOnTheVolume)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string victim = fSandbox.Path("victim");
    ASSERT_TRUE(MakeFolders(victim));
    ASSERT_TRUE(MakeFolders(fVolume + "/private"));
    ASSERT_EQ(::symlink(victim.c_str(), (fVolume + "/private/tmp").c_str()), 0);

    ASSERT_EQ(RunInstaller("enter\nforward\nalert ok\n"), 0);
    EXPECT_EQ(fTranscript.All("alert").front().front(), "Error");
    EXPECT_EQ(fTranscript.Last("left"), "no");
    EXPECT_FALSE(fTranscript.Has("link"));
    struct stat info;
    EXPECT_NE(::lstat((victim + "/" + cLinkName).c_str(), &info), 0);

    // With the planted link gone, the user tries again.
    ASSERT_EQ(::unlink((fVolume + "/private/tmp").c_str()), 0);
    ASSERT_EQ(RunInstaller("enter\nforward\n"), 0);
    EXPECT_EQ(LinkTarget(fVolume), installation);
}

TEST_F(StandinInstallerTest, TheStartupVolumeIsTheLocalRoot)
{
    const std::string root = fSandbox.LocalRoot();
    const std::string installation = Install(root + "/Applications/Adobe InDesign 2023");
    fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", root + "/Applications");
    fVolume = "/";

    ASSERT_EQ(RunInstaller("enter\nforward\n"), 0);
    EXPECT_EQ(fTranscript.Last("PPATH"), installation);
    EXPECT_EQ(LinkTarget(root), installation);
    EXPECT_EQ(fTranscript.All("link").front().front(), root + "/private/tmp/" + cLinkName);
}

TEST_F(StandinInstallerTest, AFifoOnTheVolumeBlocksNothing)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string trap = MakeAppBundle(fVolume + "/Applications/InDesign Trap/" + cAppName);
    ASSERT_EQ(::unlink((trap + "/Contents/Info.plist").c_str()), 0);
    ASSERT_EQ(::mkfifo((trap + "/Contents/Info.plist").c_str(), 0600), 0);

    ASSERT_EQ(RunInstaller("enter\nforward\n"), 0);
    EXPECT_EQ(fTranscript.All("items").front(), std::vector<std::string> {"InDesign CC 2023"});
    EXPECT_EQ(LinkTarget(fVolume), installation);
}

// An information file made by printf with a NUL byte inside a text: the
// bundle is damaged and left out, whether the index or the pane's own scan
// of the volume meets it, and browsing to it is refused.
TEST_F(StandinInstallerTest, ABundleWhoseInformationHoldsANulByteIsLeftOut)
{
    const std::string good = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string damaged = Install(fVolume + "/Applications/InDesign Kaputt") + "/" + cAppName;
    std::string output;
    ASSERT_EQ(testsupport::RunToEnd("/bin/sh",
                  {"-c", "printf '%s\\000%s' \"$1\" \"$2\" > \"$0\"", damaged + "/Contents/Info.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundleExecutable</key><string>App</string>"
                      "<key>CFBundleIdentifier</key><string>com.adobe.InDesign",
                      "</string><key>CFBundleVersion</key><string>18000</string>"
                      "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n"},
                  output),
        0)
        << output;
    ASSERT_NE(testsupport::ReadFile(damaged + "/Contents/Info.plist").find(std::string("InDesign\0</string>", 18)),
        std::string::npos);
    const std::string emptyIndex = fSandbox.Path("empty index");
    ASSERT_TRUE(MakeFolders(emptyIndex));

    for (const std::string& index : {fVolume, emptyIndex}) {
        SCOPED_TRACE(index);
        fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", index);
        ASSERT_EQ(RunInstaller("enter\nbrowse \"" + damaged + "\"\nalert ok\nforward\n"), 0) << fOutput;
        EXPECT_EQ(fTranscript.All("items").front(), std::vector<std::string> {"InDesign CC 2023"});
        EXPECT_EQ(fTranscript.All("alert").size(), 1u);
        EXPECT_EQ(fTranscript.All("alert").front().front(), "Error");
        EXPECT_EQ(fTranscript.Last("PPATH"), good);
        EXPECT_EQ(LinkTarget(fVolume), good);
    }
}

const char cIdentifierKey[] = "CFBundleIdentifier";
const char cIdentifier[] = "com.adobe.InDesign";

// An installation's information as XML: the identifier under `key` with
// `identifier`, the other entries of a good installation, and `more`.
std::string XmlInfo(const std::string& key, const std::string& identifier, const std::string& more = "")
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>CFBundleExecutable</key><string>App</string>";
    const std::string rest = "<key>CFBundleVersion</key><string>18000</string>"
                             "<key>CFBundlePackageType</key><string>APPL</string>";
    return head + "<key>" + key + "</key><string>" + identifier + "</string>" + rest + more
        + "</dict></plist>\n";
}

using BinaryEntries = std::vector<std::pair<size_t, size_t>>;

// The same as a binary list written byte by byte; `more` adds entries.
std::string BinaryInfo(const std::string& key, const std::string& identifier,
    const std::function<void(testsupport::BinaryPlistBytes&, BinaryEntries&)>& more = nullptr)
{
    testsupport::BinaryPlistBytes list;
    BinaryEntries entries {{list.Text("CFBundleExecutable"), list.Text("App")},
        {list.Text(key), list.Text(identifier)}, {list.Text("CFBundleVersion"), list.Text("18000")},
        {list.Text("CFBundlePackageType"), list.Text("APPL")}};
    if (more)
        more(list, entries);
    return list.Bytes(list.Dict(entries));
}

// A NUL inside a key or a text of an information file, in every form and
// at any depth: the bundle is damaged and left out, whether the index or
// the pane's own scan meets it, and browsing to it is refused; the good
// installation beside it is listed and linked. A UTF-16 key holding U+0000
// ended the Installer with an abort; a key or one-byte text cut short at
// the NUL made an installation of the bundle.
TEST_F(StandinInstallerTest, ABundleWithANulInAnyKeyOrTextOfItsInformationIsLeftOut)
{
    using testsupport::BinaryPlistBytes;
    const std::string nul(1, '\0');
    const std::string key = cIdentifierKey;
    const std::string identifier = cIdentifier;
    const struct {
        const char* label;
        std::string info;
        bool installation; // no NUL: the bundle is one
    } cases[] = {
        {"XML key", XmlInfo(key + nul + "junk", identifier), false},
        {"XML nested key",
            XmlInfo(key, identifier,
                "<key>LSEnvironment</key><dict><key>A" + nul + "B</key><string>1</string></dict>"),
            false},
        {"binary one-byte key", BinaryInfo(key + nul + "junk", identifier), false},
        {"binary one-byte text", BinaryInfo(key, identifier + nul + ".evil"), false},
        {"binary UTF-16 key",
            BinaryInfo(key, identifier,
                [&](BinaryPlistBytes& list, BinaryEntries& entries) {
                    entries.emplace_back(list.Text("CFBundleName" + nul + "\xC3\xA9"), list.Text("InDesign"));
                }),
            false},
        {"binary UTF-16 text", BinaryInfo(key, identifier + nul + "\xC3\xA9"), false},
        {"binary text in an array",
            BinaryInfo(key, identifier,
                [&](BinaryPlistBytes& list, BinaryEntries& entries) {
                    entries.emplace_back(list.Text("LSArchitecturePriority"),
                        list.Array({list.Text("x86_64"), list.Text("arm64" + nul)}));
                }),
            false},
        {"binary UTF-16 nested key",
            BinaryInfo(key, identifier,
                [&](BinaryPlistBytes& list, BinaryEntries& entries) {
                    entries.emplace_back(list.Text("LSEnvironment"),
                        list.Dict({{list.Text("A" + nul + "\xC3\xA9"), list.Text("1")}}));
                }),
            false},
        // The same kinds of entries without the NUL.
        {"binary without a NUL",
            BinaryInfo(key, identifier,
                [&](BinaryPlistBytes& list, BinaryEntries& entries) {
                    entries.emplace_back(
                        list.Text("CFBundleName \xC3\xA9"), list.Text("InDesign \xE2\x98\xBA"));
                    entries.emplace_back(
                        list.Text("LSEnvironment"), list.Dict({{list.Text("A\xC3\xA9"), list.Text("1")}}));
                    entries.emplace_back(
                        list.Text("LSArchitecturePriority"), list.Array({list.Text("arm64")}));
                }),
            true},
    };
    const std::string good = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string damaged = Install(fVolume + "/Applications/InDesign Kaputt") + "/" + cAppName;
    const std::string emptyIndex = fSandbox.Path("empty index");
    ASSERT_TRUE(MakeFolders(emptyIndex));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(testsupport::WriteFile(damaged + "/Contents/Info.plist", c.info));
        for (const std::string& index : {fVolume, emptyIndex}) {
            SCOPED_TRACE(index);
            fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", index);
            ::unlink((fVolume + "/private/tmp/" + cLinkName).c_str());
            if (c.installation) {
                ASSERT_EQ(RunInstaller("enter\nforward\n"), 0) << fOutput;
                EXPECT_EQ(fTranscript.All("items").front(),
                    (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));
            } else {
                ASSERT_EQ(RunInstaller("enter\nbrowse \"" + damaged + "\"\nalert ok\nforward\n"), 0)
                    << fOutput;
                EXPECT_EQ(fTranscript.All("items").front(), std::vector<std::string> {"InDesign CC 2023"});
                EXPECT_EQ(fTranscript.All("alert"),
                    (std::vector<std::vector<std::string>> {{"Error",
                        "The chosen item is not InDesign CC 2023. Please choose the InDesign CC 2023 "
                        "application.",
                        "answered"}}));
            }
            EXPECT_EQ(fTranscript.Last("PPATH"), good);
            EXPECT_EQ(LinkTarget(fVolume), good);
        }
    }
}

// Information files python3 makes that libplist would take apart without
// end: 24 levels of a list holding the level below twice, a few hundred
// bytes that libplist built 2^25 objects from (time and memory doubling
// with each level); arrays and dictionaries nested 100,000 deep or more,
// binary ones crashing its recursive reader and XML ones its recursive
// freeing of the tree, also of an unfinished one; a text of 64 KiB referred
// to 60,000 times; 70,000 XML keys of one hash, each compared with those
// before it; and a reference cycle. The bundle is damaged and left out at
// once, browsing to it is refused, and the good installation beside it is
// listed and linked: the Installer ends by itself well within its watchdog.
TEST_F(StandinInstallerTest, ABundleWhoseInformationWouldOverwhelmItsReaderIsLeftOutAtOnce)
{
    const struct {
        const char* shape;
        long count;
    } cases[] = {
        {"shared-arrays", 24},
        {"shared-dicts", 24},
        {"nested-arrays", 100000},
        {"nested-dicts", 100000},
        {"xml-nested-arrays", 100000},
        {"xml-nested-dicts", 100000},
        {"xml-nested-arrays", 270000},
        {"xml-unclosed-dicts", 230000},
        {"text-bytes", 60000L * 65536 + 107},
        {"colliding-keys", 70000},
        {"cycle-array", 0},
    };
    std::vector<testsupport::PythonPlist> lists;
    for (const auto& c : cases)
        lists.push_back({fSandbox.Path("list " + std::to_string(lists.size())), c.shape, c.count});
    std::string output;
    ASSERT_TRUE(testsupport::WritePythonPlists(lists, output)) << output;
    // An Installer that did build what a list describes is ended by the
    // sanitizer before it takes the machine's memory.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    fSandbox.SetEnv("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":hard_rss_limit_mb=3072");
    const std::string good = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string damaged = Install(fVolume + "/Applications/InDesign Kaputt") + "/" + cAppName;
    for (size_t index = 0; index < lists.size(); ++index) {
        SCOPED_TRACE(lists[index].fShape + " " + std::to_string(lists[index].fCount));
        const std::string info = testsupport::ReadFile(lists[index].fPath);
        ASSERT_LE(info.size(), 4u * 1024 * 1024);
        ASSERT_TRUE(testsupport::WriteFile(damaged + "/Contents/Info.plist", info));
        ::unlink((fVolume + "/private/tmp/" + cLinkName).c_str());
        const int status = RunInstaller("enter\nbrowse \"" + damaged + "\"\nalert ok\nforward\n", {}, 15);
        EXPECT_EQ(status, 0) << fOutput;
        if (status != 0)
            continue;
        EXPECT_EQ(fTranscript.All("items").front(), std::vector<std::string> {"InDesign CC 2023"});
        EXPECT_EQ(fTranscript.All("alert"),
            (std::vector<std::vector<std::string>> {{"Error",
                "The chosen item is not InDesign CC 2023. Please choose the InDesign CC 2023 application.",
                "answered"}}));
        EXPECT_EQ(fTranscript.Last("PPATH"), good);
        EXPECT_EQ(LinkTarget(fVolume), good);
    }
}

// Information files just inside each bound, made by python3 and read whole
// by its plistlib: nesting of 512 (binary and XML, arrays and dictionaries),
// 2^16 objects and 2^24 bytes of texts counted for every reference, and a
// dictionary of 4096 keys of one hash. The bundle is an installation, listed
// beside the other and linked when chosen.
TEST_F(StandinInstallerTest, ABundleWhoseInformationIsJustWithinTheBoundsIsAnInstallation)
{
    const struct {
        const char* shape;
        long count;
    } cases[] = {
        {"nested-arrays", 512},
        {"nested-dicts", 512},
        {"xml-nested-arrays", 512},
        {"xml-nested-dicts", 512},
        {"objects", 1L << 16},
        {"text-bytes", 1L << 24},
        {"colliding-keys", 4096},
    };
    std::vector<testsupport::PythonPlist> lists;
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        lists.push_back({fSandbox.Path("list " + std::to_string(lists.size())), c.shape, c.count});
        paths.push_back(lists.back().fPath);
    }
    std::string output;
    ASSERT_TRUE(testsupport::WritePythonPlists(lists, output)) << output;
    EXPECT_EQ(testsupport::PythonPlistViews(paths),
        std::vector<std::string>(paths.size(),
            "read CFBundleExecutable CFBundleIdentifier CFBundlePackageType CFBundleVersion LSExtra"));
    const std::string good = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string bounded = Install(fVolume + "/Applications/InDesign Grenzfall");
    for (size_t index = 0; index < lists.size(); ++index) {
        SCOPED_TRACE(lists[index].fShape + " " + std::to_string(lists[index].fCount));
        ASSERT_TRUE(testsupport::WriteFile(
            bounded + "/" + cAppName + "/Contents/Info.plist", testsupport::ReadFile(lists[index].fPath)));
        ::unlink((fVolume + "/private/tmp/" + cLinkName).c_str());
        const int status = RunInstaller("enter\nselect 1\nforward\n");
        EXPECT_EQ(status, 0) << fOutput;
        if (status != 0)
            continue;
        EXPECT_EQ(fTranscript.All("items").front(),
            (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));
        EXPECT_EQ(fTranscript.Last("PPATH"), bounded);
        EXPECT_EQ(LinkTarget(fVolume), bounded);
    }
}

// A step the user could not take ends the run with status 3 and its reason
// on standard error, before the steps after it act on the volume; so do an
// alert step left unused and an alert without its step.
TEST_F(StandinInstallerTest, AStepThatCannotBeTakenEndsTheRunWithItsReason)
{
    Install(fVolume + "/Applications/Adobe InDesign 2023");
    Install(fVolume + "/Applications/InDesign Zweit");
    const struct {
        const char* script;
        std::string reason;
        bool left;
    } cases[] = {
        {"enter\nselect 5\nforward\n", "step 2 \"select 5\" cannot be taken: the list holds 2 items", false},
        {"select 0\nenter\nforward\n", "step 1 \"select 0\" cannot be taken: the list holds 0 items", false},
        {"enter\nalert ok\nback\n", "step 2 \"alert ok\" was left unused: no alert came", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(RunInstaller(c.script), 3);
        EXPECT_EQ(fOutput, "StandinInstaller: " + c.reason + "\n");
        EXPECT_EQ(fTranscript.Has("left"), c.left);
        EXPECT_FALSE(fTranscript.Has("link"));
        EXPECT_EQ(fTranscript.Last("end"), "3");
    }
    EXPECT_EQ(fTranscript.All("refused").size(), 0u);
    RunInstaller("enter\nselect 5\nforward\n");
    EXPECT_EQ(fTranscript.All("refused"),
        (std::vector<std::vector<std::string>> {{"select 5", "the list holds 2 items"}}));
    EXPECT_NE(fTranscript.Last("selected"), "5");

    // An alert nobody expected is named with its texts.
    const std::string empty = fSandbox.Path("Volumes/Empty Disk");
    ASSERT_TRUE(MakeFolders(empty));
    fVolume = empty;
    fSandbox.SetEnv("OSTREL_SPOTLIGHT_ROOTS", empty);
    EXPECT_EQ(RunInstaller("enter\nforward\n"), 3);
    EXPECT_EQ(fOutput.rfind("StandinInstaller: an alert came without its step: \"Error\": \"No installation", 0), 0u)
        << fOutput;
}

// With no index setting, every volume's Applications folder is indexed, as
// the system indexes each mounted volume: an installation deep in the
// target volume's Applications, where the pane's own scan does not reach,
// is found.
TEST_F(StandinInstallerTest, TheIndexCoversEveryVolumeByDefault)
{
    ::unsetenv("OSTREL_SPOTLIGHT_ROOTS");
    fVolume = fSandbox.LocalRoot() + "/Volumes/Mac Disk é";
    const std::string installation = Install(fVolume + "/Applications/Adobe/Creative Cloud/Adobe InDesign 2023");

    ASSERT_EQ(RunInstaller("enter\nforward\n"), 0) << fOutput;
    EXPECT_EQ(fTranscript.All("items").front(), std::vector<std::string> {"InDesign CC 2023"});
    EXPECT_EQ(fTranscript.Last("PPATH"), installation);
    EXPECT_EQ(LinkTarget(fVolume), installation);
}

// A relative volume, given as a switch or by a step, is taken from the
// current folder: the link lies on the volume by its absolute path.
TEST_F(StandinInstallerTest, ARelativeVolumeIsTakenFromTheCurrentFolder)
{
    const std::string installation = Install(fVolume + "/Applications/Adobe InDesign 2023");
    const std::string volume = fVolume;
    const struct {
        const char* volumeSwitch;
        const char* script;
    } cases[] = {
        {"./Mac Disk é/", "enter\nforward\n"},
        {"/", "volume \"Mac Disk é\"\nenter\nforward\n"},
    };
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ::unlink((volume + "/private/tmp/" + cLinkName).c_str());
        ASSERT_EQ(::chdir(fSandbox.Path("Volumes").c_str()), 0);
        fVolume = c.volumeSwitch;
        const int status = RunInstaller(c.script);
        ASSERT_EQ(::chdir(saved), 0);
        ASSERT_EQ(status, 0) << fOutput;
        EXPECT_EQ(fTranscript.All("link"),
            (std::vector<std::vector<std::string>> {{volume + "/private/tmp/" + cLinkName, installation}}));
        EXPECT_EQ(LinkTarget(volume), installation);
    }
}

TEST(StandinInstallerSwitches, HelpShowsTheWholeUsageAndAWrongSwitchIsNamed)
{
    for (const char* help : {"--help", "-h"}) {
        std::string output;
        EXPECT_EQ(testsupport::RunToEnd(STANDIN_INSTALLER_PATH, {"--bundle", "x", help}, output), 0);
        EXPECT_EQ(output.rfind("usage: StandinInstaller ", 0), 0u) << output;
        for (const char* part : {"--bundle", "--volume", "--shared", "--script", "--transcript", "--timeout",
                 "--help", "select <index>", "Exit status", "could not be taken", "watchdog"})
            EXPECT_NE(output.find(part), std::string::npos) << part << " missing in\n" << output;
    }
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--frobnicate"}, "unknown switch --frobnicate"},
        {{"--bundle", "x", "--frob", "1"}, "unknown switch --frob"},
        {{}, "--bundle is required"},
        {{"--bundle"}, "--bundle needs a value"},
        {{"--bundle", "x", "--timeout", "abc"}, "--timeout takes a number of seconds from 1, not \"abc\""},
        {{"--bundle", "x", "--timeout", "0"}, "--timeout takes a number of seconds from 1, not \"0\""},
        {{"--bundle", "x", "--timeout", "5s"}, "--timeout takes a number of seconds from 1, not \"5s\""},
        {{"--bundle", "x", "--shared", "PPATH"}, "--shared takes <key>=<value>, not \"PPATH\""},
        {{"--bundle", "x", "--volume", ""}, "--volume needs a path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string output;
        EXPECT_EQ(testsupport::RunToEnd(STANDIN_INSTALLER_PATH, c.args, output), 1);
        EXPECT_EQ(output.rfind(std::string("StandinInstaller: ") + c.message + "\nusage: StandinInstaller ", 0), 0u)
            << output;
    }
}

TEST(StandinInstallerScript, ReadsItsStepsAndRefusesOthers)
{
    const struct {
        const char* line;
        bool read;
        std::string verb;
        std::string argument;
    } cases[] = {
        {"enter", true, "enter", ""},
        {"  forward  ", true, "forward", ""},
        {"back", true, "back", ""},
        {"select 2", true, "select", "2"},
        {"browse \"/Volumes/Mac Disk/Adobe InDesign 2023.app\"", true, "browse",
            "/Volumes/Mac Disk/Adobe InDesign 2023.app"},
        {"browse \"/a \\\"quoted\\\" name\"", true, "browse", "/a \"quoted\" name"},
        {"browse cancel", true, "browse", "cancel"},
        {"volume /", true, "volume", "/"},
        {"alert ok", true, "alert", ""},
        {"", true, "", ""},
        {"# a comment", true, "", ""},
        {"select", false, "", ""},
        {"select -1", false, "", ""},
        {"select one", false, "", ""},
        {"forward now", false, "", ""},
        {"browse", false, "", ""},
        {"browse \"/not closed", false, "", ""},
        {"alert cancel", false, "", ""},
        {"jump", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        InstallerStep step;
        std::string error;
        EXPECT_EQ(ParseInstallerStep(c.line, step, error), c.read);
        if (!c.read) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(step.fVerb, c.verb);
        EXPECT_EQ(step.fArgument, c.verb == "alert" ? "ok" : c.argument);
    }

    // Transcript values keep tabs, line ends and backslashes.
    const std::vector<std::string> fields {"alert", "Fehler\tTitel", "zwei\nZeilen \\ é", ""};
    const std::string line = TranscriptLine(fields);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(TranscriptFields(line), fields);
}

} // namespace
