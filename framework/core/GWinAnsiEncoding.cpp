/*
 * Builds the WinAnsi byte table in layers: the bullet at 0x95 with U+2022, then the glyph names of
 * the shared Latin table, then a bullet name for each still unnamed byte from 0x21 on, then each
 * byte's Unicode value from the WinAnsi table.
 */
#include "GWinAnsiEncoding.h"

#include "GEncodingTables.h"

GSharedObject<GWinAnsiEncoding> GWinAnsiEncoding::sWinAnsiEncoding;

GWinAnsiEncoding::GWinAnsiEncoding()
    : GSimpleEncoding(StaticText("WinAnsiEncoding"))
{
    // The named bullet first, so that the name and U+2022 come back to 0x95.
    AddMapping(0x95, StaticText("bullet"), static_cast<unsigned short>(0x2022));
    for (const GLatinGlyphRow& row : GEncodingTables::sLatinGlyphNames) {
        if (row.fWinAnsiCode != 0)
            AddMapping(row.fWinAnsiCode, StaticText(row.fName));
    }
    // This runs after the Latin rows, so only bytes they left without a name get the bullet; bytes
    // below 0x21 are never filled.
    for (int b = 0x21; b <= 0xFF; ++b) {
        if (!HasMapping(static_cast<unsigned char>(b)))
            AddMapping(static_cast<unsigned char>(b), StaticText("bullet"));
    }
    for (int b = 0; b < 256; ++b) {
        if (const uint16_t unit = GEncodingTables::sWinAnsiToUnicode[b])
            AddMapping(static_cast<unsigned char>(b), static_cast<unsigned short>(unit));
    }
}

GWinAnsiEncoding::~GWinAnsiEncoding() = default;

void GWinAnsiEncoding::SetInstance(GWinAnsiEncoding* encoding)
{
    sWinAnsiEncoding = encoding;
}
