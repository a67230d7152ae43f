// What the Pickwell bundle exports besides its pane: the facts about the
// supported host application and the two functions that list its
// installations, under their plain (C) names, as the Installer and the
// package's tools look them up. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

#define PICKWELL_EXPORT __attribute__((visibility("default")))

extern "C" {

// Bundle identifier of the host application (compared ignoring case).
extern PICKWELL_EXPORT const char* const cCSAppId;
// Word looked for in folder paths when a folder is scanned.
extern PICKWELL_EXPORT const char* const cCSAppFolder;
// Name shown for an installation; stands for "%@" in the pane's texts.
extern PICKWELL_EXPORT const char* const cCSAppDisplayName;
// The supported major version, and the divisor that makes the bundle
// version a major version.
extern PICKWELL_EXPORT const int cCSVersionSupported;
extern PICKWELL_EXPORT const int cCSBundleVersionDivFactor;
// How many folder levels a scan descends.
extern PICKWELL_EXPORT const int cRecursiveDirDepth;

// The display name for one more installation, unique against `namesInUse`
// ignoring case: the plain name, or the name with a number after it.
PICKWELL_EXPORT std::string getDisplayName(const std::vector<std::string>& namesInUse);

// The installation folders (each the folder holding a supported host
// application) among the bundles in `folder`, looking `depth` levels into
// plain folders whose path names the host. Appends a display name to
// `displayList` for each folder found.
PICKWELL_EXPORT std::vector<std::string> getBundles(
    const std::string& folder, std::vector<std::string>& displayList, int depth);

} // extern "C"
