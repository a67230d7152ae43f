// GStringSupport: lists, white space, quoting, comparisons, names and
// ranges. The byte-level operations (encoding guesses and scrambling) are
// in GStringSupportBytes.cpp.
#include "GStringSupport.h"

#include "GBufferSupport.h"
#include "GRegExpSupport.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacStringCollation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const unsigned short cQuotationMark = 0x22;
const unsigned short cAtSign = 0x40;
const unsigned short cSpace = 0x20;

// The composed UTF-16 view of a text; empty for a text without encoding.
GBuffer UnitsOf(const GString& text)
{
    return text.GetBuffer(GUnicodeEncoding::GetInstance());
}

int UnitCount(const GBuffer& units)
{
    return units.GetLength() / 2;
}

uint16_t UnitAt(const GBuffer& units, int index)
{
    uint16_t unit;
    std::memcpy(&unit, units.GetBytes() + 2 * index, 2);
    return unit;
}

// Units [from, to) of `units`.
GBuffer UnitRange(const GBuffer& units, int from, int to)
{
    return to > from ? units.GetSubBuffer(2 * from, 2 * (to - from)) : GBuffer();
}

// A composed UTF-16 string of the units.
GString FromUnits(const GBuffer& units)
{
    return GString(units, GUnicodeEncoding::GetInstance(), true);
}

// The units stored as they are. Escaping adds ASCII units next to text that
// is composed already; composing again could merge an escape letter with a
// combining mark after it (a tab and U+030C would come back as a backslash
// and U+0165), and the escape would be lost.
GString FromUnitsUncomposed(const GBuffer& units)
{
    return GString(units, GUnicodeEncoding::GetInstance(), false);
}

bool IsDigit(uint16_t unit)
{
    return unit >= 0x30 && unit <= 0x39;
}

int FirstDigit(const GBuffer& units, int from, int count)
{
    for (int i = from; i < count; ++i)
        if (IsDigit(UnitAt(units, i)))
            return i;
    return -1;
}

// The order of two runs of decimal digits as numbers of any size: without
// their leading zeros the shorter run is the smaller number, and runs of one
// length compare digit by digit. -1, 0 or 1.
int CompareDigitRuns(const GBuffer& a, int fromA, int toA, const GBuffer& b, int fromB, int toB)
{
    while (fromA < toA && UnitAt(a, fromA) == '0')
        ++fromA;
    while (fromB < toB && UnitAt(b, fromB) == '0')
        ++fromB;
    if (toA - fromA != toB - fromB)
        return toA - fromA < toB - fromB ? -1 : 1;
    for (; fromA < toA; ++fromA, ++fromB) {
        const uint16_t digitA = UnitAt(a, fromA);
        const uint16_t digitB = UnitAt(b, fromB);
        if (digitA != digitB)
            return digitA < digitB ? -1 : 1;
    }
    return 0;
}

bool IsHighSurrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

// ---- Separated lists ----

void GStringSupport::SeparatedStringToStringTable(
    const GString& text, const GString& separator, GTable<GString>& out, bool keepEmpty)
{
    // The views come first: text or separator may be an item of `out`.
    const GBuffer units = UnitsOf(text);
    const GBuffer separatorUnits = UnitsOf(separator);
    const bool textIsEmpty = text.IsEmpty();
    out.RemoveAll();
    if (!keepEmpty && textIsEmpty)
        return;

    auto addPiece = [&](int from, int to) {
        if (keepEmpty || to > from)
            out.AddItem(FromUnits(UnitRange(units, from, to)));
    };
    const int separatorCount = UnitCount(separatorUnits);
    int position = 0;
    // An empty separator would be found at the same place without end.
    if (separatorCount > 0) {
        for (;;) {
            const int found = units.FindSubBuffer(separatorUnits, position, true);
            if (found < 0)
                break;
            addPiece(position, found);
            position = found + separatorCount;
        }
    }
    addPiece(position, UnitCount(units));
}

void GStringSupport::StringTableToSeparatedString(
    const GTable<GString>& table, const GString& separator, GString& out)
{
    // Built aside: `out` may be the separator or an item.
    GString result;
    for (int i = 0; i < table.GetCount(); ++i) {
        if (i > 0)
            result += separator;
        result += table[i];
    }
    out = std::move(result);
}

void GStringSupport::SearchAndReplace(GString& text, const GTable<GPair<GString, GString>>& pairs)
{
    GBuffer units = UnitsOf(text);
    for (const GPair<GString, GString>& pair : pairs) {
        const GBuffer what = UnitsOf(pair.first);
        const int whatCount = UnitCount(what);
        // An empty search text would be found at the same place without end.
        if (whatCount == 0)
            continue;
        const GBuffer with = UnitsOf(pair.second);
        int found = units.FindSubBuffer(what, 0, true);
        if (found < 0)
            continue;
        // One pass into a new buffer; the replacement is not searched again.
        GBuffer result;
        int done = 0;
        while (found >= 0) {
            result += UnitRange(units, done, found);
            result += with;
            done = found + whatCount;
            found = units.FindSubBuffer(what, done, true);
        }
        result += UnitRange(units, done, UnitCount(units));
        units.Swap(result);
    }
    text = FromUnits(units);
}

// ---- White space ----

GString& GStringSupport::StripLeadingWhiteSpace(GString& text)
{
    const GBuffer units = UnitsOf(text);
    const int count = UnitCount(units);
    int first = 0;
    while (first < count && IsWhiteSpace(UnitAt(units, first)))
        ++first;
    if (first == count)
        text.Clear();
    else
        text = FromUnits(UnitRange(units, first, count));
    return text;
}

GString& GStringSupport::StripTrailingWhiteSpace(GString& text)
{
    const GBuffer units = UnitsOf(text);
    int end = UnitCount(units);
    while (end > 0 && IsWhiteSpace(UnitAt(units, end - 1)))
        --end;
    if (end == 0)
        text.Clear();
    else
        text = FromUnits(UnitRange(units, 0, end));
    return text;
}

// ---- Quoting ----

void GStringSupport::ReplaceSpecialChars(GString& text)
{
    GBuffer units = UnitsOf(text);
    GBufferSupport::UniReplaceSpecialChars(units);
    text = FromUnitsUncomposed(units);
}

void GStringSupport::QuoteString(GString& text)
{
    GBuffer units = UnitsOf(text);
    GBufferSupport::UniReplaceSpecialChars(units);
    GBuffer quoted;
    quoted += cQuotationMark;
    quoted += units;
    quoted += cQuotationMark;
    text = FromUnitsUncomposed(quoted);
}

void GStringSupport::SetSpecialCharacters(GString& text)
{
    GBuffer units = UnitsOf(text);
    GBufferSupport::UniReplaceEscapeCodes(units);
    text = FromUnits(units);
}

void GStringSupport::ReplaceSpecialEndCharsWithDefaultChar(GString& text)
{
    GBuffer units = UnitsOf(text);
    GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(units);
    text = FromUnits(units);
}

// ---- Comparisons ----

bool GStringSupport::IsEqualIgnoreCase(const GString& a, const GString& b)
{
    GString lowerA(a);
    GString lowerB(b);
    lowerA.ToLower();
    lowerB.ToLower();
    return lowerA == lowerB;
}

bool GStringSupport::IsPossibleEmailAddress(const GString& text)
{
    const GBuffer units = UnitsOf(text);
    const int count = UnitCount(units);
    const int at = units.FindFirstOccurrence(cAtSign, 0);
    if (at <= 0 || at >= count - 1)
        return false;
    return units.FindFirstOccurrence(cSpace, 0) < 0;
}

int GStringSupport::Compare(const GString& a, const GString& b, bool caseSensitive)
{
    return PMacStringCollation::Compare(UnitsOf(a), UnitsOf(b), caseSensitive);
}

bool GStringSupport::MatchStrings(const GString& pattern, const GString& text, bool ignoreCase, bool partial,
    bool negate, bool regularExpression)
{
    GString p(pattern);
    GString t(text);
    if (ignoreCase) {
        p.ToLower();
        t.ToLower();
    }
    bool matched;
    if (regularExpression) {
        const GBuffer patternBytes = p.GetBuffer(GUTF8Encoding::GetInstance());
        const GBuffer textBytes = t.GetBuffer(GUTF8Encoding::GetInstance());
        try {
            matched = partial ? GRegExpSupport::Search(textBytes, patternBytes)
                              : GRegExpSupport::Match(textBytes, patternBytes);
        } catch (const std::runtime_error&) {
            // A malformed pattern, or one too complex to finish.
            matched = false;
        }
    } else if (partial) {
        matched = p.IsEmpty() || t.Find(p, 0) >= 0;
    } else {
        matched = p == t;
    }
    return negate ? !matched : matched;
}

bool GStringSupport::IsLessThanAlphanumeric(const GString& a, const GString& b)
{
    const GBuffer unitsA = UnitsOf(a);
    const GBuffer unitsB = UnitsOf(b);
    const int countA = UnitCount(unitsA);
    const int countB = UnitCount(unitsB);
    // A loop over the digit groups, not a recursion: a long text of many
    // groups must not run out of stack.
    int startA = 0;
    int startB = 0;
    for (;;) {
        const int digitA = FirstDigit(unitsA, startA, countA);
        const int digitB = FirstDigit(unitsB, startB, countB);
        const int prefix = digitA - startA;
        if (digitA < 0 || digitB < 0 || prefix != digitB - startB
            || std::memcmp(unitsA.GetBytes() + 2 * startA, unitsB.GetBytes() + 2 * startB, 2 * size_t(prefix))
                != 0)
            break;
        int endA = digitA;
        while (endA < countA && IsDigit(UnitAt(unitsA, endA)))
            ++endA;
        int endB = digitB;
        while (endB < countB && IsDigit(UnitAt(unitsB, endB)))
            ++endB;
        const int order = CompareDigitRuns(unitsA, digitA, endA, unitsB, digitB, endB);
        if (order != 0)
            return order < 0;
        startA = endA;
        startB = endB;
    }
    if (startA == 0 && startB == 0)
        return a < b;
    return FromUnits(UnitRange(unitsA, startA, countA)) < FromUnits(UnitRange(unitsB, startB, countB));
}

// ---- Names ----

void GStringSupport::IncreaseNumericSuffix(GString& name, unsigned int maxLength)
{
    // Composed before it is measured: the result is composed, and some
    // characters (U+0958, U+0F93) take more units in that form.
    const GBuffer units = FromUnits(UnitsOf(name)).GetEncodedBuffer();
    const int count = UnitCount(units);
    int keep = count;
    std::string suffix = " (2)";
    if (count >= 4 && UnitAt(units, count - 1) == ')') {
        const int open = units.FindLastOccurrence(static_cast<unsigned short>('('), count - 3);
        if (open >= 0) {
            const GString inner = FromUnits(UnitRange(units, open + 1, count - 1));
            const int32_t number = inner.GetInt32();
            if (GString(number) == inner) {
                // In 64 bits: the largest 32-bit number must not wrap round.
                suffix = "(" + std::to_string(static_cast<long long>(number) + 1) + ")";
                keep = open;
            }
        }
    }
    const long long suffixCount = static_cast<long long>(suffix.size());
    if (maxLength != 0 && keep + suffixCount > static_cast<long long>(maxLength)) {
        // A maximum below the suffix's length keeps the suffix alone.
        keep = static_cast<int>(std::max(0LL, static_cast<long long>(maxLength) - suffixCount));
        // Never cut a surrogate pair in two.
        if (keep > 0 && IsHighSurrogate(UnitAt(units, keep - 1)))
            --keep;
    }
    GBuffer result = UnitRange(units, 0, keep);
    for (char c : suffix)
        result += static_cast<unsigned short>(static_cast<unsigned char>(c));
    name = FromUnits(result);
}

// ---- Unicode ranges ----

GRange GStringSupport::GetUnicodeRange(RangeSpecifier range)
{
    GRange result;
    switch (range) {
    case kRangeLatinCapitals:
        result.AddRange(0x0041, 0x005A);
        break;
    case kRangeCJK:
        result.AddRange(0x2E80, 0x2EFF);
        result.AddRange(0x3000, 0x30FF);
        result.AddRange(0x31C0, 0x4DBF);
        result.AddRange(0x4E00, 0x9FFF);
        result.AddRange(0xF900, 0xFAFF);
        result.AddRange(0xFE30, 0xFE4F);
        break;
    case kRangeBMP:
        result.AddRange(0x0000, 0xFFFF);
        break;
    }
    return result;
}
