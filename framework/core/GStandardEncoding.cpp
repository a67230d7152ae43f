/*
 * Builds the shared standard encoding from the Latin glyph table. Each row with a nonzero standard
 * code maps that byte to the row's glyph name and to the Unicode value the name looks up to. The
 * instance lives in a GSharedObject static.
 */
#include "GStandardEncoding.h"

#include "GEncodingTables.h"
#include "GUnicodeEncoding.h"

GSharedObject<GStandardEncoding> GStandardEncoding::sStandardEncoding;

GStandardEncoding::GStandardEncoding()
    : GSimpleEncoding(StaticText("StandardEncoding"))
{
    for (const GLatinGlyphRow& row : GEncodingTables::sLatinGlyphNames) {
        if (row.fStandardCode == 0)
            continue;
        const GBuffer name = StaticText(row.fName);
        GCharCode unicode;
        GUnicodeEncoding::LookUpCharCode(name, unicode);
        AddMapping(row.fStandardCode, name, unicode, false);
    }
}

GStandardEncoding::~GStandardEncoding() = default;

GStandardEncoding* GStandardEncoding::GetInstance()
{
    return sStandardEncoding.Get();
}

void GStandardEncoding::SetInstance(GStandardEncoding* encoding)
{
    sStandardEncoding = encoding;
}
