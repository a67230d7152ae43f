// GASCIIEncoding: 7-bit ASCII as the framework reads it: the bytes 0x07 to
// 0x7F are characters of the same value; NUL, 0x01 to 0x06 and every byte
// from 0x80 on have no character.
#pragma once

#include "GEncoding.h"
#include "GSharedObject.h"

// Final: strings widen text of the registered instance themselves.
class GASCIIEncoding final : public GEncoding {
public:
    using GEncoding::ConvertTo;

    GASCIIEncoding() = default;
    ~GASCIIEncoding() override;

    // The source's typed conversion to ASCII.
    int ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const override;
    int ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const override;
    bool WidenToUnicode(const unsigned char* bytes, int count, unsigned char* units) const override;

    // The glyph name of a one-byte code's character; false for other codes.
    bool GetGlyphName(const GCharCode& code, GBuffer& name) const override;
    // The one-byte code of a glyph whose character is ASCII, else empty.
    void GetCharCode(const GBuffer& name, GCharCode& code) const override;
    const GBuffer& GetASCIIDescription() const override;

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GASCIIEncoding* GetInstance() { return sTheASCIIEncoding.Get(); }
    // References the new instance and releases the one registered before.
    static void SetInstance(GASCIIEncoding* encoding);

private:
    static GSharedObject<GASCIIEncoding> sTheASCIIEncoding;
};
