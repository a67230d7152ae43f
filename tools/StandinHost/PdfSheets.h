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
// one, and neither does a process killed while it writes. The last step
// links the file in under a hidden partial name beside the target,
// ".<leaf>.<process id>.<attempt>.part", and renames it over the target;
// the file is held (an exclusive flock) from before it has a name until
// after the rename, so that a clean-up can tell the partial file of a
// process killed between the two (which nobody holds) from one still being
// put in place.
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
    // Steps of a write at which a test may hold it, each when given.
    struct Pauses {
        // Every byte on disk, the file not yet named.
        std::function<void()> fBeforeLink;
        // The file under its partial name beside the target, held, not yet
        // renamed over the target.
        std::function<void()> fBeforeRename;
    };

    // The PDF version written when the job options ask for none.
    static const char cDefaultPdfVersion[];

    // False with an error text when the file cannot be written whole; then
    // the path is left as it was and no temporary file stays. An existing
    // file at the path is replaced in one step.
    static bool Write(const QString& path, const QString& title, const SheetSettings& settings,
        const QString& pdfVersion, const std::vector<PdfSheet>& sheets, QString& error,
        const Pauses& pauses = Pauses());
};
