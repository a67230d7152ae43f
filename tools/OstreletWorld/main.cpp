// ostrelet-world: builds a sandboxed Ostrelet world as the plug-in finds it
// on a user's machine (registry entries, the "Cache" layout that gives build
// numbers and identifiers, password-protected context archives), below the
// HOME it is given. It uses the same builder as the plug-in's tests
// (tests/support/OstreletWorld.h).
//
//   ostrelet-world [--home <folder>] --ostrelet <name> [its switches] [--ostrelet <name> ...]
//
//   --home <folder>           the user's home folder to build in (default:
//                             HOME)
//   --ostrelet <name>         a new Ostrelet with this registry name; the
//                             switches after it describe it:
//     --guid <id>             its identifier (default: "GUID-" and its number)
//     --build <n>             its build number (default 637640)
//     --pdf-settings <name>   the name the export dialog shows (default: its
//                             own name)
//     --unpublished           not published to the plug-in
//     --no-archive            the registry names an archive that is not there
//     --password <text>       the archive's password (default: the plug-in's)
//     --job-options <name>=<text>
//                             a job-options entry below "PrinterFiles/"
//                             (default: one "Ostrelet.joboptions" in the
//                             Distiller parameter syntax)
//     --compatibility <level> the PDF compatibility level the default job
//                             options ask for (default 1.4)
//     --setting <key>=<value> a plug-in setting in "Project/Project.prefs";
//                             any of them replaces the default settings
//     --no-project-prefs      no "Project/Project.prefs" at all
//
// Prints one line per Ostrelet: "OSTRELET<TAB>name<TAB>application<TAB>
// archive". Exit status 0, or 1 on wrong switches or when building failed.
#include "OstreletWorld.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

void Usage()
{
    std::fprintf(stderr,
        "usage: ostrelet-world [--home <folder>] --ostrelet <name> [--guid <id>] [--build <n>]\n"
        "                      [--pdf-settings <name>] [--unpublished] [--no-archive] [--password <text>]\n"
        "                      [--job-options <name>=<text>] [--compatibility <level>]\n"
        "                      [--setting <key>=<value>] [--no-project-prefs]\n"
        "                      [--ostrelet <name> ...]\n");
}

bool SplitPair(const std::string& text, std::pair<std::string, std::string>& pair)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    pair = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

struct Pending {
    testsupport::OstreletSetup fSetup;
    bool fGuidGiven = false;
    bool fJobOptionsGiven = false;
    std::vector<std::pair<std::string, std::string>> fSettings;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<Pending> ostrelets;
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        const bool flag = name == "--unpublished" || name == "--no-archive" || name == "--no-project-prefs";
        if (!flag && index + 1 >= argc) {
            Usage();
            return 1;
        }
        if (name == "--home") {
            ::setenv("HOME", argv[++index], 1);
            continue;
        }
        if (name == "--ostrelet") {
            ostrelets.emplace_back();
            ostrelets.back().fSetup.fName = argv[++index];
            continue;
        }
        if (ostrelets.empty()) {
            Usage();
            return 1;
        }
        Pending& pending = ostrelets.back();
        testsupport::OstreletSetup& setup = pending.fSetup;
        std::pair<std::string, std::string> pair;
        if (name == "--guid") {
            setup.fGuid = argv[++index];
            pending.fGuidGiven = true;
        } else if (name == "--build") {
            setup.fBuild = std::atoi(argv[++index]);
        } else if (name == "--pdf-settings") {
            setup.fPDFSettings = argv[++index];
        } else if (name == "--unpublished") {
            setup.fIsPlugin = false;
        } else if (name == "--no-archive") {
            setup.fWriteArchive = false;
        } else if (name == "--password") {
            setup.fPassword = argv[++index];
        } else if (name == "--compatibility") {
            if (!pending.fJobOptionsGiven)
                setup.fJobOptions = {{"Ostrelet.joboptions", testsupport::JobOptionsText(argv[index + 1])}};
            ++index;
        } else if (name == "--job-options" && SplitPair(argv[++index], pair)) {
            if (!pending.fJobOptionsGiven)
                setup.fJobOptions.clear();
            pending.fJobOptionsGiven = true;
            setup.fJobOptions.push_back(pair);
        } else if (name == "--setting" && SplitPair(argv[++index], pair)) {
            pending.fSettings.push_back(pair);
        } else if (name == "--no-project-prefs") {
            setup.fDefaultProjectPrefs = false;
            setup.fProjectPrefs.reset();
        } else {
            Usage();
            return 1;
        }
    }
    if (ostrelets.empty()) {
        Usage();
        return 1;
    }
    std::vector<testsupport::OstreletSetup> setups;
    for (size_t index = 0; index < ostrelets.size(); ++index) {
        Pending& pending = ostrelets[index];
        if (!pending.fGuidGiven)
            pending.fSetup.fGuid = "GUID-" + std::to_string(index + 1);
        if (!pending.fSettings.empty() && pending.fSetup.fDefaultProjectPrefs)
            pending.fSetup.fProjectPrefs = testsupport::PluginSettingsText(pending.fSettings);
        setups.push_back(pending.fSetup);
    }
    std::vector<testsupport::BuiltOstrelet> built;
    if (!testsupport::BuildOstreletWorld(setups, &built)) {
        std::fprintf(stderr, "ostrelet-world: the Ostrelet world could not be built\n");
        return 1;
    }
    for (const testsupport::BuiltOstrelet& one : built)
        std::printf("OSTRELET\t%s\t%s\t%s\n", one.fName.c_str(), one.fApplication.c_str(), one.fArchive.c_str());
    return 0;
}
