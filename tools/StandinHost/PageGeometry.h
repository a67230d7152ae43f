// Where a sheet of an exported PDF puts its page, bleed, slug and printer's
// marks, the way a DTP host's PDF export lays them out:
//
//   TrimBox   the page (or the pages of a spread side by side);
//   BleedBox  the page grown by the bleed: top, bottom, and inside and
//             outside, which are the left and right edge of a right-hand
//             page and the other way round on a left-hand page of facing
//             pages;
//   MediaBox  grown further for the slug when it is included (the slug, like
//             the bleed, is measured from the page edge) and, when any
//             printer's mark is on, for the marks: they begin at their
//             offset from the page edge, never inside the bleed, and reach
//             one mark length further.
//
// All lengths are in points. The boxes are given in PDF space (origin at
// the lower left corner of the medium, y upwards); the painter's view of
// them (origin at the upper left, y downwards) is Trim(), Bleed() and
// MarkStart().
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// Amounts on the four sides of a page as a document keeps them.
struct PageSides {
    double fTop = 0.0;
    double fBottom = 0.0;
    double fInside = 0.0;
    double fOutside = 0.0;
};

// Amounts on the four edges of a sheet.
struct SheetEdges {
    double fTop = 0.0;
    double fBottom = 0.0;
    double fLeft = 0.0;
    double fRight = 0.0;
};

// A box in PDF space.
struct PdfBox {
    double fLeft = 0.0;
    double fBottom = 0.0;
    double fRight = 0.0;
    double fTop = 0.0;
};

// The export preferences that shape a sheet.
struct SheetSettings {
    bool fUseDocumentBleed = false;
    PageSides fBleed;
    bool fIncludeSlug = false;
    bool fCropMarks = false;
    bool fBleedMarks = false;
    bool fRegistrationMarks = false;
    bool fColorBars = false;
    bool fPageInformation = false;
    double fMarkOffset = 6.0;
    double fMarkWeight = 0.25;

    bool AnyMark() const
    {
        return fCropMarks || fBleedMarks || fRegistrationMarks || fColorBars || fPageInformation;
    }
};

// The pages of one sheet and the document they come from.
struct SheetPages {
    QSizeF fPageSize;
    int fPageCount = 1;
    // Facing pages: the first page is a right-hand page, then left and
    // right alternate. Without facing pages every page is read as a
    // right-hand page (inside left, outside right).
    bool fLeftmostIsLeftHand = false;
    bool fRightmostIsLeftHand = false;
    PageSides fDocumentBleed;
    PageSides fDocumentSlug;
};

class PageGeometry {
public:
    // How far the marks reach beyond their offset.
    static constexpr double cMarkLength = 18.0;
    // The largest page a PDF can describe (200 inches).
    static constexpr double cLargestPage = 14400.0;

    PageGeometry(const SheetPages& pages, const SheetSettings& settings);

    QSizeF MediaSize() const { return QSizeF(fMediaWidth, fMediaHeight); }
    PdfBox MediaBox() const { return {0.0, 0.0, fMediaWidth, fMediaHeight}; }
    PdfBox BleedBox() const { return ToPdf(Bleed()); }
    PdfBox TrimBox() const { return ToPdf(Trim()); }

    // In the painter's view.
    QRectF Trim() const;
    QRectF Bleed() const;
    // How far from the page edge the marks begin on each edge.
    const SheetEdges& MarkStart() const { return fMarkStart; }
    const SheetEdges& BleedEdges() const { return fBleed; }

    // A length: a number with an optional unit "pt" (the default), "mm",
    // "cm" or "in"; false for anything else or a negative length.
    static bool ReadLength(const QString& text, double& points);
    // A page size "<width>x<height>" with one unit for both (written after
    // either or both numbers): "210x297mm", "8.5x11in", "612x792"; false for
    // anything else or a size outside (0, 200 in].
    static bool ReadPageSize(const QString& text, QSizeF& points);

private:
    PdfBox ToPdf(const QRectF& rect) const;

    double fPageWidth = 0.0;
    double fPageHeight = 0.0;
    SheetEdges fBleed;
    SheetEdges fMedia; // how far the medium reaches beyond the page
    SheetEdges fMarkStart;
    double fMediaWidth = 0.0;
    double fMediaHeight = 0.0;
};
