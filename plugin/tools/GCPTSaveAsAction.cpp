#include "GCPTSaveAsAction.h"

#include "DEZarizoTools.h"
#include "GFileSystem.h"
#include "GGPCPluginCSSettings.h"
#include "GQStringSupport.h"
#include "GStringPool.h"
#include "PUNIXOutputFolder.h"

#include <QString>


namespace {

const int32_t cUnableToRetrievePDFSettingID = 30060004;
const int32_t cPluginErrorID = 30060005;
// "User does not have the correct access to the file"
const int32_t cNoAccessID = 40064;
const char cUniqueTemplate[] = "XXXXX";

void MakeFolderIfMissing(const GPathName& folder)
{
    if (!GFileSystem::TryFolderExists(folder))
        GFileSystem::CreateFolder(folder);
}

GPathName UniqueFolderBelow(const GPathName& folder)
{
    GPathName nameTemplate = folder;
    nameTemplate.Append(GString(cUniqueTemplate));
    GPathName unique;
    GFileSystem::CreateUniqueFolder(nameTemplate, unique);
    return unique;
}

} // namespace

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

    GPathName jobOptions;
    if (!DEZarizoTools::GetJobOptionsFile(fName, jobOptions)) {
        fLastError = GStringPool::GetString(cUnableToRetrievePDFSettingID);
        fLastError.SubstituteParams(fName);
        return false;
    }
    // Extracted only to see that the archive is still good.
    DEZarizoTools::RemoveExtractionFolder(jobOptions);

    const GCPTSaveAsProperties& request = *fRequest;
    if (!SaveAsPDF(request, folder))
        return false;
    if (!request.GetPluginSettings().IsFilePackageIncluded())
        return true;
    return CreatePackage(fPDFPath.IsEmpty() ? folder : fPDFPath.GetBranch());
}

bool GCPTSaveAsAction::GetOutputFolder(GPathName& folder)
{
    GPathName own;
    DEZarizoTools::GetOutputPDFPath(own);
    folder = own;
    folder.AppendSafeName(GetOutputFolderName(fName));
    if (PUNIXOutputFolder::MakeOwnFolder(own) && PUNIXOutputFolder::MakeOwnFolder(folder))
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
    if (GFileSystem::FileExists(out)) {
        out = UniqueFolderBelow(folder);
        out.Append(leaf);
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
