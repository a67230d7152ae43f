/*
 * Builds the expert encoding from its glyph-name table, taking each code's Unicode character from
 * the glyph name, and keeps the registered instance in a shared static reference.
 */
#include "GMacExpertEncoding.h"

#include "GEncodingTables.h"
#include "GUnicodeEncoding.h"

GSharedObject<GMacExpertEncoding> GMacExpertEncoding::sMacExpertEncoding;

GMacExpertEncoding::GMacExpertEncoding()
    : GSimpleEncoding(StaticText("MacExpertEncoding"))
{
    for (const GByteGlyphRow& row : GEncodingTables::sMacExpertGlyphNames) {
        const GBuffer name = StaticText(row.fName);
        GCharCode unicode;
        // The character comes from the name alone, so the Unicode name tables must be loaded
        // before this constructor runs.
        GUnicodeEncoding::LookUpCharCode(name, unicode);
        AddMapping(row.fCode, name, unicode, false);
    }
}

GMacExpertEncoding::~GMacExpertEncoding() = default;

GMacExpertEncoding* GMacExpertEncoding::GetInstance()
{
    return sMacExpertEncoding.Get();
}

void GMacExpertEncoding::SetInstance(GMacExpertEncoding* encoding)
{
    sMacExpertEncoding = encoding;
}
