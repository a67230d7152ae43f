/*
 * Exports the front document to PDF and packages it, and turns every failure into a localized last
 * error through Fail. SaveAsPDF builds the host's PDF export command and fills its preferences
 * from the request. It then saves the document if needed, reserves the output path, gathers the
 * pages and checks the fonts before it runs the command. CreatePackage makes a package of the
 * front document through RunPackage, which sets its folder and options, and then runs a package
 * report on it.
 */
#include "GIDCSPSaveAsAction.h"

#include "GIDCSConvertMethods.h"
#include "GIDCSPHelperMethods.h"

#include "GCPTSaveAsProperties.h"
#include "GPathName.h"

#include "CmdUtils.h"
#include "CreateObject.h"
#include "ICommand.h"
#include "IDClassIDs.h"
#include "IDocument.h"
#include "IDocumentPackage.h"
#include "IDocumentUtils.h"
#include "ILayoutUtils.h"
#include "IOutputPages.h"
#include "IPDFExportPrefs.h"
#include "IPackageReport.h"
#include "IPageList.h"
#include "ISysFileData.h"
#include "InterfacePtr.h"
#include "UIDList.h"
#include "UIDRef.h"
#include "UtilsBoss.h"

namespace {

// Appended to the document's name to make the package folder's leaf; "Brochure" gives "Brochure
// Folder", and the leading space is part of it.
const char cFolder[] = " Folder";
// The report options: the host's defaults, with the report written.
const int32 cReportValue1 = 0;
const int32 cReportValue2 = 0;
const int32 cReportValue3 = 1;
const int32 cReportWritten = 1;

using H = GIDCSPHelperMethods;

// The leaf of a host name taken as a path, without its extension.
GString LeafWithoutExtension(const PMString& name)
{
    // The host name is read as a path, so "Brochure.indd" gives "Brochure".
    GString text;
    GIDCSConvertMethods::ConvertToGString(name, text);
    return GPathName(text).GetLeafWithoutExtension();
}

// The pages to export: all of them, or those the range names. False when
// there are none or the range cannot be read.
bool GetPages(IDocument* document, const GCPTSaveAsProperties& request, UIDList& pages)
{
    InterfacePtr<IPageList> pageList(document, IID_IPAGELIST);
    if (!pageList)
        return false;
    if (request.GetUsePageRange()) {
        PMString range;
        GIDCSConvertMethods::ConvertToPMString(request.GetPageRange(), range);
        // The range goes through the page list's own parser; a range it cannot read fails the
        // whole export.
        if (!pageList->ParsePageRange(range, pages, 0))
            return false;
    } else {
        // Without a range, every page is taken in page-list order.
        const int32 count = pageList->GetPageCount();
        for (int32 i = 0; i < count; ++i)
            pages.Append(pageList->GetNthPageUID(i));
    }
    // An empty list fails as well, as for a range that names no page.
    return !pages.IsEmpty();
}

IDocument* GetFrontDocument()
{
    // Nil when the layout utilities cannot be had, as well as when there is no front document.
    InterfacePtr<ILayoutUtils> layout(UtilsBoss::Query<ILayoutUtils>());
    return layout ? layout->GetFrontDocument() : nullptr;
}

} // namespace

bool GIDCSPSaveAsAction::Fail(int errorId, const GString& extra)
{
    GString text;
    H::ToLocaleString(errorId, extra, text);
    SetLastError(text);
    return false;
}

bool GIDCSPSaveAsAction::SaveAsPDF(const GCPTSaveAsProperties& request, const GPathName& folder)
{
    // Each part of the command is checked before the document is touched, so a missing command or
    // interface fails without saving anything.
    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kPDFExportCmdBoss));
    if (!command)
        return Fail(H::cExportCommandNotFoundID);
    InterfacePtr<IPDFExportPrefs> prefs(command, IID_IPDFEXPORTPREFS);
    if (!prefs)
        return Fail(H::cNoExportPrefsID);
    int errorId = 0;
    // errorId comes back from ToExportPrefs as the no-preferences or the unreadable-job-options
    // id.
    if (!H::ToExportPrefs(request, prefs, errorId))
        return Fail(errorId);
    InterfacePtr<ISysFileData> fileData(command, IID_ISYSFILEDATA);
    if (!fileData)
        return Fail(H::cNoSystemFileDataID);

    IDocument* document = GetFrontDocument();
    if (!document)
        return Fail(H::cNoCurrentDocumentID);
    if (!document->IsSaved()) {
        InterfacePtr<IDocumentUtils> documentUtils(UtilsBoss::Query<IDocumentUtils>());
        if (!documentUtils || documentUtils->SaveDocument(GetUIDRef(document)) != kSuccess)
            return Fail(H::cDocumentNotSavedID);
    }

    const PMString name = document->GetName();
    GPathName output;
    // This failure does not go through Fail: any error text for it is left to ReservePDFFilePath.
    if (!ReservePDFFilePath(folder, LeafWithoutExtension(name), output))
        return false;
    fileData->Set(GIDCSConvertMethods::ConvertToIDFile(output));

    // The list is bound to the document's database, to which the page UIDs belong.
    UIDList pages(GetDataBase(document));
    if (!GetPages(document, request, pages))
        return Fail(H::cPagesID);

    // A command without a place for its pages could not export the pages
    // asked for: it is not the export command this needs.
    InterfacePtr<IOutputPages> outputPages(command, IID_IOUTPUTPAGES);
    if (!outputPages)
        return Fail(H::cExportCommandNotFoundID);
    // The pages go in as spreads when the loaded preferences ask for spreads, which the plug-in
    // settings may have switched on.
    outputPages->InitializeFrom(pages, prefs->GetSpreads() == 1);
    outputPages->SetName(name);

    // A document whose fonts could not be read is exported all the same.
    int fontErrorId = 0;
    GString fontList;
    // Any missing font fails the export, with the numbered font list appended to the message.
    if (H::GetMissingFontsInfo(document, fontErrorId, fontList) > 0)
        return Fail(fontErrorId, fontList);

    if (CmdUtils::ProcessCommand(command) != kSuccess)
        return Fail(H::cExportCommandFailedID);
    // The output is recorded only after the command succeeded.
    SetSaveAsPDF(output);
    return true;
}

void GIDCSPSaveAsAction::SetPackageOptions(IPackage& package)
{
    // Numbered as the package interface declares them; the host takes them
    // in this order, the eighth before the sixth.
    package.SetOption1(true);
    package.SetOption2(true);
    package.SetOption3(true);
    package.SetOption4(false);
    package.SetOption5(false);
    package.SetOption8(false);
    package.SetOption6(true);
    package.SetOption7(false);
}

bool GIDCSPSaveAsAction::RunPackage(IPackage& package, const GPathName& folder, const GString& name)
{
    // A name "Brochure" asks GetUniqueFolderPath for a folder based on "Brochure Folder" below
    // folder.
    GString leaf = name;
    leaf += GString(cFolder);
    GPathName packageFolder;
    GetUniqueFolderPath(folder, leaf, packageFolder);
    package.SetFolder(GIDCSConvertMethods::ConvertToIDFile(packageFolder));
    SetPackageOptions(package);

    // The package path is recorded only after a successful run.
    if (package.Run() != kSuccess)
        return Fail(H::cPackageCommandFailedID);
    SetPackagePath(packageFolder);
    return true;
}

bool GIDCSPSaveAsAction::CreatePackage(const GPathName& folder)
{
    // The package is made before the document is looked up, and it gets the document before
    // RunPackage sets its folder and options.
    InterfacePtr<IDocumentPackage> package(CreateObject2<IDocumentPackage>(kDocumentPackageBoss));
    if (!package)
        return Fail(H::cPackageCommandNotFoundID);
    IDocument* document = GetFrontDocument();
    if (!document)
        return Fail(H::cNoCurrentDocumentID);
    package->SetDocument(document);

    if (!RunPackage(*package, folder, LeafWithoutExtension(document->GetName())))
        return false;

    InterfacePtr<IPackageReport> report(CreateObject2<IPackageReport>(kPackageReportBoss));
    if (!report)
        return Fail(H::cReportCommandNotFoundID);
    // The report runs on the package that has just been made and counts only when Run answers
    // cReportWritten; a failed report leaves the package path already recorded.
    if (report->Run(package, cReportValue1, cReportValue2, cReportValue3) != cReportWritten)
        return Fail(H::cReportCommandFailedID);
    return true;
}
