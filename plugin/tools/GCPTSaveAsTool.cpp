/*
 * Stands between the export dialog and a GCPTSaveAsAction. It keeps the current request (a
 * GCPTSaveAsProperties), which ExportToPDF sends through signal cSaveAsSignalID. It also observes
 * the action from construction to destruction. A success announces the PDF to the Ostrelets and
 * then, if the request's settings include the package, the package folder. A failure, or an
 * announcement that no Ostrelet took, is shown as an error under one title.
 */
#include "GCPTSaveAsTool.h"

#include "DEZarizoTools.h"
#include "GBuffer.h"
#include "GCPTSaveAsAction.h"
#include "GGPCPluginCSSettings.h"
#include "GIPCExceptionIDs.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GShutdownStep.h"
#include "GSignal.h"
#include "GStringPool.h"
#include "GUserMessage.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

const char GCPTSaveAsTool::cIsInDesignPackage[] = "isinddpkg";
const char GCPTSaveAsTool::cFileScheme[] = "file";

namespace {

// String pool IDs of the texts shown when no Ostrelet took a file; NotTakenMessageID picks one.
const int32_t cLaunchManuallyID = 30060003;
const int32_t cAnotherUsersObjectID = 30060100;
const int32_t cUnresponsiveOstreletID = 30060101;

// What the user is told when no Ostrelet took a file: what blocked the
// hand-off when something did, else to start an Ostrelet.
int32_t NotTakenMessageID(int errorID)
{
    // Example: cLockFailed leads to the unresponsive-Ostrelet text, and 0 (no error named) leads
    // to the launch-manually text.
    switch (errorID) {
    case GIPCExceptionIDs::cAnotherUsersObject:
        return cAnotherUsersObjectID;
    case GIPCExceptionIDs::cLockFailed:
        return cUnresponsiveOstreletID;
    default:
        return cLaunchManuallyID;
    }
}
const int32_t cExportErrorTitleID = 30060014;
// Ostrelets from this build on (and the one special build) take packages
// as URLs.
const int32_t cFirstPackageURLBuild = 637640;
const int32_t cPackageURLSpecialBuild = 666;

void TraceNotTaken(const char* what)
{
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSaveAsTool::Update", __LINE__}, what);
}

} // namespace

GCPTSaveAsTool::GCPTSaveAsTool(GCPTSaveAsAction& action, const GCPTFeatureConfiguration* features)
    : fAction(action)
    , fFeatures(features)
{
    // Attached here and detached in the destructor, so the action reports to this tool only while
    // it exists.
    fAction.Attach(this, 0);
}

GCPTSaveAsTool::~GCPTSaveAsTool()
{
    fAction.Detach(this);
}

void GCPTSaveAsTool::SetPrinterName(const GString& name)
{
    // Building the request extracts the Ostrelet's job options and settings at once; the previous
    // request and its settings are freed.
    fRequest.Reset(new GCPTSaveAsProperties(name));
}

const GString& GCPTSaveAsTool::GetPrinterName() const
{
    // Needs a current request: fRequest is dereferenced unchecked, like every accessor below.
    return fRequest->GetName();
}

GGPCPluginCSSettings& GCPTSaveAsTool::GetPluginSettings()
{
    return fRequest->GetPluginSettings();
}

const GGPCPluginCSSettings& GCPTSaveAsTool::GetPluginSettings() const
{
    return fRequest->GetPluginSettings();
}

void GCPTSaveAsTool::SetPageRange(const GString& range)
{
    fRequest->SetPageRange(true, range);
}

void GCPTSaveAsTool::ExportToPDF()
{
    GSignal<GCPTSaveAsProperties>::GetSignal(cSaveAsSignalID)->Send(*fRequest);
}

void GCPTSaveAsTool::Update(GSubjectT<>* subject, int event)
{
    // Events from other subjects are ignored. cSaveAsStopped and any other event show nothing.
    if (subject != static_cast<GSubjectT<>*>(&fAction))
        return;
    if (event == cSaveAsFailed)
        ShowError(fAction.GetLastError());
    else if (event == cSaveAsSucceeded)
        AnnounceResults();
}

void GCPTSaveAsTool::AnnounceResults()
{
    if (fRequest.IsNull())
        return;
    const GString& name = fRequest->GetName();
    // False also when no Ostrelet listens or none took the job: the user
    // has to start one.
    int errorID = 0;
    // The PDF comes first; if it is refused, the package is not announced at all. errorID receives
    // the cause that NotTakenMessageID turns into a text.
    if (!DEZarizoTools::NotifyPrinterProcessor(name, fAction.GetSaveAsPDF(), &errorID)) {
        TraceNotTaken("no Ostrelet took the PDF");
        ShowError(GStringPool::GetString(NotTakenMessageID(errorID)));
        return;
    }
    if (!fRequest->GetPluginSettings().IsFilePackageIncluded())
        return;
    // The build decides the form: 600000 gives the plain path; 666 or 637640 and above give a URL.
    const GPathName package(GetPackageText(fAction.GetPackagePath(), fRequest->GetBuildNumber()));
    if (!DEZarizoTools::NotifyPrinterProcessor(name, package, &errorID)) {
        TraceNotTaken("no Ostrelet took the package");
        ShowError(GStringPool::GetString(NotTakenMessageID(errorID)));
    }
}

GString GCPTSaveAsTool::GetPackageText(const GPathName& package, int32_t build)
{
    const GString& text = package.GetCrossPlatformString();
    if (build < cFirstPackageURLBuild && build != cPackageURLSpecialBuild)
        return text;
    QUrl url;
    url.setScheme(QString::fromLatin1(cFileScheme));
    url.setPath(GQStringSupport::ToQString(text), QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QString::fromLatin1(cIsInDesignPackage), QStringLiteral("true"));
    url.setQuery(query);
    // Fully encoded: plain ASCII, whatever the path holds.
    return GQStringSupport::ToGString(url.toString(QUrl::FullyEncoded), false);
}

void GCPTSaveAsTool::ShowError(const GString& text) const
{
    GUserMessage::GetInstance()->ShowErrorMessage(GStringPool::GetString(cExportErrorTitleID), text);
}
