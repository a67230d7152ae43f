// GPPSettings: one Ostrelet's entry in the shared registry, and where its
// build number and identifier come from.
//
// An Ostrelet's files lie in the shared cache folder (the maker's folder in
// the user's application-support folder, then "Ostrelet/Cache"): its
// application below a folder named after its build number, its context
// archive below "Settings" in a folder named after its identifier.
#pragma once

#include "GPathName.h"
#include "GString.h"

class GPPSettings {
public:
    GPathName ApplicationPath;
    GPathName ContextFilePath;
    bool IsVirtualPrinter = false;
    bool IsPlugin = false;
    GString PDFSettings;
    GString OstreletName;
    GPathName OstreletIconPath;
    bool IsActive = true;

    // The number the first folder of the application's path below the cache
    // folder begins with; 0 for an empty path or one outside the cache
    // folder. A path that is not absolute throws 40067.
    static int GetBuildNumber(const GPPSettings& settings);
    // The name of the first folder of the context archive's path below the
    // cache folder's "Settings". False, with `guid` empty, when the path is
    // empty or gives no usable name (outside the folder: ".."). A path that
    // is not absolute throws 40067.
    static bool GetGUID(const GPPSettings& settings, GString& guid);
    // Puts `guid` in place of the current identifier in the context path.
    // True when the path now carries it; false for an empty path, a path
    // without a usable identifier, or a new identifier that is no usable
    // folder name.
    static bool UpdateGUID(const GString& guid, GPPSettings& settings);

    // An identifier names one folder: not empty, not "." or "..", no "/".
    static bool IsUsableGUID(const GString& guid);

    // The cache folder and its "Settings" folder, as the special paths give
    // them now.
    static GPathName GetCacheFolder();
    static GPathName GetSettingsFolder();
};
