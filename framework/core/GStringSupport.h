// GStringSupport: static operations on GString values that do not belong to
// the value itself: splitting and joining, search-and-replace tables, white
// space, guessing the encoding of bytes that come without one, quoting for
// the framework's text formats, comparisons (case-insensitive, locale-aware,
// pattern and natural order), numbered copies of names, Unicode ranges and
// the scrambled form in which the preferences keep some values.
//
// Operations that produce text work on the UTF-16 view of their inputs and,
// unless said otherwise, leave a composed UTF-16 string.
//
// Scrambling only hides text from casual reading: anyone can reverse it. It
// is no protection for secrets.
//
// Nothing is shared between calls, so the operations are as thread-safe as
// the strings passed to them.
#pragma once

#include "GBuffer.h"
#include "GCharacterClass.h"
#include "GPair.h"
#include "GRange.h"
#include "GString.h"
#include "GTable.h"

class GEncoding;

class GStringSupport {
public:
    GStringSupport() = delete;

    // Fixed underlying type: any int may be passed, and unknown values give
    // the empty range.
    enum RangeSpecifier : int {
        kRangeLatinCapitals = 0,
        kRangeCJK = 1,
        kRangeBMP = 2,
    };

    // ---- Separated lists ----

    // Fills `out` (emptied first) with the pieces of `text` between
    // occurrences of `separator`. With `keepEmpty` an empty text gives one
    // empty piece; without it empty pieces are left out. An empty separator
    // finds nothing: the whole text is one piece.
    static void SeparatedStringToStringTable(
        const GString& text, const GString& separator, GTable<GString>& out, bool keepEmpty);
    // The items joined with `separator` between each two, appended with
    // GString's += (so items of one encoding keep it). An empty table gives
    // an empty text without encoding.
    static void StringTableToSeparatedString(
        const GTable<GString>& table, const GString& separator, GString& out);

    // Applies the pairs in order, each on the result of the ones before: every
    // occurrence of the search text is replaced, and the search goes on after
    // the replacement. A pair with an empty search text is skipped.
    static void SearchAndReplace(GString& text, const GTable<GPair<GString, GString>>& pairs);

    // ---- White space ----

    // A text that is empty or all white space is cleared (no encoding).
    static GString& StripLeadingWhiteSpace(GString& text);
    static GString& StripTrailingWhiteSpace(GString& text);
    static bool IsWhiteSpace(unsigned short c) { return GCharacterClass::IsWhiteSpace(c); }
    static bool IsWhiteSpace(unsigned char c) { return GCharacterClass::IsWhiteSpace(c); }

    // ---- Bytes without a declared encoding ----

    // Reads bytes of unknown encoding into `out`: a UTF-16 or UTF-8
    // byte-order mark decides when there is one; otherwise the first of the
    // candidates that reads the bytes exactly (an empty list means the
    // default list: ASCII, WinAnsi, MacRoman, the platform encoding, PDFDoc,
    // Shift-JIS, UTF-16). Bytes with a zero inside are only tried as UTF-16.
    // False, and `out` cleared, when no candidate fits.
    static bool AssignEncoding(const GBuffer& bytes, GString& out, const GTable<GEncoding*>& encodings);
    // The text's bytes in the first encoding of the list (empty: the default
    // list) that holds it exactly; false and an empty `out` when none does.
    static bool GetBuffer(const GString& text, GBuffer& out, const GTable<GEncoding*>& encodings);
    // The text's bytes in `encoding`, lossy or not.
    static GBuffer GetBuffer(const GString& text, const GEncoding* encoding);

    // ---- Quoting for the text formats ----

    // Tab, line breaks, quotation marks and backslashes as escape codes.
    static void ReplaceSpecialChars(GString& text);
    // The escaped text between quotation marks.
    static void QuoteString(GString& text);
    // Undoes the escape codes; "\n" becomes the platform line end.
    static void SetSpecialCharacters(GString& text);
    // Every line break becomes the encodings' default character.
    static void ReplaceSpecialEndCharsWithDefaultChar(GString& text);

    // ---- Comparisons ----

    // Equal after both are lower-cased (GString::ToLower).
    static bool IsEqualIgnoreCase(const GString& a, const GString& b);
    // An at sign that is neither first nor last, and no space.
    static bool IsPossibleEmailAddress(const GString& text);
    // Locale-aware order of the platform: -1, 0 or 1. Canonically
    // equivalent texts are equal.
    static int Compare(const GString& a, const GString& b, bool caseSensitive);
    // Plain equality, a find (`partial`) or a regular expression (a whole
    // match, or a search with `partial`); `negate` inverts the answer. A
    // malformed pattern matches nothing. No wildcards outside regular
    // expressions.
    static bool MatchStrings(const GString& pattern, const GString& text, bool ignoreCase, bool partial,
        bool negate, bool regularExpression);
    // Natural order: runs of decimal digits at the same place after equal
    // texts compare as numbers of any size, so "file9" < "file10" and
    // leading zeros do not count; otherwise the plain order of GString.
    static bool IsLessThanAlphanumeric(const GString& a, const GString& b);

    // ---- Names ----

    // "Name" becomes "Name (2)", "Name (2)" becomes "Name (3)". With a
    // maximum length (in units; 0 for none) the name is cut so that the
    // composed result fits; a maximum below the suffix's length keeps the
    // suffix alone.
    static void IncreaseNumericSuffix(GString& name, unsigned int maxLength);

    // ---- Unicode ranges ----

    static GRange GetUnicodeRange(RangeSpecifier range);

    // ---- Scrambled values ----

    // The text's UTF-8 bytes scrambled, as lower-case hex digits followed by
    // '>', in an ASCII string. An empty text gives ">".
    static GString Scramble(const GString& text);
    // The text back as a UTF-8 string; an empty string without encoding when
    // the input is not a scrambled text (bad hex, or not UTF-8 once read).
    static GString DeScramble(const GString& text);
};
