/*
 * Supplies the base-class defaults of GEncoding. Each typed ConvertTo overload hands off to one
 * template that converts in two steps: this encoding's own conversion into a local UTF-16 buffer,
 * then the UTF-16 encoding's conversion into the target. The other virtuals keep neutral answers:
 * no normalization, not Unicode, no widening, and no trail bytes.
 */
#include "GEncoding.h"

#include "GUnicodeEncoding.h"

#include <cstring>

char GEncoding::sDefaultCharacter = '@';

GEncoding::~GEncoding() = default;

template <class Target>
int GEncoding::ConvertThroughUnicode(const GBuffer& src, const Target* target, GBuffer& out) const
{
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Without a UTF-16 encoding instance there is no pivot, so the conversion fails before `out`
    // is touched.
    if (unicode == nullptr)
        return cConversionFailed;
    GBuffer utf16;
    // The first step writes into a local buffer, so a failure here leaves the caller's `out` as it
    // was.
    const int first = ConvertTo(src, unicode, utf16);
    if (first & cConversionFailed)
        return cConversionFailed;
    // The steps' bits are combined: a first step returning 1 and a second returning 3 give 3.
    return first | unicode->ConvertTo(utf16, target, out);
}

int GEncoding::ConvertTo(const GBuffer& src, const GMacRomanEncoding* target, GBuffer& out) const
{
    return ConvertThroughUnicode(src, target, out);
}

int GEncoding::ConvertTo(const GBuffer& src, const GASCIIEncoding* target, GBuffer& out) const
{
    return ConvertThroughUnicode(src, target, out);
}

int GEncoding::ConvertTo(const GBuffer& src, const GWinAnsiEncoding* target, GBuffer& out) const
{
    return ConvertThroughUnicode(src, target, out);
}

int GEncoding::ConvertTo(const GBuffer& src, const GCustomEncoding* target, GBuffer& out) const
{
    return ConvertThroughUnicode(src, target, out);
}

int GEncoding::ConvertTo(const GBuffer& src, const GPDFDocEncoding* target, GBuffer& out) const
{
    return ConvertThroughUnicode(src, target, out);
}

bool GEncoding::IsOfType(const GBuffer& name) const
{
    return GetASCIIDescription() == name;
}

void GEncoding::Normalize(GBuffer&) const {}

bool GEncoding::IsUnicode() const
{
    return false;
}

bool GEncoding::WidenToUnicode(const unsigned char*, int, unsigned char*) const
{
    return false;
}

int GEncoding::GetLength(const unsigned char* text) const
{
    // A null text counts as length 0 instead of being passed to strlen.
    return text == nullptr ? 0 : static_cast<int>(std::strlen(reinterpret_cast<const char*>(text)));
}

int GEncoding::GetTrailByteCount(unsigned char) const
{
    return 0;
}

GBuffer GEncoding::StaticText(const char* text)
{
    GBuffer buffer;
    buffer.SetFromStatic(text);
    return buffer;
}
