// Helpers for the converters that write their output through a pointer:
// the output is reserved for the most bytes the input can give, written in
// one pass and then cut to what was written.
#pragma once

#include "GBuffer.h"
#include "GException.h"

#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GEncodingOutput {

// Empties `out`, makes room for `capacity` bytes and returns where to write
// them (null for a capacity of 0).
inline unsigned char* Begin(GBuffer& out, int64_t capacity)
{
    // Only a buffer that holds bytes is shortened: shortening an empty one
    // would give it a small block that the Allocate below throws away.
    if (out.GetLength() > 0)
        out.SetLength(0);
    if (capacity <= 0)
        return nullptr;
    if (capacity > INT_MAX - 2)
        throw GMemoryException();
    out.Allocate(static_cast<int>(capacity));
    return out.GetWritePtr();
}

// Sets the length to the bytes written from `start` on (Begin has left it
// at 0 when there was no room to write).
inline void End(GBuffer& out, const unsigned char* start, const unsigned char* end)
{
    if (start != nullptr)
        out.SetLength(static_cast<int>(end - start));
}

inline void PutUnit(unsigned char*& p, uint16_t unit)
{
    std::memcpy(p, &unit, 2);
    p += 2;
}

inline uint16_t GetUnit(const unsigned char* p)
{
    uint16_t unit;
    std::memcpy(&unit, p, 2);
    return unit;
}

#if defined(__SSE2__)
// The bytes of a block as ASCII characters: every byte outside 0x07 ..
// 0x7F replaced by the default byte (see WidenASCII).
inline __m128i WidenASCIIBytes(__m128i bytes, __m128i defaultBytes)
{
    // Signed, the bytes from 0x80 on are negative: one compare finds every
    // byte outside 0x07 .. 0x7F.
    const __m128i none = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x07));
    return _mm_or_si128(_mm_andnot_si128(none, bytes), _mm_and_si128(none, defaultBytes));
}
#endif

// The `count` bytes at `in` read as ASCII, written as units to `out`: 0x07
// to 0x7F are their own units, every other byte becomes `defaultUnit`
// (below 0x100). The two runs must not overlap.
inline void WidenASCII(const unsigned char* in, int count, unsigned char* out, uint16_t defaultUnit)
{
#if defined(__SSE2__)
    if (count >= 4) {
        // Whole blocks, the last one overlapping the one before: the same
        // bytes give the same units twice.
        const __m128i zero = _mm_setzero_si128();
        const __m128i defaultBytes = _mm_set1_epi8(static_cast<char>(defaultUnit));
        if (count >= 16) {
            for (int i = 0;; i += 16) {
                if (i > count - 16)
                    i = count - 16;
                const __m128i bytes
                    = WidenASCIIBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), defaultBytes);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(bytes, zero));
                if (i == count - 16)
                    return;
            }
        }
        if (count >= 8) {
            const __m128i head
                = WidenASCIIBytes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), defaultBytes);
            const __m128i tail
                = WidenASCIIBytes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + count - 8)), defaultBytes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * count - 16), _mm_unpacklo_epi8(tail, zero));
            return;
        }
        int32_t headBytes;
        int32_t tailBytes;
        std::memcpy(&headBytes, in, 4);
        std::memcpy(&tailBytes, in + count - 4, 4);
        const __m128i head = WidenASCIIBytes(_mm_cvtsi32_si128(headBytes), defaultBytes);
        const __m128i tail = WidenASCIIBytes(_mm_cvtsi32_si128(tailBytes), defaultBytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * count - 8), _mm_unpacklo_epi8(tail, zero));
        return;
    }
#endif
    for (int i = 0; i < count; ++i) {
        const unsigned char byte = in[i];
        const uint16_t unit = byte >= 0x07 && byte <= 0x7F ? byte : defaultUnit;
        std::memcpy(out + 2 * i, &unit, 2);
    }
}

}  // namespace GEncodingOutput
