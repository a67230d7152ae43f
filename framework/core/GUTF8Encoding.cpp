/*
 * Converts between UTF-8 and UTF-16 units in machine order, and connects both directions to the
 * encoding framework. Decode and Encode work on raw bytes: each reserves the worst-case output
 * once and writes through a moving pointer. With SSE2 they take ASCII in blocks, with a
 * character-by-character loop between blocks. ConvertTo and ConvertFrom read from a copy when the
 * source is also the output, and ConvertFrom turns other encodings into UTF-16 first. The
 * glyph-name calls pass through UTF-16 to the Unicode encoding's tables.
 */
#include "GUTF8Encoding.h"

#include "GEncodingOutput.h"
#include "GUnicodeEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

GSharedObject<GUTF8Encoding> GUTF8Encoding::sUTF8Encoding;

namespace {

using GEncodingOutput::GetUnit;
using GEncodingOutput::PutUnit;

inline bool IsContinuation(unsigned char b)
{
    // A continuation byte has the bit pattern 10xxxxxx.
    return (b & 0xC0) == 0x80;
}

inline bool IsLowSurrogate(uint16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

#if defined(__SSE2__)
constexpr bool cHasBlocks = true;
#else
constexpr bool cHasBlocks = false;
#endif

// True when the 8 bytes at `in` are all ASCII.
inline bool StartsASCIIRun(const unsigned char* in)
{
    uint64_t bytes;
    // Reads 8 bytes, so the caller must have 8 in range. Every ASCII byte has its top bit clear.
    std::memcpy(&bytes, in, 8);
    return (bytes & 0x8080808080808080u) == 0;
}

#if defined(__SSE2__)
// Copies 8 units below 0x80 as 8 bytes; false, copying nothing, otherwise.
inline bool NarrowASCIIBlock(const unsigned char* in, unsigned char* out)
{
    // Reads 16 bytes, which is 8 UTF-16 units; the caller checks that 8 units remain.
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Keeps only the bits at 0x80 and above in each unit. A unit is ASCII when the masked value is
    // zero, and movemask gives 0xFFFF only when all 8 units compare equal to zero.
    const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
    // The saturating pack narrows each unit to its low byte. The low 8 bytes of the result are the
    // 8 characters.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    return true;
}
#endif

}  // namespace

GUTF8Encoding::~GUTF8Encoding() = default;

void GUTF8Encoding::SetInstance(GUTF8Encoding* encoding)
{
    sUTF8Encoding = encoding;
}

int GUTF8Encoding::Decode(const unsigned char* in, int length, GBuffer& utf16)
{
    // Every byte gives at most one unit; four bytes give two.
    unsigned char* const start = GEncodingOutput::Begin(utf16, int64_t(length) * 2);
    unsigned char* p = start;
    // Stays exact until a zero byte makes it lossy or an unconverted tail makes it failed.
    int status = cConversionExact;
    int i = 0;
    while (i < length) {
#if defined(__SSE2__)
        // ASCII in blocks of 16 bytes, up to the next byte that is not.
        // The whole block is written: the output has room for two bytes
        // per input byte, and what lies past the ASCII is written again.
        if (i + 16 <= length) {
            // The 32 bytes fit because each unit written so far came from at least one byte, and
            // each pair from four. So p is at most 2*i bytes in, and i + 16 <= length keeps p + 32
            // within 2*length.
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi8(bytes, zero));
            // Bit k is set for each byte at or above 0x80, so the trailing zero count is the
            // length of the ASCII prefix. For 61 62 C3 ... the lowest set bit is 2, so ascii is 2.
            const unsigned beyond = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            const int ascii = beyond != 0 ? __builtin_ctz(beyond) : 16;
            const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
            // Only zero bytes inside the ASCII prefix are counted here. Bytes after it are read
            // again by the character loop.
            if ((zeros & ((1u << ascii) - 1)) != 0)
                status = cConversionLossy;
            i += ascii;
            p += 2 * ascii;
            // When the block holds a non-ASCII byte, that byte goes to the character loop below.
            if (ascii == 16)
                continue;
        }
#endif
        // Character by character while there is no block of 16 bytes, or
        // up to the next run of ASCII: a lone space between words of other
        // scripts is not worth a block.
        bool malformed = false;
        do {
            const unsigned char lead = in[i];
            // ASCII, including zero, which decodes to U+0000.
            if (lead < 0x80) {
                if (lead == 0)
                    status = cConversionLossy;
                PutUnit(p, lead);
                i += 1;
                continue;
            }
            // The bytes left are checked before any trail byte is read. A sequence cut off at the
            // end is therefore malformed and is never read past.
            const int left = length - i;
            if (lead >= 0xC2 && lead <= 0xDF) {
                if (left < 2 || !IsContinuation(in[i + 1])) {
                    malformed = true;
                    break;
                }
                // Two bytes carry 5 + 6 bits: C3 A9 gives 0x03 << 6 | 0x29 = U+00E9. The lowest
                // lead is C2 because C0 and C1 would give values below 0x80.
                PutUnit(p, static_cast<uint16_t>((lead & 0x1F) << 6 | (in[i + 1] & 0x3F)));
                i += 2;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                // E0 80 .. E0 9F would be overlong forms of values below U+0800.
                if (left < 3 || !IsContinuation(in[i + 1]) || !IsContinuation(in[i + 2])
                    || (lead == 0xE0 && in[i + 1] < 0xA0)) {
                    malformed = true;
                    break;
                }
                // Three bytes carry 4 + 6 + 6 bits. The smallest accepted sequence is E0 A0 80,
                // which is U+0800.
                PutUnit(p, static_cast<uint16_t>((lead & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 |
                                                 (in[i + 2] & 0x3F)));
                i += 3;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                if (left < 4 || !IsContinuation(in[i + 1]) || !IsContinuation(in[i + 2]) ||
                    !IsContinuation(in[i + 3])) {
                    malformed = true;
                    break;
                }
                // Four bytes carry 3 + 6 + 6 + 6 bits: F0 9F 98 80 gives 0x1F600.
                const uint32_t value = uint32_t(lead & 0x07) << 18 | uint32_t(in[i + 1] & 0x3F) << 12 |
                                       uint32_t(in[i + 2] & 0x3F) << 6 | uint32_t(in[i + 3] & 0x3F);
                // Below U+10000 is an overlong form; above U+10FFFF is no character.
                if (value < 0x10000 || value > 0x10FFFF) {
                    malformed = true;
                    break;
                }
                // The pair splits the value minus 0x10000 into 10-bit halves. For 0x1F600 the
                // offset is 0xF600, so the units are 0xD800 | 0x3D = 0xD83D and 0xDC00 | 0x200 =
                // 0xDE00.
                const uint32_t offset = value - 0x10000;
                PutUnit(p, static_cast<uint16_t>(0xD800 | offset >> 10));
                PutUnit(p, static_cast<uint16_t>(0xDC00 | (offset & 0x3FF)));
                i += 4;
            } else {
                // A stray continuation byte, an overlong lead (C0, C1) or a
                // lead of a value above U+10FFFF (F5 to FF).
                malformed = true;
                break;
            }
        } while (i < length && (!cHasBlocks || i + 16 > length || !StartsASCIIRun(in + i)));
        // i still points at the offending lead, so the check below marks the call failed. The
        // units decoded before it stay in the output.
        if (malformed)
            break;
    }
    if (i < length)
        status = cConversionFailed;
    GEncodingOutput::End(utf16, start, p);
    return status;
}

bool GUTF8Encoding::Encode(const unsigned char* in, int length, GBuffer& out)
{
    bool exact = true;
    // An odd trailing byte is not a unit and is ignored.
    const int count = length / 2;
    // Every unit gives at most three bytes; a pair gives four.
    unsigned char* const start = GEncodingOutput::Begin(out, int64_t(count) * 3);
    unsigned char* p = start;
    int i = 0;
    while (i < count) {
#if defined(__SSE2__)
        // The character loop hands control back here after at most 8 units.
        if (i + 8 <= count && NarrowASCIIBlock(in + 2 * i, p)) {
            i += 8;
            p += 8;
            continue;
        }
#endif
        // Character by character until the next block.
        const int stop = std::min(count, i + 8);
        while (i < stop) {
            const uint16_t u = GetUnit(in + 2 * i);
            // Below 0x80 a unit takes one byte; below 0x800 it takes two, so U+00E9 gives C3 A9.
            if (u < 0x80) {
                *p++ = static_cast<unsigned char>(u);
                i += 1;
            } else if (u < 0x800) {
                *p++ = static_cast<unsigned char>(0xC0 | u >> 6);
                *p++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
                i += 1;
            } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && IsLowSurrogate(GetUnit(in + 2 * i + 2))) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as F0
                // 9F 98 80.
                const uint32_t v = 0x10000 + (uint32_t(u - 0xD800) << 10) + (GetUnit(in + 2 * i + 2) - 0xDC00u);
                *p++ = static_cast<unsigned char>(0xF0 | (v >> 18 & 0x07));
                *p++ = static_cast<unsigned char>(0x80 | (v >> 12 & 0x3F));
                *p++ = static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
                *p++ = static_cast<unsigned char>(0x80 | (v & 0x3F));
                i += 2;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                // Half a pair is no character: U+FFFD stands for it.
                *p++ = 0xEF;
                *p++ = 0xBF;
                *p++ = 0xBD;
                exact = false;
                i += 1;
            } else {
                *p++ = static_cast<unsigned char>(0xE0 | u >> 12);
                *p++ = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
                *p++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
                i += 1;
            }
        }
    }
    GEncodingOutput::End(out, start, p);
    return exact;
}

int GUTF8Encoding::ConvertTo(const GBuffer& src, const GUnicodeEncoding*, GBuffer& out) const
{
    // Decode writes into out while it reads src, so a shared buffer is read from a copy.
    if (&src == &out) {
        const GBuffer copy(src);
        return Decode(copy.GetBytes(), copy.GetLength(), out);
    }
    return Decode(src.GetBytes(), src.GetLength(), out);
}

int GUTF8Encoding::ConvertFrom(const GBuffer& src, const GEncoding* srcEncoding, GBuffer& out) const
{
    if (srcEncoding == nullptr) {
        out.SetLength(0);
        return cConversionFailed;
    }
    // UTF-16 needs no pivot of its own.
    if (dynamic_cast<const GUnicodeEncoding*>(srcEncoding) != nullptr) {
        // The source is already UTF-16, so it is encoded directly, with no trip through the
        // source's ConvertTo.
        bool exact;
        if (&src == &out) {
            const GBuffer copy(src);
            exact = Encode(copy.GetBytes(), copy.GetLength(), out);
        } else {
            exact = Encode(src.GetBytes(), src.GetLength(), out);
        }
        return exact ? cConversionExact : cConversionLossy;
    }
    GBuffer utf16;
    // Any other source converts itself to UTF-16 first, with this pivot as the target.
    const int status = srcEncoding->ConvertTo(src, GUnicodeEncoding::GetInstance(), utf16);
    // Statuses are tested as bits. A failure in the source's conversion empties the output and
    // passes the source's status on.
    if (status & cConversionFailed) {
        out.SetLength(0);
        return status;
    }
    // Lossy encoding clears the exact bit and sets the lossy bit, keeping any other bits from the
    // source.
    if (!Encode(utf16.GetBytes(), utf16.GetLength(), out))
        return (status & ~cConversionExact) | cConversionLossy;
    return status;
}

bool GUTF8Encoding::GetGlyphName(const GCharCode& code, GBuffer& name) const
{
    GBuffer utf16;
    // Only a code that decodes exactly has a name; a zero byte or malformed bytes give none.
    if (Decode(code.Get(), code.GetLength(), utf16) != cConversionExact) {
        name.SetLength(0);
        return false;
    }
    GCharCode unicode;
    unicode.SetUnicode(utf16);
    return GUnicodeEncoding::LookUpGlyphName(unicode, name);
}

void GUTF8Encoding::GetCharCode(const GBuffer& name, GCharCode& code) const
{
    GCharCode unicode;
    GUnicodeEncoding::LookUpCharCode(name, unicode);
    code.Clear();
    // Two bytes are one UTF-16 unit. Longer codes, such as ligature sequences, leave the code
    // empty.
    if (unicode.GetLength() != 2)
        return;
    GBuffer utf16;
    unicode.GetUnicode(utf16);
    GBuffer bytes;
    Encode(utf16.GetBytes(), utf16.GetLength(), bytes);
    code.Set(bytes);
}

int GUTF8Encoding::GetTrailByteCount(unsigned char lead) const
{
    // These are the lead ranges Decode accepts. Decode still rejects some sequences these leads
    // begin, such as E0 80 or F4 90.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return 0;
}

const GBuffer& GUTF8Encoding::GetASCIIDescription() const
{
    static const GBuffer description = StaticText("UTF-8Encoding");
    return description;
}
