// OstreletWorld: builds a sandboxed Ostrelet world as the plug-in finds it
// on a user's machine (registry entries, the "Cache" layout that gives build
// numbers and identifiers, password-protected context archives), below the
// HOME it is given. It uses the same builder as the plug-in's tests
// (tests/support/OstreletWorld.h). Its switches are in kUsage below
// (`OstreletWorld --help`).
#include "OstreletWorld.h"

#include "GException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Written to stdout for --help and to stderr after each refusal.
const char kUsage[] =
    "usage: OstreletWorld [--home <folder>] --ostrelet <name> [its switches] [--ostrelet <name> ...]\n"
    "\n"
    "Builds the Ostrelets' registry entries, cache folders and context archives\n"
    "below a home folder, as the plug-in finds them.\n"
    "\n"
    "  --home <folder>           the user's home folder to build in, an existing\n"
    "                            folder (default: HOME)\n"
    "  --ostrelet <name>         an Ostrelet with this registry name (not\n"
    "                            empty; an entry of the name already there is\n"
    "                            replaced in place); the switches after it\n"
    "                            describe it:\n"
    "    --guid <id>             its identifier, the folder of its context archive\n"
    "                            (default: that of the entry of the name already\n"
    "                            there, else the first \"GUID-<n>\" that no entry\n"
    "                            uses and no other --guid names)\n"
    "    --build <n>             its build number, a whole number from 0\n"
    "                            (default 637640)\n"
    "    --pdf-settings <name>   the name the export dialog shows (default: its\n"
    "                            own name)\n"
    "    --unpublished           not published to the plug-in\n"
    "    --no-archive            the registry names an archive that is not there\n"
    "    --password-file <file>  the archive's password: the file's first line\n"
    "    --password <text>       the archive's password (any user can read a\n"
    "                            command line: prefer the file or the setting)\n"
    "                            (default: OSTREL_ARCHIVE_PASSWORD when set, as\n"
    "                            the plug-in reads it, else the plug-in's own)\n"
    "    --job-options <name>=<text>\n"
    "                            a job-options entry below \"PrinterFiles/\"\n"
    "                            (default: one \"Ostrelet.joboptions\" in the\n"
    "                            Distiller parameter syntax)\n"
    "    --compatibility <level> the PDF compatibility level the default job\n"
    "                            options ask for (default 1.4)\n"
    "    --setting <key>=<value> a plug-in setting in \"Project/Project.prefs\";\n"
    "                            any of them replaces the default settings\n"
    "    --no-project-prefs      no \"Project/Project.prefs\" at all\n"
    "  --help                    this text\n"
    "\n"
    "Prints one line per Ostrelet: \"OSTRELET<TAB>name<TAB>application<TAB>archive\".\n"
    "Exit status 0, or 1 with a message on wrong switches or when building failed.\n";

// For switches that are wrong: prints the message, then the usage text, and returns status 1 for
// main to hand back.
int Refuse(const std::string& text)
{
    std::fprintf(stderr, "OstreletWorld: %s\n%s", text.c_str(), kUsage);
    return 1;
}

// For failures once the switches have been accepted: prints the message alone, without the usage
// text.
int Failed(const std::string& text)
{
    std::fprintf(stderr, "OstreletWorld: %s\n", text.c_str());
    return 1;
}

// Digits only, so signs, spaces and an empty value are refused. At most nine digits keeps the
// value within int, so stoi cannot throw: 999999999 fits, and any ten-digit value is refused
// first.
bool ReadBuild(const std::string& text, int& build)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return false;
    build = std::stoi(text);
    return true;
}

// The first line of a file, without its line end.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error)
{
    // Opened in binary mode, so a CRLF line end leaves a trailing '\r' on the line, which is
    // stripped below.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "--password-file: cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Only the first line is read; a file with no line end at all gives its whole content.
    std::getline(file, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    // An empty file, or an empty first line, is refused rather than giving an empty password.
    if (password.empty()) {
        error = "--password-file: " + path + " holds no password";
        return false;
    }
    return true;
}

// Splits at the first '=', so the text may itself contain '=': "a=b=c" gives "a" and "b=c". An
// empty name (a leading '=') is refused, while an empty text is allowed.
bool SplitPair(const std::string& text, std::pair<std::string, std::string>& pair)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    pair = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

// One Ostrelet as collected from its switches: the builder's setup plus what can only be settled
// once all its switches are read, namely whether --job-options replaced the default list, and the
// --setting pairs.
struct Pending {
    testsupport::OstreletSetup fSetup;
    bool fJobOptionsGiven = false;
    std::vector<std::pair<std::string, std::string>> fSettings;
};

// Works in two passes: the first honours --help wherever it stands; the second checks each switch
// and applies it to the most recent --ostrelet. Nothing is built until every switch has been
// accepted.
int Build(int argc, char** argv)
{
    std::vector<Pending> ostrelets;
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        // Checked before anything else, so --help (or -h) prints the usage and succeeds even next
        // to unknown or incomplete switches.
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    static const char* const known[] = {"--home", "--ostrelet", "--guid", "--build", "--pdf-settings",
        "--unpublished", "--no-archive", "--password", "--password-file", "--compatibility", "--job-options", "--setting",
        "--no-project-prefs"};
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        if (std::find(std::begin(known), std::end(known), name) == std::end(known))
            return Refuse("unknown switch " + name);
        // The three flags take no value; every other switch consumes the next argument, which must
        // exist.
        const bool flag = name == "--unpublished" || name == "--no-archive" || name == "--no-project-prefs";
        if (!flag && index + 1 >= argc)
            return Refuse(name + " needs a value");
        if (name == "--home") {
            const std::string home = argv[++index];
            // Must be an existing directory. It is put into this process's environment,
            // overwriting HOME, so a later --home replaces an earlier one, and the failure
            // messages below read it back from there.
            struct stat status {};
            if (home.empty() || ::stat(home.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                return Refuse("--home: \"" + home + "\" is not a folder");
            ::setenv("HOME", home.c_str(), 1);
            continue;
        }
        if (name == "--ostrelet") {
            const std::string ostrelet = argv[++index];
            if (ostrelet.empty())
                return Refuse("--ostrelet needs a name");
            // Each --ostrelet starts a new entry, and the switches after it apply to that entry
            // until the next --ostrelet.
            ostrelets.emplace_back();
            ostrelets.back().fSetup.fName = ostrelet;
            continue;
        }
        // A per-Ostrelet switch needs an entry to attach to.
        if (ostrelets.empty())
            return Refuse(name + " comes before any --ostrelet");
        Pending& pending = ostrelets.back();
        testsupport::OstreletSetup& setup = pending.fSetup;
        std::pair<std::string, std::string> pair;
        if (name == "--guid") {
            setup.fGuid = argv[++index];
            // The identifier names a folder, so a slash, "." and ".." are refused along with an
            // empty value.
            if (setup.fGuid.empty() || setup.fGuid.find('/') != std::string::npos || setup.fGuid == "."
                || setup.fGuid == "..")
                return Refuse("--guid: \"" + setup.fGuid + "\" is no identifier");
        } else if (name == "--build") {
            const std::string build = argv[++index];
            if (!ReadBuild(build, setup.fBuild))
                return Refuse("--build: \"" + build + "\" is not a build number");
        } else if (name == "--pdf-settings") {
            setup.fPDFSettings = argv[++index];
        } else if (name == "--unpublished") {
            setup.fIsPlugin = false;
        } else if (name == "--no-archive") {
            setup.fWriteArchive = false;
        } else if (name == "--password") {
            setup.fPassword = argv[++index];
        } else if (name == "--password-file") {
            std::string error;
            if (!ReadPasswordFile(argv[++index], setup.fPassword, error))
                return Failed(error);
        } else if (name == "--compatibility") {
            const std::string level = argv[++index];
            // Rewrites only the default job options. Once --job-options has been given, it is
            // skipped; and if it came first, the first --job-options clears what it wrote, so a
            // --job-options list wins in either order.
            if (!pending.fJobOptionsGiven)
                setup.fJobOptions = {{"Ostrelet.joboptions", testsupport::JobOptionsText(level)}};
        } else if (name == "--job-options" || name == "--setting") {
            const std::string value = argv[++index];
            if (!SplitPair(value, pair))
                return Refuse(name + ": \"" + value + "\" is not of the form <name>=<text>");
            if (name == "--setting") {
                pending.fSettings.push_back(pair);
            } else {
                // The first --job-options of an Ostrelet drops the default entry, and later ones
                // add to the list.
                if (!pending.fJobOptionsGiven)
                    setup.fJobOptions.clear();
                pending.fJobOptionsGiven = true;
                setup.fJobOptions.push_back(pair);
            }
        } else if (name == "--no-project-prefs") {
            // Also drops any preferences text; because settings are turned into text only after
            // the loop, and only while the default is on, --setting pairs end up unused whatever
            // their order.
            setup.fDefaultProjectPrefs = false;
            setup.fProjectPrefs.reset();
        }
    }
    if (ostrelets.empty())
        return Refuse("no --ostrelet given");
    // Settings become preferences text only here, once all switches are read, and they replace the
    // default text.
    std::vector<testsupport::OstreletSetup> setups;
    for (Pending& pending : ostrelets) {
        if (!pending.fSettings.empty() && pending.fSetup.fDefaultProjectPrefs)
            pending.fSetup.fProjectPrefs = testsupport::PluginSettingsText(pending.fSettings);
        setups.push_back(pending.fSetup);
    }
    // Read for the failure message only.
    const char* home = std::getenv("HOME");
    const std::string where = home ? home : "(no HOME)";
    std::vector<testsupport::BuiltOstrelet> built;
    // A false result gets a message here; a throw from the builder is turned by main into the same
    // kind of message.
    if (!testsupport::BuildOstreletWorld(setups, &built))
        return Failed("the Ostrelet world could not be built below " + where);
    // One tab-separated line per built Ostrelet, in the order the builder returns them.
    for (const testsupport::BuiltOstrelet& one : built)
        std::printf("OSTRELET\t%s\t%s\t%s\n", one.fName.c_str(), one.fApplication.c_str(), one.fArchive.c_str());
    return 0;
}

} // namespace

// Every failure is a message and status 1, also one the builder throws.
int main(int argc, char** argv)
{
    // A GException is reported by its id together with HOME, another std::exception by its what()
    // text, and anything else by a bare message, each with status 1.
    try {
        return Build(argc, argv);
    } catch (const GException& e) {
        const char* home = std::getenv("HOME");
        return Failed("the Ostrelet world could not be built below " + std::string(home ? home : "(no HOME)")
            + ": error " + std::to_string(e.GetExceptionID()));
    } catch (const std::exception& e) {
        return Failed(std::string("the Ostrelet world could not be built: ") + e.what());
    } catch (...) {
        return Failed("the Ostrelet world could not be built");
    }
}
