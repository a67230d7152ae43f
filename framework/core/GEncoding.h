// GEncoding: the abstract text encoding.
//
// An encoding converts runs of bytes into and out of other encodings, names
// the glyph behind a character code and finds the code of a glyph name.
// UTF-16 in machine byte order (GUnicodeEncoding) is the pivot: a conversion
// of bytes in encoding S into encoding T is always T->ConvertFrom(bytes, S,
// out), and T asks S for its bytes in UTF-16 (or, for the typed targets, for
// its bytes in T's type directly). Glyph names give a second road between
// encodings when the first one loses characters.
//
// Every conversion returns a status, a set of bits:
//   1  every character converted;
//   2  lossy: at least one character had no counterpart (the default
//      character stands in its place, or a platform encoding cut the text);
//   4  failed: the output is incomplete.
// A two-step conversion returns 4 when its first step failed, otherwise the
// bits of both steps together (3: some characters were replaced). A caller
// asks whether a conversion was exact by comparing the status with 1.
//
// Encodings are immutable once constructed and shared by reference count, so
// conversions and lookups run on any thread.
#pragma once

#include "GBuffer.h"
#include "GCharCode.h"
#include "GThreadSafeRefCount.h"

class GASCIIEncoding;
class GCustomEncoding;
class GMacRomanEncoding;
class GPDFDocEncoding;
class GUnicodeEncoding;
class GWinAnsiEncoding;

class GEncoding : public GThreadSafeRefCount {
public:
    enum : int {
        cConversionExact = 1,
        cConversionLossy = 2,
        cConversionFailed = 4,
    };

    ~GEncoding() override;

    // The entry point of every conversion, called on the target encoding
    // with the source bytes and the source encoding. `out` is emptied first.
    virtual int ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const = 0;

    // This encoding's bytes to UTF-16 in machine byte order.
    virtual int ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const = 0;

    // This encoding's bytes into the typed target. The base goes through
    // UTF-16: this encoding's own conversion to UTF-16, then the UTF-16
    // encoding's conversion to the target; `out` stays untouched when the
    // first step fails.
    virtual int ConvertTo(const GBuffer& src, const GMacRomanEncoding* target, GBuffer& out) const;
    virtual int ConvertTo(const GBuffer& src, const GASCIIEncoding* target, GBuffer& out) const;
    virtual int ConvertTo(const GBuffer& src, const GWinAnsiEncoding* target, GBuffer& out) const;
    virtual int ConvertTo(const GBuffer& src, const GCustomEncoding* target, GBuffer& out) const;
    virtual int ConvertTo(const GBuffer& src, const GPDFDocEncoding* target, GBuffer& out) const;

    // The glyph name of a character code of this encoding: true and the name
    // when there is one; the name is emptied first.
    virtual bool GetGlyphName(const GCharCode& code, GBuffer& name) const = 0;
    // The code of a glyph name in this encoding, or the empty code.
    virtual void GetCharCode(const GBuffer& name, GCharCode& code) const = 0;

    // The encoding's name in ASCII.
    virtual const GBuffer& GetASCIIDescription() const = 0;
    // True when the description equals the name byte for byte (case matters).
    virtual bool IsOfType(const GBuffer& name) const;

    // Brings bytes of this encoding into canonical form; the base keeps them.
    virtual void Normalize(GBuffer& bytes) const;

    // True for the UTF-16 encoding (and any encoding derived from it).
    virtual bool IsUnicode() const;

    // A single-byte encoding whose every byte reads as one UTF-16 unit
    // writes the units of `count` bytes to `units` (2 * count bytes, the
    // default character for a byte without a character, as ConvertTo) and
    // returns true; every other encoding returns false and writes nothing.
    // Lets strings widen text straight into their own storage.
    virtual bool WidenToUnicode(const unsigned char* bytes, int count, unsigned char* units) const;

    // The byte length of a zero-terminated text in this encoding; the base
    // counts the bytes before the first zero byte.
    virtual int GetLength(const unsigned char* text) const;

    // How many bytes follow `lead` in the character it begins: 0 for a byte
    // that stands alone or begins nothing (the base: every byte of a
    // single-byte encoding). Code that looks for ASCII delimiters in encoded
    // bytes steps over these, since in a multi-byte encoding a second byte
    // may equal one (Shift-JIS "表" is 95 5C, and 5C is the backslash).
    virtual int GetTrailByteCount(unsigned char lead) const;
    bool IsLeadByte(unsigned char byte) const { return GetTrailByteCount(byte) > 0; }

    // The process-wide character that stands in for every character a
    // conversion cannot map: that byte in single-byte output, one unit of
    // that value in UTF-16 output. Initially '@'.
    static char GetDefaultCharacter() { return sDefaultCharacter; }
    static void SetDefaultCharacter(char c) { sDefaultCharacter = c; }

protected:
    GEncoding() = default;

    // The default character as a byte and as a UTF-16 unit.
    static unsigned char DefaultByte() { return static_cast<unsigned char>(sDefaultCharacter); }
    static uint16_t DefaultUnit() { return static_cast<unsigned char>(sDefaultCharacter); }

    // A buffer that borrows a literal, for the descriptions.
    static GBuffer StaticText(const char* text);

private:
    template <class Target>
    int ConvertThroughUnicode(const GBuffer& src, const Target* target, GBuffer& out) const;

    static char sDefaultCharacter;
};
