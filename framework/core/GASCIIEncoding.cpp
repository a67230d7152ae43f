#include "GASCIIEncoding.h"

#include "GEncodingOutput.h"
#include "GEncodingTables.h"
#include "GUnicodeEncoding.h"

#include <cstring>

GSharedObject<GASCIIEncoding> GASCIIEncoding::sTheASCIIEncoding;

GASCIIEncoding::~GASCIIEncoding() = default;

GASCIIEncoding* GASCIIEncoding::GetInstance()
{
    return sTheASCIIEncoding.Get();
}

void GASCIIEncoding::SetInstance(GASCIIEncoding* encoding)
{
    sTheASCIIEncoding = encoding;
}

int GASCIIEncoding::ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const
{
    if (srcEncoding == nullptr) {
        out.SetLength(0);
        return cConversionFailed;
    }
    return srcEncoding->ConvertTo(src, this, out);
}

int GASCIIEncoding::ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const
{
    if (&src == &out) {
        const GBuffer copy(src);
        return ConvertTo(copy, target, out);
    }
    const unsigned char* in = src.GetBytes();
    const int length = src.GetLength();
    unsigned char* const start = GEncodingOutput::Begin(out, int64_t(length) * 2);
    unsigned char* p = start;
    int status = cConversionExact;
    for (int i = 0; i < length; ++i) {
        uint16_t unit = GEncodingTables::sASCIIToUnicode[in[i]];
        if (unit == 0) {
            unit = DefaultUnit();
            status = cConversionLossy;
        }
        GEncodingOutput::PutUnit(p, unit);
    }
    GEncodingOutput::End(out, start, p);
    return status;
}

namespace {

// Each byte as the low byte of a unit; the storage of the two never overlaps.
void Widen(const unsigned char* __restrict bytes, int count, unsigned char* __restrict units)
{
    for (int i = 0; i < count; ++i) {
        const uint16_t unit = bytes[i];
        std::memcpy(units + 2 * i, &unit, 2);
    }
}

}  // namespace

bool GASCIIEncoding::WidenToUnicode(const unsigned char* bytes, int count, unsigned char* units) const
{
    // The characters 0x07 to 0x7F are their own units: widened in one pass
    // that vectorises, the bytes without a character mended afterwards.
    uint8_t highest = 0;
    for (int i = 0; i < count; ++i) {
        // 0x07 to 0x7F become 0x00 to 0x78.
        const uint8_t shifted = static_cast<uint8_t>(bytes[i] - 0x07);
        highest = shifted > highest ? shifted : highest;
    }
    Widen(bytes, count, units);
    if (highest > 0x78) {
        for (int i = 0; i < count; ++i) {
            if (GEncodingTables::sASCIIToUnicode[bytes[i]] == 0) {
                unsigned char* at = units + 2 * i;
                GEncodingOutput::PutUnit(at, DefaultUnit());
            }
        }
    }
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
    if (unicode.GetLength() != 2)
        return;
    // What the UTF-16 encoding converts to ASCII exactly: 0x07 to 0x7F.
    const unsigned short unit = static_cast<unsigned short>(unicode);
    if (unit >= 0x07 && unit <= 0x7F)
        code.Set(static_cast<unsigned char>(unit));
}

const GBuffer& GASCIIEncoding::GetASCIIDescription() const
{
    static const GBuffer description = StaticText("ASCIIEncoding");
    return description;
}
