// The three programs a user drives by hand, run as real processes: their
// help and the switches they refuse and why.
#include "ChildProcess.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using testsupport::ChildProcess;
using testsupport::WriteFile;

// Every tool in this file is run through RunToEnd with the same limit of 60000, and the tests
// compare the returned value with an exit status.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output)
{
    return testsupport::RunToEnd(program, args, output, 60000);
}

// Plain substring search, so an expected message may be just the leading part of a longer line; an
// empty part would always be found.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ToolSwitchesTest : public testsupport::SandboxTest {
};

// For each of the three programs, both "--help" and "-h" must exit 0 and print output that starts
// with "usage: ", the program's name and a space, and that contains every listed text somewhere
// after that.
TEST_F(ToolSwitchesTest, HelpNamesTheProgramAndEverySwitch)
{
    // Each entry pairs a program's path with the name its usage line must start with and the texts
    // its help must contain; phrases such as an environment variable name or the exit-status
    // wording are checked the same way as switches, by substring.
    const struct {
        const char* path;
        const char* name;
        std::vector<std::string> switches;
    } programs[] = {
        {STANDIN_HOST_PATH, "StandinHost",
            {"--plugin", "--document", "--book", "--command", "--script", "--show", "--transcript", "--timeout",
                "--unit", "--help", "Exit status", "cancelled", "reported an error",
                "watchdog's limit holds here too"}},
        {OSTRELET_WORLD_PATH, "OstreletWorld",
            {"--home", "--ostrelet", "--guid", "--build", "--pdf-settings", "--unpublished", "--no-archive",
                "--password", "--password-file", "OSTREL_ARCHIVE_PASSWORD", "--job-options", "--setting",
                "--no-project-prefs", "--help"}},
        {PRINTER_PROCESSOR_PATH, "PrinterProcessor",
            {"--log", "--tick-ms", "--no-drain", "--exit-after", "--exit-after-register", "--die-holding-mutex",
                "--die-holding-registry-lock", "--publish", "--build", "--guid", "--context", "--pdf-settings",
                "--publish-count", "--no-listen", "--notify", "--help"}},
    };
    for (const auto& program : programs) {
        // The same checks run for all three programs, so each failure is tagged with the program's
        // name.
        SCOPED_TRACE(program.name);
        for (const char* help : {"--help", "-h"}) {
            std::string output;
            EXPECT_EQ(RunProgram(program.path, {help}, output), 0) << output;
            // rfind from position 0 can only match at the start, so this is a prefix test: for
            // "StandinHost" the output must begin with "usage: StandinHost ".
            EXPECT_EQ(output.rfind(std::string("usage: ") + program.name + " ", 0), 0u) << output;
            for (const std::string& name : program.switches)
                EXPECT_TRUE(Contains(output, name)) << name << " missing in\n" << output;
        }
        // A wrong switch is named, with the usage after it.
        std::string output;
        // The status of a made-up switch only has to be non-zero; what is pinned is that the
        // message names the switch and that the usage line comes with it.
        EXPECT_NE(RunProgram(program.path, {"--frobnicate"}, output), 0);
        EXPECT_TRUE(Contains(output, "unknown switch --frobnicate")) << output;
        EXPECT_TRUE(Contains(output, std::string("usage: ") + program.name)) << output;
    }
}

// Every failure of the world tool is a message and status 1, never an
// abort; nothing is built from switches it refuses.
TEST_F(ToolSwitchesTest, TheWorldToolRefusesWhatItCannotBuild)
{
    // A plain file given as --home must be refused with the same "is not a folder" message as a
    // missing path or an empty string.
    const std::string file = fSandbox.Path("a file");
    ASSERT_TRUE(WriteFile(file, "not a folder\n"));
    // A home whose "Library" is a file: the registry cannot be made in it.
    const std::string blocked = fSandbox.Path("blocked home");
    // This home is a real folder, so it passes the --home check; the failure must come later, when
    // the tool tries to build below it and finds a file named "Library".
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(blocked + "/Library", "in the way\n"));
    // Each case gives the exact switches and the message expected after the "OstreletWorld: "
    // prefix. Several messages are only the start of the real line, such as "is not of the form"
    // or "--password-file: cannot read".
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--home", file, "--ostrelet", "Desk"}, "--home: \"" + file + "\" is not a folder"},
        {{"--home", fSandbox.Path("no such folder"), "--ostrelet", "Desk"},
            "--home: \"" + fSandbox.Path("no such folder") + "\" is not a folder"},
        {{"--home", "", "--ostrelet", "Desk"}, "--home: \"\" is not a folder"},
        {{"--ostrelet", "Desk", "--build", "abc"}, "--build: \"abc\" is not a build number"},
        {{"--ostrelet", "Desk", "--build", "-5"}, "--build: \"-5\" is not a build number"},
        {{"--ostrelet", "Desk", "--build", ""}, "--build: \"\" is not a build number"},
        {{"--ostrelet", ""}, "--ostrelet needs a name"},
        {{"--ostrelet", "Desk", "--guid", "../x"}, "--guid: \"../x\" is no identifier"},
        {{"--ostrelet", "Desk", "--setting", "NoEquals"}, "--setting: \"NoEquals\" is not of the form"},
        {{"--ostrelet", "Desk", "--job-options", "=x"}, "--job-options: \"=x\" is not of the form"},
        {{"--build", "5"}, "--build comes before any --ostrelet"},
        {{"--ostrelet"}, "--ostrelet needs a value"},
        {{}, "no --ostrelet given"},
        {{"--ostrelet", "Desk", "--password-file", fSandbox.Path("no such file")}, "--password-file: cannot read"},
        {{"--home", blocked, "--ostrelet", "Desk"}, "the Ostrelet world could not be built below"},
    };
    for (const auto& c : cases) {
        std::string joined;
        // Each argument is put in brackets so that empty values stay visible in the trace:
        // {"--build", ""} shows as "[--build] [] ".
        for (const std::string& arg : c.args)
            joined += "[" + arg + "] ";
        SCOPED_TRACE(joined);
        std::string output;
        // Every refused case must exit with exactly 1, not with another non-zero status.
        EXPECT_EQ(RunProgram(OSTRELET_WORLD_PATH, c.args, output), 1) << output;
        EXPECT_TRUE(Contains(output, std::string("OstreletWorld: ") + c.message)) << output;
        // The output must not contain "OSTRELET" followed by a tab, which shows that nothing was
        // built from the refused switches.
        EXPECT_FALSE(Contains(output, "OSTRELET\t")) << output;
    }
}

// The host must exit 1 and print "StandinHost: " followed by the reason, for each switch or
// combination it refuses.
TEST_F(ToolSwitchesTest, TheHostNamesTheSwitchItRefuses)
{
    const std::string script = fSandbox.Path("steps.txt");
    ASSERT_TRUE(WriteFile(script, "dialog cancel\n"));
    // A transcript that cannot be written is refused before anything runs:
    // before the document is read and the module loaded.
    const std::string noFolder = fSandbox.Path("no such folder/transcript.json");
    const std::string folder = fSandbox.Path("a folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--plugin", "x.so", "--document", "missing.ini", "--transcript", noFolder},
            "cannot write the transcript " + noFolder + ": "},
        {{"--plugin", "x.so", "--document", "missing.ini", "--transcript", folder},
            "cannot write the transcript " + folder + ": "},
        {{"--plugin", "x.so", "--script", script, "--show"},
            "--script and --show exclude each other: a script or a person answers the windows"},
        {{"--plugin", "x.so", "--show", "--script", script},
            "--script and --show exclude each other: a script or a person answers the windows"},
        {{}, "--plugin is required"},
        {{"--plugin", "x.so", "--timeout", "abc"}, "--timeout takes a number of seconds from 1, not \"abc\""},
        {{"--plugin", "x.so", "--timeout", "0"}, "--timeout takes a number of seconds from 1, not \"0\""},
        {{"--plugin", "x.so", "--unit", "pt"}, "--unit takes a class id, not \"pt\""},
        {{"--plugin", "x.so", "--command", "print"}, "--command takes document, book, about or none, not \"print\""},
        {{"--plugin"}, "--plugin needs a value"},
        {{"--plugin", "x.so", "--frob", "1"}, "unknown switch --frob"},
    };
    for (const auto& c : cases) {
        // The expected message identifies the case better than the arguments do, because several
        // cases share their first switches.
        SCOPED_TRACE(c.message);
        std::string output;
        EXPECT_EQ(RunProgram(STANDIN_HOST_PATH, c.args, output), 1) << output;
        EXPECT_TRUE(Contains(output, "StandinHost: " + c.message)) << output;
    }
}

} // namespace
