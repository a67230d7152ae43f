// GSimpleEncoding: a single-byte encoding built from mappings of a byte to a
// glyph name and to a UTF-16 text.
//
// The mappings are added by the constructors of the concrete encodings and
// never change afterwards. In each direction of look-up the first byte given
// a name, or a Unicode value, keeps it: the order in which the mappings are
// added decides which byte a name or a character converts back to.
#pragma once

#include "GCustomEncoding.h"
#include "GDict.h"
#include "GTable.h"

class GSimpleEncoding : public GCustomEncoding {
public:
    using GEncoding::ConvertTo;

    explicit GSimpleEncoding(const GBuffer& description);
    ~GSimpleEncoding() override;

    // Each byte becomes its UTF-16 text; a byte without one becomes the
    // default character (status 2).
    int ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const override;
    // Each whole unit alone is looked up (a trailing odd byte is ignored); a
    // unit without a byte becomes the default character (status 2). A
    // surrogate pair thus gives two default characters.
    int ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const override;
    // False when some byte's text is longer than one unit.
    bool WidenToUnicode(const unsigned char* bytes, int count, unsigned char* units) const override;

    // True with the byte's glyph name (possibly empty) when the code is one
    // byte that received a name.
    bool GetGlyphName(const GCharCode& code, GBuffer& name) const override;
    // The one-byte code of the first byte given the name, or the empty code.
    void GetCharCode(const GBuffer& name, GCharCode& code) const override;
    const GBuffer& GetASCIIDescription() const override;

    // Maps byte b to a glyph name and to a Unicode code (UTF-16 units,
    // big-endian). A name is recorded when it is not empty or `force` is
    // set; an empty code leaves the byte's text alone.
    void AddMapping(unsigned char b, const GBuffer& name, const GCharCode& code, bool force);
    void AddMapping(unsigned char b, const GBuffer& name, unsigned short unit);
    void AddMapping(unsigned char b, const GBuffer& name);
    void AddMapping(unsigned char b, const GCharCode& code);
    void AddMapping(unsigned char b, unsigned short unit);

    // True when byte b has received a name or has a Unicode text.
    bool HasMapping(unsigned char b) const;

private:
    // fUnits[b]: the byte's text when it is one unit, else one of these.
    static constexpr uint32_t cNoText = 0x10000;
    static constexpr uint32_t cLongText = 0x20000;

    GBuffer fDescription;
    GTable<GBuffer> fGlyphNames;
    GTable<bool> fNamed;
    GDict<GBuffer, unsigned char> fNameIndex;
    GTable<GBuffer> fUnicodeTexts;
    GDict<GCharCode, unsigned char> fUnicodeIndex;

    // Views of the tables above that spare the conversions a look-up per
    // character: the one-unit texts by byte, and the Unicode index for the
    // units below 256 (-1: none).
    uint32_t fUnits[256];
    int16_t fLowUnitBytes[256];
    bool fHasLongTexts = false;
};
