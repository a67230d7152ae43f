// Application bundles made on disk for the tests of bundles, Spotlight and
// the installer pane: a folder "<name>.app/Contents" with an Info.plist.
#pragma once

#include "Sandbox.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <sys/stat.h>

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

}  // namespace testsupport
