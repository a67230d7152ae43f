/*
 * Builds PDFDocEncoding from the shared Latin glyph-name table and a per-byte UTF-16 table, and
 * keeps the registered instance in a static shared reference that SetInstance replaces.
 */
#include "GPDFDocEncoding.h"

#include "GEncodingTables.h"

GSharedObject<GPDFDocEncoding> GPDFDocEncoding::sPDFDocEncoding;

GPDFDocEncoding::GPDFDocEncoding()
    : GSimpleEncoding(StaticText("PDFDocEncoding"))
{
    for (const GLatinGlyphRow& row : GEncodingTables::sLatinGlyphNames) {
        // A PDFDoc code of 0 marks a glyph that this encoding lacks.
        if (row.fPDFDocCode != 0)
            AddMapping(row.fPDFDocCode, StaticText(row.fName));
    }
    for (int b = 0; b < 256; ++b) {
        // Bytes with a zero entry stay without a character.
        if (const uint16_t unit = GEncodingTables::sPDFDocToUnicode[b])
            AddMapping(static_cast<unsigned char>(b), static_cast<unsigned short>(unit));
    }
}

GPDFDocEncoding::~GPDFDocEncoding() = default;

GPDFDocEncoding* GPDFDocEncoding::GetInstance()
{
    return sPDFDocEncoding.Get();
}

void GPDFDocEncoding::SetInstance(GPDFDocEncoding* encoding)
{
    sPDFDocEncoding = encoding;
}
