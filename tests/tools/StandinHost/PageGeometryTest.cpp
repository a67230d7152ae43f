// The stand-in host's page geometry: the boxes of a sheet for bleed on the
// inside and outside of left- and right-hand pages and spreads, the
// document's bleed, the slug and the printer's marks at their offset; and
// the lengths and page sizes of its document files.
#include "PageGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A4 in points is millimetres times 72 points per inch divided by 25.4 millimetres per inch, about
// 595.28 by 841.89. These are not whole numbers, so the checks below compare within 1e-9 instead
// of exactly.
const QSizeF cA4(210.0 * 72.0 / 25.4, 297.0 * 72.0 / 25.4);
// Letter in whole points: 8.5 by 11 inches at 72 points per inch.
const QSizeF cLetter(612.0, 792.0);

// The four values fill fBleed in the order given. Inside and outside are not yet left and right;
// the cases below show how a page's handedness turns them into edges.
SheetSettings Bleed(double top, double bottom, double inside, double outside)
{
    SheetSettings settings;
    settings.fBleed = {top, bottom, inside, outside};
    return settings;
}

SheetSettings WithMarks(SheetSettings settings, double offset)
{
    settings.fCropMarks = true;
    settings.fMarkOffset = offset;
    return settings;
}

SheetSettings WithSlug(SheetSettings settings)
{
    settings.fIncludeSlug = true;
    return settings;
}

SheetSettings WithDocumentBleed(SheetSettings settings)
{
    settings.fUseDocumentBleed = true;
    return settings;
}

// The two flags say whether the sheet's leftmost and rightmost pages are left-hand pages. A single
// page sets both the same way, and the spread case passes true then false. Document bleed and slug
// are none unless given, in top, bottom, inside, outside order.
SheetPages Pages(QSizeF size, int count, bool leftmostLeftHand, bool rightmostLeftHand,
    PageSides documentBleed = {}, PageSides slug = {})
{
    SheetPages pages;
    pages.fPageSize = size;
    pages.fPageCount = count;
    pages.fLeftmostIsLeftHand = leftmostLeftHand;
    pages.fRightmostIsLeftHand = rightmostLeftHand;
    pages.fDocumentBleed = documentBleed;
    pages.fDocumentSlug = slug;
    return pages;
}

// How far the medium and the bleed reach beyond the page on each edge.
struct Reach {
    // The fields are ordered left, bottom, right, top, like PdfBox. In the table, bleed is the
    // distance from the trim out to the bleed box and media the distance from the trim out to the
    // media box.
    double fLeft, fBottom, fRight, fTop;
};

TEST(PageGeometryTest, BoxesFollowBleedSidesSlugAndMarks)
{
    // Bleed(1, 2, 4, 12) on a right-hand page becomes {4, 2, 12, 1}, with inside on the left and
    // outside on the right. A left-hand page swaps the two, and a spread shows outside on both
    // edges. On each edge the media reach is the largest of bleed, included slug and marks. Marks
    // reach 18 past where they begin: offset 6 gives 24, a bleed of 9 lifts that to 27, and offset
    // 12 gives 30.
    const struct {
        const char* what;
        SheetPages pages;
        SheetSettings settings;
        Reach bleed;
        Reach media;
    } cases[] = {
        {"nothing: all three boxes are the page", Pages(cA4, 1, false, false), SheetSettings(), {0, 0, 0, 0},
            {0, 0, 0, 0}},
        {"bleed 9 on every side", Pages(cA4, 1, false, false), Bleed(9, 9, 9, 9), {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"right-hand page: inside left, outside right", Pages(cA4, 1, false, false), Bleed(1, 2, 4, 12),
            {4, 2, 12, 1}, {4, 2, 12, 1}},
        {"left-hand page: outside left, inside right", Pages(cA4, 1, true, true), Bleed(1, 2, 4, 12),
            {12, 2, 4, 1}, {12, 2, 4, 1}},
        {"spread: outside on both edges", Pages(cA4, 2, true, false), Bleed(1, 2, 4, 12), {12, 2, 12, 1},
            {12, 2, 12, 1}},
        {"the document's bleed when asked for", Pages(cLetter, 1, false, false, {3, 3, 3, 3}),
            WithDocumentBleed(Bleed(9, 9, 9, 9)), {3, 3, 3, 3}, {3, 3, 3, 3}},
        {"the document's bleed on a left-hand page", Pages(cLetter, 1, true, true, {3, 5, 7, 11}),
            WithDocumentBleed(SheetSettings()), {11, 5, 7, 3}, {11, 5, 7, 3}},
        {"a negative bleed is none", Pages(cA4, 1, false, false), Bleed(-5, 0, 0, 0), {0, 0, 0, 0},
            {0, 0, 0, 0}},
        {"slug beyond the bleed when included", Pages(cA4, 1, false, false, {}, {36, 36, 20, 20}),
            WithSlug(Bleed(9, 9, 9, 9)), {9, 9, 9, 9}, {20, 36, 20, 36}},
        {"a slug inside the bleed adds nothing", Pages(cA4, 1, false, false, {}, {4, 4, 4, 4}),
            WithSlug(Bleed(9, 9, 9, 9)), {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"slug not included", Pages(cA4, 1, false, false, {}, {36, 36, 36, 36}), Bleed(9, 9, 9, 9),
            {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"marks at their offset", Pages(cA4, 1, false, false), WithMarks(SheetSettings(), 6), {0, 0, 0, 0},
            {24, 24, 24, 24}},
        {"marks never inside the bleed", Pages(cA4, 1, false, false), WithMarks(Bleed(9, 9, 9, 9), 6),
            {9, 9, 9, 9}, {27, 27, 27, 27}},
        {"marks beyond an offset larger than the bleed", Pages(cA4, 1, false, false),
            WithMarks(Bleed(9, 9, 9, 9), 12), {9, 9, 9, 9}, {30, 30, 30, 30}},
        {"marks and slug: the farther reach", Pages(cA4, 1, false, false, {}, {50, 10, 10, 10}),
            WithSlug(WithMarks(Bleed(9, 9, 9, 9), 6)), {9, 9, 9, 9}, {27, 27, 27, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PageGeometry geometry(c.pages, c.settings);
        // A sheet's pages sit side by side, so a two-page spread is twice the page width and one
        // page high.
        const double width = c.pages.fPageSize.width() * c.pages.fPageCount;
        const double height = c.pages.fPageSize.height();
        const PdfBox media = geometry.MediaBox();
        const PdfBox bleed = geometry.BleedBox();
        const PdfBox trim = geometry.TrimBox();
        // The media box begins at the origin, so the trim box's lower-left corner lies exactly at
        // the media reach on the left and bottom edges.
        EXPECT_DOUBLE_EQ(media.fLeft, 0.0);
        EXPECT_DOUBLE_EQ(media.fBottom, 0.0);
        EXPECT_NEAR(media.fRight, c.media.fLeft + width + c.media.fRight, 1e-9);
        EXPECT_NEAR(media.fTop, c.media.fBottom + height + c.media.fTop, 1e-9);
        EXPECT_NEAR(trim.fLeft, c.media.fLeft, 1e-9);
        EXPECT_NEAR(trim.fBottom, c.media.fBottom, 1e-9);
        EXPECT_NEAR(trim.fRight - trim.fLeft, width, 1e-9);
        EXPECT_NEAR(trim.fTop - trim.fBottom, height, 1e-9);
        // Each bleed check measures outward from the trim box, so every expected bleed is a
        // nonnegative distance per edge.
        EXPECT_NEAR(trim.fLeft - bleed.fLeft, c.bleed.fLeft, 1e-9);
        EXPECT_NEAR(trim.fBottom - bleed.fBottom, c.bleed.fBottom, 1e-9);
        EXPECT_NEAR(bleed.fRight - trim.fRight, c.bleed.fRight, 1e-9);
        EXPECT_NEAR(bleed.fTop - trim.fTop, c.bleed.fTop, 1e-9);
        // The painter's view is the same page, measured from the top.
        EXPECT_NEAR(geometry.Trim().top(), media.fTop - trim.fTop, 1e-9);
        // Bleed() runs x left to right as the PDF boxes do, so its left edge compares directly,
        // while its vertical edges are measured from the top.
        EXPECT_NEAR(geometry.Bleed().left(), bleed.fLeft, 1e-9);
    }
}

TEST(PageGeometryTest, MarksBeginAtTheirOffsetOrBeyondTheBleed)
{
    // The page is right-hand, with bleed top 9, bottom 2, inside 4, outside 20 and offset 6. Each
    // edge starts at the larger of its bleed and the offset: top 9, bottom 6, left (inside) 6,
    // right (outside) 20.
    const PageGeometry geometry(Pages(cA4, 1, false, false), WithMarks(Bleed(9, 2, 4, 20), 6));
    const SheetEdges& start = geometry.MarkStart();
    EXPECT_DOUBLE_EQ(start.fTop, 9.0);
    EXPECT_DOUBLE_EQ(start.fBottom, 6.0);
    EXPECT_DOUBLE_EQ(start.fLeft, 6.0);
    EXPECT_DOUBLE_EQ(start.fRight, 20.0);
}

TEST(PageGeometryTest, LengthsAndPageSizesOfDocumentFiles)
{
    // A unit written only after the first number also holds for the second, as "210mmx297" shows,
    // but two different units are refused. Sides up to 200 inches pass and 201 fails. Zero,
    // negative, exponent and comma-decimal numbers, a single number and empty text all fail.
    const struct {
        const char* text;
        bool ok;
        double width;
        double height;
    } sizes[] = {
        {"210x297mm", true, cA4.width(), cA4.height()},
        {"8.5x11in", true, 612, 792},
        {"612x792", true, 612, 792},
        {" 612 x 792 pt ", true, 612, 792},
        {"21x29.7cm", true, cA4.width(), cA4.height()},
        {"210mmx297mm", true, cA4.width(), cA4.height()},
        {"210mmx297", true, cA4.width(), cA4.height()},
        {".5x.5in", true, 36, 36},
        {"200x200in", true, 14400, 14400},
        {"201x1in", false, 0, 0},
        {"0x100", false, 0, 0},
        {"-210x297", false, 0, 0},
        {"210x297furlong", false, 0, 0},
        {"210mmx297in", false, 0, 0},
        {"1e3x100", false, 0, 0},
        {"210", false, 0, 0},
        {"x", false, 0, 0},
        {"", false, 0, 0},
        {"210,5x297", false, 0, 0},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.text);
        // The size is preset to an impossible value, so a reported success must have written it.
        // After a failure the size is not checked.
        QSizeF size(-1, -1);
        ASSERT_EQ(PageGeometry::ReadPageSize(c.text, size), c.ok);
        if (c.ok) {
            EXPECT_NEAR(size.width(), c.width, 1e-9);
            EXPECT_NEAR(size.height(), c.height, 1e-9);
        }
    }
    const struct {
        const char* text;
        bool ok;
        double points;
    } lengths[] = {
        {"9", true, 9},
        {"3mm", true, 3 * 72 / 25.4},
        {"0.125in", true, 9},
        {"1 cm", true, 72 / 2.54},
        {"4.5pt", true, 4.5},
        {"0", true, 0},
        {"-3", false, 0},
        {"3 mm 2", false, 0},
        {"3px", false, 0},
        {"", false, 0},
    };
    // A bare number is points, and mm, cm and in convert at 72 points per inch, so "0.125in" is 9.
    // A space before the unit is allowed. Text after the unit, an unknown unit, a negative value
    // or empty text is refused, while zero is accepted.
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.text);
        double points = -1;
        ASSERT_EQ(PageGeometry::ReadLength(c.text, points), c.ok);
        if (c.ok) {
            EXPECT_NEAR(points, c.points, 1e-9);
        }
    }
}

} // namespace
