/*
 * Finds Ostrelets in the actor registry and reads their context archives. The job options, the
 * first entry whose name holds "PrinterFiles/", are extracted into a private, uniquely named
 * folder below the global temp folder. The plug-in settings entry is read in memory and merged
 * into a preference module. Every failure becomes a Problem, traced with the archive path and
 * reported through an optional out-pointer, and ReadProjectProperties keeps one Problem per part.
 * A caller gets the extraction folder only when the job options were written into it;
 * RemoveExtractionFolder later deletes such a folder, given the path of the job options.
 */
#include "DEZarizoTools.h"

#include "GBuffer.h"
#include "GBufferSupport.h"
#include "GCPTExtractionFolders.h"
#include "GCPTSmartPathName.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPPActorRegistry.h"
#include "GPPJobInfo.h"
#include "GPPJobNotifier.h"
#include "GPPSettings.h"
#include "GPrefMemoryModule.h"
#include "GQStringSupport.h"
#include "GShutdownStep.h"
#include "GStringSupport.h"
#include "ILogInterface.h"
#include "PSystem.h"
#include "PUNIXEnvironmentSetting.h"
#include "PUNIXPrivateItems.h"
#include "ZipArchive.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Matched anywhere in an entry's name, not only at its start, so any file entry that holds it is
// taken as the job options.
const char DEZarizoTools::kPrinterFilesString[] = "PrinterFiles/";
// The password the Ostrelets write their context archives with.
const char DEZarizoTools::kScrambledZipPassword[] = "3211dabf0c2605d02e18ccc1300b>";
// The environment setting that GetArchivePassword reads first; when it is set, its value replaces
// the built-in password.
const char DEZarizoTools::kArchivePasswordSetting[] = "OSTREL_ARCHIVE_PASSWORD";
// Passed as text in every printer-processor notification.
const char DEZarizoTools::kPluginPort[] = "10987";

namespace {

// Compared with the whole entry name, so the settings are found only at exactly this path.
const char cSettingsEntry[] = "Project/Project.prefs";
// Names tried for one extraction folder; each costs a write of the list.
const int cExtractionAttempts = 64;

using Problem = DEZarizoTools::Problem;
using Failure = Brevane::ZipArchive::Failure;

// A null out-pointer means the caller does not want the problem, and nothing is written.
void Report(Problem* out, Problem problem)
{
    if (out != nullptr)
        *out = problem;
}

void TraceText(const GString& text)
{
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "DEZarizoTools", __LINE__}, text);
}

void TraceProblem(const char* text)
{
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "DEZarizoTools", __LINE__}, text);
}

// "<what> of the context archive <path>: <problem>"; names and paths only.
void TraceArchiveProblem(const char* what, const GPathName& archive, Problem problem)
{
    // Any exception while the text is built or traced is swallowed, so a trace never turns a
    // reported failure into a throw.
    try {
        GString text(what);
        text += GString(" of the context archive ");
        text += archive.GetCrossPlatformString();
        text += GString(": ");
        text += GString(DEZarizoTools::DescribeProblem(problem));
        TraceText(text);
    } catch (...) {
    }
}

// The reader's reason in this class's words.
Problem ProblemOf(Failure failure)
{
    // cNone, like any value not listed, gives cNone, which callers read as no reason given.
    switch (failure) {
    case Failure::cArchiveMissing:
        return Problem::cArchiveMissing;
    case Failure::cNotAnArchive:
        return Problem::cNotAnArchive;
    case Failure::cWrongPassword:
        return Problem::cWrongPassword;
    case Failure::cWrongPasswordOrDamaged:
        return Problem::cWrongPasswordOrDamaged;
    case Failure::cEntryDamaged:
        return Problem::cEntryDamaged;
    case Failure::cEntryTooLarge:
        return Problem::cEntryTooLarge;
    case Failure::cNameRefused:
        return Problem::cNameRefused;
    case Failure::cWriteFailed:
        return Problem::cWriteFailed;
    case Failure::cNone:
        break;
    }
    return Problem::cNone;
}

// Why an archive that gave no entries gave none: the reader's reason, or,
// for an archive without entries, that there is nothing to read.
Problem OpeningProblem(const Brevane::ZipArchive& reader, Problem nothingThere)
{
    // An archive that opens but holds no entries gives no reader failure, so nothingThere is used:
    // cNone in ReadProjectProperties, cJobOptionsMissing in ExtractFileToTemp.
    const Problem problem = ProblemOf(reader.GetLastFailure());
    return problem == Problem::cNone ? nothingThere : problem;
}

// Whether the walk met an entry it could not read: the archive is damaged,
// whatever the entries before it held.
bool WalkBroken(const Brevane::ZipArchive& reader)
{
    // Only cNotAnArchive counts as a broken walk; any other failure belongs to the entry that
    // caused it.
    return reader.GetLastFailure() == Failure::cNotAnArchive;
}

// What an unreadable settings entry means for the settings.
Problem SettingsProblemOf(Problem problem)
{
    // An empty read with no reader failure is an empty entry, which counts as missing settings; a
    // size failure counts as too large, and anything else as damaged.
    switch (problem) {
    case Problem::cNone:
        return Problem::cSettingsMissing;
    case Problem::cEntryTooLarge:
        return Problem::cSettingsTooLarge;
    default:
        return Problem::cSettingsDamaged;
    }
}

// The path of a file as the reader wrote it, unchanged (not composed).
GPathName WrittenPath(const QString& written)
{
    // false asks for the path as the reader wrote it, not composed.
    return GQStringSupport::ToGPathName(written, false);
}

// The settings bytes as preference text into `prefs`; false when they do
// not read as one.
bool LoadSettings(const QByteArray& settingsBytes, GPrefModule& prefs)
{
    try {
        // Any GException while the bytes are swapped, decoded, parsed or merged gives false
        // instead of passing on.
        GBuffer bytes(reinterpret_cast<const unsigned char*>(settingsBytes.constData()), settingsBytes.size());
        GBufferSupport::SwapLittleEndian(bytes);
        GString text;
        GStringSupport::AssignEncoding(bytes, text, GTable<GEncoding*>());
        GPrefMemoryModule settings(text);
        settings.FlushPrefs();
        prefs.UpdateWith(&settings);
        return true;
    } catch (const GException&) {
        return false;
    }
}

// Reads the current entry (the settings) into memory; the problem when it
// gave nothing.
Problem ReadSettingsEntry(const Brevane::ZipArchive& reader, const QString& password, QByteArray& bytes)
{
    // An empty result counts as a failure even when the reader reports none, and SettingsProblemOf
    // then calls it missing.
    bytes = reader.ExtractCurrentToMemory(password);
    if (!bytes.isEmpty())
        return Problem::cNone;
    return SettingsProblemOf(ProblemOf(reader.GetLastFailure()));
}

} // namespace

const char* DEZarizoTools::DescribeProblem(Problem problem)
{
    switch (problem) {
    case Problem::cNone:
        return "no problem";
    case Problem::cNoOstrelet:
        return "the Ostrelet is not in the registry";
    case Problem::cArchiveMissing:
        return "the archive is missing";
    case Problem::cNotAnArchive:
        return "not a ZIP archive, or a truncated one";
    case Problem::cWrongPassword:
        return "wrong password";
    case Problem::cWrongPasswordOrDamaged:
        return "wrong password or damaged archive";
    case Problem::cEntryDamaged:
        return "a damaged entry";
    case Problem::cEntryTooLarge:
        return "an entry too large to be read";
    case Problem::cNameRefused:
        return "an entry name that was refused";
    case Problem::cJobOptionsMissing:
        return "no job options";
    case Problem::cWriteFailed:
        return "the job options could not be written";
    case Problem::cNoExtractionFolder:
        return "no extraction folder could be made";
    case Problem::cSettingsMissing:
        return "no plug-in settings (Project/Project.prefs)";
    case Problem::cSettingsDamaged:
        return "damaged plug-in settings (Project/Project.prefs)";
    case Problem::cSettingsTooLarge:
        return "plug-in settings (Project/Project.prefs) too large to be read";
    case Problem::cFailed:
        return "an error stopped the work";
    }
    return "unknown problem";
}

bool DEZarizoTools::IsSettingsProblem(Problem problem)
{
    return problem == Problem::cSettingsMissing || problem == Problem::cSettingsDamaged
        || problem == Problem::cSettingsTooLarge;
}

QString DEZarizoTools::GetArchivePassword()
{
    std::string setting;
    // The environment setting, read as UTF-8, wins over the built-in value, which is descrambled
    // again on each call.
    if (PUNIXEnvironmentSetting::Read(kArchivePasswordSetting, setting))
        return QString::fromUtf8(setting.data(), static_cast<int>(setting.size()));
    return GQStringSupport::ToQString(GStringSupport::DeScramble(GString(kScrambledZipPassword)));
}

DEZarizoTools::ExtractionFolder DEZarizoTools::MakeExtractionFolder()
{
    const GPathName temp = GFileSystem::GetSpecialPath(GFileSystem::cGlobalTempPathID);
    // ENOENT stands when the temp path is empty and no attempt is made, so the trace still gives a
    // reason.
    int error = ENOENT;
    ExtractionFolder folder;
    // Up to 64 names are tried; only a taken name, or a folder lost to another host's clean-up,
    // moves on to the next name, and any other error stops at once.
    for (int attempt = 0; !temp.IsEmpty() && attempt < cExtractionAttempts; ++attempt) {
        GPathName candidate = temp;
        candidate.Append(GCPTExtractionFolders::NewName());
        // Listed before it exists: a host killed at any moment after this
        // leaves nothing that the next start does not remove. A name that
        // turns out to be taken was never this host's, so the entry moves
        // on with the next name and nothing is deleted.
        if (!folder)
            folder.reset(new GCPTSmartPathName(candidate));
        else
            folder->Retarget(candidate);
        // Private from the start: job options of another user's Ostrelet
        // are nobody else's business. Held while it is used, so that the
        // clean-up of another host leaves it alone.
        error = folder->MakeFolder();
        if (error == 0)
            return folder;
        // Taken, or taken away by another host's clean-up before it was held.
        if (error != EEXIST && error != ESTALE && error != EWOULDBLOCK)
            break;
    }
    // Forget is called on the listed entry before giving up, whichever attempt it had reached.
    if (folder)
        folder->Forget();
    GString text("no extraction folder could be made below ");
    text += temp.GetCrossPlatformString();
    text += GString(": ");
    text += GString(std::strerror(error));
    TraceText(text);
    // nullptr makes an empty ExtractionFolder, which callers test with !.
    return nullptr;
}

bool DEZarizoTools::FindOstrelet(const GString& name, GPPSettings& settings)
{
    // An empty name is refused before the registry is opened.
    if (name.IsEmpty())
        return false;
    GPPActorRegistry registry;
    return registry.GetActor(name, settings);
}

bool DEZarizoTools::GetPluginOstrelets(GTable<GString>& names, bool* readWhole)
{
    // Cleared first, so the table holds only the names of this call and a missing answer reads as
    // false.
    names.RemoveAll();
    if (readWhole != nullptr)
        *readWhole = false;
    GPPActorRegistry registry;
    if (readWhole != nullptr)
        *readWhole = registry.IsReadWhole();
    GTable<GString> all;
    registry.GetActorList(all);
    for (const GString& name : all) {
        GPPSettings settings;
        // Names whose entry cannot be read, or that are not plug-in Ostrelets, are left out; the
        // answer is true only when at least one name remains.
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
    // An empty PDF settings name falls back to the Ostrelet's own name.
    out = settings.PDFSettings.IsEmpty() ? name : settings.PDFSettings;
    return true;
}

bool DEZarizoTools::GetProjectProperties(
    const GString& name, GPathName& jobOptions, GPrefModule& prefs, int& build, Problem* problem, Parts* parts)
{
    // Zeroed first, so an unknown Ostrelet answers 0.
    build = 0;
    GPPSettings settings;
    if (!FindOstrelet(name, settings)) {
        Report(problem, Problem::cNoOstrelet);
        if (parts != nullptr)
            parts->fJobOptions = parts->fSettings = Problem::cNoOstrelet;
        return false;
    }
    const bool found = GetProjectProperties(settings.ContextFilePath, jobOptions, prefs, problem, parts);
    // The build number is read whatever the archive gave, so it is set even when the properties
    // were not found.
    build = GPPSettings::GetBuildNumber(settings);
    return found;
}

bool DEZarizoTools::GetProjectProperties(
    const GPathName& archive, GPathName& jobOptions, GPrefModule& prefs, Problem* problem, Parts* parts)
{
    Parts found;
    const bool both = ReadProjectProperties(archive, jobOptions, prefs, found);
    // Each failed part is traced, even when the caller asked for no problem.
    if (found.fSettings != Problem::cNone)
        TraceArchiveProblem("the plug-in settings", archive, found.fSettings);
    if (found.fJobOptions != Problem::cNone)
        TraceArchiveProblem("the job options", archive, found.fJobOptions);
    // The job options' problem comes first; the settings' problem is reported only when the job
    // options have none, so good job options with damaged settings report cSettingsDamaged.
    Report(problem, found.fJobOptions != Problem::cNone ? found.fJobOptions : found.fSettings);
    // With no Parts to move it into, the folder is released here, and the job options path stays
    // in jobOptions.
    if (parts != nullptr)
        *parts = std::move(found);
    else if (found.fFolder)
        found.fFolder->Release();
    return both;
}

bool DEZarizoTools::ReadProjectProperties(
    const GPathName& archive, GPathName& jobOptions, GPrefModule& prefs, Parts& parts)
{
    // Both parts start as missing, so an archive walked to its end without them reports that.
    parts.fJobOptions = Problem::cJobOptionsMissing;
    parts.fSettings = Problem::cSettingsMissing;
    // Without a folder the settings are still read; the job options cannot be.
    ExtractionFolder folder = MakeExtractionFolder();
    // Without a folder, the job options are marked as impossible up front, and entries under
    // PrinterFiles/ are skipped below.
    if (!folder)
        parts.fJobOptions = Problem::cNoExtractionFolder;
    const QString password = GetArchivePassword();
    const QString folderText = folder ? GQStringSupport::ToQString(folder->GetPath()) : QString();
    Brevane::ZipArchive reader(GQStringSupport::ToQString(archive));
    // The folder is private from the start and goes whole unless the job
    // options were delivered from it.
    reader.SetDestinationRemovedOnFailure(true);
    // With no entry, the reader's reason, if any, becomes the problem of both parts, but the job
    // options keep cNoExtractionFolder when there is no folder; an empty archive leaves both as
    // missing.
    if (reader.StartIterate() < 1) {
        const Problem opening = OpeningProblem(reader, Problem::cNone);
        if (opening != Problem::cNone) {
            parts.fSettings = opening;
            if (folder)
                parts.fJobOptions = opening;
        }
        return false;
    }

    const QString settingsEntry = QString::fromLatin1(cSettingsEntry);
    const QString printerFiles = QString::fromLatin1(kPrinterFilesString);
    bool haveJobOptions = false;
    bool haveSettings = false;
    GPathName written;
    QByteArray settingsBytes;
    bool damaged = WalkBroken(reader);
    // The walk ends at the archive's end, at a broken entry, or as soon as both parts are in hand.
    while (!damaged && !reader.AtEnd() && !(haveJobOptions && haveSettings)) {
        const QString entry = reader.GetCurrentFileName();
        if (reader.IsCurrentFolder()) {
            // Neither part is a folder.
        } else if (entry == settingsEntry) {
            parts.fSettings = ReadSettingsEntry(reader, password, settingsBytes);
            haveSettings = parts.fSettings == Problem::cNone;
        } else if (folder && entry.contains(printerFiles)) {
            QString path;
            // An extraction that answers true but gives an empty path counts as a failure.
            haveJobOptions = reader.ExtractCurrentFile(folderText, password, 0, &path) && !path.isEmpty();
            if (haveJobOptions) {
                parts.fJobOptions = Problem::cNone;
                written = WrittenPath(path);
            } else {
                parts.fJobOptions = ProblemOf(reader.GetLastFailure());
                // A failure for which the reader gives no reason counts as a write failure.
                if (parts.fJobOptions == Problem::cNone)
                    parts.fJobOptions = Problem::cWriteFailed;
            }
        }
        // A false from Next ends the walk; the archive counts as damaged only when the reader then
        // reports cNotAnArchive.
        if (!reader.Next()) {
            damaged = WalkBroken(reader);
            break;
        }
    }
    // A damaged archive throws away anything read before, even a settings entry read in full.
    if (damaged) {
        haveJobOptions = haveSettings = false;
        parts.fSettings = Problem::cNotAnArchive;
        if (folder)
            parts.fJobOptions = Problem::cNotAnArchive;
    }

    // The settings bytes are parsed only after the walk, so a damaged archive never touches prefs.
    if (haveSettings && !LoadSettings(settingsBytes, prefs)) {
        haveSettings = false;
        parts.fSettings = Problem::cSettingsDamaged;
    }
    // The folder moves into parts only when it holds the job options; otherwise it goes out of
    // scope here.
    if (haveJobOptions) {
        jobOptions = written;
        parts.fFolder = std::move(folder);
    }
    return haveJobOptions && haveSettings;
}

bool DEZarizoTools::GetJobOptionsFile(
    const GString& name, GPathName& jobOptions, Problem* problem, ExtractionFolder* folder)
{
    GPPSettings settings;
    if (!FindOstrelet(name, settings)) {
        Report(problem, Problem::cNoOstrelet);
        return false;
    }
    return ExtractFileToTemp(settings.ContextFilePath, jobOptions, problem, folder);
}

bool DEZarizoTools::ExtractFileToTemp(
    const GPathName& archive, GPathName& jobOptions, Problem* problem, ExtractionFolder* held)
{
    // Unlike ReadProjectProperties, no folder means nothing is read at all.
    ExtractionFolder folder = MakeExtractionFolder();
    if (!folder) {
        Report(problem, Problem::cNoExtractionFolder);
        return false;
    }
    const QString password = GetArchivePassword();
    const QString folderText = GQStringSupport::ToQString(folder->GetPath());
    Brevane::ZipArchive reader(GQStringSupport::ToQString(archive));
    // The folder is private from the start and goes whole unless the job
    // options were delivered from it.
    reader.SetDestinationRemovedOnFailure(true);
    if (reader.StartIterate() < 1) {
        const Problem opening = OpeningProblem(reader, Problem::cJobOptionsMissing);
        TraceArchiveProblem("the job options", archive, opening);
        Report(problem, opening);
        return false;
    }
    const QString printerFiles = QString::fromLatin1(kPrinterFilesString);
    // The problem starts as missing, or as not-an-archive when the walk is already broken; each
    // failed candidate replaces it, so the last failure is the one reported.
    Problem jobOptionsProblem = WalkBroken(reader) ? Problem::cNotAnArchive : Problem::cJobOptionsMissing;
    while (jobOptionsProblem != Problem::cNotAnArchive && !reader.AtEnd()) {
        const QString entry = reader.GetCurrentFileName();
        QString path;
        if (!reader.IsCurrentFolder() && entry.contains(printerFiles)) {
            if (reader.ExtractCurrentFile(folderText, password, 0, &path) && !path.isEmpty()) {
                jobOptions = WrittenPath(path);
                // held takes the folder; without it the folder is released and only the path is
                // answered.
                if (held != nullptr)
                    *held = std::move(folder);
                else
                    folder->Release();
                Report(problem, Problem::cNone);
                return true;
            }
            jobOptionsProblem = ProblemOf(reader.GetLastFailure());
            if (jobOptionsProblem == Problem::cNone)
                jobOptionsProblem = Problem::cWriteFailed;
        }
        if (!reader.Next()) {
            if (WalkBroken(reader))
                jobOptionsProblem = Problem::cNotAnArchive;
            break;
        }
    }
    // Reached at the end of the entries or on a broken walk; the last problem is traced and
    // reported.
    TraceArchiveProblem("the job options", archive, jobOptionsProblem);
    Report(problem, jobOptionsProblem);
    return false;
}

bool DEZarizoTools::RemoveExtractionFolder(const GPathName& jobOptions)
{
    const GPathName temp = GFileSystem::GetSpecialPath(GFileSystem::cGlobalTempPathID);
    // Only a path below the temp folder, reached without symbolic links, is considered; anything
    // else is refused before any removal.
    if (!PUNIXPrivateItems::IsBelowWithoutLinks(temp, jobOptions))
        return false;
    // The folder is the first component below the temporary folder.
    const GPathName relative = jobOptions.GetRelativePathFrom(temp);
    GString first = relative.GetCrossPlatformString();
    // With temp /tmp and job options /tmp/X/PrinterFiles/a.joboptions, the relative path is
    // X/PrinterFiles/a.joboptions and the folder is /tmp/X.
    const int slash = first.Find(GString("/"));
    if (slash >= 0)
        first = first.GetSubstring(0, slash);
    GPathName folder = temp;
    folder.Append(first);
    // The first component must be recognised as an extraction folder, so no other item under temp
    // is removed.
    if (!GCPTExtractionFolders::IsExtractionFolder(folder))
        return false;
    if (PUNIXPrivateItems::RemoveTree(folder) != 0) {
        TraceProblem("an extraction folder could not be removed");
        return false;
    }
    return true;
}

void DEZarizoTools::GetOutputPDFPath(GPathName& out)
{
    // The temp folder with the logon name appended; a logon name "user" gives /tmp/user when temp
    // is /tmp.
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
    // errorID gets the notifier's outcome whatever the send answered.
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
    // The entry stays and only its plug-in flag is cleared, so the Ostrelet remains in the
    // registry but no longer shows in GetPluginOstrelets.
    settings.IsPlugin = false;
    return registry.Update(name, settings);
}

bool DEZarizoTools::GetGUID(const GString& name, GString& guid)
{
    GPPSettings settings;
    if (!FindOstrelet(name, settings))
        return false;
    // False for an unknown Ostrelet; otherwise the answer of GPPSettings::GetGUID.
    return GPPSettings::GetGUID(settings, guid);
}
