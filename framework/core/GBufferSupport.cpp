/*
 * Text and byte utilities over GBuffer: escape codes, line ends, byte order, real and
 * Roman-numeral formatting, separated lists, stripping, bit copies and a real-number syntax check.
 * Each byte-wise and 16-bit-unit algorithm is written once as a template over ByteText or
 * UnitText, which read every value as a 16-bit number and append it in the right width. Most
 * transforms read the input through a pointer while building a separate buffer, then Swap it in,
 * so the input stays untouched until the end. Line ends written anywhere come from the two static
 * flags, which SetLineEnding changes for every later call.
 */
#include "GBufferSupport.h"

#include "GCharacterClass.h"
#include "GEncoding.h"
#include "GRealText.h"
#include "GRegExpSupport.h"
#include "GString.h"
#include "GUnicodeEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

// The line end is CR alone until SetLineEnding changes it; with both flags false, AppendLineEnd
// writes nothing, so escaped and literal breaks vanish.
bool GBufferSupport::sLineEndingNeedsCR = true;
bool GBufferSupport::sLineEndingNeedsLF = false;

namespace {

constexpr uint16_t cTab = 0x09;
constexpr uint16_t cLF = 0x0A;
constexpr uint16_t cCR = 0x0D;
constexpr uint16_t cQuote = 0x22;
constexpr uint16_t cApostrophe = 0x27;
constexpr uint16_t cBackslash = 0x5C;
constexpr uint16_t cLanguageEscape = 0x1B;

// The two text forms behind the Uni and ASCII operations, so that each
// algorithm is written once: values are read as 16-bit numbers either way.
struct ByteText {
    // One value per byte; Append casts so that the single-byte operator+= is chosen.
    static constexpr int cSize = 1;
    static int Count(const GBuffer& b) { return b.GetLength(); }
    static uint16_t At(const unsigned char* p, int i) { return p[i]; }
    static void Append(GBuffer& out, uint16_t v) { out += static_cast<unsigned char>(v); }
};

struct UnitText {
    static constexpr int cSize = 2;
    // Whole units only: a length of 5 counts 2 units and the fifth byte is never read.
    static int Count(const GBuffer& b) { return b.GetLength() / 2; }
    static uint16_t At(const unsigned char* p, int i)
    {
        // memcpy because p + 2 * i need not be aligned for a 16-bit load; the unit is read in
        // machine byte order.
        uint16_t u;
        std::memcpy(&u, p + 2 * i, 2);
        return u;
    }
    static void Append(GBuffer& out, uint16_t v) { out += static_cast<unsigned short>(v); }
};

// A unit above 0xFF is never an introducer, whatever its low byte is.
bool IsIntroducer(uint16_t v)
{
    return v <= 0xFF && GBufferSupport::IsBackSlashCharacter(static_cast<unsigned char>(v));
}

bool IsLineBreak(uint16_t v)
{
    return v == cLF || v == cCR;
}

// At a line break at i: the index of its last value, taking a CR+LF or
// LF+CR pair as one break.
template <class Text> int EndOfBreakPair(const unsigned char* p, int n, int i)
{
    // Examples: CR LF and LF CR return i + 1 (one break), while CR CR or LF LF return i, so each
    // value there is its own break.
    const uint16_t v = Text::At(p, i);
    if (i + 1 < n) {
        const uint16_t w = Text::At(p, i + 1);
        if (IsLineBreak(w) && w != v)
            return i + 1;
    }
    return i;
}

template <class Text> void AppendLineEnd(GBuffer& out)
{
    if (GBufferSupport::sLineEndingNeedsCR)
        Text::Append(out, cCR);
    if (GBufferSupport::sLineEndingNeedsLF)
        Text::Append(out, cLF);
}

// Tab becomes \t, every break or break pair becomes \n, and a quote or backslash gets a backslash
// before it; everything else is copied. Example: bytes a, tab, b become a, backslash, t, b.
template <class Text> void ReplaceSpecialChars(GBuffer& buffer)
{
    const int n = Text::Count(buffer);
    // The input pointer stays valid throughout because the buffer itself is only changed by the
    // Swap at the end.
    const unsigned char* p = buffer.GetBytes();
    GBuffer out;
    // A guess of a quarter more plus 8; appends grow the block further if more values need
    // escaping.
    out.Allocate(n * Text::cSize + n * Text::cSize / 4 + 8);
    for (int i = 0; i < n; ++i) {
        const uint16_t v = Text::At(p, i);
        switch (v) {
        case cTab:
            Text::Append(out, cBackslash);
            Text::Append(out, 't');
            break;
        case cLF:
        case cCR:
            i = EndOfBreakPair<Text>(p, n, i);
            Text::Append(out, cBackslash);
            Text::Append(out, 'n');
            break;
        case cQuote:
        case cBackslash:
            Text::Append(out, cBackslash);
            Text::Append(out, v);
            break;
        default:
            Text::Append(out, v);
        }
    }
    buffer.Swap(out);
}

// Decodes an introducer followed by n (the platform line end), t (tab), or a backslash, quote or
// apostrophe (that value alone); any other pair is kept as both values. The pair is consumed
// together, so two backslashes then n give one backslash and n.
template <class Text> void ReplaceEscapeCodes(GBuffer& buffer)
{
    const int n = Text::Count(buffer);
    const unsigned char* p = buffer.GetBytes();
    GBuffer out;
    // A line end of CR+LF can make the text longer than it was.
    out.Allocate(n * Text::cSize + 8);
    int i = 0;
    while (i < n) {
        const uint16_t v = Text::At(p, i);
        // The last value is copied as it stands, even when it is an introducer, since nothing
        // follows it.
        if (i + 1 >= n || !IsIntroducer(v)) {
            Text::Append(out, v);
            ++i;
            continue;
        }
        const uint16_t w = Text::At(p, i + 1);
        switch (w) {
        case 'n':
            AppendLineEnd<Text>(out);
            break;
        case 't':
            Text::Append(out, cTab);
            break;
        case cBackslash:
        case cQuote:
        case cApostrophe:
            Text::Append(out, w);
            break;
        default:
            Text::Append(out, v);
            Text::Append(out, w);
        }
        i += 2;
    }
    buffer.Swap(out);
}

// Every CR, LF or CR+LF becomes the platform line end; unlike EndOfBreakPair, LF+CR counts as two
// breaks here.
template <class Text> void PlatformLineEndings(GBuffer& buffer)
{
    const int n = Text::Count(buffer);
    const unsigned char* p = buffer.GetBytes();
    GBuffer out;
    const bool both = GBufferSupport::sLineEndingNeedsCR && GBufferSupport::sLineEndingNeedsLF;
    // Each value may become two when both CR and LF are written, so the room doubles then.
    out.Allocate((both ? 2 : 1) * n * Text::cSize + 8);
    for (int i = 0; i < n; ++i) {
        const uint16_t v = Text::At(p, i);
        if (!IsLineBreak(v)) {
            Text::Append(out, v);
            continue;
        }
        // CR+LF is one break; LF+CR is two.
        if (v == cCR && i + 1 < n && Text::At(p, i + 1) == cLF)
            ++i;
        AppendLineEnd<Text>(out);
    }
    buffer.Swap(out);
}

// Swaps the two bytes of every whole unit; an odd last byte stays in place.
void SwapUnits(GBuffer& buffer)
{
    const int n = buffer.GetLength() / 2;
    // Returning early keeps GetWritePtr away from a buffer that never held bytes, whose pointer is
    // a shared array that must not be written.
    if (n == 0)
        return;
    // GetWritePtr copies borrowed bytes into a block of the buffer's own first, so a borrowed
    // lender is never changed.
    unsigned char* p = buffer.GetWritePtr();
    for (int i = 0; i < n; ++i)
        std::swap(p[2 * i], p[2 * i + 1]);
}

// The real formatter's tables: two-digit pairs, single digits, powers of ten.
constexpr char cDigitPairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";
constexpr char cDigits[] = "0123456789";
// Indexed by the count of digits left over in FormatSmall, from 1 to 5.
constexpr double cPow10[7] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

// 100 two-character entries plus the terminator the string literal adds: 2 * 100 + 1.
static_assert(sizeof(cDigitPairs) == 201, "the pair table holds 100 pairs");

// Writes `value` with at least `width` digits (zero-padded) ending just
// before `end`, two digits per look-up; returns the first digit's address.
char* WriteDigitsBackward(char* end, uint32_t value, int width)
{
    // Example: 12345 with width 6 writes 45, then 23, then 1, then one pad zero, giving 012345.
    // The caller must leave room before end for the larger of width and the digit count.
    char* p = end;
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, cDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, cDigitPairs + 2 * value, 2);
    } else {
        *--p = cDigits[value];
    }
    while (end - p < width)
        *--p = '0';
    return p;
}

// Appends exactly `width` digits of `value` (zero-padded) at `out`.
char* WriteDigits(char* out, uint32_t value, int width)
{
    // All digits of the value are written, padded to width; a uint32_t has at most 10 digits, so
    // width must not exceed 16.
    char digits[16];
    const char* first = WriteDigitsBackward(digits + sizeof(digits), value, width);
    const int length = static_cast<int>(digits + sizeof(digits) - first);
    std::memcpy(out, first, static_cast<size_t>(length));
    return out + length;
}

// Zero counts as one digit.
int DigitCount(uint32_t value)
{
    int d = 1;
    while (value >= 10) {
        value /= 10;
        ++d;
    }
    return d;
}

// Drops trailing zeros of a text holding a '.', then a '.' left at the end.
int TrimFraction(const char* text, int length)
{
    // FormatOrdinary and FormatSmall always write a point before calling this, so the loop never
    // eats zeros of the whole part.
    while (length > 0 && text[length - 1] == '0')
        --length;
    if (length > 0 && text[length - 1] == '.')
        --length;
    return length;
}

// Magnitude from 0.1 to 9999.99999 (or at most 1e-16): five decimals.
int FormatOrdinary(double value, double magnitude, char* text)
{
    // Rounded to a count of hundred-thousandths; below 10000 it stays under 1e9 and fits in 32
    // bits. Magnitudes at most 1e-16 round to 0 and give an unsigned 0.
    const uint32_t n = static_cast<uint32_t>(magnitude * 100000.0 + 0.5);
    if (n == 0) {
        text[0] = '0';
        return 1;
    }
    char* q = text;
    if (value < 0)
        *q++ = '-';
    char digits[16];
    char* end = digits + sizeof(digits);
    // Width 6 keeps at least one whole digit: 0.25 gives n = 25000, written 025000, so whole = 1
    // and the text is 0.25000, trimmed to 0.25; 1.5 gives 150000, then 1.50000, then 1.5.
    const char* first = WriteDigitsBackward(end, n, 6);
    const int whole = static_cast<int>(end - first) - 5;
    std::memcpy(q, first, static_cast<size_t>(whole));
    q += whole;
    *q++ = '.';
    std::memcpy(q, end - 5, 5);
    q += 5;
    return TrimFraction(text, static_cast<int>(q - text));
}

// Magnitude above 1e-16 and below 0.1: six significant digits, cut.
int FormatSmall(double value, double magnitude, char* text)
{
    // Digits are cut, not rounded. Example: 0.00123 gives x = 12300, written 012300 after 0.0,
    // then rest = 1 extra digit 0, so 0.00123000 trims to 0.00123.
    char* q = text;
    if (value < 0)
        *q++ = '-';
    std::memcpy(q, "0.0", 3);
    q += 3;
    // Six digits per group from the second decimal on. The magnitude is
    // above 1e-16, so the third group is never zero; the bound only guards
    // against rounding surprises.
    double x = magnitude * 10000000.0;
    for (int group = 0; group < 4; ++group) {
        const uint32_t g = std::min<uint32_t>(static_cast<uint32_t>(x), 999999);
        if (g == 0) {
            q = WriteDigits(q, 0, 6);
            // A zero group writes six zeros and shifts the next six decimals up; for 1e-10 the
            // second group is 1000, giving 0.0000000001 after trimming.
            x *= 1000000.0;
            continue;
        }
        q = WriteDigits(q, g, 6);
        const int rest = 6 - DigitCount(g);
        if (rest > 0) {
            const double limit = cPow10[rest] - 1.0;
            // The digits after g that complete six significant ones; the cap keeps them to rest
            // digits, and the max below keeps the cast from a negative value.
            const double more = std::min((x - g) * cPow10[rest], limit);
            q = WriteDigits(q, static_cast<uint32_t>(std::max(more, 0.0)), rest);
        }
        break;
    }
    return TrimFraction(text, static_cast<int>(q - text));
}

// Magnitude above 9999.99999: fixed notation with five decimals ("%1.5lf"
// in the "C" locale) of the value kept within +-1e50, which fits the 64
// bytes with room to spare.
int FormatLarge(double value, char* text, int size)
{
    // Infinities and magnitudes above 1e50 are written as 1e50 with the sign kept; a failed or too
    // long text gives length 0.
    const double limited = std::clamp(value, -1e50, 1e50);
    const int length = GRealText::WriteFixed(limited, 5, text, size);
    if (length <= 0 || length >= size)
        return 0;
    return TrimFraction(text, length);
}

// Greedy subtractive notation.
GBuffer RomanNumeral(unsigned int value, bool upper)
{
    // Thousands are written as repeated m with no upper limit (4000 gives mmmm), and 0 gives an
    // empty buffer. Example: 1994 gives m, then cm, xc and iv: mcmxciv.
    struct Step {
        unsigned int value;
        const char* text;
    };
    // Below a thousand, greedy steps give at most one of cm, d and cd, then
    // the c's, and so on down.
    static const Step cSteps[] = {{900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    GBuffer out;
    const unsigned int thousands = value / 1000;
    value %= 1000;
    out.Allocate(static_cast<int>(thousands) + 16);
    for (unsigned int i = 0; i < thousands; ++i)
        out += static_cast<unsigned char>('m');
    for (const Step& step : cSteps) {
        while (value >= step.value) {
            out += step.text;
            value -= step.value;
        }
    }
    if (upper && !out.IsEmpty()) {
        unsigned char* p = out.GetWritePtr();
        for (int i = 0; i < out.GetLength(); ++i)
            p[i] = static_cast<unsigned char>(p[i] - 'a' + 'A');
    }
    return out;
}

// Whether the buffer is one of the table's items.
bool IsInTable(const GBuffer& item, const GTable<GBuffer>& table)
{
    // std::less orders any two pointers, even into unrelated objects, so testing an arbitrary
    // address against the table's range is well defined.
    const std::less<const void*> before;
    const void* p = &item;
    return !table.IsEmpty() && !before(p, table.begin()) && before(p, table.end());
}

} // namespace

// ---- Escape codes ----

void GBufferSupport::UniReplaceSpecialChars(GBuffer& buffer)
{
    ReplaceSpecialChars<UnitText>(buffer);
}

void GBufferSupport::ASCIIReplaceSpecialChars(GBuffer& buffer)
{
    ReplaceSpecialChars<ByteText>(buffer);
}

void GBufferSupport::UniReplaceEscapeCodes(GBuffer& buffer)
{
    ReplaceEscapeCodes<UnitText>(buffer);
}

void GBufferSupport::ASCIIReplaceEscapeCodes(GBuffer& buffer)
{
    ReplaceEscapeCodes<ByteText>(buffer);
}

// Each line break, or break pair as EndOfBreakPair takes it, becomes one default character.
void GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(GBuffer& buffer)
{
    // Widened without sign, as the encodings write the default character
    // into UTF-16: a default of 0xA5 stands for U+00A5, not U+FFA5.
    const uint16_t replacement = static_cast<unsigned char>(GEncoding::GetDefaultCharacter());
    const int n = UnitText::Count(buffer);
    const unsigned char* p = buffer.GetBytes();
    GBuffer out;
    out.Allocate(2 * n + 8);
    for (int i = 0; i < n; ++i) {
        const uint16_t v = UnitText::At(p, i);
        if (IsLineBreak(v)) {
            i = EndOfBreakPair<UnitText>(p, n, i);
            UnitText::Append(out, replacement);
        } else {
            UnitText::Append(out, v);
        }
    }
    buffer.Swap(out);
}

// ---- Line ends ----

void GBufferSupport::UniPlatformLineEndings(GBuffer& buffer)
{
    PlatformLineEndings<UnitText>(buffer);
}

void GBufferSupport::ASCIIPlatformLineEndings(GBuffer& buffer)
{
    PlatformLineEndings<ByteText>(buffer);
}

// Takes effect for every later escape decoding, line-end conversion and AppendLineEnding.
void GBufferSupport::SetLineEnding(bool needsCR, bool needsLF)
{
    sLineEndingNeedsCR = needsCR;
    sLineEndingNeedsLF = needsLF;
}

// units appends 16-bit units in machine byte order; otherwise single bytes.
void GBufferSupport::AppendLineEnding(GBuffer& buffer, bool units)
{
    if (units)
        AppendLineEnd<UnitText>(buffer);
    else
        AppendLineEnd<ByteText>(buffer);
}

// ---- Byte order ----

void GBufferSupport::SwapUnicodeBytes(GBuffer& buffer)
{
    SwapUnits(buffer);
}

// On a little-endian machine, units in machine order become big-endian and the other way round; on
// a big-endian machine the bytes are already in that order.
void GBufferSupport::SwapBigEndian(GBuffer& buffer)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    SwapUnits(buffer);
#else
    (void)buffer;
#endif
}

void GBufferSupport::SwapLittleEndian(GBuffer& buffer)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    SwapUnits(buffer);
#else
    (void)buffer;
#endif
}

// Removes the first escape unit, the next one after it, and everything between; only the first
// such pair goes, and a lone escape stays. Example: a, ESC, x, y, ESC, b leaves a, b.
void GBufferSupport::RemoveUnicodeLanguageTags(GBuffer& buffer)
{
    const int n = UnitText::Count(buffer);
    const unsigned char* p = buffer.GetBytes();
    int open = 0;
    while (open < n && UnitText::At(p, open) != cLanguageEscape)
        ++open;
    int close = open + 1;
    while (close < n && UnitText::At(p, close) != cLanguageEscape)
        ++close;
    if (close < n)
        buffer.Remove(2 * open, 2 * (close - open + 1));
}

// ---- Numbers ----

void GBufferSupport::RealToBuffer(double value, GBuffer& out, bool appendSpace)
{
    // Room for the sign, 51 digits of 1e50, the point, five decimals and the
    // space.
    char text[64];
    // Branches: nan, zero (negative zero too, written 0), magnitudes above 9999.99999 in fixed
    // notation, 0.1 to 9999.99999 and tiny values with five decimals, and the rest from 1e-16 to
    // 0.1 with six significant digits.
    int length;
    const double magnitude = std::fabs(value);
    if (std::isnan(value)) {
        std::memcpy(text, "nan", 3);
        length = 3;
    } else if (value == 0) {
        text[0] = '0';
        length = 1;
    } else if (magnitude > 9999.99999) {
        // One byte less than the array, so that the trailing space always fits.
        length = FormatLarge(value, text, static_cast<int>(sizeof(text)) - 1);
    } else if (magnitude >= 0.1 || magnitude <= 1e-16) {
        length = FormatOrdinary(value, magnitude, text);
    } else {
        length = FormatSmall(value, magnitude, text);
    }
    if (appendSpace)
        text[length++] = ' ';
    out.Set(reinterpret_cast<const unsigned char*>(text), length);
}

// Example: 3 gives %1.3f. The clamp keeps the precision to one or two digits, which is all
// Set(double, const GBuffer&) accepts; %1.99f is six bytes of the eight.
void GBufferSupport::GenerateFormatStringForReals(int decimals, GBuffer& out)
{
    decimals = std::clamp(decimals, 0, 99);
    char text[8] = {'%', '1', '.'};
    char* q = WriteDigits(text + 3, static_cast<uint32_t>(decimals), 1);
    *q++ = 'f';
    out.Set(reinterpret_cast<const unsigned char*>(text), static_cast<int>(q - text));
}

// A length byte, then at most 255 bytes; longer buffers are cut. The returned pointer points into
// buffer and is zero-terminated.
unsigned char* GBufferSupport::ConvertToPString(GBuffer& buffer)
{
    const int length = std::min(buffer.GetLength(), 255);
    GBuffer out;
    out.Allocate(length + 1);
    out += static_cast<unsigned char>(length);
    out.AppendByteArray(buffer.GetBytes(), length);
    buffer.Swap(out);
    return buffer.GetWritePtr();
}

// ---- Separated lists ----

void GBufferSupport::SeparatedBufferToBufferTable(
    const GBuffer& bytes, const GTable<unsigned char>& separators, GTable<GBuffer>& out, bool keepEmptyItems)
{
    // The input may be one of the items about to be removed.
    const GBuffer source = IsInTable(bytes, out) ? GBuffer(bytes) : GBuffer();
    // When bytes is one of out's items, RemoveAll would destroy it, so input then refers to the
    // copy made just above.
    const GBuffer& input = IsInTable(bytes, out) ? source : bytes;

    // One flag per byte value, so each byte is tested with one look-up.
    bool isSeparator[256] = {};
    for (unsigned char c : separators)
        isSeparator[c] = true;

    out.RemoveAll();
    const unsigned char* p = input.GetBytes();
    const int n = input.GetLength();
    int start = 0;
    // i runs to n itself so that the text after the last separator is emitted. Example: a,,b with
    // comma gives a, empty, b when keeping empty items, else a, b; an empty input gives one empty
    // item or none.
    for (int i = 0; i <= n; ++i) {
        if (i < n && !isSeparator[p[i]])
            continue;
        if (keepEmptyItems || i > start)
            out.AddItem(GBuffer(p + start, i - start));
        start = i + 1;
    }
}

void GBufferSupport::BufferTableToSeparatedBuffer(
    const GTable<GBuffer>& table, const GBuffer& separator, GBuffer& out)
{
    // Built apart: `out` may be the separator or one of the items.
    GBuffer result;
    // The separator goes only between items; an empty table gives an empty result.
    for (int i = 0; i < table.GetCount(); ++i) {
        if (i > 0)
            result += separator;
        result += table[i];
    }
    out.Swap(result);
}

// Writes the escape and separator first, then the items separated by the separator, with each
// escape or separator byte inside an item preceded by the escape. Example: items a|b and c give
// #|a#|b|c.
void GBufferSupport::MergeIntoSeparatedBuffer(const GTable<GBuffer>& table, GBuffer& out)
{
    const unsigned char escape = '#';
    const unsigned char separator = '|';
    GBuffer result;
    if (!table.IsEmpty()) {
        result += escape;
        result += separator;
        for (int i = 0; i < table.GetCount(); ++i) {
            if (i > 0)
                result += separator;
            const unsigned char* p = table[i].GetBytes();
            for (int k = 0; k < table[i].GetLength(); ++k) {
                if (p[k] == escape || p[k] == separator)
                    result += escape;
                result += p[k];
            }
        }
    }
    out.Swap(result);
}

// The first two bytes declare the escape and separator, so texts using other bytes split too; a
// text shorter than three bytes gives no items.
void GBufferSupport::SplitSeparatedBuffer(const GBuffer& bytes, GTable<GBuffer>& out)
{
    const GBuffer source = IsInTable(bytes, out) ? GBuffer(bytes) : GBuffer();
    const GBuffer& input = IsInTable(bytes, out) ? source : bytes;

    out.RemoveAll();
    const int n = input.GetLength();
    if (n < 3)
        return;
    const unsigned char* p = input.GetBytes();
    const unsigned char escape = p[0];
    const unsigned char separator = p[1];
    GBuffer item;
    for (int i = 2; i < n; ++i) {
        if (p[i] == separator) {
            out.AddItem(item);
            // Clearing the length keeps the item's block for the next item.
            item.SetLength(0);
        } else if (p[i] == escape) {
            // An escape byte in the last position has nothing to escape.
            if (++i < n)
                item += p[i];
        } else {
            item += p[i];
        }
    }
    // The last item is always added, so #|a| gives a and an empty item.
    out.AddItem(item);
}

// ---- Stripping ----

GBuffer& GBufferSupport::StripLeadingWhiteSpace(GBuffer& buffer)
{
    const unsigned char* p = buffer.GetBytes();
    int k = 0;
    // All leading white space is counted first and removed with one Remove.
    while (k < buffer.GetLength() && GCharacterClass::IsWhiteSpace(p[k]))
        ++k;
    if (k > 0)
        buffer.Remove(0, k);
    return buffer;
}

GBuffer& GBufferSupport::StripTrailingWhiteSpace(GBuffer& buffer)
{
    const unsigned char* p = buffer.GetBytes();
    int n = buffer.GetLength();
    while (n > 0 && GCharacterClass::IsWhiteSpace(p[n - 1]))
        --n;
    // Shortening only sets the length; a borrowed buffer stays borrowed.
    if (n < buffer.GetLength())
        buffer.SetLength(n);
    return buffer;
}

GBuffer& GBufferSupport::StripTrailingZeroes(GBuffer& buffer, bool units)
{
    const unsigned char* p = buffer.GetBytes();
    int n;
    if (units) {
        int count = UnitText::Count(buffer);
        while (count > 0 && UnitText::At(p, count - 1) == 0)
            --count;
        n = 2 * count;
    } else {
        n = buffer.GetLength();
        while (n > 0 && p[n - 1] == 0)
            --n;
    }
    if (n < buffer.GetLength())
        buffer.SetLength(n);
    return buffer;
}

// ---- Text ----

GBuffer GBufferSupport::GetUnicodeBuffer(const char* text, const GEncoding* encoding)
{
    // The text is read in the given encoding, and its GString is written back out in
    // GUnicodeEncoding.
    const GString string(text, encoding, true);
    return string.GetBuffer(GUnicodeEncoding::GetInstance());
}

GBuffer GBufferSupport::GetUnicodeBuffer(const GBuffer& bytes, const GEncoding* encoding)
{
    const GString string(bytes, encoding, true);
    return string.GetBuffer(GUnicodeEncoding::GetInstance());
}

// ---- Bits ----

void GBufferSupport::CopyBitBlock_LBE_LBE(const GBuffer& src, int srcBit, int count, GBuffer& dst, int dstBit)
{
    // Bit k of a buffer is bit k % 8 (least significant first) of byte k / 8, in source and
    // destination alike. The count is clipped to the source's bits, and destination bits outside
    // the copied range keep their values.
    if (count < 1 || srcBit < 0 || dstBit < 0)
        return;
    const int64_t srcBits = int64_t(src.GetLength()) * 8;
    if (srcBit >= srcBits)
        return;
    const int64_t n = std::min<int64_t>(count, srcBits - srcBit);

    // Growing the destination may move its bytes, and the source may be the
    // destination itself: read from a copy then.
    const GBuffer copy = (&src == &dst) ? GBuffer(src) : GBuffer();
    const GBuffer& source = (&src == &dst) ? copy : src;

    // Bytes the destination needs up to its last written bit: dstBit 5 and 4 bits give (5 + 3) / 8
    // + 1 = 2.
    const int64_t needed = (int64_t(dstBit) + n - 1) / 8 + 1;
    const int oldLength = dst.GetLength();
    if (needed > oldLength) {
        dst.SetLength(static_cast<int>(needed));
        // SetLength does not clear new bytes, so they are zeroed here, and uncopied bits in them
        // read as 0.
        std::memset(dst.GetWritePtr() + oldLength, 0, static_cast<size_t>(needed - oldLength));
    }
    const unsigned char* s = source.GetBytes();
    unsigned char* d = dst.GetWritePtr();

    int64_t from = srcBit;
    int64_t to = dstBit;
    int64_t left = n;
    // When both starts fall on byte boundaries, whole bytes go in one memcpy and only the
    // remaining bits take the loop.
    if (from % 8 == 0 && to % 8 == 0 && left >= 8) {
        const int64_t whole = left / 8;
        std::memcpy(d + to / 8, s + from / 8, static_cast<size_t>(whole));
        from += whole * 8;
        to += whole * 8;
        left -= whole * 8;
    }
    for (; left > 0; --left, ++from, ++to) {
        const unsigned char mask = static_cast<unsigned char>(1u << (to % 8));
        if ((s[from / 8] >> (from % 8)) & 1)
            d[to / 8] |= mask;
        else
            d[to / 8] &= static_cast<unsigned char>(~mask);
    }
}

// ---- Roman numerals ----

GBuffer GBufferSupport::IntToRomanNumeralLower(unsigned int value)
{
    return RomanNumeral(value, false);
}

GBuffer GBufferSupport::IntToRomanNumeralUpper(unsigned int value)
{
    return RomanNumeral(value, true);
}

// ---- Syntax ----

bool GBufferSupport::IsReal(const GBuffer& text)
{
    // Built once, on the first call. The pattern takes an optional sign and then digits (7), a
    // decimal with digits on at least one side of the point and an optional exponent (1., .5e3),
    // or digits with an exponent (2E-4).
    static const GBuffer sRealSyntax(
        "[+-]?(([0-9]+)|((([0-9]*\\.[0-9]+)|([0-9]+\\.))([eE][+-]?[0-9]+)?)|([0-9]+[eE][+-]?[0-9]+))");
    // The matcher reads the text up to its first zero byte; a zero inside
    // would let "1" followed by anything pass.
    if (text.FindFirstOccurrence(static_cast<unsigned char>(0)) >= 0)
        return false;
    return GRegExpSupport::Match(text, sRealSyntax);
}
