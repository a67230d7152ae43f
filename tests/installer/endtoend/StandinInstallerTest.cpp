// The installer pane's bundle run by the stand-in Installer as a separate
// process over sandboxed volumes holding installations of the host: what it
// finds, browsing, its alerts, the link going forward makes on the volume
// and the choice kept going back. The transcript tells what happened.
#include "BundleFixtures.h"
#include "ChildProcess.h"
#include "InstallerScript.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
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

    // Runs the stand-in Installer with the script; the exit status.
    int RunInstaller(const std::string& script, const std::vector<std::string>& more = {})
    {
        const std::string scriptPath = fSandbox.Path("steps.txt");
        EXPECT_TRUE(testsupport::WriteFile(scriptPath, script));
        const std::string transcriptPath = fSandbox.Path("transcript.txt");
        ::unlink(transcriptPath.c_str());
        std::vector<std::string> args {"--bundle", PICKWELL_BUNDLE_PATH, "--volume", fVolume, "--script", scriptPath,
            "--transcript", transcriptPath, "--timeout", "60"};
        args.insert(args.end(), more.begin(), more.end());
        testsupport::ChildProcess installer(STANDIN_INSTALLER_PATH, args);
        const int status = installer.Wait(120000);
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
