/*
 * Implements UTF-16 as the pivot encoding. Other encodings convert into it, and it converts out to
 * Mac Roman, WinAnsi, PDFDoc, ASCII or a custom encoding. Initialize builds, once, reverse byte
 * tables from the forward tables and four dictionaries of glyph names and compatibility pairs.
 * Finalize deletes the dictionaries, and lookups by name or character return nothing while the
 * dictionaries are absent. A character with several glyph names keeps them in a table whose first
 * entry is the preferred name.
 */
#include "GUnicodeEncoding.h"

#include "GCustomEncoding.h"
#include "GEncodingOutput.h"
#include "GEncodingTables.h"
#include "GException.h"
#include "GPlatformEncoding.h"

#include <cstdint>

// Null until Initialize has built everything. It is set last, so it also serves as the sign that
// the dictionaries exist.
GDict<GBuffer, unsigned short>* GUnicodeEncoding::sCharCodes = nullptr;
GDict<unsigned short, GBuffer>* GUnicodeEncoding::sGlyphNames = nullptr;
GDict<unsigned short, GTable<GBuffer>>* GUnicodeEncoding::sGlyphNameTables = nullptr;
GDict<unsigned short, unsigned short>* GUnicodeEncoding::sUnicodeCompatCharsDict = nullptr;
// Reverse tables from character to byte, holding zero where no byte maps. Finalize does not clear
// them.
uint8_t GUnicodeEncoding::sUnicodeToMacRoman[256];
uint8_t GUnicodeEncoding::sUnicodeToWinAnsi[256];
uint8_t GUnicodeEncoding::sUnicodeToPDFDoc[256];
GSharedObject<GUnicodeEncoding> GUnicodeEncoding::sTheUnicodeEncoding;

namespace {

constexpr unsigned char cUnderscore = '_';
constexpr unsigned char cDot = '.';
constexpr uint16_t cBullet = 0x2022;
constexpr unsigned char cWinAnsiBullet = 0x95;

void FillReverse(uint8_t* reverse, const uint16_t* forward, int b)
{
    // Records byte b for its character unless a lower byte was recorded first, so the loop from 0
    // up keeps the lowest byte. Character 0 and characters above 255 are skipped here.
    const uint16_t u = forward[b];
    if (u >= 1 && u <= 255 && reverse[u] == 0)
        reverse[u] = static_cast<uint8_t>(b);
}

}  // namespace

GUnicodeEncoding::~GUnicodeEncoding() = default;

// ---- Start and stop ----

void GUnicodeEncoding::Initialize()
{
    // Already built, so a second call does nothing.
    if (sCharCodes != nullptr)
        return;

    // The lowest byte of a value wins.
    for (int b = 0; b < 256; ++b) {
        FillReverse(sUnicodeToMacRoman, GEncodingTables::sMacRomanToUnicode, b);
        FillReverse(sUnicodeToWinAnsi, GEncodingTables::sWinAnsiToUnicode, b);
        FillReverse(sUnicodeToPDFDoc, GEncodingTables::sPDFDocToUnicode, b);
    }

    // The dictionaries are built in locals and published only after every step succeeds. An
    // exception leaves the statics null so a later call starts over, and refilling the reverse
    // tables gives the same result because FillReverse writes only zero slots.
    auto* compat = new GDict<unsigned short, unsigned short>;
    auto* charCodes = new GDict<GBuffer, unsigned short>;
    auto* glyphNames = new GDict<unsigned short, GBuffer>;
    auto* glyphNameTables = new GDict<unsigned short, GTable<GBuffer>>;
    try {
        // Both source tables end in a sentinel: a zero character here, and a null name in the loop
        // below.
        for (const GCompatCharPair* pair = GEncodingTables::sUnicodeCompatChars; pair->fCharacter != 0; ++pair)
            compat->Put(pair->fCharacter, pair->fCompatCharacter);

        GBuffer name;
        for (const GUnicodeGlyphRow* row = GEncodingTables::sUnicodeGlyphNames; row->fName != nullptr; ++row) {
            const unsigned short u = row->fUnicode;
            // The names live as long as the program: refer to them.
            name.SetFromStatic(row->fName);
            charCodes->Put(name, u);
            // A second name for a character moves it from the single-name dictionary to a table of
            // names ordered by PlaceName. Any later names join that table.
            if (const GBuffer* only = glyphNames->GetPtr(u)) {
                GTable<GBuffer> names;
                names.AddItem(*only);
                PlaceName(names, name);
                glyphNameTables->Put(u, names);
                glyphNames->Remove(u);
            } else if (GTable<GBuffer>* names = glyphNameTables->GetPtr(u)) {
                PlaceName(*names, name);
            } else {
                glyphNames->Put(u, name);
            }
        }
    } catch (...) {
        delete compat;
        delete charCodes;
        delete glyphNames;
        delete glyphNameTables;
        throw;
    }
    sUnicodeCompatCharsDict = compat;
    sGlyphNames = glyphNames;
    sGlyphNameTables = glyphNameTables;
    // Published last, since this is the guard tested on entry.
    sCharCodes = charCodes;
}

void GUnicodeEncoding::Finalize()
{
    // Each pointer goes back to null, so lookups made afterwards find nothing and a later
    // Initialize rebuilds.
    delete sCharCodes;
    sCharCodes = nullptr;
    delete sGlyphNames;
    sGlyphNames = nullptr;
    delete sGlyphNameTables;
    sGlyphNameTables = nullptr;
    delete sUnicodeCompatCharsDict;
    sUnicodeCompatCharsDict = nullptr;
}

// A Zapf Dingbats number name: "a" and the decimal text of the number it
// reads as ("a1", "a202"; not "a01", "aacute"). Such a name is never
// preferred over a name that says what the character is.
bool GUnicodeEncoding::IsNeverPreferred(const GBuffer& name)
{
    const int length = name.GetLength();
    const unsigned char* p = name.GetBytes();
    if (length < 2 || p[0] != 'a')
        return false;
    int i = 1;
    // A minus sign after the 'a' is accepted: "a-5" counts, but "a-0" does not.
    const bool negative = p[i] == '-';
    if (negative)
        ++i;
    const int firstDigit = i;
    long long value = 0;
    for (; i < length; ++i) {
        // At most 10 digits are read, so value stays below 10^10 and fits a long long before the
        // range test.
        if (p[i] < '0' || p[i] > '9' || i - firstDigit >= 10)
            return false;
        value = value * 10 + (p[i] - '0');
    }
    const int digits = length - firstDigit;
    // Rejected cases: no digits ("a"), a leading zero ("a01") and minus zero.
    if (digits == 0 || (digits > 1 && p[firstDigit] == '0') || (negative && value == 0))
        return false;
    // The number must fit a 32-bit int: "a2147483647" qualifies, "a2147483648" does not.
    return negative ? -value >= INT32_MIN : value <= INT32_MAX;
}

void GUnicodeEncoding::PlaceName(GTable<GBuffer>& names, const GBuffer& name)
{
    // names[0] is the preferred name and always exists here, because the caller adds a first name
    // before calling.
    const GBuffer& first = names[0];
    const bool firstNever = IsNeverPreferred(first);
    const bool nameNever = IsNeverPreferred(name);
    // A name goes in front when it says what the character is and the first does not, or when both
    // are of the same kind and the new one is shorter. Adding "bullet" to ["a9"] puts it first; a
    // longer name of the same kind goes to the end.
    const bool inFront = (firstNever && !nameNever) ||
                         (firstNever == nameNever && name.GetLength() < first.GetLength());
    if (inFront)
        names.InsertItemAt(0, name);
    else
        names.AddItem(name);
}

// ---- Registry ----

GUnicodeEncoding* GUnicodeEncoding::GetRequiredInstance()
{
    GUnicodeEncoding* unicode = sTheUnicodeEncoding.Get();
    // With no instance registered, this throws rather than returning null.
    if (unicode == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return unicode;
}

void GUnicodeEncoding::SetInstance(GUnicodeEncoding* encoding)
{
    sTheUnicodeEncoding = encoding;
}

// ---- Conversions ----

int GUnicodeEncoding::ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const
{
    if (srcEncoding == nullptr) {
        out.SetLength(0);
        return cConversionFailed;
    }
    // The source encoding knows how to reach UTF-16, so the call is passed to its ConvertTo with
    // this as the target.
    return srcEncoding->ConvertTo(src, this, out);
}

int GUnicodeEncoding::ConvertTo(const GBuffer& src, const GUnicodeEncoding*, GBuffer& out) const
{
    // The source is already UTF-16 and is copied as it is.
    out = src;
    return cConversionExact;
}

int GUnicodeEncoding::ConvertToTable(const GBuffer& src, const uint8_t* reverse, const uint16_t* forward,
                                     bool winAnsi, GBuffer& out)
{
    // The output is written while the source is read, so a shared buffer is converted from a copy.
    if (&src == &out) {
        const GBuffer copy(src);
        return ConvertToTable(copy, reverse, forward, winAnsi, out);
    }
    const unsigned char* in = src.GetBytes();
    // One byte per unit; an odd trailing byte is ignored.
    const int count = src.GetLength() / 2;
    unsigned char* const start = GEncodingOutput::Begin(out, count);
    unsigned char* p = start;
    int status = cConversionExact;
    for (int i = 0; i < count; ++i) {
        const uint16_t u = GEncodingOutput::GetUnit(in + 2 * i);
        unsigned char byte = 0;
        if (u < 256) {
            // Characters below 256 use the reverse table. U+0000, and any character that no byte
            // maps to, find 0 there and fall through to the default byte.
            byte = reverse[u];
        } else if (winAnsi && u == cBullet) {
            // The named bullet, not the lowest of the bytes drawn as bullets.
            byte = cWinAnsiBullet;
        } else {
            // Other characters search the forward table from byte 1 up, so the lowest matching
            // byte wins and byte 0 is never a result.
            for (int b = 1; b < 256; ++b) {
                if (forward[b] == u) {
                    byte = static_cast<unsigned char>(b);
                    break;
                }
            }
        }
        // Zero means no mapping. The default byte is written and the status becomes lossy, but
        // conversion goes on.
        if (byte == 0) {
            byte = DefaultByte();
            status = cConversionLossy;
        }
        *p++ = byte;
    }
    GEncodingOutput::End(out, start, p);
    return status;
}

int GUnicodeEncoding::ConvertTo(const GBuffer& src, const GMacRomanEncoding*, GBuffer& out) const
{
    return ConvertToTable(src, sUnicodeToMacRoman, GEncodingTables::sMacRomanToUnicode, false, out);
}

int GUnicodeEncoding::ConvertTo(const GBuffer& src, const GWinAnsiEncoding*, GBuffer& out) const
{
    return ConvertToTable(src, sUnicodeToWinAnsi, GEncodingTables::sWinAnsiToUnicode, true, out);
}

int GUnicodeEncoding::ConvertTo(const GBuffer& src, const GPDFDocEncoding*, GBuffer& out) const
{
    return ConvertToTable(src, sUnicodeToPDFDoc, GEncodingTables::sPDFDocToUnicode, false, out);
}

int GUnicodeEncoding::ConvertTo(const GBuffer& src, const GASCIIEncoding* target, GBuffer& out) const
{
    if (&src == &out) {
        const GBuffer copy(src);
        return ConvertTo(copy, target, out);
    }
    const unsigned char* in = src.GetBytes();
    const int count = src.GetLength() / 2;
    unsigned char* const start = GEncodingOutput::Begin(out, count);
    unsigned char* p = start;
    int status = cConversionExact;
    for (int i = 0; i < count; ++i) {
        const uint16_t u = GEncodingOutput::GetUnit(in + 2 * i);
        // Only 0x07 to 0x7F pass through. Lower control units and everything from 0x80 up become
        // the default byte.
        if (u >= 0x07 && u <= 0x7F) {
            *p++ = static_cast<unsigned char>(u);
        } else {
            *p++ = DefaultByte();
            status = cConversionLossy;
        }
    }
    GEncodingOutput::End(out, start, p);
    return status;
}

int GUnicodeEncoding::ConvertTo(const GBuffer& src, const GCustomEncoding* target, GBuffer& out) const
{
    // A null custom target empties the output and fails. Otherwise the target does its own mapping
    // from UTF-16.
    if (target == nullptr) {
        out.SetLength(0);
        return cConversionFailed;
    }
    return target->ConvertFromUnicode(src, out);
}

// ---- Glyph names ----

bool GUnicodeEncoding::GetGlyphName(const GCharCode& code, GBuffer& name) const
{
    return LookUpGlyphName(code, name);
}

bool GUnicodeEncoding::LookUpGlyphName(const GCharCode& code, GBuffer& name)
{
    name.SetLength(0);
    // A code of one or two bytes is read as one character. Longer codes, such as ligature
    // sequences, have no glyph name.
    if (sGlyphNames == nullptr || code.GetLength() < 1 || code.GetLength() > 2)
        return false;
    const unsigned short u = static_cast<unsigned short>(code);
    // A character with one name is found in sGlyphNames. One with several is found in
    // sGlyphNameTables, whose first entry is the preferred name.
    if (const GBuffer* only = sGlyphNames->GetPtr(u)) {
        name = *only;
        return true;
    }
    if (const GTable<GBuffer>* names = sGlyphNameTables->GetPtr(u)) {
        name = (*names)[0];
        return true;
    }
    return false;
}

void GUnicodeEncoding::GetGlyphNameTable(const GCharCode& code, GTable<GBuffer>& names) const
{
    names.RemoveAll();
    if (sGlyphNames == nullptr || code.GetLength() < 1 || code.GetLength() > 2)
        return;
    const unsigned short u = static_cast<unsigned short>(code);
    // The whole table is copied, preferred name first.
    if (const GBuffer* only = sGlyphNames->GetPtr(u))
        names.AddItem(*only);
    else if (const GTable<GBuffer>* all = sGlyphNameTables->GetPtr(u))
        names = *all;
}

void GUnicodeEncoding::GetCharCode(const GBuffer& name, GCharCode& code) const
{
    LookUpCharCode(name, code);
}

void GUnicodeEncoding::LookUpCharCode(const GBuffer& name, GCharCode& code)
{
    code.Clear();
    if (sCharCodes == nullptr)
        return;
    LookUpWholeName(name, code);
    if (!code.IsEmpty())
        return;
    // A variant such as one.oldstyle or A.sc stands for its base glyph.
    const int dot = name.FindFirstOccurrence(cDot, 0);
    if (dot > 0)
        LookUpWholeName(name.GetSubBuffer(0, dot), code);
}

void GUnicodeEncoding::LookUpWholeName(const GBuffer& name, GCharCode& code)
{
    // Exact names are tried first; an unknown name may still be a ligature.
    if (const unsigned short* u = sCharCodes->GetPtr(name))
        code.Set(*u);
    else
        LookUpLigature(name, code);
}

void GUnicodeEncoding::GetLigatureCharCode(const GBuffer& name, GCharCode& code) const
{
    code.Clear();
    if (sCharCodes != nullptr)
        LookUpLigature(name, code);
}

void GUnicodeEncoding::LookUpLigature(const GBuffer& name, GCharCode& code)
{
    code.Clear();
    // A name without an underscore is not a ligature.
    if (name.FindFirstOccurrence(cUnderscore, 0) < 0)
        return;

    // A ligature that has a character of its own: f_f_i is "ffi".
    GBuffer joined(name);
    // Every underscore is removed, so f_f_i looks up ffi.
    joined.FindAndReplace(0, GBuffer("_"), GBuffer());
    if (const unsigned short* u = sCharCodes->GetPtr(joined)) {
        code.Set(*u);
        return;
    }

    // Otherwise the sequence of its parts: T_h is U+0054 U+0068.
    const unsigned char* p = name.GetBytes();
    const int length = name.GetLength();
    GBuffer bigEndian;
    GBuffer piece;
    // Walks the pieces between underscores. Empty pieces from doubled, leading or trailing
    // underscores are skipped.
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && p[end] != cUnderscore)
            ++end;
        if (end > start) {
            piece.SetFromStatic(reinterpret_cast<const char*>(p + start), end - start, -1);
            const unsigned short* u = sCharCodes->GetPtr(piece);
            // One unknown piece means no code at all, and the code stays empty from the Clear
            // above.
            if (u == nullptr)
                return;
            // Each character goes in as two bytes, high byte first, so T_h gives 00 54 00 68.
            bigEndian += static_cast<unsigned char>(*u >> 8);
            bigEndian += static_cast<unsigned char>(*u & 0xFF);
        }
        start = end + 1;
    }
    // A code holds 255 bytes at most: a longer sequence has no code.
    code.Set(bigEndian);
}

// Null before Initialize and after Finalize.
const GDict<GBuffer, unsigned short>* GUnicodeEncoding::GetCharCodes() const
{
    return sCharCodes;
}

bool GUnicodeEncoding::GetCompatChar(const GCharCode& code, GCharCode& compat) const
{
    // As in the glyph-name lookups, only a one- or two-byte code is read as a character.
    if (sUnicodeCompatCharsDict == nullptr || code.GetLength() < 1 || code.GetLength() > 2)
        return false;
    const unsigned short* found = sUnicodeCompatCharsDict->GetPtr(static_cast<unsigned short>(code));
    if (found == nullptr)
        return false;
    compat.Set(*found);
    return true;
}

// ---- Form and length ----

bool GUnicodeEncoding::IsCertainlyComposed(const unsigned char* units, int count)
{
    // Combining marks start at U+0300, so text whose units are all below it is already composed.
    // True is certain; false means perhaps.
    constexpr uint16_t cFirstCombining = 0x0300;
    constexpr int cBlock = 32;
    int i = 0;
    // Whole blocks without a branch per unit, so that the loop vectorises.
    for (; i + cBlock <= count; i += cBlock) {
        // The largest unit of each 32-unit block is compared once. A block of Latin-1 text stays
        // below 0x300 and passes.
        uint16_t highest = 0;
        for (int k = 0; k < cBlock; ++k) {
            const uint16_t unit = GEncodingOutput::GetUnit(units + 2 * (i + k));
            highest = unit > highest ? unit : highest;
        }
        if (highest >= cFirstCombining)
            return false;
    }
    // The remaining units, fewer than 32, are checked one by one.
    for (; i < count; ++i) {
        if (GEncodingOutput::GetUnit(units + 2 * i) >= cFirstCombining)
            return false;
    }
    return true;
}

void GUnicodeEncoding::EnsureComposedUnicode(GBuffer& bytes) const
{
    if (bytes.IsEmpty())
        return;
    // Most texts need no trip through the platform normaliser.
    if (IsCertainlyComposed(bytes.GetBytes(), bytes.GetLength() / 2))
        return;
    // Before the platform layer starts, and after it stops, texts stay as
    // they are rather than composed by nobody.
    if (const GPlatformEncoding* platform = GPlatformEncoding::GetInstance())
        platform->EnsureComposedUnicode(bytes, false);
}

void GUnicodeEncoding::Normalize(GBuffer& bytes) const
{
    EnsureComposedUnicode(bytes);
}

bool GUnicodeEncoding::IsUnicode() const
{
    return true;
}

int GUnicodeEncoding::GetLength(const unsigned char* text) const
{
    if (text == nullptr)
        return 0;
    int units = 0;
    // Counts units up to a zero unit and returns the length in bytes, without the terminator: A,
    // B, 0 gives 4.
    while (GEncodingOutput::GetUnit(text + 2 * units) != 0)
        ++units;
    return 2 * units;
}

const GBuffer& GUnicodeEncoding::GetASCIIDescription() const
{
    static const GBuffer description = StaticText("UnicodeEncoding");
    return description;
}
