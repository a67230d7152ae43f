/*
 * Maps between codes and glyph names for system encodings by way of Unicode: a code is converted
 * to a single UTF-16 unit whose glyph name is looked up, and a name's character is converted back
 * to bytes. Only characters of one UTF-16 unit take part.
 */
#include "GPlatformEncoding.h"

#include "GPlatformEncodingFactory.h"
#include "GUnicodeEncoding.h"

GPlatformEncoding* GPlatformEncoding::GetInstance()
{
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    return factory == nullptr ? nullptr : factory->GetPlatformEncoding();
}

bool GPlatformEncoding::GetGlyphName(const GCharCode& code, GBuffer& name) const
{
    name.SetLength(0);
    if (code.IsEmpty())
        return false;
    const unsigned int value = static_cast<unsigned int>(code);
    GCharCode shortest;
    shortest.SetWithMinLength(value);

    // A code with leading zero bytes is read at its full width first, and
    // shortened until the system reads a single character.
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    GBuffer bytes;
    GBuffer utf16;
    // For example, value 0x41 needs one byte, so widths 4, 3, 2 and 1 are tried in turn; the loop
    // stops at the first exact result that is one unit.
    for (int width = 4; width >= shortest.GetLength(); --width) {
        GCharCode(value, width).Get(bytes);
        const int status = ConvertTo(bytes, unicode, utf16);
        if (status == cConversionExact && utf16.GetLength() == 2)
            break;
    }
    if (utf16.GetLength() != 2)
        return false;
    GCharCode unit;
    unit.SetUnicode(utf16);
    return GUnicodeEncoding::LookUpGlyphName(unit, name);
}

void GPlatformEncoding::GetCharCode(const GBuffer& name, GCharCode& code) const
{
    code.Clear();
    GCharCode unicode;
    GUnicodeEncoding::LookUpCharCode(name, unicode);
    // Two bytes are one UTF-16 unit; any other length, as for an unknown name or a surrogate pair,
    // leaves the code empty.
    if (unicode.GetLength() != 2)
        return;
    GBuffer utf16;
    unicode.GetUnicode(utf16);
    GBuffer bytes;
    // Only an exact conversion is kept, since a platform conversion stops before the first
    // character it cannot represent.
    if (ConvertFromUnicode(utf16, bytes) == cConversionExact)
        code.Set(bytes);
}
