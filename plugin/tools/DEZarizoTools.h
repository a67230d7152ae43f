// DEZarizoTools: the plug-in's one door to the Ostrelets: the shared
// registry of Ostrelets and each Ostrelet's password-protected context
// archive. Static operations without state; the registry is opened for the
// length of each call, so every call sees the registry file as it is now.
//
// The context archive as the plug-in reads it: the entry named exactly
// "Project/Project.prefs" holds the Ostrelet's plug-in settings (preference
// text), every entry whose name contains "PrinterFiles/" holds job options.
// Job options are extracted into a new private folder below the global
// temporary folder; a folder that ends up holding nothing is removed again.
#pragma once

#include "GPathName.h"
#include "GString.h"
#include "GTable.h"

class GPPSettings;
class GPrefModule;
class QString;

class DEZarizoTools {
public:
    DEZarizoTools() = delete;

    // Why an archive operation gave false, for callers that want to say more
    // than "failed".
    enum class Problem {
        cNone,
        cNoOstrelet,          // empty name, or not in the registry
        cArchiveMissing,      // no file at the archive path
        cArchiveUnreadable,   // not an archive, or one without entries
        cWrongPassword,       // entries there, but none of those wanted could be read
        cJobOptionsMissing,   // no job-options entry could be extracted (none there,
                              // names leading outside, or unreadable ones)
        cSettingsMissing,     // no "Project/Project.prefs", or an empty one
        cSettingsDamaged,     // "Project/Project.prefs" could not be read or parsed
    };

    // "PrinterFiles/": an entry whose name contains it holds job options.
    static const char kPrinterFilesString[];
    // The built-in archive password, scrambled; see GetArchivePassword.
    static const char kScrambledZipPassword[];
    // The environment setting that replaces the built-in archive password.
    static const char kArchivePasswordSetting[];
    // The port named in every job record of the plug-in.
    static const char kPluginPort[];

    // The names of the registry's Ostrelets published to the plug-in, in the
    // registry's order; true when there is at least one.
    static bool GetPluginOstrelets(GTable<GString>& names);
    // The Ostrelet's PDF settings name, else its own name.
    static bool GetPDFSettingsName(const GString& name, GString& out);
    // Job options and plug-in settings of a registered Ostrelet; `build` is
    // its build number (0 until it is found).
    static bool GetProjectProperties(const GString& name, GPathName& jobOptions, GPrefModule& prefs, int& build,
                                     Problem* problem = nullptr);
    // Job options and plug-in settings out of one archive: true when both
    // were found; each part found is delivered even when the other is not.
    static bool GetProjectProperties(const GPathName& archive, GPathName& jobOptions, GPrefModule& prefs,
                                     Problem* problem = nullptr);
    static bool GetJobOptionsFile(const GString& name, GPathName& jobOptions, Problem* problem = nullptr);
    // Extracts the first job-options entry that can be extracted.
    static bool ExtractFileToTemp(const GPathName& archive, GPathName& jobOptions, Problem* problem = nullptr);
    // Removes the private folder into which `jobOptions` was extracted, for a
    // caller that extracted only to check the archive. Only a folder of this
    // class (right below the global temporary folder) is removed.
    static bool RemoveExtractionFolder(const GPathName& jobOptions);
    // The global temporary folder with the user's logon name appended.
    static void GetOutputPDFPath(GPathName& out);
    // Announces `file` to the listening Ostrelet processes. `errorID`, when
    // given, receives the exception id of what stopped the hand-off (0: no
    // failure, only nobody took it).
    static bool NotifyPrinterProcessor(const GString& name, const GPathName& file, int* errorID = nullptr);
    // Withdraws the Ostrelet from the plug-in list; its entry stays.
    static bool DeletePluginOstrelet(const GString& name);
    static bool GetGUID(const GString& name, GString& guid);

    // The archive password shared with the Ostrelets: the setting
    // kArchivePasswordSetting when it is set, else the built-in one. The one
    // place it is made; it is never logged, traced or shown.
    static QString GetArchivePassword();

private:
    static bool FindOstrelet(const GString& name, GPPSettings& settings);
    static GPathName MakeExtractionFolder();
};
