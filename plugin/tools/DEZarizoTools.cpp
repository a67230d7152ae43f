#include "DEZarizoTools.h"

#include "GBuffer.h"
#include "GBufferSupport.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPPActorRegistry.h"
#include "GPPJobInfo.h"
#include "GPPJobNotifier.h"
#include "GPPSettings.h"
#include "GPrefMemoryModule.h"
#include "GQStringSupport.h"
#include "GStringSupport.h"
#include "GTrace.h"
#include "ILogInterface.h"
#include "PSystem.h"
#include "PUNIXPluginFiles.h"
#include "PUNIXPluginSetting.h"
#include "ZipArchive.h"

#include <QByteArray>
#include <QString>

#include <string>

const char DEZarizoTools::kPrinterFilesString[] = "PrinterFiles/";
// The password the Ostrelets write their context archives with.
const char DEZarizoTools::kScrambledZipPassword[] = "3211dabf0c2605d02e18ccc1300b>";
const char DEZarizoTools::kArchivePasswordSetting[] = "OSTREL_ARCHIVE_PASSWORD";
const char DEZarizoTools::kPluginPort[] = "10987";

namespace {

const char cSettingsEntry[] = "Project/Project.prefs";
const char cExtractionTemplate[] = "XXXXX";

void Report(DEZarizoTools::Problem* out, DEZarizoTools::Problem problem)
{
    if (out != nullptr)
        *out = problem;
}

void TraceProblem(const char* text)
{
    try {
        if (GTrace* trace = GTrace::GetInstance()) {
            const GCodeLocation location = {__FILE__, "DEZarizoTools", __LINE__};
            trace->Trace(GBuffer("PluginTools"), location, text);
        }
    } catch (...) {
    }
}

// A new extraction folder that goes again unless something was delivered
// from it, whatever way the operation ends.
class ExtractionFolder {
public:
    explicit ExtractionFolder(const GPathName& path)
        : fPath(path)
    {
    }
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;
    ~ExtractionFolder()
    {
        if (fKeep)
            return;
        try {
            GFileSystem::TryToRemoveFolder(fPath, -1, 10);
        } catch (...) {
            TraceProblem("an extraction folder could not be removed");
        }
    }
    const GPathName& Path() const { return fPath; }
    void Keep() { fKeep = true; }

private:
    GPathName fPath;
    bool fKeep = false;
};

// Counts the reader's failure reports while it lives: an entry that gives
// no bytes was either empty or unreadable, and only the reports tell.
class FailureCounter : public Brevane::ILogInterface {
public:
    FailureCounter()
        : ILogInterface(true)
    {
    }
    void WriteLog(Severity severity, const QString&, const QString&) override
    {
        if (severity == kSeverityAssert || severity == kSeverityError)
            ++fCount;
    }
    int Count() const { return fCount; }

private:
    int fCount = 0;
};

GPathName JoinEntry(const GPathName& folder, const QString& entryName)
{
    GPathName path = folder;
    path.Append(GQStringSupport::ToGString(entryName, true));
    return path;
}

// Why an archive that gave nothing gave nothing.
DEZarizoTools::Problem OpeningProblem(const GPathName& archive)
{
    return GFileSystem::TryFileExists(archive) ? DEZarizoTools::Problem::cArchiveUnreadable
                                               : DEZarizoTools::Problem::cArchiveMissing;
}

} // namespace

QString DEZarizoTools::GetArchivePassword()
{
    std::string setting;
    if (PUNIXPluginSetting::Read(kArchivePasswordSetting, setting))
        return QString::fromUtf8(setting.data(), static_cast<int>(setting.size()));
    return GQStringSupport::ToQString(GStringSupport::DeScramble(GString(kScrambledZipPassword)));
}

GPathName DEZarizoTools::MakeExtractionFolder()
{
    GPathName nameTemplate = GFileSystem::GetSpecialPath(GFileSystem::cGlobalTempPathID);
    nameTemplate.Append(GString(cExtractionTemplate));
    GPathName folder;
    GFileSystem::CreateUniqueFolder(nameTemplate, folder);
    // Job options of another user's Ostrelet are nobody else's business.
    if (!PUNIXPluginFiles::MakePrivate(folder)) {
        GFileSystem::TryToRemoveFolder(folder, -1, 10);
        throw GSimpleException(40063);
    }
    return folder;
}

bool DEZarizoTools::FindOstrelet(const GString& name, GPPSettings& settings)
{
    if (name.IsEmpty())
        return false;
    GPPActorRegistry registry;
    return registry.GetActor(name, settings);
}

bool DEZarizoTools::GetPluginOstrelets(GTable<GString>& names)
{
    names.RemoveAll();
    GPPActorRegistry registry;
    GTable<GString> all;
    registry.GetActorList(all);
    for (const GString& name : all) {
        GPPSettings settings;
        if (registry.GetActor(name, settings) && settings.IsPlugin)
            names.AddItem(name);
    }
    return !names.IsEmpty();
}

bool DEZarizoTools::GetPDFSettingsName(const GString& name, GString& out)
{
    GPPSettings settings;
    if (!FindOstrelet(name, settings))
        return false;
    out = settings.PDFSettings.IsEmpty() ? name : settings.PDFSettings;
    return true;
}

bool DEZarizoTools::GetProjectProperties(
    const GString& name, GPathName& jobOptions, GPrefModule& prefs, int& build, Problem* problem)
{
    build = 0;
    GPPSettings settings;
    if (!FindOstrelet(name, settings)) {
        Report(problem, Problem::cNoOstrelet);
        return false;
    }
    const bool found = GetProjectProperties(settings.ContextFilePath, jobOptions, prefs, problem);
    build = GPPSettings::GetBuildNumber(settings);
    return found;
}

bool DEZarizoTools::GetProjectProperties(
    const GPathName& archive, GPathName& jobOptions, GPrefModule& prefs, Problem* problem)
{
    ExtractionFolder folder(MakeExtractionFolder());
    const QString password = GetArchivePassword();
    const QString folderText = GQStringSupport::ToQString(folder.Path());
    Brevane::ZipArchive reader(GQStringSupport::ToQString(archive));
    if (reader.StartIterate() < 1) {
        Report(problem, OpeningProblem(archive));
        return false;
    }

    const QString settingsEntry = QString::fromLatin1(cSettingsEntry);
    const QString printerFiles = QString::fromLatin1(kPrinterFilesString);
    bool haveJobOptions = false;
    bool haveSettings = false;
    bool settingsUnreadable = false;
    bool jobOptionsUnreadable = false;
    QString jobOptionsEntry;
    QByteArray settingsBytes;
    while (!reader.AtEnd() && !(haveJobOptions && haveSettings)) {
        const QString entry = reader.GetCurrentFileName();
        if (entry == settingsEntry) {
            const FailureCounter failures;
            settingsBytes = reader.ExtractCurrentToMemory(password);
            haveSettings = !settingsBytes.isEmpty();
            settingsUnreadable = !haveSettings && failures.Count() > 0;
        } else if (entry.contains(printerFiles)) {
            haveJobOptions = reader.ExtractCurrentFile(folderText, password, 0);
            jobOptionsUnreadable = !haveJobOptions;
            jobOptionsEntry = entry;
        }
        if (!reader.Next())
            break;
    }

    bool settingsParsed = false;
    if (haveSettings) {
        try {
            GBuffer bytes(reinterpret_cast<const unsigned char*>(settingsBytes.constData()), settingsBytes.size());
            GBufferSupport::SwapLittleEndian(bytes);
            GString text;
            GStringSupport::AssignEncoding(bytes, text, GTable<GEncoding*>());
            GPrefMemoryModule settings(text);
            settings.FlushPrefs();
            prefs.UpdateWith(&settings);
            settingsParsed = true;
        } catch (const GException&) {
            TraceProblem("the plug-in settings of a context archive could not be read");
        }
    }
    if (haveJobOptions) {
        jobOptions = JoinEntry(folder.Path(), jobOptionsEntry);
        folder.Keep();
    }

    if (haveJobOptions && settingsParsed) {
        Report(problem, Problem::cNone);
        return true;
    }
    if (!haveJobOptions && !settingsParsed && (jobOptionsUnreadable || settingsUnreadable))
        Report(problem, Problem::cWrongPassword);
    else if (!settingsParsed && (settingsUnreadable || haveSettings))
        Report(problem, Problem::cSettingsDamaged);
    else if (!settingsParsed)
        Report(problem, Problem::cSettingsMissing);
    else
        Report(problem, Problem::cJobOptionsMissing);
    return false;
}

bool DEZarizoTools::GetJobOptionsFile(const GString& name, GPathName& jobOptions, Problem* problem)
{
    GPPSettings settings;
    if (!FindOstrelet(name, settings)) {
        Report(problem, Problem::cNoOstrelet);
        return false;
    }
    return ExtractFileToTemp(settings.ContextFilePath, jobOptions, problem);
}

bool DEZarizoTools::ExtractFileToTemp(const GPathName& archive, GPathName& jobOptions, Problem* problem)
{
    ExtractionFolder folder(MakeExtractionFolder());
    const QString password = GetArchivePassword();
    const QString folderText = GQStringSupport::ToQString(folder.Path());
    Brevane::ZipArchive reader(GQStringSupport::ToQString(archive));
    if (reader.StartIterate() < 1) {
        Report(problem, OpeningProblem(archive));
        return false;
    }
    const QString printerFiles = QString::fromLatin1(kPrinterFilesString);
    while (!reader.AtEnd()) {
        const QString entry = reader.GetCurrentFileName();
        if (entry.contains(printerFiles)) {
            if (reader.ExtractCurrentFile(folderText, password, 0)) {
                jobOptions = JoinEntry(folder.Path(), entry);
                folder.Keep();
                Report(problem, Problem::cNone);
                return true;
            }
        }
        if (!reader.Next())
            break;
    }
    Report(problem, Problem::cJobOptionsMissing);
    return false;
}

bool DEZarizoTools::RemoveExtractionFolder(const GPathName& jobOptions)
{
    const GPathName temp = GFileSystem::GetSpecialPath(GFileSystem::cGlobalTempPathID);
    if (!PUNIXPluginFiles::IsBelowWithoutLinks(temp, jobOptions))
        return false;
    // The folder is the first component below the temporary folder.
    const GPathName relative = jobOptions.GetRelativePathFrom(temp);
    GString first = relative.GetCrossPlatformString();
    const int slash = first.Find(GString("/"));
    if (slash >= 0)
        first = first.GetSubstring(0, slash);
    if (GQStringSupport::ToQString(first).size() != static_cast<int>(sizeof(cExtractionTemplate) - 1))
        return false;
    GPathName folder = temp;
    folder.Append(first);
    try {
        return GFileSystem::TryToRemoveFolder(folder, -1, 10);
    } catch (...) {
        TraceProblem("an extraction folder could not be removed");
        return false;
    }
}

void DEZarizoTools::GetOutputPDFPath(GPathName& out)
{
    out = GFileSystem::GetSpecialPath(GFileSystem::cGlobalTempPathID);
    GString logon;
    PSystem::GetLogonName(logon);
    out.Append(logon);
}

bool DEZarizoTools::NotifyPrinterProcessor(const GString& name, const GPathName& file, int* errorID)
{
    GString logon;
    PSystem::GetLogonName(logon);
    const GPPJobInfo job(logon, file, name, GString(kPluginPort), 1, GString());
    GPPJobNotifier notifier(job);
    const bool taken = notifier.TrySendNotification();
    if (errorID != nullptr)
        *errorID = notifier.GetOutcome().fErrorID;
    return taken;
}

bool DEZarizoTools::DeletePluginOstrelet(const GString& name)
{
    if (name.IsEmpty())
        return false;
    GPPActorRegistry registry;
    GPPSettings settings;
    if (!registry.GetActor(name, settings))
        return false;
    settings.IsPlugin = false;
    return registry.Update(name, settings);
}

bool DEZarizoTools::GetGUID(const GString& name, GString& guid)
{
    GPPSettings settings;
    if (!FindOstrelet(name, settings))
        return false;
    return GPPSettings::GetGUID(settings, guid);
}
