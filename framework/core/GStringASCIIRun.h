// Text whose every byte is a printable ASCII character (0x20 .. 0x7E) reads
// the same in every ASCII-compatible encoding as in the ASCII encoding, so
// strings give it ASCII's fast paths whatever encoding it is tagged with.
// (The control characters are left out: WinAnsi has none of them.)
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

// The encodings whose bytes 0x20 .. 0x7E are the ASCII characters.
inline bool IsASCIICompatible(const GEncoding* encoding)
{
    return encoding != nullptr
        && (encoding == GASCIIEncoding::GetInstance() || encoding == GMacRomanEncoding::GetInstance()
            || encoding == GWinAnsiEncoding::GetInstance() || encoding == GUTF8Encoding::GetInstance());
}

// True when every byte lies in 0x20 .. 0x7E.
inline bool IsASCIIRun(const unsigned char* bytes, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        constexpr uint64_t cHigh = 0x8080808080808080u;
        // With no high bit set, adding 0x60 sets it in every byte from 0x20
        // on, adding 1 in 0x7F alone, and neither carries into a neighbour.
        if ((word & cHigh) != 0 || ((word + 0x6060606060606060u) & cHigh) != cHigh
            || ((word + 0x0101010101010101u) & cHigh) != 0)
            return false;
    }
    for (; i < count; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    return true;
}

// The ASCII encoding when the text can be read as ASCII, else its own.
inline const GEncoding* ReadAs(const GEncoding* encoding, const unsigned char* bytes, int count)
{
    const GEncoding* ascii = GASCIIEncoding::GetInstance();
    if (encoding != ascii && ascii != nullptr && IsASCIICompatible(encoding) && IsASCIIRun(bytes, count))
        return ascii;
    return encoding;
}

// When the `count` bytes are all printable ASCII: true, and `order` is the
// order of the bytes widened to UTF-16 against the `unitCount` units, as the
// bytes of the two in memory (little-endian units) compare: below 0, 0 or
// above 0. False otherwise. One pass over the bytes does both.
inline bool CompareWithUnits(
    const unsigned char* bytes, int count, const unsigned char* units, int unitCount, int& order)
{
    const int common = count < unitCount ? count : unitCount;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i below = _mm_set1_epi8(0x20);
    const __m128i last = _mm_set1_epi8(0x7E);
    for (; i + 8 <= common; i += 8) {
        const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
        // Signed bytes: 0x80 and up are negative, so below 0x20 too.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(raw, below), _mm_cmpgt_epi8(raw, last));
        if ((_mm_movemask_epi8(outside) & 0xFF) != 0)
            return false;
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_unpacklo_epi8(raw, zero), wide)) != 0xFFFF)
            break;
    }
#endif
    order = count < unitCount ? -1 : (count > unitCount ? 1 : 0);
    for (; i < common; ++i) {
        uint16_t unit;
        std::memcpy(&unit, units + 2 * i, 2);
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
        if (unit == bytes[i])
            continue;
        // The low bytes first, as they lie first in memory; equal low bytes
        // leave the narrow side's zero high byte below the unit's.
        const int low = unit & 0xFF;
        order = bytes[i] != low ? int(bytes[i]) - low : -1;
        ++i;
        break;
    }
    // What follows the difference must be plain too.
    return IsASCIIRun(bytes + i, count - i);
}

} // namespace GStringASCIIRun
