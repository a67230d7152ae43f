#include "GCustomEncoding.h"

#include "GEncodingOutput.h"
#include "GUnicodeEncoding.h"

int GCustomEncoding::ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const
{
    if (&src == &out) {
        const GBuffer copy(src);
        return ConvertFrom(copy, srcEncoding, out);
    }
    out.SetLength(0);
    if (srcEncoding == nullptr)
        return cConversionFailed;

    GBuffer utf16;
    const int first = srcEncoding->ConvertTo(src, GUnicodeEncoding::GetInstance(), utf16);
    int status;
    if (first == cConversionExact) {
        status = ConvertFromUnicode(utf16, out);
        if (status == cConversionExact)
            return status;
    } else if (!(first & cConversionFailed)) {
        // A lossy source still gives its text, with the default character
        // where the source lost characters, should the glyph names not help;
        // an empty result would lose the whole text without a trace.
        status = first | ConvertFromUnicode(utf16, out);
    } else {
        status = first;
    }

    if (src.IsEmpty()) {
        out.SetLength(0);
        return cConversionExact;
    }
    GBuffer firstOutput;
    firstOutput.Swap(out);
    if (ConvertByGlyphNames(src, srcEncoding, out))
        return cConversionExact;
    out.Swap(firstOutput);
    return status;
}

bool GCustomEncoding::ConvertByGlyphNames(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const
{
    // UTF-16 names its characters unit by unit, every other source byte by byte.
    const bool units = dynamic_cast<const GUnicodeEncoding*>(srcEncoding) != nullptr;
    const int step = units ? 2 : 1;
    const unsigned char* bytes = src.GetBytes();
    const int length = src.GetLength();
    GBuffer name;
    GCharCode code;
    GCharCode target;
    for (int i = 0; i + step <= length; i += step) {
        if (units)
            code.Set(static_cast<unsigned short>(GEncodingOutput::GetUnit(bytes + i)));
        else
            code.Set(bytes[i]);
        target.Clear();
        srcEncoding->GetGlyphName(code, name);
        if (!name.IsEmpty())
            GetCharCode(name, target);
        if (target.IsEmpty())
            return false;
        out += target;
    }
    return true;
}
