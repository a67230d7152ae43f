// GCPTPluginPrefTool: the user's remembered choices in the plug-in's
// preference file "OstrelPlugins.pref" (module -3): the Ostrelet last chosen
// and, per Ostrelet identifier, the last "Include File Package" choice.
// Changes stay in memory until the preferences are written at shut-down.
#pragma once

class GString;

class GCPTPluginPrefTool {
public:
    GCPTPluginPrefTool() = delete;

    static const char cPluginUI_GroupId[];
    static const char cLastSelectedPDFSetting[];
    static const char cIncludeFilePackageChecked[];

    // Empty when nothing was remembered; returns `out`.
    static GString& GetLastUsedPDFSetting(GString& out);
    static void SetLastUsedPDFSetting(const GString& name);

    static bool HasIncludeFilePackageValue(const GString& guid);
    // False when nothing was remembered.
    static bool GetIncludeFilePackageValue(const GString& guid);
    static void SetIncludeFilePackageValue(const GString& guid, bool include);

    // Forgets the package choices of Ostrelets that are no longer published
    // to the plug-in; other groups stay. Nothing is forgotten when the
    // registry could not be read whole.
    static void UpdatePDFSettingsInPreferences();
};
