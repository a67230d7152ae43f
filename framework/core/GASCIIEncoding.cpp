/*
 * Converts text between this encoding's bytes and UTF-16, and looks up glyph names, using a table
 * that maps each byte to a UTF-16 unit, where zero means the byte has no character. Conversion
 * into ASCII is passed to the source encoding's typed ConvertTo. Conversion out of ASCII writes
 * one unit per byte.
 */
#include "GASCIIEncoding.h"

#include "GEncodingOutput.h"
#include "GEncodingTables.h"
#include "GUnicodeEncoding.h"

#include <cstring>

GSharedObject<GASCIIEncoding> GASCIIEncoding::sTheASCIIEncoding;

GASCIIEncoding::~GASCIIEncoding() = default;

void GASCIIEncoding::SetInstance(GASCIIEncoding* encoding)
{
    sTheASCIIEncoding = encoding;
}

int GASCIIEncoding::ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const
{
    // Without a source encoding, the output is emptied and the call fails.
    if (srcEncoding == nullptr) {
        out.SetLength(0);
        return cConversionFailed;
    }
    // The source encoding knows its own bytes, so it produces the ASCII itself.
    return srcEncoding->ConvertTo(src, this, out);
}

int GASCIIEncoding::ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const
{
    // Converting a copy keeps the reads from seeing what is written into out.
    if (&src == &out) {
        const GBuffer copy(src);
        return ConvertTo(copy, target, out);
    }
    const unsigned char* in = src.GetBytes();
    const int length = src.GetLength();
    // Two bytes are reserved per unit, so a 5-byte source reserves 10.
    unsigned char* const start = GEncodingOutput::Begin(out, int64_t(length) * 2);
    unsigned char* p = start;
    int status = cConversionExact;
    for (int i = 0; i < length; ++i) {
        uint16_t unit = GEncodingTables::sASCIIToUnicode[in[i]];
        // A byte without a character, such as 0x80, becomes the default unit and makes the result
        // lossy.
        if (unit == 0) {
            unit = DefaultUnit();
            status = cConversionLossy;
        }
        GEncodingOutput::PutUnit(p, unit);
    }
    GEncodingOutput::End(out, start, p);
    return status;
}

bool GASCIIEncoding::WidenToUnicode(const unsigned char* bytes, int count, unsigned char* units) const
{
    GEncodingOutput::WidenASCII(bytes, count, units, DefaultUnit());
    return true;
}

bool GASCIIEncoding::GetGlyphName(const GCharCode& code, GBuffer& name) const
{
    if (code.GetLength() != 1) {
        name.SetLength(0);
        return false;
    }
    const uint16_t unit = GEncodingTables::sASCIIToUnicode[static_cast<unsigned char>(code)];
    return GUnicodeEncoding::LookUpGlyphName(GCharCode(static_cast<unsigned short>(unit)), name);
}

void GASCIIEncoding::GetCharCode(const GBuffer& name, GCharCode& code) const
{
    GCharCode unicode;
    GUnicodeEncoding::LookUpCharCode(name, unicode);
    code.Clear();
    // Only a two-byte code, which is one UTF-16 unit, can map back to a single byte.
    if (unicode.GetLength() != 2)
        return;
    // What the UTF-16 encoding converts to ASCII exactly: 0x07 to 0x7F.
    const unsigned short unit = static_cast<unsigned short>(unicode);
    if (unit >= 0x07 && unit <= 0x7F)
        code.Set(static_cast<unsigned char>(unit));
}

const GBuffer& GASCIIEncoding::GetASCIIDescription() const
{
    // Built once, on the first call.
    static const GBuffer description = StaticText("ASCIIEncoding");
    return description;
}
