// GBufferSupport: static operations on GBuffer byte strings.
//
// Most operations come in two forms: the Uni form works on 16-bit units in
// machine byte order (UTF-16 held in a GBuffer; an odd last byte is dropped
// where the text is rebuilt), the ASCII form on single bytes. Operations that
// take a GBuffer& change it in place.
//
// The platform line end is held in two process-wide flags: a carriage return
// when sLineEndingNeedsCR is set, followed by a line feed when
// sLineEndingNeedsLF is set. They start as CR alone, the macOS line end that
// the file formats keep on every platform, and are meant to be set once at
// start-up, before other threads run.
#pragma once

#include "GBuffer.h"
#include "GTable.h"

class GEncoding;

class GBufferSupport {
public:
    GBufferSupport() = delete;

    // ---- Escape codes ----
    //
    // Written: tab as backslash-t; a line feed, a carriage return, or either
    // pair of the two as one backslash-n; a quotation mark and a backslash
    // preceded by a backslash. Everything else is copied.
    static void UniReplaceSpecialChars(GBuffer& buffer);
    static void ASCIIReplaceSpecialChars(GBuffer& buffer);
    // Read: after an introducer (see IsBackSlashCharacter), a backslash,
    // 't', a quotation mark or an apostrophe gives that character ('t' a
    // tab) and 'n' the platform line end as set at that moment; any other
    // pair is kept whole, and a lone introducer at the end stays.
    static void UniReplaceEscapeCodes(GBuffer& buffer);
    static void ASCIIReplaceEscapeCodes(GBuffer& buffer);
    // Every line break (a carriage return, a line feed or either pair of the
    // two) becomes one unit holding the encodings' default character.
    static void UniReplaceSpecialEndCharsWithDefaultChar(GBuffer& buffer);
    // The escape introducers: 0x5C, 0xA5 and 0x80. Escapes are written with
    // 0x5C only.
    static bool IsBackSlashCharacter(unsigned char c) { return c == 0x5C || c == 0xA5 || c == 0x80; }

    // ---- Line ends ----

    // Every line break becomes the platform line end: CR+LF is one break,
    // LF+CR two. With both flags clear, line breaks are removed.
    static void UniPlatformLineEndings(GBuffer& buffer);
    static void ASCIIPlatformLineEndings(GBuffer& buffer);
    static void SetLineEnding(bool needsCR, bool needsLF);
    // Appends the platform line end in bytes, or with `units` in 16-bit units.
    static void AppendLineEnding(GBuffer& buffer, bool units);

    static bool sLineEndingNeedsCR;
    static bool sLineEndingNeedsLF;

    // ---- Byte order of 16-bit text ----

    // Swaps the bytes of every complete unit; an odd last byte stays.
    static void SwapUnicodeBytes(GBuffer& buffer);
    // Brings big-endian (little-endian) 16-bit text into machine order.
    static void SwapBigEndian(GBuffer& buffer);
    static void SwapLittleEndian(GBuffer& buffer);
    // Removes the first language tag of PDF text in UTF-16: an escape unit
    // (U+001B), the code and the closing escape unit. A lone escape stays.
    static void RemoveUnicodeLanguageTags(GBuffer& buffer);

    // ---- Numbers ----

    // Compact ASCII text of a real, written into `out`: at most five
    // decimals from 0.1 on, six significant digits (cut) below it, '0' for
    // 0 and for magnitudes of at most 1e-16; trailing zeros and a trailing
    // '.' removed. Magnitudes beyond 1e50 are written as 1e50; not-a-number
    // gives "nan". With `appendSpace`, a space follows.
    static void RealToBuffer(double value, GBuffer& out, bool appendSpace);
    // A printf format for a real with `decimals` decimals ("%1.2f"); the
    // count is clamped to 0 .. 99.
    static void GenerateFormatStringForReals(int decimals, GBuffer& out);
    // Makes the buffer a length-prefixed string of at most 255 bytes (longer
    // ones are cut); returns the address of the length byte.
    static unsigned char* ConvertToPString(GBuffer& buffer);

    // ---- Separated lists ----

    // Splits at every byte of `separators` into `out` (emptied first); empty
    // items are kept only when asked. No separators: the whole input is one
    // item.
    static void SeparatedBufferToBufferTable(const GBuffer& bytes, const GTable<unsigned char>& separators,
        GTable<GBuffer>& out, bool keepEmptyItems);
    // The items joined with `separator` between each two.
    static void BufferTableToSeparatedBuffer(
        const GTable<GBuffer>& table, const GBuffer& separator, GBuffer& out);
    // The self-describing form: the escape byte '#', the separator byte '|',
    // then the items joined by the separator, with the escape byte before
    // every escape or separator byte of an item. An empty table (or a single
    // empty item) gives the empty list.
    static void MergeIntoSeparatedBuffer(const GTable<GBuffer>& table, GBuffer& out);
    // Reads the escape and separator bytes from the first two bytes; fewer
    // than three bytes give an empty table.
    static void SplitSeparatedBuffer(const GBuffer& bytes, GTable<GBuffer>& out);

    // ---- Stripping ----

    // White space as GCharacterClass defines it.
    static GBuffer& StripLeadingWhiteSpace(GBuffer& buffer);
    static GBuffer& StripTrailingWhiteSpace(GBuffer& buffer);
    // Trailing zero bytes, or with `units` trailing zero units (and an odd
    // last byte).
    static GBuffer& StripTrailingZeroes(GBuffer& buffer, bool units);

    // ---- Text ----

    // The text in composed UTF-16 (machine order). A null encoding reads
    // the bytes as ASCII.
    static GBuffer GetUnicodeBuffer(const char* text, const GEncoding* encoding);
    static GBuffer GetUnicodeBuffer(const GBuffer& bytes, const GEncoding* encoding);

    // ---- Bits ----

    // Copies `count` bits; bits are numbered from the least significant bit
    // of byte 0 up, in both buffers. Nothing happens for a count below 1, a
    // negative position or a source position at or past the source's end;
    // a count running past the source's end is cut there. The destination
    // grows with zero bytes as far as the last target bit needs; its other
    // bits keep their values. Source and destination may be one buffer.
    static void CopyBitBlock_LBE_LBE(const GBuffer& src, int srcBit, int count, GBuffer& dst, int dstBit);

    // ---- Roman numerals ----

    // Greedy subtractive notation, without upper limit ('m' for every full
    // thousand); 0 gives an empty buffer.
    static GBuffer IntToRomanNumeralLower(unsigned int value);
    static GBuffer IntToRomanNumeralUpper(unsigned int value);

    // ---- Syntax ----

    // True when the whole text is a real number: digits with or without a
    // decimal point, or with an exponent, after an optional sign. No white
    // space is allowed, nor a zero byte.
    static bool IsReal(const GBuffer& text);
};
