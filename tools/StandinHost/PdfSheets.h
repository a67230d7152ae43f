// Writes the PDF of an export: one PDF page per sheet, a sheet being one
// exported page, or the pages of one spread side by side. Each page carries
// its page text, so that a PDF reader can tell which page landed where, a
// light tint over its bleed box, and the printer's marks the settings ask
// for, drawn with the mark weight outside the bleed (see PageGeometry.h).
//
// Qt's PDF writer draws the sheets; qpdf's library then sets each page's
// MediaBox, BleedBox and TrimBox (Qt's writer knows only the MediaBox) and
// the PDF version. The file is written unnamed in the target's folder,
// every write and the final size checked, and linked in over the target
// only when it is whole: a full disk leaves no PDF behind, not a truncated
// one, and neither does a process killed while it writes.
#pragma once

#include "PageGeometry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct PdfSheet {
    PageGeometry fGeometry;
    // One text for each page, left to right.
    QStringList fPageTexts;
    // The text of the page-information mark.
    QString fPageInformation;
};

class PdfSheets {
public:
    // The PDF version written when the job options ask for none.
    static const char cDefaultPdfVersion[];

    // False with an error text when the file cannot be written whole; then
    // the path is left as it was and no temporary file stays. An existing
    // file at the path is replaced in one step. `beforeInPlace`, when given,
    // runs with every byte on disk and the file not yet linked in.
    static bool Write(const QString& path, const QString& title, const SheetSettings& settings,
        const QString& pdfVersion, const std::vector<PdfSheet>& sheets, QString& error,
        const std::function<void()>& beforeInPlace = nullptr);
};
