// GIDCSPExportBookAction: the export of the current book. Every document of
// the book is checked for missing fonts first; then the whole book, or the
// documents selected in the Book panel, go into one unique PDF file through
// the host's book export command. Its package is a book package without a
// report.
//
// The font check opens the book's documents that are not open and closes
// exactly those again; a document the user has open stays open as it is.
#pragma once

#include "GIDCSPSaveAsAction.h"

class IBook;
class IBookContentMgr;
class IDFile;
class IDataBase;

class GIDCSPExportBookAction : public GIDCSPSaveAsAction {
public:
    GIDCSPExportBookAction() = default;
    ~GIDCSPExportBookAction() override = default;

protected:
    bool SaveAsPDF(const GCPTSaveAsProperties& request, const GPathName& folder) override;
    bool CreatePackage(const GPathName& folder) override;

private:
    // The session's current book; nil with `errorId` set when there is none.
    static IBook* GetCurrentBook(int& errorId);
    // Checks every document of the book, in book order, until one cannot be
    // checked (`errorId`). Fonts found missing are added to `total`, and
    // each document's list to `extra`.
    static void CheckBookFonts(
        const IBookContentMgr& contents, IDataBase* dataBase, int& errorId, GString& extra, int& total);
    static void CheckDocumentFonts(const IDFile& file, int& errorId, GString& extra, int& total);
};
