// Application bundles made on disk for the tests of bundles, Spotlight and
// the installer pane: a folder "<name>.app/Contents" with an Info.plist.
#pragma once

#include "Sandbox.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

// Makes the folder and the missing folders above it.
inline bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string partial = path.substr(0, slash);
        if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

inline std::string XMLEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// An XML property list with a dictionary of texts at the top.
inline std::string InfoPlist(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries)
        xml += "\t<key>" + XMLEscaped(key) + "</key>\n\t<string>" + XMLEscaped(value) + "</string>\n";
    return xml + "</dict>\n</plist>\n";
}

struct AppBundle {
    std::optional<std::string> identifier = std::string("com.adobe.InDesign");
    std::optional<std::string> version = std::string("18000");
    std::optional<std::string> packageType = std::string("APPL");
};

// The bundle at `path` (a folder ending in ".app"); returns the path.
inline std::string MakeAppBundle(const std::string& path, const AppBundle& app = AppBundle())
{
    MakeFolders(path + "/Contents/MacOS");
    std::vector<std::pair<std::string, std::string>> entries {{"CFBundleExecutable", "App"}};
    if (app.identifier)
        entries.emplace_back("CFBundleIdentifier", *app.identifier);
    if (app.version)
        entries.emplace_back("CFBundleVersion", *app.version);
    if (app.packageType)
        entries.emplace_back("CFBundlePackageType", *app.packageType);
    WriteFile(path + "/Contents/Info.plist", InfoPlist(entries));
    return path;
}

// Writes the entries as a binary property list ("bplist00"), made by
// python3's plistlib rather than by our own code; false when that failed.
inline bool WriteBinaryPlist(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<std::string> words {"python3", "-c",
        "import plistlib, sys\n"
        "a = sys.argv[2:]\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    plistlib.dump(dict(zip(a[0::2], a[1::2])), f, fmt=plistlib.FMT_BINARY)\n",
        path};
    for (const auto& [key, value] : entries) {
        words.push_back(key);
        words.push_back(value);
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "python3", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An application bundle like MakeAppBundle's whose Info.plist is binary.
inline std::string MakeBinaryAppBundle(const std::string& path, const AppBundle& app = AppBundle())
{
    MakeAppBundle(path, app);
    std::vector<std::pair<std::string, std::string>> entries {{"CFBundleExecutable", "App"}};
    if (app.identifier)
        entries.emplace_back("CFBundleIdentifier", *app.identifier);
    if (app.version)
        entries.emplace_back("CFBundleVersion", *app.version);
    if (app.packageType)
        entries.emplace_back("CFBundlePackageType", *app.packageType);
    return WriteBinaryPlist(path + "/Contents/Info.plist", entries) ? path : std::string();
}

}  // namespace testsupport
