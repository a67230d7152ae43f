// GPlatformEncoding: an encoding whose conversions the operating system
// performs (the system's own encoding, Shift-JIS, simplified Chinese). It
// also carries the Unicode composition step that the UTF-16 encoding uses for
// every text it keeps.
//
// Platform encodings never use the default character: a conversion from
// UTF-16 ends before the first character the encoding cannot represent
// (status 2, or 4 when nothing was converted), and bytes the system cannot
// read give status 4 and no output.
#pragma once

#include "GCustomEncoding.h"

class GPlatformEncoding : public GCustomEncoding {
public:
    using GEncoding::ConvertTo;

    // The glyph name of the character the system reads for the code: the
    // code is tried at four bytes, then at three and so on down to the bytes
    // its value needs, until the system reads exactly one UTF-16 unit.
    bool GetGlyphName(const GCharCode& code, GBuffer& name) const override;
    // The bytes of the glyph's character when it is one UTF-16 unit that
    // this encoding represents, else the empty code.
    void GetCharCode(const GBuffer& name, GCharCode& code) const override;

    // Rewrites UTF-16 text in composed form: canonical composition (form C),
    // or compatibility composition (form KC) when `compat` is set. Returns
    // the same buffer; an empty text stays as it is.
    virtual GBuffer& EnsureComposedUnicode(GBuffer& utf16, bool compat) const = 0;

    // The factory's current system encoding; null while no factory is
    // installed.
    static GPlatformEncoding* GetInstance();

protected:
    GPlatformEncoding() = default;
};
