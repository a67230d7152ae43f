// Writes the PDF of an export with Qt's PDF writer: one PDF page per sheet,
// a sheet being one exported page, or the pages of one spread side by side;
// each page carries its page text, so that a PDF reader can tell which page
// landed where.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class PdfSheets {
public:
    // False with an error text when the file cannot be written.
    static bool Write(
        const QString& path, const QString& title, const std::vector<QStringList>& sheets, QString& error);
};
