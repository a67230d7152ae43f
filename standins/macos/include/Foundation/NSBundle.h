// Bundles of the Foundation stand-in: a folder with an optional information
// file.
//
// A bundle is any readable folder. A macOS-style bundle keeps its
// "Info.plist", executable ("MacOS/<CFBundleExecutable>") and resources in
// "Contents"; a flat one keeps them in its own folder. Of its property list
// (XML or binary) the text values at the top level are read
// (NSPropertyList.h), and only from a regular file; a bundle whose list
// cannot be read has no information.
//
// The main bundle is "X.app" when the running executable is
// "X.app/Contents/MacOS/<name>", else the executable's folder. A bundle is
// found by identifier only when it is the main bundle.
#pragma once

#include <Foundation/NSURL.h>

#include <map>
#include <optional>
#include <string>

class NSBundle {
public:
    static std::optional<NSBundle> bundleWithURL(const NSURL& url);
    static std::optional<NSBundle> bundleWithPath(const std::string& path);
    static std::optional<NSBundle> bundleWithIdentifier(const std::string& identifier);
    // None when the executable cannot be found.
    static std::optional<NSBundle> mainBundle();

    const std::string& bundlePath() const { return fPath; }
    NSURL bundleURL() const;
    // Empty when the bundle names no executable that exists.
    std::string executablePath() const;
    std::string resourcePath() const;
    const std::map<std::string, std::string>& infoDictionary() const { return fInfo; }
    std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;

private:
    NSBundle() = default;

    std::string fPath;
    std::string fContents; // where Info.plist, MacOS and Resources lie
    std::string fExecutable; // set only for the main bundle
    std::map<std::string, std::string> fInfo;
};
