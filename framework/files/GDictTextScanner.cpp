/*
 * Reads UTF-16 preferences text out of a borrowed byte buffer. The constructor settles the
 * encoding, skips a byte-order mark and, where the mark disagrees with the machine, swaps the
 * units into a private copy. SkipWhitespace, ReadString, SkipLine and ReadQuotedString then all
 * move one shared position over those units. Every string read is built by MakeText, which also
 * records whether that string held a line break. When the text is not UTF-16, fEncoding stays null
 * and fCount stays 0, so every read finds the end at once.
 */
#include "GDictTextScanner.h"

#include "GBufferSupport.h"
#include "GString.h"
#include "GUnicodeEncoding.h"
#include "PSystem.h"

#include <cstring>

namespace {

constexpr uint16_t cSpace = 0x20;
constexpr uint16_t cTab = 0x09;
constexpr uint16_t cLF = 0x0A;
constexpr uint16_t cCR = 0x0D;
constexpr uint16_t cQuote = 0x22;
constexpr uint16_t cApostrophe = 0x27;
constexpr uint16_t cBackslash = 0x5C;
constexpr uint16_t cLetterN = 0x6E;
constexpr uint16_t cLetterT = 0x74;

// Composition changes nothing below U+0300: no character there decomposes,
// and none combines with the character before it.
constexpr uint16_t cFirstComposable = 0x300;

// Any order other than little-endian is taken as big-endian.
bool IsBigEndianMachine()
{
    return PSystem::GetMachineByteOrder() != PSystem::cLittleEndian;
}

void AppendUnit(GBuffer& out, uint16_t unit)
{
    unsigned char bytes[2];
    std::memcpy(bytes, &unit, 2);
    out.AppendByteArray(bytes, 2);
}

} // namespace

GDictTextScanner::GDictTextScanner(const GBuffer& bytes, GEncoding* encoding)
    : fUnits(nullptr)
    , fCount(0)
    , fPosition(0)
    , fEncoding(nullptr)
    , fHasLineBreak(false)
{
    const unsigned char* p = bytes.GetBytes();
    const int length = bytes.GetLength();
    const bool littleMark = length >= 2 && p[0] == 0xFF && p[1] == 0xFE;
    const bool bigMark = length >= 2 && p[0] == 0xFE && p[1] == 0xFF;
    // A given encoding that is not UTF-16 leaves the scanner unreadable, with no units.
    if (encoding != nullptr) {
        if (dynamic_cast<const GUnicodeEncoding*>(encoding) == nullptr)
            return;
    } else {
        // Detection: only a UTF-16 mark makes the text UTF-16.
        if (!littleMark && !bigMark)
            return;
        encoding = GUnicodeEncoding::GetInstance();
        if (encoding == nullptr)
            return;
    }
    const int start = littleMark || bigMark ? 2 : 0;
    // For example, an FF FE mark read on a big-endian machine needs a swap, as does FE FF on a
    // little-endian one.
    const bool swap = (littleMark && IsBigEndianMachine()) || (bigMark && !IsBigEndianMachine());
    // An odd last byte is no unit; the stream drops it too.
    fCount = (length - start) / 2;
    fUnits = p + start;
    if (swap && fCount > 0) {
        // The borrowed bytes are not changed: the swapped copy lives in fSwapped, and fUnits
        // points into it from here on.
        fSwapped.Set(fUnits, 2 * fCount);
        GBufferSupport::SwapUnicodeBytes(fSwapped);
        fUnits = fSwapped.GetBytes();
    }
    fEncoding = encoding;
}

uint16_t GDictTextScanner::UnitAt(int index) const
{
    uint16_t unit;
    // Copied byte by byte, since the units need not be aligned.
    std::memcpy(&unit, fUnits + 2 * index, 2);
    return unit;
}

bool GDictTextScanner::IsWhiteSpace(uint16_t unit, bool lineEndsToo) const
{
    return unit == cSpace || unit == cTab || (lineEndsToo && (unit == cLF || unit == cCR));
}

int GDictTextScanner::SkipWhitespace(bool lineEndsToo)
{
    const int start = fPosition;
    while (fPosition < fCount && IsWhiteSpace(UnitAt(fPosition), lineEndsToo))
        ++fPosition;
    return fPosition - start;
}

bool GDictTextScanner::ReadString(GString& out)
{
    SkipWhitespace(true);
    const int start = fPosition;
    while (fPosition < fCount && !IsWhiteSpace(UnitAt(fPosition), true))
        ++fPosition;
    const int count = fPosition - start;
    // As the stream: a word that is not valid UTF-16 reads as empty.
    GBuffer word;
    word.Set(fUnits + 2 * start, 2 * count);
    if (GString::AreCompatible(word, fEncoding))
        MakeText(word.GetBytes(), count, out);
    else
        out.Clear();
    // True when anything followed the white space, even a word that came back empty; false only
    // when nothing but white space remained.
    return start < fCount;
}

void GDictTextScanner::SkipLine()
{
    while (fPosition < fCount) {
        // A lone LF, a lone CR or CR LF ends the line; with LF CR, the CR is left as the start of
        // the next line.
        const uint16_t unit = UnitAt(fPosition++);
        if (unit == cLF)
            return;
        if (unit == cCR) {
            if (fPosition < fCount && UnitAt(fPosition) == cLF)
                ++fPosition;
            return;
        }
    }
}

bool GDictTextScanner::ReadQuotedString(GString& out)
{
    out.Clear();
    // Without an opening quote the position stays where it was.
    if (fPosition >= fCount || UnitAt(fPosition) != cQuote)
        return false;
    ++fPosition;

    // The common case, a string without escapes, is taken as it stands.
    const int start = fPosition;
    int i = start;
    // If the closing quote comes before any backslash, the units become the string directly with
    // no copy. Reaching the end first also falls through to the slow path, which then finds the
    // quote missing.
    while (i < fCount) {
        const uint16_t unit = UnitAt(i);
        if (unit == cQuote) {
            MakeText(fUnits + 2 * start, i - start, out);
            fPosition = i + 1;
            return true;
        }
        if (unit == cBackslash)
            break;
        ++i;
    }

    // The part before the first backslash is copied as it is, and decoding carries on from the
    // backslash.
    fAccumulator.SetLength(0);
    fAccumulator.AppendByteArray(fUnits + 2 * start, 2 * (i - start));
    fPosition = i;
    bool closed = false;
    while (fPosition < fCount) {
        const uint16_t unit = UnitAt(fPosition++);
        if (unit == cQuote) {
            closed = true;
            break;
        }
        if (unit != cBackslash) {
            AppendUnit(fAccumulator, unit);
            continue;
        }
        if (fPosition >= fCount) {
            // A backslash at the very end stays.
            AppendUnit(fAccumulator, cBackslash);
            break;
        }
        const uint16_t escaped = UnitAt(fPosition++);
        switch (escaped) {
        case cLetterT:
            AppendUnit(fAccumulator, cTab);
            break;
        // \n becomes the platform line end: CR, LF or both, as the two flags say.
        case cLetterN:
            if (GBufferSupport::sLineEndingNeedsCR)
                AppendUnit(fAccumulator, cCR);
            if (GBufferSupport::sLineEndingNeedsLF)
                AppendUnit(fAccumulator, cLF);
            break;
        case cBackslash:
        case cApostrophe:
        case cQuote:
            AppendUnit(fAccumulator, escaped);
            break;
        // An unknown escape keeps both units, so "\x" stays "\x".
        default:
            AppendUnit(fAccumulator, cBackslash);
            AppendUnit(fAccumulator, escaped);
            break;
        }
    }
    MakeText(fAccumulator.GetBytes(), fAccumulator.GetLength() / 2, out);
    return closed;
}

// fHasLineBreak is overwritten on every call, words from ReadString included, so HasLineBreak only
// tells about the last string made.
void GDictTextScanner::MakeText(const unsigned char* units, int count, GString& out)
{
    bool composable = false;
    bool lineBreak = false;
    for (int i = 0; i < count; ++i) {
        uint16_t unit;
        std::memcpy(&unit, units + 2 * i, 2);
        // For example, "café" has é at U+00E9, below U+0300, and is stored uncomposed; a combining
        // U+0301 marks the text as composable.
        composable = composable || unit >= cFirstComposable;
        lineBreak = lineBreak || unit == cCR || unit == cLF;
    }
    fHasLineBreak = lineBreak;
    // Kept in the encoding, UTF-16 text is composed; set as UTF-16 without
    // keeping, it is stored as it is.
    out.Set(units, 2 * count, fEncoding, composable);
}
