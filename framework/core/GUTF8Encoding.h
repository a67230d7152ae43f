// GUTF8Encoding: UTF-8 without byte-order mark.
//
// Decoding is strict about the forms that could smuggle a character past a
// check made on the bytes: overlong forms (C0 80 for NUL, C0 AF for "/") and
// values above U+10FFFF are malformed, like stray continuation bytes and
// sequences cut short; decoding stops at the first of them with status 4,
// keeping what it decoded before. Encoded surrogates (ED A0 80 to ED BF BF)
// are accepted, since the encoder writes a lone surrogate that way and the
// framework's own text must come back. A zero byte decodes to U+0000 with
// status 2.
#pragma once

#include "GEncoding.h"
#include "GSharedObject.h"

// Final: strings decode text of the registered instance themselves.
class GUTF8Encoding final : public GEncoding {
public:
    using GEncoding::ConvertTo;

    GUTF8Encoding() = default;
    ~GUTF8Encoding() override;

    // The source's bytes in UTF-16, encoded; nothing is written when the
    // source's conversion to UTF-16 fails.
    int ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const override;
    int ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const override;

    // The glyph name of the character whose UTF-8 bytes the code holds.
    bool GetGlyphName(const GCharCode& code, GBuffer& name) const override;
    // The UTF-8 bytes of a glyph whose character is one UTF-16 unit.
    void GetCharCode(const GBuffer& name, GCharCode& code) const override;
    const GBuffer& GetASCIIDescription() const override;
    // 1 to 3 for the lead bytes of two- to four-byte characters (C2-DF,
    // E0-EF, F0-F4); 0 for ASCII, continuation bytes and bytes that never
    // begin a character.
    int GetTrailByteCount(unsigned char lead) const override;

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GUTF8Encoding* GetInstance() { return sUTF8Encoding.Get(); }
    // References the new instance and releases the one registered before.
    static void SetInstance(GUTF8Encoding* encoding);

    // The two directions on their own: UTF-8 to UTF-16 units in machine
    // order, and back; Encode writes U+FFFD for a surrogate without its
    // partner and then returns false.
    static int Decode(const unsigned char* bytes, int length, GBuffer& utf16);
    static bool Encode(const unsigned char* utf16, int length, GBuffer& out);

private:
    static GSharedObject<GUTF8Encoding> sUTF8Encoding;
};
