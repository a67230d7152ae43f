// GUnicodeEncoding: UTF-16 in machine byte order, without byte-order mark or
// terminator; characters beyond the Basic Multilingual Plane are surrogate
// pairs. It is the pivot of every conversion and the owner of the process's
// glyph knowledge: glyph names (the Adobe Glyph List and the Zapf Dingbats
// names) to Unicode values and back, ligature names, compatibility
// characters, and the reverse tables from Unicode to the MacRoman, WinAnsi
// and PDFDoc bytes.
//
// The glyph tables are built by Initialize() before any encoding is created
// and freed by Finalize() at shut-down; in between they are only read, so
// every operation runs on any thread. Look-ups outside that span answer
// "none".
#pragma once

#include "GDict.h"
#include "GEncoding.h"
#include "GSharedObject.h"
#include "GTable.h"

class GUnicodeEncoding : public GEncoding {
public:
    using GEncoding::ConvertTo;

    GUnicodeEncoding() = default;
    ~GUnicodeEncoding() override;

    // The source's own conversion to UTF-16. Final: strings ask the
    // registered UTF-8 encoding for its UTF-16 themselves.
    int ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const final;
    // A copy; status 1.
    int ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const override;
    // Unit by unit into the single-byte tables; a unit without a byte (and
    // every unit of a surrogate pair) becomes the default character, status 2.
    int ConvertTo(const GBuffer& src, const GMacRomanEncoding* target, GBuffer& out) const override;
    int ConvertTo(const GBuffer& src, const GASCIIEncoding* target, GBuffer& out) const override;
    int ConvertTo(const GBuffer& src, const GWinAnsiEncoding* target, GBuffer& out) const override;
    int ConvertTo(const GBuffer& src, const GPDFDocEncoding* target, GBuffer& out) const override;
    // The target's ConvertFromUnicode.
    int ConvertTo(const GBuffer& src, const GCustomEncoding* target, GBuffer& out) const override;

    // The preferred glyph name of a one- or two-byte code.
    bool GetGlyphName(const GCharCode& code, GBuffer& name) const override;
    // The big-endian UTF-16 code of a glyph name: the name itself, a
    // ligature of names joined by "_" (f_f_i, T_h), or the part before a
    // suffix after "." (one.oldstyle); else the empty code. Names of the
    // uniXXXX kind are not read as numbers.
    void GetCharCode(const GBuffer& name, GCharCode& code) const override;
    const GBuffer& GetASCIIDescription() const override;
    // Canonical composition (EnsureComposedUnicode).
    void Normalize(GBuffer& bytes) const override;
    bool IsUnicode() const override;
    // Bytes before the first zero unit.
    int GetLength(const unsigned char* text) const override;

    // Every glyph name of a one- or two-byte code, preferred name first.
    virtual void GetGlyphNameTable(const GCharCode& code, GTable<GBuffer>& names) const;
    // The compatibility character of a character (U+2164 gives V, U+00A0 a
    // space); false, with `compat` untouched, when it has none.
    virtual bool GetCompatChar(const GCharCode& code, GCharCode& compat) const;
    // Canonical composition by the platform encoding; the text is left as it
    // is when there is no platform encoding.
    virtual void EnsureComposedUnicode(GBuffer& bytes) const;

    // True when composition cannot change the `count` units: every one lies
    // below U+0300, where no character decomposes or combines with the one
    // before it. False says nothing: the text may still be composed.
    static bool IsCertainlyComposed(const unsigned char* units, int count);

    // The code of a ligature name, or the empty code (see GetCharCode).
    void GetLigatureCharCode(const GBuffer& name, GCharCode& code) const;
    // Glyph name to Unicode value; null outside Initialize .. Finalize.
    const GDict<GBuffer, unsigned short>* GetCharCodes() const;

    // Builds the glyph tables (and the reverse tables); a second call
    // without Finalize in between does nothing.
    static void Initialize();
    static void Finalize();

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GUnicodeEncoding* GetInstance() { return sTheUnicodeEncoding.Get(); }
    // The registered instance for work that cannot go on without it: throws
    // GSimpleException (cGeneralExceptionID) when there is none.
    static GUnicodeEncoding* GetRequiredInstance();
    // References the new instance and releases the one registered before.
    static void SetInstance(GUnicodeEncoding* encoding);

    // The glyph look-ups of GetGlyphName and GetCharCode, for the encodings
    // that are built before the UTF-16 singleton exists.
    static bool LookUpGlyphName(const GCharCode& code, GBuffer& name);
    static void LookUpCharCode(const GBuffer& name, GCharCode& code);

private:
    static void LookUpWholeName(const GBuffer& name, GCharCode& code);
    static void LookUpLigature(const GBuffer& name, GCharCode& code);
    static bool IsNeverPreferred(const GBuffer& name);
    static void PlaceName(GTable<GBuffer>& names, const GBuffer& name);
    static int ConvertToTable(const GBuffer& src, const uint8_t* reverse, const uint16_t* forward,
                              bool winAnsi, GBuffer& out);

    static GDict<GBuffer, unsigned short>* sCharCodes;
    static GDict<unsigned short, GBuffer>* sGlyphNames;
    static GDict<unsigned short, GTable<GBuffer>>* sGlyphNameTables;
    static GDict<unsigned short, unsigned short>* sUnicodeCompatCharsDict;
    static uint8_t sUnicodeToMacRoman[256];
    static uint8_t sUnicodeToWinAnsi[256];
    static uint8_t sUnicodeToPDFDoc[256];
    static GSharedObject<GUnicodeEncoding> sTheUnicodeEncoding;
};
