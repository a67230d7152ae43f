/*
 * Implements the single-byte encoding declared in GSimpleEncoding.h. AddMapping fills per-byte
 * tables of glyph names and UTF-16 texts and two reverse dictionaries, and keeps the flat arrays
 * fUnits and fLowUnitBytes in step with them. ConvertTo, WidenToUnicode and ConvertFromUnicode
 * then read one array entry per character instead of searching a dictionary. The glyph-name
 * look-ups use fNamed, fGlyphNames and fNameIndex.
 */
#include "GSimpleEncoding.h"

#include "GEncodingOutput.h"

// Every byte starts with no name and no text: fUnits holds cNoText, so conversions treat the byte
// as lossy, and -1 in fLowUnitBytes means no byte has that unit.
GSimpleEncoding::GSimpleEncoding(const GBuffer& description)
    : fDescription(description)
{
    // The tables are indexed directly by byte value, so they need all 256 slots before AddMapping
    // or HasMapping touch them.
    fGlyphNames.Resize(256);
    fNamed.Resize(256);
    fUnicodeTexts.Resize(256);
    for (int b = 0; b < 256; ++b) {
        fUnits[b] = cNoText;
        fLowUnitBytes[b] = -1;
    }
}

GSimpleEncoding::~GSimpleEncoding() = default;

// The byte's own name and text are overwritten, but the reverse indexes are not. If byte 39 and
// later byte 169 get the same name or code, GetCharCode and ConvertFromUnicode still give 39.
void GSimpleEncoding::AddMapping(unsigned char b, const GBuffer& name, const GCharCode& code, bool force)
{
    // With force, an empty name is recorded too, so the byte counts as named for GetGlyphName and
    // HasMapping.
    if (!name.IsEmpty() || force) {
        fGlyphNames[b] = name;
        fNamed[b] = true;
        if (!fNameIndex.Contains(name))
            fNameIndex.Put(name, b);
    }
    // An empty code leaves the byte's text, fUnits entry and reverse index as they were.
    if (code.IsEmpty())
        return;

    GBuffer& text = fUnicodeTexts[b];
    code.GetUnicode(text);
    // Two bytes are one UTF-16 unit, which is stored in fUnits so conversion can copy it directly.
    if (text.GetLength() == 2) {
        fUnits[b] = GEncodingOutput::GetUnit(text.GetBytes());
    } else {
        // A longer text, such as a surrogate pair, cannot fit one unit. fHasLongTexts sends
        // ConvertTo down the per-byte path and makes WidenToUnicode refuse.
        fUnits[b] = cLongText;
        fHasLongTexts = true;
    }

    if (!fUnicodeIndex.Contains(code)) {
        fUnicodeIndex.Put(code, b);
        // Only one-unit codes below 256 are mirrored in the flat array, and only when they also
        // won the dictionary entry.
        if (code.GetLength() == 2 && static_cast<unsigned short>(code) < 256)
            fLowUnitBytes[static_cast<unsigned short>(code)] = b;
    }
}

void GSimpleEncoding::AddMapping(unsigned char b, const GBuffer& name, unsigned short unit)
{
    // force is off here, so an empty name leaves the byte unnamed.
    AddMapping(b, name, GCharCode(unit), false);
}

void GSimpleEncoding::AddMapping(unsigned char b, const GBuffer& name)
{
    // The empty code sets only the name; any text the byte already has stays.
    AddMapping(b, name, GCharCode(), false);
}

void GSimpleEncoding::AddMapping(unsigned char b, const GCharCode& code)
{
    AddMapping(b, GBuffer(), code, false);
}

void GSimpleEncoding::AddMapping(unsigned char b, unsigned short unit)
{
    AddMapping(b, GCharCode(unit));
}

bool GSimpleEncoding::HasMapping(unsigned char b) const
{
    // A byte named with force but with an empty name still counts.
    return fNamed[b] || !fUnicodeTexts[b].IsEmpty();
}

// Returns cConversionExact unless some byte had no text, in which case it returns
// cConversionLossy.
int GSimpleEncoding::ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const
{
    // When out is the same buffer as src, writing the output would overwrite the input being read,
    // so the conversion runs from a copy.
    if (&src == &out) {
        const GBuffer copy(src);
        return ConvertTo(copy, target, out);
    }
    const unsigned char* in = src.GetBytes();
    const int length = src.GetLength();
    int status = cConversionExact;

    // Slow path: each byte appends its whole text, which may be longer than two bytes.
    if (fHasLongTexts) {
        GEncodingOutput::Begin(out, int64_t(length) * 2);
        for (int i = 0; i < length; ++i) {
            const GBuffer& text = fUnicodeTexts[in[i]];
            if (text.IsEmpty()) {
                out += static_cast<unsigned short>(DefaultUnit());
                status = cConversionLossy;
            } else {
                out += text;
            }
        }
        return status;
    }

    // Fast path: exactly two output bytes per input byte, written at 2 * i.
    unsigned char* const start = GEncodingOutput::Begin(out, int64_t(length) * 2);
    unsigned char* p = start;
    // Without a branch per byte; the bytes without a text, whose entries
    // lie above every unit, are mended afterwards.
    uint32_t seen = 0;
    // Real units are below 0x10000 and no entry here is cLongText, so seen reaches cNoText exactly
    // when some byte had no text. For example, units 65 and cNoText give seen = 0x10041.
    for (int i = 0; i < length; ++i) {
        const uint32_t unit = fUnits[in[i]];
        seen |= unit;
        // cNoText truncates to 0 here; that placeholder is overwritten in the second pass.
        GEncodingOutput::PutUnit(p, static_cast<uint16_t>(unit));
    }
    if (seen >= cNoText) {
        status = cConversionLossy;
        for (int i = 0; i < length; ++i) {
            if (fUnits[in[i]] >= cNoText) {
                unsigned char* at = start + 2 * i;
                GEncodingOutput::PutUnit(at, DefaultUnit());
            }
        }
    }
    GEncodingOutput::End(out, start, p);
    return status;
}

// Writes 2 * count bytes into units. Bytes without a text become the default unit without any
// status, and nothing is written when false is returned.
bool GSimpleEncoding::WidenToUnicode(const unsigned char* bytes, int count, unsigned char* units) const
{
    if (fHasLongTexts)
        return false;
    const uint16_t defaultUnit = DefaultUnit();
    for (int i = 0; i < count; ++i) {
        const uint32_t unit = fUnits[bytes[i]];
        GEncodingOutput::PutUnit(units, unit < cNoText ? static_cast<uint16_t>(unit) : defaultUnit);
    }
    return true;
}

int GSimpleEncoding::ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const
{
    if (&utf16 == &out) {
        const GBuffer copy(utf16);
        return ConvertFromUnicode(copy, out);
    }
    const unsigned char* in = utf16.GetBytes();
    // Halving the length drops a trailing odd byte. One output byte is produced per unit.
    const int count = utf16.GetLength() / 2;
    unsigned char* const start = GEncodingOutput::Begin(out, count);
    unsigned char* p = start;
    int status = cConversionExact;
    GCharCode code;
    for (int i = 0; i < count; ++i) {
        const uint16_t unit = GEncodingOutput::GetUnit(in + 2 * i);
        int byte = -1;
        // Units below 256 use the array; for example, unit 65 reads fLowUnitBytes[65]. Higher
        // units are rebuilt as a one-unit code for the dictionary, so multi-unit codes never
        // match.
        if (unit < 256) {
            byte = fLowUnitBytes[unit];
        } else {
            code.Set(static_cast<unsigned short>(unit));
            if (const unsigned char* found = fUnicodeIndex.GetPtr(code))
                byte = *found;
        }
        if (byte < 0) {
            *p++ = DefaultByte();
            status = cConversionLossy;
        } else {
            *p++ = static_cast<unsigned char>(byte);
        }
    }
    GEncodingOutput::End(out, start, p);
    return status;
}

bool GSimpleEncoding::GetGlyphName(const GCharCode& code, GBuffer& name) const
{
    // The name is cleared first, so a false result leaves it empty.
    name.SetLength(0);
    if (code.GetLength() != 1)
        return false;
    const unsigned char b = static_cast<unsigned char>(code);
    if (!fNamed[b])
        return false;
    name = fGlyphNames[b];
    return true;
}

void GSimpleEncoding::GetCharCode(const GBuffer& name, GCharCode& code) const
{
    // Cleared first, so an unknown name leaves the empty code.
    code.Clear();
    if (const unsigned char* found = fNameIndex.GetPtr(name))
        code.Set(*found);
}

const GBuffer& GSimpleEncoding::GetASCIIDescription() const
{
    return fDescription;
}
