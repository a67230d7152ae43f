// The stand-in host's documents and books, read from small INI files.
//
// The files are UTF-8. A document file (group [document]); paths are relative to the INI file's
// folder:
//   name=Report.indd          the document's name (default: the file's name)
//   file=Report.indd          the document file, copied into packages
//                             (default: the name)
//   saved=true                false: it holds unsaved changes
//   save_fails=false          saving it fails
//   open_fails=false          opening it (as a book document) fails
//   pages=3                   its number of pages, from 0 to 100000
//                             (cMostPages); default 1
//   missing_fonts=A, B        the fonts it uses that are missing
//   size=210x297mm            its page size: "<width>x<height>" in mm, cm,
//                             in or points ("8.5x11in", "612x792"; default
//                             A4)
//   facing=true               facing pages: page 1 on the right, then
//                             left and right pages in pairs
//   bleed=9                   its bleed: one length for all sides, or
//                             "top, bottom, inside, outside"; a length in
//                             points or with a unit ("3mm"); default 0
//   slug=0                    its slug area, written as the bleed
//
// A book file (group [book]):
//   name=Catalog.indb         the book's name (default: the file's name)
//   file=Catalog.indb         the book file (default: the name)
//   modified=false            it holds unsaved changes
//   documents=A.ini, B.ini    its documents, in order (document files)
//   selection=B.ini           the documents selected in the Book panel
//   open=A.ini                the documents already open in the host; the
//                             first becomes the front document
#pragma once

#include "HostServices.h"
#include "PageGeometry.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

struct HostDocument {
    QString fName;
    QString fFile;    // absolute path
    QString fSource;  // the INI file it was read from
    bool fOpen = false;
    bool fSaved = true;
    bool fSaveFails = false;
    bool fOpenFails = false;
    std::vector<UID> fPages;
    QStringList fMissingFonts;
    QSizeF fPageSize;
    bool fFacing = true;
    PageSides fBleed;
    PageSides fSlug;
};

struct HostBookContent {
    UID fUID = kInvalidUID;
    HostID fDocument = kNoHostID;
};

struct HostBook {
    QString fName;
    QString fFile;
    bool fModified = false;
    std::vector<HostBookContent> fContents;
    std::vector<UID> fSelection;
};

class HostModel {
public:
    // Far above any real document; a file asking for more is refused, not
    // given pages until memory runs out.
    static constexpr int cMostPages = 100000;

    // Reads a document file and adds the document, open and in front; false
    // with an error text when the file cannot be read.
    bool LoadDocument(const QString& iniPath, QString& error);
    // Reads a book file and adds the book, current and shown in the Book
    // panel, with its documents (closed unless listed as open).
    bool LoadBook(const QString& iniPath, QString& error);

    HostDocument* FindDocument(HostID document);
    HostBook* FindBook(HostID book);
    // The document and the page number (from 1) of a page.
    bool FindPage(UID page, HostID& document, int& number) const;

    std::map<HostID, HostDocument>& Documents() { return fDocuments; }
    std::map<HostID, HostBook>& Books() { return fBooks; }

    HostID fFrontDocument = kNoHostID;
    HostID fCurrentBook = kNoHostID;
    HostID fPanelBook = kNoHostID;

private:
    HostID AddDocument(const QString& iniPath, QString& error);
    HostID NextID() { return ++fLastID; }

    HostID fLastID = kNoHostID;
    std::map<HostID, HostDocument> fDocuments;
    std::map<HostID, HostBook> fBooks;
    std::map<UID, std::pair<HostID, int>> fPages;
};
