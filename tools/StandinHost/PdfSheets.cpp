#include "PdfSheets.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

bool PdfSheets::Write(
    const QString& path, const QString& title, const std::vector<QStringList>& sheets, QString& error)
{
    if (sheets.empty()) {
        error = "no pages to write";
        return false;
    }
    if (!QFileInfo(path).absoluteDir().exists()) {
        error = "no folder for " + path;
        return false;
    }
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator("Ostrel stand-in host");
    writer.setResolution(72);
    QPainter painter;
    for (size_t index = 0; index < sheets.size(); ++index) {
        const QStringList& pages = sheets[index];
        // A spread is as wide as its pages together.
        const QSizeF size(595.0 * pages.size(), 842.0);
        const QPageLayout layout(QPageSize(size, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
        if (index == 0) {
            writer.setPageLayout(layout);
            if (!painter.begin(&writer)) {
                error = "cannot write " + path;
                return false;
            }
        } else {
            writer.setPageLayout(layout);
            writer.newPage();
        }
        painter.setFont(QFont("DejaVu Sans", 18));
        for (int page = 0; page < pages.size(); ++page)
            painter.drawText(QPointF(72.0 + 595.0 * page, 120.0), pages[page]);
    }
    if (!painter.end()) {
        error = "cannot finish " + path;
        return false;
    }
    return true;
}
