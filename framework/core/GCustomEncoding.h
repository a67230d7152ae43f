// GCustomEncoding: the base of the encodings that convert from UTF-16 by
// themselves, the table-driven single-byte encodings (GSimpleEncoding) and
// the encodings of the operating system (GPlatformEncoding).
//
// Converting into such an encoding goes through UTF-16 first. When that
// loses characters, the glyph-name road is tried: every source character is
// named by the source encoding and looked up by name here. The road is all or
// nothing; when it fails, the output of the first road stands, with the
// default character (or, for a platform encoding, a cut) where characters
// were lost. The status is then that of the first road: the bits of both
// its steps, or 4 alone when the source could not be read.
#pragma once

#include "GEncoding.h"

class GCustomEncoding : public GEncoding {
public:
    using GEncoding::ConvertTo;

    int ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const override;

    // UTF-16 in machine byte order to this encoding; `out` is emptied first.
    virtual int ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const = 0;

protected:
    GCustomEncoding() = default;

private:
    // The glyph-name road: true when every source character found a code here.
    bool ConvertByGlyphNames(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const;
};
