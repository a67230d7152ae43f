/*
 * Works out where a sheet's page, bleed, slug and marks sit and parses lengths and page sizes
 * typed with units. The constructor turns document-side amounts (inside/outside) into sheet edges,
 * grows the medium for the slug and marks, and keeps every amount in painter space measured from
 * the page edge. Trim(), Bleed() and the PDF boxes are all derived from those edges, with ToPdf
 * flipping y against the medium height.
 */
#include "PageGeometry.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// NaN, infinities and negatives all read as zero, so no edge can shrink the sheet.
double NotNegative(double value)
{
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

// The sides of a page on the edges of a sheet: inside is the left edge of a
// right-hand page and the right edge of a left-hand page.
SheetEdges OnEdges(const PageSides& sides, const SheetPages& pages)
{
    SheetEdges edges;
    edges.fTop = NotNegative(sides.fTop);
    edges.fBottom = NotNegative(sides.fBottom);
    edges.fLeft = NotNegative(pages.fLeftmostIsLeftHand ? sides.fOutside : sides.fInside);
    edges.fRight = NotNegative(pages.fRightmostIsLeftHand ? sides.fInside : sides.fOutside);
    return edges;
}

SheetEdges Larger(const SheetEdges& a, const SheetEdges& b)
{
    return {std::max(a.fTop, b.fTop), std::max(a.fBottom, b.fBottom), std::max(a.fLeft, b.fLeft),
        std::max(a.fRight, b.fRight)};
}

SheetEdges Plus(const SheetEdges& a, double amount)
{
    return {a.fTop + amount, a.fBottom + amount, a.fLeft + amount, a.fRight + amount};
}

bool ReadUnit(const QString& unit, double& factor)
{
    if (unit.isEmpty() || unit == "pt")
        factor = 1.0;
    else if (unit == "mm")
        factor = 72.0 / 25.4;
    else if (unit == "cm")
        factor = 72.0 / 2.54;
    else if (unit == "in")
        factor = 72.0;
    else
        return false;
    return true;
}

} // namespace

// A page count of zero or less counts as one page, so a spread is never zero wide.
PageGeometry::PageGeometry(const SheetPages& pages, const SheetSettings& settings)
    : fPageWidth(pages.fPageSize.width() * std::max(1, pages.fPageCount))
    , fPageHeight(pages.fPageSize.height())
{
    fBleed = OnEdges(settings.fUseDocumentBleed ? pages.fDocumentBleed : settings.fBleed, pages);
    fMedia = fBleed;
    if (settings.fIncludeSlug)
        fMedia = Larger(fMedia, OnEdges(pages.fDocumentSlug, pages));
    // Marks never print into the bleed.
    fMarkStart = Larger(fBleed, Plus(SheetEdges(), NotNegative(settings.fMarkOffset)));
    // Example: bleed 9, offset 6 and any mark on gives a mark start of max(9, 6) = 9 and a medium
    // edge of max(9, 9 + 18) = 27, so a 612-wide page makes a 666-wide medium.
    if (settings.AnyMark())
        fMedia = Larger(fMedia, Plus(fMarkStart, cMarkLength));
    fMediaWidth = fMedia.fLeft + fPageWidth + fMedia.fRight;
    fMediaHeight = fMedia.fTop + fPageHeight + fMedia.fBottom;
}

QRectF PageGeometry::Trim() const
{
    // The page sits in from the medium's top-left corner by the medium edges.
    return QRectF(fMedia.fLeft, fMedia.fTop, fPageWidth, fPageHeight);
}

QRectF PageGeometry::Bleed() const
{
    return Trim().adjusted(-fBleed.fLeft, -fBleed.fTop, fBleed.fRight, fBleed.fBottom);
}

PdfBox PageGeometry::ToPdf(const QRectF& rect) const
{
    // Flips y: with a medium 846 high and a trim from 27 to 819 in the painter's view, the PDF
    // bottom is 846 - 819 = 27 and the top is 846 - 27 = 819.
    return {rect.left(), fMediaHeight - rect.bottom(), rect.right(), fMediaHeight - rect.top()};
}

bool PageGeometry::ReadLength(const QString& text, double& points)
{
    // The pattern takes no sign, so a negative length fails to match; units must be lower case.
    static const QRegularExpression pattern("^\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*([a-z]*)\\s*$");
    const QRegularExpressionMatch match = pattern.match(text);
    double factor = 1.0;
    if (!match.hasMatch() || !ReadUnit(match.captured(2), factor))
        return false;
    points = match.captured(1).toDouble() * factor;
    // A run of digits too long for a double becomes infinite and is refused here.
    return std::isfinite(points);
}

bool PageGeometry::ReadPageSize(const QString& text, QSizeF& points)
{
    static const QRegularExpression pattern(
        "^\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*([a-z]*)\\s*x\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*([a-z]*)\\s*$");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    QString widthUnit = match.captured(2);
    const QString heightUnit = match.captured(4);
    // A unit written only after the height also applies to the width.
    if (widthUnit.isEmpty())
        widthUnit = heightUnit;
    double widthFactor = 1.0;
    double heightFactor = 1.0;
    if (widthUnit != heightUnit && !heightUnit.isEmpty())
        return false;
    // Both factors can come from widthUnit, because the height unit is now either equal to it or
    // empty.
    if (!ReadUnit(widthUnit, widthFactor) || !ReadUnit(widthUnit, heightFactor))
        return false;
    const double width = match.captured(1).toDouble() * widthFactor;
    const double height = match.captured(3).toDouble() * heightFactor;
    // A hair of rounding may not refuse the largest size written in inches
    // or millimetres.
    const double largest = cLargestPage + 1e-6;
    if (!(width > 0.0 && height > 0.0 && width <= largest && height <= largest))
        return false;
    points = QSizeF(width, height);
    return true;
}
