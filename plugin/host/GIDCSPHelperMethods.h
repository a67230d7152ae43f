// GIDCSPHelperMethods: what the document and the book export share: the
// Ostrelet's job options and plug-in settings turned into the host's PDF
// export preferences, the missing-font check of a document and the text of
// an export failure.
#pragma once

#include "GString.h"

#include "IPDFExportPrefs.h"
#include "InterfacePtr.h"

class GCPTSaveAsProperties;
class IDocument;
class IDocumentFontUsage;

class GIDCSPHelperMethods {
public:
    // Message ids of export failures (texts of the plug-in's string table;
    // cPagesID is the toolkit's).
    enum : int {
        cNoCurrentDocumentID = 30060001,
        cPluginErrorID = 30060005,
        cExportCommandNotFoundID = 30060006,
        cExportCommandFailedID = 30060007,
        cNoExportPrefsID = 30060008,
        cJobOptionsUnreadableID = 30060009,
        cNoSystemFileDataID = 30060010,
        cFontMissingID = 30060011,
        cFontsMissingID = 30060012,
        cFontsNotRetrievedID = 30060013,
        cPackageCommandNotFoundID = 30060015,
        cPackageCommandFailedID = 30060016,
        cReportCommandNotFoundID = 30060017,
        cReportCommandFailedID = 30060018,
        cDocumentNotSavedID = 30060019,
        cInvalidDocumentID = 30060020,
        cDocumentNotOpenedID = 30060021,
        cNoBookID = 30060022,
        cPagesID = 11010032,
    };

    // Loads the request's job options into `prefs` and lays the plug-in
    // settings over them. False with `errorId` set when there are no
    // preferences or the job options cannot be read.
    static bool ToExportPrefs(
        const GCPTSaveAsProperties& request, InterfacePtr<IPDFExportPrefs>& prefs, int& errorId);
    // The number of fonts the document misses; with one or more, `errorId`
    // tells one from several and `list` names them. A document whose fonts
    // cannot be read gives 0 with cFontsNotRetrievedID.
    static int GetMissingFontsInfo(IDocument* document, int& errorId, GString& list);
    // "\n" and a numbered line per missing font; empty when none is missing.
    static void GetMissingFontListAsString(const InterfacePtr<IDocumentFontUsage>& fontUsage, GString& list);
    // "Plug-in Error: <text of errorId>" followed directly by `extra`.
    static void ToLocaleString(int errorId, const GString& extra, GString& out);
};
