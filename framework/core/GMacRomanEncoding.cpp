/*
 * Builds MacRomanEncoding from two tables: glyph names for the bytes that have a MacRoman code,
 * then the UTF-16 unit of each mapped byte; the registered instance lives in a shared static.
 */
#include "GMacRomanEncoding.h"

#include "GEncodingTables.h"

GSharedObject<GMacRomanEncoding> GMacRomanEncoding::sMacRomanEncoding;

GMacRomanEncoding::GMacRomanEncoding()
    : GSimpleEncoding(StaticText("MacRomanEncoding"))
{
    for (const GLatinGlyphRow& row : GEncodingTables::sLatinGlyphNames) {
        // A code of 0 in the row means the glyph has no MacRoman byte.
        if (row.fMacRomanCode != 0)
            AddMapping(row.fMacRomanCode, StaticText(row.fName));
    }
    for (int b = 0; b < 256; ++b) {
        // A zero entry means the byte has no character and is skipped.
        if (const uint16_t unit = GEncodingTables::sMacRomanToUnicode[b])
            AddMapping(static_cast<unsigned char>(b), static_cast<unsigned short>(unit));
    }
}

GMacRomanEncoding::~GMacRomanEncoding() = default;

void GMacRomanEncoding::SetInstance(GMacRomanEncoding* encoding)
{
    sMacRomanEncoding = encoding;
}
