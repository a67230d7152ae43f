// DEZarizoTools: the plug-in's one door to the Ostrelets: the shared
// registry of Ostrelets and each Ostrelet's password-protected context
// archive. Static operations without state; the registry is opened for the
// length of each call, so every call sees the registry file as it is now.
//
// The context archive as the plug-in reads it: the file entry named exactly
// "Project/Project.prefs" holds the Ostrelet's plug-in settings (preference
// text), every file entry whose name contains "PrinterFiles/" holds job
// options; folder entries count for neither. Job options are extracted into a
// new private folder (mode 0700 from the start) right below the global
// temporary folder. The folder is listed for deletion at the next start
// before it is made, is held (an advisory lock, see GCPTSmartPathName) while
// it is used, so that another host's start-up leaves it alone, and goes
// again when nothing was delivered from it, or when the caller that took it
// over lets it go.
//
// Why an operation gave false is named (Problem) and traced, never with the
// password.
#pragma once

#include "GPathName.h"
#include "GString.h"
#include "GTable.h"

#include <memory>

class GCPTSmartPathName;
class GPPSettings;
class GPrefModule;
class QString;

class DEZarizoTools {
public:
    DEZarizoTools() = delete;

    // Why an archive operation gave false.
    enum class Problem {
        cNone,
        cNoOstrelet,              // empty name, or not in the registry
        cArchiveMissing,          // no file at the archive path
        cNotAnArchive,            // not a ZIP archive, or a truncated one
        cWrongPassword,           // the password's check failed before any data was read
        cWrongPasswordOrDamaged,  // the check passed, but the data's checksum did not
        cEntryDamaged,            // an entry without password whose data is damaged
        cEntryTooLarge,           // an entry above the reader's limits
        cNameRefused,             // an entry name that leads outside, or is too deep or long
        cJobOptionsMissing,       // no job-options file entry at all
        cWriteFailed,             // the job options could not be written
        cNoExtractionFolder,      // no private folder could be made for them
        cSettingsMissing,         // no "Project/Project.prefs" file entry, or an empty one
        cSettingsDamaged,         // "Project/Project.prefs" could not be read or parsed
        cSettingsTooLarge,        // "Project/Project.prefs" is above the reader's limits
        cFailed,                  // an exception stopped the work; its own text tells why
    };
    // The problem in words, for the trace.
    static const char* DescribeProblem(Problem problem);
    // True for the problems of the plug-in settings alone: the export can go
    // on with the default settings.
    static bool IsSettingsProblem(Problem problem);

    // The private folder of one extraction: removed with what it holds, and
    // taken off the list of items to delete, when it goes.
    using ExtractionFolder = std::unique_ptr<GCPTSmartPathName>;

    // "PrinterFiles/": an entry whose name contains it holds job options.
    static const char kPrinterFilesString[];
    // The built-in archive password, scrambled; see GetArchivePassword.
    static const char kScrambledZipPassword[];
    // The environment setting that replaces the built-in archive password.
    static const char kArchivePasswordSetting[];
    // The port named in every job record of the plug-in.
    static const char kPluginPort[];

    // The names of the registry's Ostrelets published to the plug-in, in the
    // registry's order; true when there is at least one. `readWhole`, when
    // given, tells whether the registry was read whole, so that the list is
    // all there is.
    static bool GetPluginOstrelets(GTable<GString>& names, bool* readWhole = nullptr);
    // The Ostrelet's PDF settings name, else its own name.
    static bool GetPDFSettingsName(const GString& name, GString& out);
    // Job options and plug-in settings of a registered Ostrelet; `build` is
    // its build number (0 until it is found).
    // Why each part of an archive was not delivered, and the folder the job
    // options went into (taken over by the caller; without it the folder
    // stays until the next start).
    struct Parts {
        Problem fJobOptions = Problem::cNone;
        Problem fSettings = Problem::cNone;
        ExtractionFolder fFolder;
    };
    static bool GetProjectProperties(const GString& name, GPathName& jobOptions, GPrefModule& prefs, int& build,
                                     Problem* problem = nullptr, Parts* parts = nullptr);
    // Job options and plug-in settings out of one archive: true when both
    // were found; each part found is delivered even when the other is not.
    // `problem` names why the job options, else why the settings, were not
    // found.
    static bool GetProjectProperties(const GPathName& archive, GPathName& jobOptions, GPrefModule& prefs,
                                     Problem* problem = nullptr, Parts* parts = nullptr);
    static bool GetJobOptionsFile(const GString& name, GPathName& jobOptions, Problem* problem = nullptr,
                                  ExtractionFolder* folder = nullptr);
    // Extracts the first job-options file entry that can be extracted; the
    // path given back is the one the reader wrote.
    static bool ExtractFileToTemp(const GPathName& archive, GPathName& jobOptions, Problem* problem = nullptr,
                                  ExtractionFolder* folder = nullptr);
    // Removes the private folder into which `jobOptions` was extracted, for a
    // caller that extracted only to check the archive. Only a folder with
    // every mark of an extraction folder (see GCPTExtractionFolders) is
    // removed.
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
    // GetProjectProperties without its trace and reports.
    static bool ReadProjectProperties(const GPathName& archive, GPathName& jobOptions, GPrefModule& prefs,
                                      Parts& parts);
    // A new private extraction folder, listed for deletion and held; null
    // (with the problem traced) when none could be made.
    static ExtractionFolder MakeExtractionFolder();
};
