#include "GCPTSaveAsAction.h"

#include "DEZarizoTools.h"
#include "GCPTRandomName.h"
#include "GCPTSmartPathName.h"
#include "GFileSystem.h"
#include "GGPCPluginCSSettings.h"
#include "GQStringSupport.h"
#include "GShutdownStep.h"
#include "GStringPool.h"
#include "GUserMessage.h"
#include "GException.h"
#include "PUNIXOwnFolder.h"
#include "PUNIXPrivateItems.h"

#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>


namespace {

const int32_t cUnableToRetrievePDFSettingID = 30060004;
const int32_t cPluginErrorID = 30060005;
const int32_t cExportCommandFailedID = 30060007;
const int32_t cJobOptionsUnreadableID = 30060009;
const int32_t cArchiveMissingID = 30060024;
const int32_t cNotAnArchiveID = 30060025;
const int32_t cWrongPasswordID = 30060026;
const int32_t cWrongPasswordOrDamagedID = 30060027;
const int32_t cEntryDamagedID = 30060028;
const int32_t cEntryTooLargeID = 30060029;
const int32_t cNameRefusedID = 30060030;
const int32_t cWriteFailedID = 30060031;
const int32_t cNoExtractionFolderID = 30060032;
const int32_t cSettingsMissingID = 30060033;
const int32_t cSettingsDamagedID = 30060034;
const int32_t cSettingsTooLargeID = 30060035;
const int32_t cWarningTitleID = 30060036;
// "User does not have the correct access to the file"
const int32_t cNoAccessID = 40064;
const char cUniqueTemplate[] = "XXXXX";
// Numbered folders are named by five decimal digits, as the template makes
// them; the names tried for one export's own.
const int cNumberedFolderDigits = 5;
const int cNumberedFolderAttempts = 64;

void MakeFolderIfMissing(const GPathName& folder)
{
    if (!GFileSystem::TryFolderExists(folder))
        GFileSystem::CreateFolder(folder);
}

// Takes the name `file` by creating it, empty and exclusively: true when it
// was made here; false when an item of that name (a file, a folder, a link)
// was there already.
bool Reserve(const GPathName& file)
{
    try {
        return GFileSystem::CreateFile(file);
    } catch (const GException&) {
        if (GFileSystem::TryFolderExists(file) || PUNIXPrivateItems::IsSymbolicLink(file))
            return false;
        throw;
    }
}

// A name that someone else has (or a clean-up took over the moment it was
// made): the next name is tried.
bool IsTaken(int error)
{
    return error == EEXIST || error == ESTALE || error == EWOULDBLOCK;
}

void TraceReservation(const GPathName& folder, const GString& why)
{
    GString text("no name could be reserved for the PDF in ");
    text += folder.GetCrossPlatformString();
    text += GString(": ");
    text += why;
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSaveAsAction::ReservePDFFilePath", __LINE__}, text);
}

GPathName UniqueFolderBelow(const GPathName& folder)
{
    GPathName nameTemplate = folder;
    nameTemplate.Append(GString(cUniqueTemplate));
    GPathName unique;
    GFileSystem::CreateUniqueFolder(nameTemplate, unique);
    return unique;
}

int32_t ProblemTextID(DEZarizoTools::Problem problem)
{
    using Problem = DEZarizoTools::Problem;
    switch (problem) {
    case Problem::cNone:
        return 0;
    case Problem::cNoOstrelet:
        return cUnableToRetrievePDFSettingID;
    case Problem::cArchiveMissing:
        return cArchiveMissingID;
    case Problem::cNotAnArchive:
        return cNotAnArchiveID;
    case Problem::cWrongPassword:
        return cWrongPasswordID;
    case Problem::cWrongPasswordOrDamaged:
        return cWrongPasswordOrDamagedID;
    case Problem::cEntryDamaged:
        return cEntryDamagedID;
    case Problem::cEntryTooLarge:
        return cEntryTooLargeID;
    case Problem::cNameRefused:
        return cNameRefusedID;
    case Problem::cJobOptionsMissing:
        return cJobOptionsUnreadableID;
    case Problem::cWriteFailed:
        return cWriteFailedID;
    case Problem::cNoExtractionFolder:
        return cNoExtractionFolderID;
    case Problem::cSettingsMissing:
        return cSettingsMissingID;
    case Problem::cSettingsDamaged:
        return cSettingsDamagedID;
    case Problem::cSettingsTooLarge:
        return cSettingsTooLargeID;
    case Problem::cFailed:
        return cPluginErrorID;
    }
    return cUnableToRetrievePDFSettingID;
}

// "<what> for the Ostrelet <name>: <problem>".
void TraceExportProblem(const char* what, const GString& name, DEZarizoTools::Problem problem)
{
    GString text(what);
    text += GString(" for the Ostrelet ");
    text += name;
    text += GString(": ");
    text += GString(DEZarizoTools::DescribeProblem(problem));
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSaveAsAction::Execute", __LINE__}, text);
}

} // namespace

GString GCPTSaveAsAction::GetProblemText(DEZarizoTools::Problem problem, const GString& name)
{
    const int32_t id = ProblemTextID(problem);
    if (id == 0)
        return GString();
    GString text = GStringPool::GetString(id);
    text.SubstituteParams(name);
    return text;
}

GCPTSaveAsAction::GCPTSaveAsAction()
{
    Subscribe(cSaveAsSignalID);
    Subscribe(cStopSaveAsSignalID);
}

GCPTSaveAsAction::~GCPTSaveAsAction()
{
    // Leaves both signals before the action's own part is gone; a signal that
    // cannot be reached is skipped, so nothing leaves the destructor and the
    // host is never brought down on the way out.
    UnSubscribeAll();
}

void GCPTSaveAsAction::Receive(int id, const GCPTSaveAsProperties& request)
{
    if (!IsEnabled())
        return;
    if (id == cStopSaveAsSignalID) {
        // Only the flag: the request in use stays where the export left it.
        fStopRequested = true;
        return;
    }
    if (id != cSaveAsSignalID || fExecuting)
        return;
    fRequest.Reset(new GCPTSaveAsProperties(request));
    fName = fRequest->GetName();
    if (fName.IsEmpty())
        return;

    bool done = false;
    fExecuting = true;
    try {
        done = Execute();
    } catch (...) {
        fExecuting = false;
        throw;
    }
    fExecuting = false;
    if (!done && fStopRequested) {
        fStopRequested = false;
        Notify(cSaveAsStopped);
    } else {
        Notify(done ? cSaveAsSucceeded : cSaveAsFailed);
    }
}

bool GCPTSaveAsAction::Execute()
{
    fStopRequested = false;
    if (!IsEnabled())
        return false;
    if (fName.IsEmpty() || fRequest.IsNull())
        return true;

    GPathName folder;
    if (!GetOutputFolder(folder))
        return false;

    // The job options were extracted once, with the request; they are not
    // extracted again for the export.
    const DEZarizoTools::Problem problem = fRequest->GetJobOptionsProblem();
    if (problem != DEZarizoTools::Problem::cNone || fRequest->GetJobOptionsFile().IsEmpty()) {
        const DEZarizoTools::Problem named
            = problem == DEZarizoTools::Problem::cNone ? DEZarizoTools::Problem::cJobOptionsMissing : problem;
        TraceExportProblem("the export stops: no job options", fName, named);
        if (named == DEZarizoTools::Problem::cFailed) {
            fLastError = GStringPool::GetString(cPluginErrorID);
            fLastError.SubstituteParams(fRequest->GetFailureText());
        } else {
            fLastError = GetProblemText(named, fName);
        }
        return false;
    }

    const DEZarizoTools::Problem settingsProblem = fRequest->GetSettingsProblem();
    if (DEZarizoTools::IsSettingsProblem(settingsProblem) && !GoOnWithoutSettings(settingsProblem)) {
        TraceExportProblem("the export was stopped by the user after a warning", fName, settingsProblem);
        fStopRequested = true;
        return false;
    }

    const GCPTSaveAsProperties& request = *fRequest;
    DropReservation();
    bool saved = false;
    try {
        saved = SaveAsPDF(request, folder);
    } catch (...) {
        DropReservation();
        throw;
    }
    if (!saved) {
        DropReservation();
        return false;
    }
    KeepReservation();
    if (!request.GetPluginSettings().IsFilePackageIncluded())
        return true;
    return CreatePackage(fPDFPath.IsEmpty() ? folder : fPDFPath.GetBranch());
}

bool GCPTSaveAsAction::GoOnWithoutSettings(DEZarizoTools::Problem problem) const
{
    TraceExportProblem("the export goes on with the default settings", fName, problem);
    const GUserMessage* messages = GUserMessage::GetInstance();
    if (messages == nullptr)
        return true;
    // True when the box was not closed with OK.
    return !messages->ShowWarningMessage(GStringPool::GetString(cWarningTitleID), GetProblemText(problem, fName));
}

bool GCPTSaveAsAction::GetOutputFolder(GPathName& folder)
{
    GPathName own;
    DEZarizoTools::GetOutputPDFPath(own);
    folder = own;
    folder.AppendSafeName(GetOutputFolderName(fName));
    if (PUNIXOwnFolder::MakeOwnFolder(own) && PUNIXOwnFolder::MakeOwnFolder(folder))
        return true;
    fLastError = GStringPool::GetString(cPluginErrorID);
    fLastError.SubstituteParams(GStringPool::GetString(cNoAccessID));
    return false;
}

GString GCPTSaveAsAction::GetOutputFolderName(const GString& name)
{
    QString text = GQStringSupport::ToQString(name);
    for (QChar& c : text) {
        const ushort code = c.unicode();
        if (code == '/' || code < 0x20 || code == 0x7F)
            c = QLatin1Char('_');
    }
    bool dotsOnly = true;
    for (const QChar c : text)
        dotsOnly = dotsOnly && c == QLatin1Char('.');
    if (dotsOnly)
        text.fill(QLatin1Char('_'), text.isEmpty() ? 1 : text.size());
    return GQStringSupport::ToGString(text, true);
}

void GCPTSaveAsAction::SetSaveAsPDF(const GPathName& path)
{
    if (fPDFPath != path)
        fPDFPath = path;
}

void GCPTSaveAsAction::SetPackagePath(const GPathName& path)
{
    if (fPackagePath != path)
        fPackagePath = path;
}

void GCPTSaveAsAction::GetUniquePDFFilePath(const GPathName& folder, const GString& name, GPathName& out)
{
    MakeFolderIfMissing(folder);
    GString leaf = name;
    leaf += GString(".pdf");
    out = folder;
    out.Append(leaf);
    // Checking first and writing later would let a second export take the
    // same name in between: the name is taken by creating the file.
    if (Reserve(out))
        return;
    out = UniqueFolderBelow(folder);
    out.Append(leaf);
    // The new folder is this export's own.
    Reserve(out);
}

bool GCPTSaveAsAction::ReservePDFFilePath(const GPathName& folder, const GString& name, GPathName& out)
{
    DropReservation();
    GString leaf = name;
    leaf += GString(".pdf");
    try {
        MakeFolderIfMissing(folder);
        GPathName file = folder;
        file.Append(leaf);
        // Listed before it is made, and held from then on.
        std::unique_ptr<GCPTSmartPathName> reservation(new GCPTSmartPathName(file));
        int error = reservation->MakeFile();
        if (error == 0) {
            out = file;
            fReservation = std::move(reservation);
            return true;
        }
        // The name is taken (by an earlier export, as a rule): a new
        // numbered folder is this export's own, and the PDF's name in it
        // is free.
        for (int attempt = 0; IsTaken(error) && attempt < cNumberedFolderAttempts; ++attempt) {
            GPathName numbered = folder;
            numbered.Append(GCPTRandomDecimalName(cNumberedFolderDigits));
            reservation->Retarget(numbered);
            error = reservation->MakeFolder();
            if (error == 0) {
                out = numbered;
                out.Append(leaf);
                fReservation = std::move(reservation);
                return true;
            }
        }
        // Whatever was made on the way is gone again; what is taken was
        // never this export's.
        reservation->Forget();
        TraceReservation(folder, GString(std::strerror(error)));
    } catch (const GException& e) {
        TraceReservation(folder, e.GetDescription());
    } catch (...) {
        TraceReservation(folder, GString("an unexpected error"));
    }
    fLastError = GStringPool::GetString(cPluginErrorID);
    fLastError.SubstituteParams(GStringPool::GetString(cExportCommandFailedID));
    return false;
}

void GCPTSaveAsAction::DropReservation() noexcept
{
    try {
        // What the host wrote before it failed stays for a look; an empty
        // reservation goes, and its listing with it.
        fReservation.reset();
    } catch (...) {
        GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSaveAsAction", __LINE__},
            "the reservation of a failed export could not be removed");
    }
}

void GCPTSaveAsAction::KeepReservation() noexcept
{
    try {
        if (fReservation)
            fReservation->Forget();
        fReservation.reset();
    } catch (...) {
        GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSaveAsAction", __LINE__},
            "the reservation of a finished export could not be taken off the list");
    }
}

void GCPTSaveAsAction::GetUniqueFolderPath(const GPathName& folder, const GString& name, GPathName& out)
{
    MakeFolderIfMissing(folder);
    out = folder;
    out.Append(name);
    if (GFileSystem::FolderExists(out)) {
        out = UniqueFolderBelow(folder);
        out.Append(name);
    }
}
