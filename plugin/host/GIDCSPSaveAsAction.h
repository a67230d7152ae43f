// GIDCSPSaveAsAction: the export of the front document. The document is
// saved when it holds unsaved changes, checked for missing fonts and
// exported with the host's PDF export command into a unique PDF file; its
// package is made with the host's package command and a package report.
//
// Every failure becomes the action's last error ("Plug-in Error: ..."), and
// the operation answers false; nothing is shown here.
#pragma once

#include "GCPTSaveAsAction.h"

class IPackage;

class GIDCSPSaveAsAction : public GCPTSaveAsAction {
public:
    GIDCSPSaveAsAction() = default;
    ~GIDCSPSaveAsAction() override = default;

protected:
    bool SaveAsPDF(const GCPTSaveAsProperties& request, const GPathName& folder) override;
    bool CreatePackage(const GPathName& folder) override;

    // Runs `package` into a new folder "<name> Folder" below `folder`, with
    // the eight package options, and records that folder as the package.
    bool RunPackage(IPackage& package, const GPathName& folder, const GString& name);
    // Stores the failure's text as the last error; always false.
    bool Fail(int errorId, const GString& extra = GString());

private:
    // The eight package options, the same for documents and books.
    static void SetPackageOptions(IPackage& package);
};
