// Text whose every byte is one the encoding reads as the ASCII character of
// the same value reads the same in the ASCII encoding, so strings give it
// ASCII's fast paths whatever encoding it is tagged with. For ASCII, Mac
// Roman and UTF-8 those are the bytes 0x07 to 0x7F (the ASCII encoding has
// no character for the bytes below); for WinAnsi the printable ones, 0x20
// to 0x7E (it has no control characters but tab, line feed and return, and
// draws 0x7F as a bullet).
#pragma once

#include "GASCIIEncoding.h"
#include "GMacRomanEncoding.h"
#include "GUTF8Encoding.h"
#include "GWinAnsiEncoding.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GStringASCIIRun {

// The bytes low .. high an encoding reads as the ASCII characters of the
// same value; empty (low above high) for the other encodings.
struct Range {
    unsigned char low;
    unsigned char high;

    bool IsEmpty() const { return low > high; }
};

// The range of ASCII, Mac Roman and UTF-8.
constexpr Range cFullRange = {0x07, 0x7F};

// Whether the encoding's range is cFullRange.
inline bool HasFullRange(const GEncoding* encoding)
{
    return encoding != nullptr
        && (encoding == GASCIIEncoding::GetInstance() || encoding == GMacRomanEncoding::GetInstance()
            || encoding == GUTF8Encoding::GetInstance());
}

inline Range PlainRange(const GEncoding* encoding)
{
    if (HasFullRange(encoding))
        return cFullRange;
    if (encoding != nullptr && encoding == GWinAnsiEncoding::GetInstance())
        return {0x20, 0x7E};
    return {1, 0};
}

// True when every byte lies in the range (which must not be empty, and
// must end at 0x7F or below).
inline bool IsASCIIRun(const unsigned char* bytes, int count, Range range)
{
    constexpr uint64_t cOnes = 0x0101010101010101u;
    constexpr uint64_t cHigh = 0x8080808080808080u;
    // With no high bit set, adding 0x80 - low sets it in every byte from low
    // on, adding 0x7F - high in every byte above high, and neither carries
    // into a neighbour.
    const uint64_t fromLow = (0x80u - range.low) * cOnes;
    const uint64_t aboveHigh = (0x7Fu - range.high) * cOnes;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if ((word & cHigh) != 0 || ((word + fromLow) & cHigh) != cHigh || ((word + aboveHigh) & cHigh) != 0)
            return false;
    }
    for (; i < count; ++i)
        if (bytes[i] < range.low || bytes[i] > range.high)
            return false;
    return true;
}

// The ASCII encoding when the text can be read as ASCII, else its own.
inline const GEncoding* ReadAs(const GEncoding* encoding, const unsigned char* bytes, int count)
{
    const GEncoding* ascii = GASCIIEncoding::GetInstance();
    if (encoding != ascii && ascii != nullptr) {
        const Range range = PlainRange(encoding);
        if (!range.IsEmpty() && IsASCIIRun(bytes, count, range))
            return ascii;
    }
    return encoding;
}

// The order of the byte widened to a unit against the unit, as their bytes
// in memory (the low byte first) compare; the two differ.
inline int OrderOfDifference(unsigned byte, uint16_t unit)
{
    // Equal low bytes leave the narrow side's zero high byte below the unit's.
    const unsigned low = unit & 0xFFu;
    return byte != low ? int(byte) - int(low) : -1;
}

// When the `count` bytes all lie in the range (see IsASCIIRun): true, and
// `order` is the order of the bytes widened to UTF-16 against the
// `unitCount` units, as the bytes of the two in memory (little-endian
// units) compare: below 0, 0 or above 0. False otherwise. One pass over the
// bytes does both.
inline bool CompareWithUnits(
    const unsigned char* bytes, int count, const unsigned char* units, int unitCount, Range range, int& order)
{
    const int common = count < unitCount ? count : unitCount;
    // The first position not known to hold equal characters.
    int i = 0;
#if defined(__SSE2__)
    if (common >= 8) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i below = _mm_set1_epi8(static_cast<char>(range.low));
        const __m128i last = _mm_set1_epi8(static_cast<char>(range.high));
        // Signed bytes: 0x80 and up are negative, so below the range too.
        auto outside = [&](__m128i raw) { return _mm_or_si128(_mm_cmplt_epi8(raw, below), _mm_cmpgt_epi8(raw, last)); };
        auto equalUnits = [&](__m128i raw, int at) {
            const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_unpacklo_epi8(raw, zero), wide)));
        };
        int difference = -1;
        for (; i + 16 <= common; i += 16) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            if (_mm_movemask_epi8(outside(raw)) != 0)
                return false;
            const unsigned equal = equalUnits(raw, i) | equalUnits(_mm_unpackhi_epi64(raw, raw), i + 8) << 16;
            if (equal != 0xFFFFFFFFu) {
                difference = i + __builtin_ctz(~equal) / 2;
                break;
            }
        }
        // Then eight at a time, the last eight overlapping those before.
        while (difference < 0 && i < common) {
            const int at = i + 8 <= common ? i : common - 8;
            const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at));
            if ((_mm_movemask_epi8(outside(raw)) & 0xFF) != 0)
                return false;
            const unsigned equal = equalUnits(raw, at);
            if (equal != 0xFFFFu)
                difference = at + __builtin_ctz(~equal) / 2;
            i = at + 8;
        }
        if (difference >= 0) {
            uint16_t unit;
            std::memcpy(&unit, units + 2 * difference, 2);
            order = OrderOfDifference(bytes[difference], unit);
            // What follows the difference must be in the range too.
            return IsASCIIRun(bytes + difference + 1, count - difference - 1, range);
        }
    }
#endif
    const unsigned span = unsigned(range.high) - range.low;
    order = count < unitCount ? -1 : (count > unitCount ? 1 : 0);
    for (; i < common; ++i) {
        const unsigned byte = bytes[i];
        uint16_t unit;
        std::memcpy(&unit, units + 2 * i, 2);
        if (byte - range.low > span)
            return false;
        if (unit != byte) {
            order = OrderOfDifference(byte, unit);
            ++i;
            break;
        }
    }
    // What follows must be in the range too.
    return IsASCIIRun(bytes + i, count - i, range);
}

// Up to 8 bytes as one word, the first in the lowest byte and zeros above
// `count`; reads only the `count` bytes.
inline uint64_t LoadShortBytes(const unsigned char* bytes, int count)
{
    // Two loads that overlap in the same bytes, so or-ing them is exact.
    if (count >= 4) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, bytes, 4);
        std::memcpy(&tail, bytes + count - 4, 4);
        return head | uint64_t(tail) << (8 * (count - 4));
    }
    if (count >= 2) {
        uint16_t head;
        uint16_t tail;
        std::memcpy(&head, bytes, 2);
        std::memcpy(&tail, bytes + count - 2, 2);
        return head | uint64_t(tail) << (8 * (count - 2));
    }
    return count > 0 ? bytes[0] : 0;
}

// Whether the first `count` (up to 8) bytes of the word lie in the range,
// which must not be empty and must end at 0x7F or below.
inline bool IsASCIIWord(uint64_t word, int count, Range range)
{
    constexpr uint64_t cOnes = 0x0101010101010101u;
    constexpr uint64_t cHigh = 0x8080808080808080u;
    // As in IsASCIIRun: a byte with its high bit clear carries into no
    // neighbour, and one with it set fails on its own.
    const uint64_t fromLow = (0x80u - range.low) * cOnes;
    const uint64_t aboveHigh = (0x7Fu - range.high) * cOnes;
    const uint64_t wanted = count >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
    return ((word | ~(word + fromLow) | (word + aboveHigh)) & cHigh & wanted) == 0;
}

// CompareWithUnits for at most 8 bytes, without a loop: the bytes are
// checked as one word and, widened, compared with the units at once. Only
// the bytes and units within the counts are read (either may be null when
// its count is 0).
inline bool CompareShortWithUnits(
    const unsigned char* bytes, int count, const unsigned char* units, int unitCount, Range range, int& order)
{
#if defined(__SSE2__)
    if (count <= unitCount) {
        // Every byte has its unit. Eight lanes hold the first and the last
        // half of the bytes (overlapping, or repeated, when there are fewer
        // than eight), so that every lane is a real byte: no lane needs
        // masking, and the bytes are read in two loads.
        uint64_t narrow;
        __m128i wide;
        if (count >= 4) {
            uint32_t first;
            uint32_t last;
            std::memcpy(&first, bytes, 4);
            std::memcpy(&last, bytes + count - 4, 4);
            narrow = first | uint64_t(last) << 32;
            wide = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(units)),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + 2 * count - 8)));
        } else if (count >= 2) {
            uint16_t first;
            uint16_t last;
            std::memcpy(&first, bytes, 2);
            std::memcpy(&last, bytes + count - 2, 2);
            narrow = (first | uint64_t(last) << 16) * 0x100000001u;
            uint32_t firstUnits;
            uint32_t lastUnits;
            std::memcpy(&firstUnits, units, 4);
            std::memcpy(&lastUnits, units + 2 * count - 4, 4);
            wide = _mm_cvtsi64_si128(static_cast<long long>(firstUnits | uint64_t(lastUnits) << 32));
            wide = _mm_unpacklo_epi64(wide, wide);
        } else if (count == 1) {
            uint16_t unit;
            std::memcpy(&unit, units, 2);
            narrow = bytes[0] * 0x0101010101010101u;
            wide = _mm_set1_epi16(static_cast<short>(unit));
        } else {
            order = unitCount > 0 ? -1 : 0;
            return true;
        }
        if (!IsASCIIWord(narrow, 8, range))
            return false;
        const __m128i widened
            = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(narrow)), _mm_setzero_si128());
        const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(widened, wide)));
        if (equal != 0xFFFFu) {
            // Two mask bits a lane. A difference in the last half lies after
            // the first half, which was equal.
            const int half = count >= 4 ? 4 : (count >= 2 ? 2 : 1);
            const int lane = __builtin_ctz(~equal) / 2;
            const int at = lane < half ? lane : lane + count - 2 * half;
            uint16_t unit;
            std::memcpy(&unit, units + 2 * at, 2);
            order = OrderOfDifference(bytes[at], unit);
            return true;
        }
        order = count < unitCount ? -1 : 0;
        return true;
    }
#endif
    // Fewer units than bytes: the bytes one by one.
    const uint64_t word = LoadShortBytes(bytes, count);
    if (!IsASCIIWord(word, count, range))
        return false;
    const int common = count < unitCount ? count : unitCount;
    for (int i = 0; i < common; ++i) {
        const unsigned byte = unsigned(word >> (8 * i)) & 0xFFu;
        uint16_t unit;
        std::memcpy(&unit, units + 2 * i, 2);
        if (unit != byte) {
            order = OrderOfDifference(byte, unit);
            return true;
        }
    }
    order = count < unitCount ? -1 : (count > unitCount ? 1 : 0);
    return true;
}

} // namespace GStringASCIIRun
