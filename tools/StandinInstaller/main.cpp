// StandinInstaller: a stand-in for the macOS Installer that loads an
// Installer plug-in bundle the way the Installer does and plays the user at
// its pane from a script (see InstallerScript.h), writing a transcript of
// what the pane showed and left behind. Its switches and exit statuses are
// in kUsage below (`StandinInstaller --help`).
//
// The program is free of the product's libraries: it knows the pane only
// through the Installer's plug-in interface of the shared stand-in library,
// which the bundle uses too (one run loop, one notification centre, one set
// of responders).
#include "InstallerScript.h"

#include <AppKit/NSComboBox.h>
#include <AppKit/NSOpenPanel.h>
#include <AppKit/NSPanel.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSLog.h>
#include <Foundation/NSRunLoop.h>
#include <InstallerPlugins/InstallerClassRegistry.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Info.plist key whose value names the class that builds the pane; the same name is also the
// link's file name checked at the end.
const char cPrincipalClassKey[] = "NSPrincipalClass";
// Key in the section's shared dictionary whose value, if set once the pane is gone, becomes the
// PPATH record.
const char cInstallationPathKey[] = "PPATH";
const char cLinkFolder[] = "/private/tmp/";

// The switches as ReadOptions leaves them: fVolume is already absolute, fShared keeps the pairs in
// command-line order, and an empty fScript or fTranscript selects the default script or standard
// output.
struct Options {
    std::string fBundle;
    std::string fVolume = "/";
    std::vector<std::pair<std::string, std::string>> fShared;
    std::string fScript;
    std::string fTranscript;
    // Seconds handed to alarm(); ReadTimeout admits only 1 to 999999.
    int fTimeout = 60;
};

// Printed after every switch error by Refuse, and alone for --help.
const char kUsage[] =
    "usage: StandinInstaller --bundle <folder> [--volume <path>] [--shared <key>=<value>]...\n"
    "                        [--script <file>] [--transcript <file>] [--timeout <seconds>]\n"
    "\n"
    "Loads an Installer plug-in bundle as the macOS Installer does and plays the\n"
    "user at its pane from a script, writing a transcript of what the pane did.\n"
    "\n"
    "  --bundle <folder>       the plug-in bundle (Pickwell.bundle); required. Its\n"
    "                          executable is loaded with its symbols kept local,\n"
    "                          its pane made from the class its Info.plist names\n"
    "                          as \"NSPrincipalClass\"\n"
    "  --volume <path>         the target volume (default \"/\", the start-up\n"
    "                          volume, which is the local root when\n"
    "                          OSTREL_LOCAL_ROOT is set); a relative path is taken\n"
    "                          from the current folder\n"
    "  --shared <key>=<value>  a value in the section's shared dictionary before\n"
    "                          the pane is shown (may be repeated)\n"
    "  --script <file>         the steps, one a line (default: enter, then forward):\n"
    "                            enter | select <index> | browse <path> | browse cancel\n"
    "                            | forward | back | volume <path> | alert ok\n"
    "                          (tools/StandinInstaller/InstallerScript.h)\n"
    "  --transcript <file>     where the transcript goes (default: standard output)\n"
    "  --timeout <seconds>     the watchdog's limit for the whole run (default 60)\n"
    "  --help                  this text\n"
    "\n"
    "Exit status:\n"
    "  0  every step was taken and every alert had its step\n"
    "  1  wrong switches, an unreadable script or transcript, or a bundle that\n"
    "     cannot be loaded\n"
    "  2  the bundle's principal class is not known once it is loaded\n"
    "  3  a step could not be taken (the steps after it are not played), a step\n"
    "     was left unused, an alert came without its step, or the watchdog ended\n"
    "     the run; the reason is on standard error\n";

// Its 1 is main's exit status for wrong switches.
int Refuse(const std::string& text)
{
    std::fprintf(stderr, "StandinInstaller: %s\n%s", text.c_str(), kUsage);
    return 1;
}

// At most six decimal digits, so atoi cannot overflow; "0" or "000" is stored as 0 but refused,
// and ReadOptions then fails anyway.
bool ReadTimeout(const std::string& text, int& seconds)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    seconds = std::atoi(text.c_str());
    return seconds > 0;
}

// The path from the current folder, without "." and empty components; an
// absolute path stays as it is.
std::string AbsolutePath(const std::string& path)
{
    // An empty path comes back empty, the same value that signals an unreadable current folder.
    if (path.empty() || path.front() == '/')
        return path;
    std::vector<char> folder(4096);
    // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles from 4096;
    // once it exceeds 1 MiB (the last try is 2 MiB), or on any other error, the result is empty
    // and errno is left for the caller's message.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE || folder.size() > (1u << 20))
            return std::string();
        folder.resize(folder.size() * 2);
    }
    std::string absolute = folder.data();
    size_t start = 0;
    // The `<=` lets the part after the last '/' be taken too; empty and "." parts are dropped and
    // ".." is kept as written. Example: current folder "/Users/a" and "./x//y/" give
    // "/Users/a/x/y".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            absolute += (absolute.back() == '/' ? "" : "/") + part;
        start = end + 1;
    }
    return absolute;
}

// False with the error text when a switch is wrong; `help` when --help is
// asked for.
bool ReadOptions(int argc, char** argv, Options& options, bool& help, std::string& error)
{
    // --help is looked for before anything else, so it wins over bad switches and even when it
    // stands as another switch's value, as in "--script --help".
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        if (name == "--help" || name == "-h") {
            help = true;
            return true;
        }
    }
    // Each switch takes exactly the next argument as its value; a repeated switch other than
    // --shared overwrites the earlier one.
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        if (name != "--bundle" && name != "--volume" && name != "--script" && name != "--transcript"
            && name != "--timeout" && name != "--shared") {
            error = "unknown switch " + name;
            return false;
        }
        if (index + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const std::string value = argv[++index];
        if (name == "--bundle") {
            options.fBundle = value;
        } else if (name == "--volume") {
            if (value.empty()) {
                error = "--volume needs a path";
                return false;
            }
            // A relative volume is resolved now, against the folder the program was started in.
            options.fVolume = AbsolutePath(value);
            if (options.fVolume.empty()) {
                // The value is not empty here, so only getcwd's failure gives an empty path, and
                // errno still holds its cause.
                error = "--volume: the current folder cannot be read: " + std::string(std::strerror(errno));
                return false;
            }
        } else if (name == "--script") {
            options.fScript = value;
        } else if (name == "--transcript") {
            options.fTranscript = value;
        } else if (name == "--timeout") {
            if (!ReadTimeout(value, options.fTimeout)) {
                error = "--timeout takes a number of seconds from 1, not \"" + value + "\"";
                return false;
            }
        } else {
            // Split at the first '=': "a=b=c" gives key "a" and value "b=c", "k=" gives an empty
            // value, and an empty key is refused.
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--shared takes <key>=<value>, not \"" + value + "\"";
                return false;
            }
            options.fShared.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        }
    }
    // Checked after the loop, so the switches may come in any order.
    if (options.fBundle.empty()) {
        error = "--bundle is required";
        return false;
    }
    return true;
}

// The transcript, written line by line so that a run the watchdog ends
// leaves what happened until then.
class Transcript {
public:
    // Standard output is never closed by the destructor; a named file is truncated.
    bool Open(const std::string& path)
    {
        fFile = path.empty() ? stdout : std::fopen(path.c_str(), "w");
        return fFile != nullptr;
    }
    ~Transcript()
    {
        if (fFile && fFile != stdout)
            std::fclose(fFile);
    }
    // Before Open, or after a failed one, lines are dropped; flushing each line is what lets the
    // watchdog's raw write land after all of them.
    void Add(const std::vector<std::string>& fields)
    {
        if (!fFile)
            return;
        const std::string line = TranscriptLine(fields) + "\n";
        std::fwrite(line.data(), 1, line.size(), fFile);
        std::fflush(fFile);
    }
    // The watchdog writes through this descriptor with write(2), bypassing stdio.
    int Descriptor() const { return fFile ? ::fileno(fFile) : -1; }

private:
    std::FILE* fFile = nullptr;
};

// Stays -1 until main sets it just before arming the alarm; while it is -1 the handler writes only
// to standard error.
int sWatchdogDescriptor = -1;
// Made before the alarm is set: the handler only writes.
std::string sWatchdogReason;

// Uses only write and _exit inside the signal handler; _exit runs no destructors and flushes
// nothing, so the transcript keeps just the lines Add has already flushed, followed by an end
// record with the extra field "watchdog".
void WatchdogStrikes(int)
{
    static const char line[] = "end\t3\twatchdog\n";
    if (sWatchdogDescriptor >= 0) {
        const ssize_t written = ::write(sWatchdogDescriptor, line, sizeof line - 1);
        (void)written;
    }
    const ssize_t written = ::write(STDERR_FILENO, sWatchdogReason.data(), sWatchdogReason.size());
    (void)written;
    ::_exit(3);
}

// Without --script, the play is "enter" then "forward". The first bad line ends loading with an
// error such as "steps.txt:4: <reason>"; blank and comment lines are dropped but still counted in
// that number.
bool LoadScript(const std::string& path, std::vector<InstallerStep>& steps, std::string& error)
{
    steps.clear();
    if (path.empty()) {
        steps.push_back({"enter", "", "enter"});
        steps.push_back({"forward", "", "forward"});
        return true;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        InstallerStep step;
        std::string reason;
        if (!ParseInstallerStep(line, step, reason)) {
            error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        if (!step.fVerb.empty())
            steps.push_back(step);
    }
    return true;
}

// Runs what waits for the main run loop until nothing does.
void RunLoopUntilIdle()
{
    // Each pass takes the present moment as its limit, so it does not wait for new work; the loop
    // stops the first time runMode returns false.
    while (NSRunLoop::mainRunLoop().runMode(NSDefaultRunLoopMode, std::chrono::steady_clock::now())) {
    }
}

// Plays the script. fNext is shared by Play and the alert responder: an alert that comes during a
// step consumes the following "alert" step, so Play only meets an alert step when no alert came.
// Answer must precede making the pane, and Restore must follow its destruction, because the
// responders capture this.
class Run {
public:
    Run(Transcript& transcript, std::vector<InstallerStep> steps)
        : fTranscript(transcript)
        , fSteps(std::move(steps))
    {
    }

    // Installs the responders that play the user at the panels.
    void Answer()
    {
        // A missing alert step is recorded as a reason but does not stop the play; the alert still
        // gets its default button.
        fPreviousAlert = NSAlertPanelSetResponder([this](const NSAlertPanelRequest& request) {
            const bool answered = fNext < fSteps.size() && fSteps[fNext].fVerb == "alert";
            if (answered)
                ++fNext;
            else
                Fail("an alert came without its step: \"" + request.title + "\": \"" + request.message + "\"");
            fTranscript.Add({"alert", request.title, request.message, answered ? "answered" : "unexpected"});
            return static_cast<long>(NSAlertDefaultReturn);
        });
        // Answered with whatever the latest browse step set ("cancel" before any); an empty list
        // of paths is the cancel answer.
        fPreviousPanel = NSOpenPanelSetResponder([this](const NSOpenPanel&) {
            fTranscript.Add({"panel", fBrowseAnswer});
            return fBrowseAnswer == "cancel" ? std::vector<std::string>() : std::vector<std::string> {fBrowseAnswer};
        });
        fPreviousLog = NSLogSetHandler([this](const std::string& message) { fTranscript.Add({"log", message}); });
    }

    // After this, alerts, panels and logs no longer reach this transcript.
    void Restore()
    {
        NSAlertPanelSetResponder(std::move(fPreviousAlert));
        NSOpenPanelSetResponder(std::move(fPreviousPanel));
        NSLogSetHandler(std::move(fPreviousLog));
    }

    // Plays the steps up to the first that cannot be taken; false when one
    // could not be taken or was left unused, or an alert came without its
    // step (Reasons() tells why).
    bool Play(InstallerPane& pane, InstallerSection& section)
    {
        // Controls are found by kind, taking the first of each: the list, the browse button and
        // the folder text; a null one makes the steps that need it refused.
        NSView& view = pane.contentView();
        NSComboBox* list = view.comboBoxes().empty() ? nullptr : view.comboBoxes().front();
        NSButton* browse = view.buttons().empty() ? nullptr : view.buttons().front();
        NSTextFieldCell* shown = view.textFieldCells().empty() ? nullptr : view.textFieldCells().front();
        while (fNext < fSteps.size()) {
            const size_t number = fNext + 1;
            // Advancing fNext before the step runs is what lets an alert shown during this step
            // match the step after it.
            const InstallerStep step = fSteps[fNext++];
            fTranscript.Add({"step", step.fLine});
            const std::string refusal = Refusal(step, list, browse);
            if (!refusal.empty()) {
                fTranscript.Add({"refused", step.fLine, refusal});
                Fail("step " + std::to_string(number) + " \"" + step.fLine + "\" cannot be taken: " + refusal);
                return false;
            }
            // Only enter drains the run loop; work queued by other steps waits for the next enter
            // or for the drain in main after the pane is gone.
            if (step.fVerb == "enter") {
                pane.didEnterPane(InstallerDirectionForward);
                RunLoopUntilIdle();
            } else if (step.fVerb == "forward" || step.fVerb == "back") {
                const bool left = pane.shouldExitPane(
                    step.fVerb == "forward" ? InstallerDirectionForward : InstallerDirectionBackward);
                fTranscript.Add({"left", left ? "yes" : "no"});
            } else if (step.fVerb == "select") {
                // Refusal has already checked that the list exists, is enabled and holds the
                // index; sendAction delivers the pick as a user's choice would.
                list->selectItemAtIndex(std::atol(step.fArgument.c_str()));
                list->sendAction();
            } else if (step.fVerb == "browse") {
                fBrowseAnswer = step.fArgument;
                // An open panel shown by the click is answered by the responder with
                // fBrowseAnswer.
                browse->performClick();
            } else if (step.fVerb == "volume") {
                // A relative path is resolved against the current folder when the step runs.
                section.installerState().setTargetVolumePath(AbsolutePath(step.fArgument));
            } else if (step.fVerb == "alert") {
                // No alert came for it.
                fTranscript.Add({"unused", step.fLine});
                Fail("step " + std::to_string(number) + " \"" + step.fLine + "\" was left unused: no alert came");
            }
            // Recorded after every step taken, enter and volume included; nothing is recorded when
            // the pane has no list.
            RecordView(list, shown);
        }
        // False also when only an alert without its step was recorded during steps that otherwise
        // ran.
        return fReasons.empty();
    }

    const std::vector<std::string>& Reasons() const { return fReasons; }

private:
    // Why the user could not take the step on the pane as it is; empty when
    // the step can be taken.
    static std::string Refusal(const InstallerStep& step, const NSComboBox* list, const NSButton* browse)
    {
        // Example: on a list of 3 items, "select 3" is refused with "the list holds 3 items", and
        // the play ends there.
        if (step.fVerb == "select") {
            if (!list)
                return "the pane shows no list";
            if (!list->isEnabled())
                return "the list is disabled";
            const long count = list->numberOfItems();
            if (std::atol(step.fArgument.c_str()) >= count)
                return "the list holds " + std::to_string(count) + (count == 1 ? " item" : " items");
        } else if (step.fVerb == "browse") {
            if (!browse)
                return "the pane shows no browse button";
            if (!browse->isEnabled())
                return "the browse button is disabled";
        }
        return std::string();
    }

    void Fail(const std::string& reason) { fReasons.push_back(reason); }

    // Writes the items, selected and shown records, in that order.
    void RecordView(NSComboBox* list, NSTextFieldCell* shown)
    {
        if (!list)
            return;
        std::vector<std::string> items {"items"};
        for (const std::string& item : list->objectValues())
            items.push_back(item);
        fTranscript.Add(items);
        fTranscript.Add({"selected", std::to_string(list->indexOfSelectedItem())});
        if (shown)
            fTranscript.Add({"shown", shown->title()});
    }

    Transcript& fTranscript;
    std::vector<InstallerStep> fSteps;
    // Index of the next step not yet used; Play and the alert responder both advance it.
    size_t fNext = 0;
    std::vector<std::string> fReasons;
    // The default makes a panel opened before any browse step count as cancelled.
    std::string fBrowseAnswer = "cancel";
    NSAlertPanelResponder fPreviousAlert;
    NSOpenPanelResponder fPreviousPanel;
    NSLogHandler fPreviousLog;
};

} // namespace

// Order matters: options, script, transcript, bundle, then the watchdog, the play under the
// responders, and the final records.
int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    std::string optionError;
    // A switch error prints the usage and exits with 1; --help prints it to standard output and
    // exits with 0.
    if (!ReadOptions(argc, argv, options, help, optionError))
        return Refuse(optionError);
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<InstallerStep> steps;
    std::string error;
    // The script is read before the transcript is opened, so a bad script leaves an existing
    // transcript file as it was.
    if (!LoadScript(options.fScript, steps, error)) {
        std::fprintf(stderr, "StandinInstaller: %s\n", error.c_str());
        return 1;
    }
    Transcript transcript;
    if (!transcript.Open(options.fTranscript)) {
        std::fprintf(stderr, "StandinInstaller: cannot write %s\n", options.fTranscript.c_str());
        return 1;
    }

    // The bundle as the Installer loads it: its executable with its symbols
    // kept to itself, its pane class by the name its information gives.
    const std::optional<NSBundle> bundle = NSBundle::bundleWithPath(options.fBundle);
    // A path that is not a bundle, or that lacks an executable or NSPrincipalClass, exits with 1.
    const std::string executable = bundle ? bundle->executablePath() : std::string();
    const std::optional<std::string> principal
        = bundle ? bundle->objectForInfoDictionaryKey(cPrincipalClassKey) : std::nullopt;
    if (executable.empty() || !principal) {
        std::fprintf(stderr, "StandinInstaller: %s is no plug-in bundle with an executable and a principal class\n",
            options.fBundle.c_str());
        return 1;
    }
    // RTLD_NOW resolves every symbol now, so an unresolved one fails here with dlerror's text
    // rather than during the play; RTLD_LOCAL keeps them from serving later loads.
    void* module = ::dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "StandinInstaller: %s\n", ::dlerror());
        return 1;
    }
    // Looked up only after dlopen, because loading the executable is what makes the class known;
    // an unknown class exits with 2.
    const InstallerPaneMaker maker = NSClassFromString(*principal);
    if (!maker) {
        std::fprintf(stderr, "StandinInstaller: the bundle has no class %s\n", principal->c_str());
        ::dlclose(module);
        return 2;
    }

    // The alarm is armed only after loading, so the limit covers the section, the play and the
    // link check.
    sWatchdogDescriptor = transcript.Descriptor();
    sWatchdogReason = "StandinInstaller: the watchdog ended the run after " + std::to_string(options.fTimeout)
        + " seconds\n";
    std::signal(SIGALRM, WatchdogStrikes);
    ::alarm(static_cast<unsigned>(options.fTimeout));

    // The block destroys the section, pane and run before the alarm is cleared and the module
    // closed, so no bundle code runs after dlclose.
    int status = 0;
    {
        InstallerSection section(bundle->bundlePath());
        section.installerState().setTargetVolumePath(options.fVolume);
        // Set before the pane is made, so the pane sees the values from its first call.
        for (const auto& [key, value] : options.fShared)
            section.sharedDictionary().setValueForKey(value, key);
        Run run(transcript, steps);
        run.Answer();
        // Made after Answer, so alerts and logs coming from the maker are already answered and
        // recorded.
        std::unique_ptr<InstallerPane> pane = maker(&section);
        transcript.Add({"title", pane->title()});
        if (!run.Play(*pane, section)) {
            status = 3;
            for (const std::string& reason : run.Reasons())
                std::fprintf(stderr, "StandinInstaller: %s\n", reason.c_str());
        }
        // The pane goes first and the run loop is then drained, so work it queues while being
        // destroyed still runs under this run's responders; Restore follows.
        pane.reset();
        RunLoopUntilIdle();
        run.Restore();

        // Read after the pane is gone, so it records what the pane left behind.
        if (const std::optional<std::string> path = section.sharedDictionary().valueForKey(cInstallationPathKey))
            transcript.Add({"PPATH", *path});
        // The link the package's scripts follow, on the target volume.
        const std::optional<std::string> target = section.installerState().targetVolumePath();
        // An unset volume, or one shorter than two characters such as "/", is dropped to avoid a
        // leading "//"; volume "/Volumes/T" and class "X" give "/Volumes/T/private/tmp/X".
        const std::string volume = target && target->size() >= 2 ? *target : std::string();
        const std::string link = volume + cLinkFolder + *principal;
        struct stat info;
        // lstat looks at the link itself; a missing path or a file that is not a link produces no
        // record.
        if (::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            // readlink adds no terminating zero, so the string is built from the returned length;
            // a failed read records an empty target.
            std::vector<char> text(static_cast<size_t>(info.st_size) + 2);
            const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
            transcript.Add({"link", link, length < 0 ? std::string() : std::string(text.data(), static_cast<size_t>(length))});
        }
    }
    ::alarm(0);
    ::dlclose(module);
    // Written after dlclose; it carries 0 or 3.
    transcript.Add({"end", std::to_string(status)});
    return status;
}
