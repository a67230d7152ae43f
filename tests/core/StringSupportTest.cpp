/*
 * Exercises GStringSupport's text utilities on GString values: white-space stripping, separated
 * lists, search and replace, encoding guesses for raw bytes, quoting and escapes, case-insensitive
 * and natural-order comparison, locale collation, numeric name suffixes, Unicode ranges and the
 * scramble format. Most tests are case tables built with U(), which wraps UTF-16 units as given.
 * Results are read back through StoredUnits, which shows the bytes as stored, or Units, which
 * converts to UTF-16 first. EncodingName then pins down which encoding each result ends up in. The
 * StringSupportLocale fixture changes LC_ALL for collation tests and puts it back afterwards.
 */
#include "GASCIIEncoding.h"
#include "GMacExpertEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPDFDocEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GRange.h"
#include "GStandardEncoding.h"
#include "GStringSupport.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "PMacPlatformEncodingFactory.h"
#include "EncodingsEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Shorthands for the encoding singletons used in the candidate lists and constructors below.
GEncoding* UTF16() { return GUnicodeEncoding::GetInstance(); }
GEncoding* UTF8() { return GUTF8Encoding::GetInstance(); }
GEncoding* ASCII() { return GASCIIEncoding::GetInstance(); }
GEncoding* MacRoman() { return GMacRomanEncoding::GetInstance(); }

// A UTF-16 string holding the units as they are (not composed).
GString U(const std::u16string& units)
{
    return GString(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int>(units.size() * 2),
        UTF16(), false);
}

// The text's UTF-16 view.
std::u16string Units(const GString& s)
{
    // Converts to UTF-16 first, so it compares text regardless of the stored encoding; the
    // division drops a trailing odd byte.
    const GBuffer units = s.GetBuffer(UTF16());
    std::u16string out(size_t(units.GetLength() / 2), u'\0');
    std::memcpy(out.data(), units.GetBytes(), out.size() * 2);
    return out;
}

// The stored units, without any conversion.
std::u16string StoredUnits(const GString& s)
{
    // Unlike Units, no conversion takes place, so a mismatch shows that the function left the
    // string in another encoding or form.
    const GBuffer& bytes = s.GetEncodedBuffer();
    std::u16string out(size_t(bytes.GetLength() / 2), u'\0');
    std::memcpy(out.data(), bytes.GetBytes(), out.size() * 2);
    return out;
}

std::string Bytes(const GBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetBytes()), size_t(b.GetLength()));
}

std::string EncodingName(const GString& s)
{
    // Strings without any encoding report the name "NULL", which the tests use to check that a
    // string was cleared.
    return Bytes(s.GetEncodingName());
}

GBuffer Raw(const std::vector<int>& bytes)
{
    GBuffer b;
    // Each int is narrowed to one byte, so values such as 0xFF give that exact byte.
    for (int v : bytes)
        b += static_cast<unsigned char>(v);
    return b;
}

std::vector<std::u16string> Pieces(const GTable<GString>& table)
{
    std::vector<std::u16string> out;
    for (const GString& s : table)
        out.push_back(Units(s));
    return out;
}

// ---- White space ----

TEST(StringSupportWhiteSpace, ExactlySixValuesAreWhiteSpaceInBothForms)
{
    // The six values are backspace, tab, LF, VT, CR and space; form feed 0x0C is deliberately
    // absent.
    const std::vector<unsigned> white = {0x08, 0x09, 0x0A, 0x0B, 0x0D, 0x20};
    // Covers all 65536 unit values and, below 256, the byte overload too. ASSERT stops at the
    // first mismatch instead of reporting thousands of them.
    for (unsigned v = 0; v < 0x10000; ++v) {
        const bool expected = std::find(white.begin(), white.end(), v) != white.end();
        ASSERT_EQ(GStringSupport::IsWhiteSpace(static_cast<unsigned short>(v)), expected) << std::hex << v;
        if (v < 256) {
            ASSERT_EQ(GStringSupport::IsWhiteSpace(static_cast<unsigned char>(v)), expected) << std::hex << v;
        }
    }
}

TEST(StringSupportWhiteSpace, StrippingKeepsTheRestAsComposedUTF16OrClearsTheString)
{
    struct Case {
        const char* text;
        bool leading;
        std::optional<std::u16string> expected; // none: cleared
    };
    // When nothing is left, the string is cleared and left without encoding. Otherwise the rest is
    // stored as UTF-16. A leading strip keeps trailing white space, and a trailing strip keeps
    // leading white space.
    const Case cases[] = {
        {"  ", true, std::nullopt},
        {"", true, std::nullopt},
        {" \t\r\n\x0B\x08", false, std::nullopt},
        {"x", true, u"x"},
        {"x", false, u"x"},
        {"\t\x0C x ", true, u"\x0C x "}, // form feed is not white space
        {" x \x0C\r\n", false, u" x \x0C"},
    };
    for (const Case& c : cases) {
        GString s(c.text);
        GString& result = c.leading ? GStringSupport::StripLeadingWhiteSpace(s)
                                    : GStringSupport::StripTrailingWhiteSpace(s);
        // The strip functions return the very string they changed.
        EXPECT_EQ(&result, &s);
        if (!c.expected) {
            EXPECT_TRUE(s.IsEmpty()) << c.text;
            EXPECT_EQ(EncodingName(s), "NULL") << c.text;
        } else {
            EXPECT_EQ(StoredUnits(s), *c.expected) << c.text;
            EXPECT_EQ(EncodingName(s), "UnicodeEncoding") << c.text;
        }
    }
    // Decomposed input comes back composed.
    GString decomposed = U(u" e\u0301");
    GStringSupport::StripLeadingWhiteSpace(decomposed);
    EXPECT_EQ(StoredUnits(decomposed), u"\u00E9");
}

// ---- Separated lists ----

TEST(StringSupportLists, SplittingTable)
{
    struct Case {
        std::u16string text;
        std::u16string separator;
        bool keepEmpty;
        std::vector<std::u16string> pieces;
    };
    // keepEmpty decides whether empty pieces before, between or after separators are kept. Matches
    // do not overlap: "aaa" split by "aa" matches at 0 and leaves "" and "a". A separator longer
    // than the text leaves the text whole.
    const Case cases[] = {
        {u"a--b--", u"--", true, {u"a", u"b", u""}},
        {u"a--b--", u"--", false, {u"a", u"b"}},
        {u"a,,b", u",", true, {u"a", u"", u"b"}},
        {u"a,,b", u",", false, {u"a", u"b"}},
        {u",a,", u",", true, {u"", u"a", u""}},
        {u"", u",", true, {u""}},
        {u"", u",", false, {}},
        {u",,", u",", false, {}},
        {u"abc", u",", false, {u"abc"}},
        {u"ab", u"abc", true, {u"ab"}},
        {u"aaa", u"aa", true, {u"", u"a"}},
        // Found only at unit positions: U+4100 U+0042 holds the bytes 41 42 across units.
        {u"\u4100\u0042\u4142", u"\u4142", true, {u"\u4100\u0042", u""}},
        {u"\u03B1\u00B7\u03B2", u"\u00B7", true, {u"\u03B1", u"\u03B2"}},
        // An empty separator never loops: the whole text is one piece.
        {u"abc", u"", true, {u"abc"}},
        {u"", u"", true, {u""}},
        {u"", u"", false, {}},
    };
    for (const Case& c : cases) {
        GTable<GString> out;
        // The stale item shows that the out table is replaced, not appended to.
        out.AddItem(GString("stale"));
        GStringSupport::SeparatedStringToStringTable(U(c.text), U(c.separator), out, c.keepEmpty);
        EXPECT_EQ(Pieces(out), c.pieces);
        for (const GString& piece : out)
            EXPECT_EQ(EncodingName(piece), "UnicodeEncoding");
    }
}

TEST(StringSupportLists, SplittingAnItemOfTheOutTableItself)
{
    GTable<GString> table;
    table.AddItem(GString("x/y/z"));
    table.AddItem(GString("/"));
    // The text and the separator are references into the out table itself; the expected result is
    // only the three pieces, with both input items gone.
    GStringSupport::SeparatedStringToStringTable(table[0], table[1], table, true);
    EXPECT_EQ(Pieces(table), (std::vector<std::u16string>{u"x", u"y", u"z"}));
}

TEST(StringSupportLists, JoiningFollowsTheAppendRules)
{
    GTable<GString> table;
    GString out("stale");
    // Joining an empty table gives an empty string without encoding, not an empty ASCII one.
    GStringSupport::StringTableToSeparatedString(table, GString(", "), out);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(EncodingName(out), "NULL");

    table.AddItem(GString("x"));
    table.AddItem(GString("y"));
    table.AddItem(GString("z"));
    GStringSupport::StringTableToSeparatedString(table, GString(", "), out);
    // When the pieces and the separator are all ASCII, the joined string stays ASCII.
    EXPECT_EQ(Bytes(out.GetEncodedBuffer()), "x, y, z");
    EXPECT_EQ(EncodingName(out), "ASCIIEncoding");

    // An empty separator joins plainly.
    GStringSupport::StringTableToSeparatedString(table, GString(""), out);
    EXPECT_EQ(Units(out), u"xyz");

    // One non-ASCII piece makes the whole joined result UTF-16.
    table.AddItem(U(u"\u00E9"));
    GStringSupport::StringTableToSeparatedString(table, GString("|"), out);
    EXPECT_EQ(Units(out), u"x|y|z|\u00E9");
    EXPECT_EQ(EncodingName(out), "UnicodeEncoding");

    // The out string may be the separator itself.
    GString separator("+");
    // The separator string is also the out string, and it is overwritten with the joined result.
    GStringSupport::StringTableToSeparatedString(table, separator, separator);
    EXPECT_EQ(Units(separator), u"x+y+z+\u00E9");
}

TEST(StringSupportLists, SplitThenJoinGivesTheTextBack)
{
    // Splitting with keepEmpty true and joining with the same separator gives the text back, even
    // with a trailing separator or a lone ",".
    for (const char16_t* text : {u"a,b,,c,", u",", u"no separator", u"\u00E9,\u4E2D"}) {
        GTable<GString> pieces;
        GStringSupport::SeparatedStringToStringTable(U(text), GString(","), pieces, true);
        GString joined;
        GStringSupport::StringTableToSeparatedString(pieces, GString(","), joined);
        EXPECT_EQ(Units(joined), text);
    }
}

TEST(StringSupportLists, SearchAndReplaceTable)
{
    using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
    struct Case {
        std::u16string text;
        Pairs pairs;
        std::u16string expected;
    };
    // The pairs run in order, each on the previous result: "ab" becomes "bb" and then "cc".
    // Inserted text is not searched again, so "a" becomes "aa" only once. "aaa" with "aa" is
    // replaced left to right, giving "ba".
    const Case cases[] = {
        {u"ab", {{u"a", u"b"}, {u"b", u"c"}}, u"cc"},
        {u"a", {{u"a", u"aa"}}, u"aa"},
        {u"aaa", {{u"aa", u"b"}}, u"ba"},
        {u"a.b.c", {{u".", u""}}, u"abc"},
        {u"abc", {{u"x", u"y"}}, u"abc"},
        {u"", {{u"a", u"b"}}, u""},
        // An empty search text is skipped, never looped on.
        {u"aa", {{u"", u"x"}, {u"a", u"b"}}, u"bb"},
        {u"\u00E9t\u00E9", {{u"\u00E9", u"e"}}, u"ete"},
    };
    for (const Case& c : cases) {
        GTable<GPair<GString, GString>> pairs;
        for (const auto& p : c.pairs)
            pairs.AddItem(GPair<GString, GString>(U(p.first), U(p.second)));
        GString text = U(c.text);
        GStringSupport::SearchAndReplace(text, pairs);
        EXPECT_EQ(StoredUnits(text), c.expected);
        EXPECT_EQ(EncodingName(text), "UnicodeEncoding");
    }
    // A decomposed search text in UTF-8 is composed and finds the composed form.
    GTable<GPair<GString, GString>> pairs;
    // The true flag, unlike U()'s false, lets both strings be composed from UTF-8, so the
    // decomposed search text finds the composed é.
    pairs.AddItem(GPair<GString, GString>(GString("e\xCC\x81", UTF8(), true), GString("E")));
    GString text("caf\xC3\xA9", UTF8(), true);
    GStringSupport::SearchAndReplace(text, pairs);
    EXPECT_EQ(StoredUnits(text), u"cafE");
}

// ---- Bytes without a declared encoding ----

TEST(StringSupportEncodingGuess, AssignEncodingTable)
{
    struct Case {
        const char* name;
        std::vector<int> bytes;
        std::vector<GEncoding*> list;
        bool found;
        const char* encoding;
        std::u16string text;
    };
    // A UTF-16 mark counts only when an even number of bytes follows it; otherwise the bytes fall
    // to the single-byte candidates, as the one- and three-byte cases show. An invalid UTF-8 after
    // its mark falls to WinAnsi and keeps the mark bytes as text. An inner zero byte means UTF-16,
    // and an odd last byte is dropped. Trailing zeros alone are ignored. With a caller's list, the
    // first encoding in the caller's order that fits wins.
    const Case cases[] = {
        {"little-endian mark", {0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00}, {}, true, "UnicodeEncoding", u"A"},
        {"big-endian mark", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}, {}, true, "UnicodeEncoding", u"AB"},
        {"mark and language tag", {0xFF, 0xFE, 0x1B, 0, 'e', 0, 'n', 0, 0x1B, 0, 'A', 0}, {}, true,
            "UnicodeEncoding", u"A"},
        {"mark composes", {0xFF, 0xFE, 'e', 0, 0x01, 0x03}, {}, true, "UnicodeEncoding", u"\u00E9"},
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 0x61}, {}, true, "UTF-8Encoding", u"a"},
        {"UTF-8 mark with trailing zeros", {0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0, 0}, {}, true, "UTF-8Encoding",
            u"\u00E9"},
        {"UTF-8 mark over bytes that are not UTF-8", {0xEF, 0xBB, 0xBF, 0xFF}, {}, true, "WinAnsiEncoding",
            u"\u00EF\u00BB\u00BF\u00FF"},
        {"little-endian mark before one byte", {0xFF, 0xFE, 'x'}, {}, true, "WinAnsiEncoding",
            u"\u00FF\u00FEx"},
        {"big-endian mark before one byte", {0xFE, 0xFF, 'x'}, {}, true, "WinAnsiEncoding", u"\u00FE\u00FFx"},
        {"mark before three bytes", {0xFF, 0xFE, 'x', 'y', 'z'}, {MacRoman()}, true, "MacRomanEncoding",
            u"\u02C7\u02DBxyz"},
        {"UTF-8 mark before x", {0xEF, 0xBB, 0xBF, 'x'}, {}, true, "UTF-8Encoding", u"x"},
        {"inner zero", {0x41, 0x00, 0x42, 0x00}, {}, true, "UnicodeEncoding", u"AB"},
        {"inner zero, other byte order", {0x00, 0x41, 0x00, 0x42}, {}, true, "UnicodeEncoding", u"AB"},
        {"odd byte count with inner zero", {0x41, 0x00, 0x42}, {}, true, "UnicodeEncoding", u"A"},
        {"ASCII", {0x41, 0x42}, {}, true, "ASCIIEncoding", u"AB"},
        {"trailing zeros alone", {0x41, 0x42, 0x00, 0x00}, {}, true, "ASCIIEncoding", u"AB"},
        {"no bytes", {}, {}, true, "ASCIIEncoding", u""},
        {"WinAnsi", {0x80, 0x41}, {}, true, "WinAnsiEncoding", u"\u20AC" u"A"},
        {"caller's order", {0x41}, {MacRoman(), ASCII()}, true, "MacRomanEncoding", u"A"},
        {"caller's list, first exact one", {0xE9}, {ASCII(), MacRoman()}, true, "MacRomanEncoding",
            u"\u00C8"},
        {"inner zero, list lacks UTF-16", {0x41, 0x00, 0x42}, {ASCII(), MacRoman()}, false, "NULL", u""},
        {"inner zero, list holds UTF-16", {0x41, 0x00, 0x42, 0x00}, {ASCII(), UTF16()}, true,
            "UnicodeEncoding", u"AB"},
        {"no candidate fits", {0xE9}, {ASCII()}, false, "NULL", u""},
    };
    for (const Case& c : cases) {
        GTable<GEncoding*> list;
        for (GEncoding* e : c.list)
            list.AddItem(e);
        GString out("stale");
        // The out string starts as "stale" so that both success and failure must overwrite it.
        EXPECT_EQ(GStringSupport::AssignEncoding(Raw(c.bytes), out, list), c.found) << c.name;
        EXPECT_EQ(EncodingName(out), c.encoding) << c.name;
        EXPECT_EQ(Units(out), c.text) << c.name;
        // On failure the out string is emptied, and the encoding name above is "NULL".
        if (!c.found) {
            EXPECT_TRUE(out.IsEmpty()) << c.name;
        }
    }
}

TEST(StringSupportEncodingGuess, TheBytesMayBeTheOutStringsOwn)
{
    // The buffer holds a UTF-16 mark and units but is labelled ASCII. AssignEncoding reads the
    // string's own buffer while writing the result into that same string.
    GString s(Raw({0xFF, 0xFE, 'h', 0, 'i', 0}), ASCII(), true);
    EXPECT_TRUE(GStringSupport::AssignEncoding(s.GetEncodedBuffer(), s, GTable<GEncoding*>()));
    EXPECT_EQ(StoredUnits(s), u"hi");
}

TEST(StringSupportEncodingGuess, GetBufferTakesTheFirstExactEncoding)
{
    struct Case {
        std::u16string text;
        std::vector<GEncoding*> list;
        bool found;
        std::string bytes;
    };
    // Without a list, the defaults are tried in turn: plain ASCII, é in WinAnsi, α in Shift-JIS.
    // With a list, the first encoding that holds every character wins, and ASCII alone cannot hold
    // é, so it fails.
    const Case cases[] = {
        {u"AB", {}, true, "AB"},
        {u"\u00E9", {}, true, "\xE9"},                  // WinAnsi
        {u"\u03B1", {}, true, "\x83\xBF"},              // Shift-JIS
        {u"\u00E9", {ASCII(), MacRoman()}, true, "\x8E"}, // MacRoman
        {u"\u00E9", {ASCII()}, false, ""},
        {u"\u00E9", {UTF8()}, true, "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        GTable<GEncoding*> list;
        for (GEncoding* e : c.list)
            list.AddItem(e);
        GBuffer out("stale");
        // The out buffer starts as "stale" and is replaced with the bytes, or emptied when no
        // encoding fits.
        EXPECT_EQ(GStringSupport::GetBuffer(U(c.text), out, list), c.found);
        EXPECT_EQ(Bytes(out), c.bytes);
    }
    // Only UTF-16 holds an emoji among the defaults.
    GBuffer out;
    EXPECT_TRUE(GStringSupport::GetBuffer(U(u"\U0001F600"), out, GTable<GEncoding*>()));
    // Four bytes are one surrogate pair in UTF-16, written without a mark.
    EXPECT_EQ(out.GetLength(), 4);
    // The single-encoding form drops the status.
    EXPECT_EQ(Bytes(GStringSupport::GetBuffer(U(u"a\u4E2D"), ASCII())), "a@");
}

// ---- Quoting ----

TEST(StringSupportQuoting, QuoteStringEscapesAndEncloses)
{
    GString s = U(u"a\"b\t");
    // The inner quote and the tab are escaped with backslashes, the whole is enclosed in quotation
    // marks, and the result is stored as UTF-16.
    GStringSupport::QuoteString(s);
    EXPECT_EQ(StoredUnits(s), u"\"a\\\"b\\t\"");
    EXPECT_EQ(EncodingName(s), "UnicodeEncoding");

    GString empty;
    // An empty string quotes to just the two quotation marks.
    GStringSupport::QuoteString(empty);
    EXPECT_EQ(StoredUnits(empty), u"\"\"");
}

// Quoting, then dropping the quotation marks and undoing the escapes, gives
// the text back; a line feed comes back as the platform line end (CR).
TEST(StringSupportQuoting, QuotingRoundTrips)
{
    struct Case {
        std::u16string text;
        std::u16string back;
    };
    // LF and CR LF both come back as a single CR after quoting and unescaping; every other text
    // comes back unchanged, including backslashes that only look like escapes.
    const Case cases[] = {
        {u"plain", u"plain"},
        {u"tab\there", u"tab\there"},
        {u"line\rbreak", u"line\rbreak"},
        {u"line\nfeed", u"line\rfeed"},
        {u"pair\r\nbreak", u"pair\rbreak"},
        {u"\"quoted\"", u"\"quoted\""},
        {u"back\\slash\\", u"back\\slash\\"},
        {u"\\t is not a tab", u"\\t is not a tab"},
        {u"\\\"\t\\\r", u"\\\"\t\\\r"},
        {u"\u00E9\u4E2D\U0001F600", u"\u00E9\u4E2D\U0001F600"},
        // An escape letter must not merge with a combining mark after it.
        {u"\t\u030C", u"\t\u030C"},
        {u"\r\u0303", u"\r\u0303"},
    };
    for (const Case& c : cases) {
        GString s = U(c.text);
        GStringSupport::QuoteString(s);
        std::u16string quoted = StoredUnits(s);
        // Guards the substr calls below, which need both enclosing marks.
        ASSERT_GE(quoted.size(), 2u);
        EXPECT_EQ(quoted.front(), u'"');
        EXPECT_EQ(quoted.back(), u'"');
        GString inner = U(quoted.substr(1, quoted.size() - 2));
        // SetSpecialCharacters turns the escapes back into the characters they stand for.
        GStringSupport::SetSpecialCharacters(inner);
        EXPECT_EQ(StoredUnits(inner), c.back);

        GString escaped = U(c.text);
        // ReplaceSpecialChars alone gives exactly the text between the marks, so quoting adds only
        // the enclosing quotation marks.
        GStringSupport::ReplaceSpecialChars(escaped);
        EXPECT_EQ(StoredUnits(escaped), quoted.substr(1, quoted.size() - 2));
    }
}

TEST(StringSupportQuoting, LineBreaksBecomeTheDefaultCharacter)
{
    // CR LF and also LF CR each count as one break, while lone LF and lone CR count one each,
    // giving a single '@' per break.
    GString s = U(u"a\r\nb\nc\rd\n\re");
    GStringSupport::ReplaceSpecialEndCharsWithDefaultChar(s);
    EXPECT_EQ(StoredUnits(s), u"a@b@c@d@e");
}

// ---- Comparisons ----

// Runs a test under a user's locale setting (for collation), restored
// afterwards.
class StringSupportLocale : public ::testing::Test {
protected:
    // Remembers LC_ALL, if set, so TearDown can restore it after SetCollation changes it.
    void SetUp() override
    {
        if (const char* all = std::getenv("LC_ALL"))
            fAll = all;
    }
    void TearDown() override
    {
        // An unset LC_ALL is unset again rather than being left at the last test locale.
        if (fAll)
            ::setenv("LC_ALL", fAll->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    void SetCollation(const char* locale) { ::setenv("LC_ALL", locale, 1); }

private:
    // Empty means LC_ALL was not set when the test began.
    std::optional<std::string> fAll;
};

// Ignoring case lower-cases both sides by Unicode's simple mapping, in the
// C locale the process runs in.
TEST(StringSupportComparisons, IsEqualIgnoreCaseTable)
{
    // The expectations assume the C locale for character types; any other locale stops the test
    // here.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    struct Case {
        GString a;
        GString b;
        bool equal;
    };
    // A null and an empty string are equal. Stored UTF-16 is compared as is, while UTF-8 built
    // with the compose flag is composed first. Only one-to-one mappings apply, so ß never matches
    // SS, while capital sharp s, Deseret letters and Ÿ lower to their partners.
    const Case cases[] = {
        {GString("ABC"), U(u"abc"), true},
        {GString("ABC"), GString("abd"), false},
        {GString(""), GString(), true},
        {U(u"\u00C9COLE"), U(u"\u00E9cole"), true},
        // Stored UTF-16 is taken as it is: a decomposed text differs.
        {U(u"E\u0301"), GString("\xC3\xA9", UTF8(), true), false},
        {GString("E\xCC\x81", UTF8(), true), U(u"\u00E9"), true},
        {U(u"\u0391"), U(u"\u03B1"), true},
        {U(u"\u041C\u041E\u0421\u041A\u0412\u0410"), U(u"\u043C\u043E\u0441\u043A\u0432\u0430"), true},
        {U(u"STRASSE"), U(u"stra\u00DFe"), false}, // no one-character mapping
        {U(u"\u1E9E"), U(u"\u00DF"), true},
        {U(u"\U00010400"), U(u"\U00010428"), true},
        {U(u"\u0178"), U(u"\u00FF"), true},
        // Lower-casing, not folding: the final sigma has a lower-case form of
        // its own, and the Kelvin sign lowers to the letter k.
        {U(u"\u03A3"), U(u"\u03C2"), false},
        {U(u"\u212A"), U(u"k"), true},
        {GString("a"), GString("a "), false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(GStringSupport::IsEqualIgnoreCase(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
}

TEST(StringSupportComparisons, IsPossibleEmailAddressTable)
{
    struct Case {
        std::u16string text;
        bool possible;
    };
    // A text needs a non-empty part on each side of the first '@' and no space. "a@@" passes
    // because the part after the first '@' is "@".
    const Case cases[] = {
        {u"a@b", true},
        {u"name@example.org", true},
        {u"@b", false},
        {u"a@", false},
        {u"@", false},
        {u"", false},
        {u"a b@c", false},
        {u"a@b c", false},
        {u"ab", false},
        {u"a@@", true}, // only the first at sign counts
        {u"\u00E9@\u4E2D", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GStringSupport::IsPossibleEmailAddress(U(c.text)), c.possible);
}

TEST(StringSupportComparisons, MatchStringsTable)
{
    struct Case {
        std::u16string pattern;
        std::u16string text;
        bool ignoreCase, partial, negate, regex;
        bool expected;
    };
    // The flags are ignore case, partial, negate and regex. Without regex, the pattern is plain
    // text with no wildcards, and partial means a substring find in which an empty pattern is
    // found in any text. A malformed regex fails, so its negation succeeds.
    const Case cases[] = {
        // Plain equality; no wildcards.
        {u"abc", u"abc", false, false, false, false, true},
        {u"*", u"*", false, false, false, false, true},
        {u"*", u"abc", false, false, false, false, false},
        {u"a?c", u"abc", false, false, false, false, false},
        {u"ABC", u"abc", false, false, false, false, false},
        {u"ABC", u"abc", true, false, false, false, true},
        {u"\u00C9COLE \u0416", u"\u00E9cole \u0436", true, false, false, false, true},
        {u"abc", u"abc", false, false, true, false, false},
        // Partial: a find.
        {u"", u"abc", false, true, false, false, true},
        {u"", u"abc", false, true, true, false, false},
        {u"", u"", false, true, false, false, true},
        {u"b", u"abc", false, true, false, false, true},
        {u"B", u"abc", false, true, false, false, false},
        {u"B", u"abc", true, true, false, false, true},
        {u"abcd", u"abc", false, true, false, false, false},
        // Regular expressions: whole match, or search when partial.
        {u"a.c", u"abc", false, false, false, true, true},
        {u"b", u"abc", false, false, false, true, false},
        {u"b", u"abc", false, true, false, true, true},
        {u"A.C", u"abc", true, false, false, true, true},
        {u"A.C", u"abc", false, false, false, true, false},
        {u"\u0416.", u"\u0430\u0436\u0430", true, true, false, true, true},
        {u"gr\u00FC", u"gr\u00FC\u00DFe", false, true, false, true, true},
        // A malformed pattern matches nothing, so negated it matches.
        {u"(", u"(", false, false, false, true, false},
        {u"(", u"(", false, false, true, true, true},
        {u"[a", u"abc", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        const GString pattern = U(c.pattern);
        const GString text = U(c.text);
        // Negate inverts the final result, including the failure of a malformed pattern.
        const bool matched
            = GStringSupport::MatchStrings(pattern, text, c.ignoreCase, c.partial, c.negate, c.regex);
        EXPECT_EQ(matched, c.expected)
            << "pattern " << std::string(c.pattern.begin(), c.pattern.end()) << " text "
            << std::string(c.text.begin(), c.text.end()) << " ic " << c.ignoreCase << " partial " << c.partial
            << " negate " << c.negate << " regex " << c.regex;
    }
}

TEST(StringSupportComparisons, NaturalOrderTable)
{
    struct Case {
        std::u16string a;
        std::u16string b;
        bool aLess;
        bool bLess;
    };
    // Digit runs at the same place after equal text compare by value, so 9 sorts before 10.
    // Leading zeros do not change the value, so "a7b" and "a07b" are neither less. Equal numbers
    // fall back to the text that follows, so f0004294967296b sorts after f4294967296a. Values
    // beyond 64 bits still compare correctly.
    const Case cases[] = {
        {u"file9", u"file10", true, false},
        {u"x2", u"x10", true, false},
        {u"a7b", u"a07b", false, false},
        {u"a22", u"b1", true, false}, // different prefixes: the plain order
        {u"a1b2", u"a1b10", true, false},
        {u"v1a", u"v1b", true, false},
        {u"9", u"10", true, false},
        {u"file", u"file1", true, false},
        {u"same7", u"same7", false, false},
        {u"x1", u"xx1", true, false}, // digits at different places: plain order ('1' < 'x')
        {u"p10q", u"p10", false, true},
        {u"\u00E9\u00E92", u"\u00E9\u00E910", true, false},
        // The plain order is the low byte first: U+0100 sorts before U+00FF.
        {u"\u0100", u"\u00FF", true, false},
        // Numbers of any size: by their length without leading zeros, then
        // digit by digit; nothing wraps at 2^31 or 2^32.
        {u"f1", u"f2147483648", true, false},
        {u"f1", u"f4294967296", true, false},
        {u"f4294967296", u"f4294967297", true, false},
        {u"f2147483647", u"f2147483648", true, false},
        {u"f99999999999999999999", u"f100000000000000000000", true, false},
        {u"f123456789012345678901x", u"f123456789012345678902a", true, false},
        {u"f0004294967296b", u"f4294967296a", false, true},
        {u"f0000", u"f0", false, false},
        {u"f007", u"f7", false, false},
        {u"f0", u"f1", true, false},
    };
    for (const Case& c : cases) {
        // Checking both directions shows equivalence as both false and a strict order as exactly
        // one true.
        EXPECT_EQ(GStringSupport::IsLessThanAlphanumeric(U(c.a), U(c.b)), c.aLess)
            << std::string(c.a.begin(), c.a.end()) << " < " << std::string(c.b.begin(), c.b.end());
        EXPECT_EQ(GStringSupport::IsLessThanAlphanumeric(U(c.b), U(c.a)), c.bLess)
            << std::string(c.b.begin(), c.b.end()) << " < " << std::string(c.a.begin(), c.a.end());
    }
}

TEST(StringSupportComparisons, NaturalOrderSortsNumberedNames)
{
    std::vector<GString> names;
    for (const char* n : {"img12.png", "img2.png", "img1.png", "img10.png", "img2a.png", "img02.png"})
        names.push_back(GString(n));
    // img2 and img02 compare equal, so stable_sort keeps their input order and img2 stays first.
    std::stable_sort(names.begin(), names.end(), GStringSupport::IsLessThanAlphanumeric);
    std::vector<std::string> sorted;
    for (const GString& n : names)
        sorted.push_back(Bytes(n.GetEncodedBuffer()));
    EXPECT_EQ(sorted, (std::vector<std::string>{"img1.png", "img2.png", "img02.png", "img2a.png", "img10.png",
                          "img12.png"}));
}

// Many digit groups must not exhaust the stack.
TEST(StringSupportComparisons, NaturalOrderOfVeryLongTexts)
{
    std::u16string a;
    // 200000 digit groups separated by dots, with a final 9 against 10; the comparison must walk
    // every group without deep recursion.
    for (int i = 0; i < 200000; ++i)
        a += u"7.";
    std::u16string b = a + u"9";
    a += u"10";
    EXPECT_TRUE(GStringSupport::IsLessThanAlphanumeric(U(b), U(a)));
    EXPECT_FALSE(GStringSupport::IsLessThanAlphanumeric(U(a), U(b)));
    EXPECT_FALSE(GStringSupport::IsLessThanAlphanumeric(U(a), U(a)));
}

TEST_F(StringSupportLocale, CollationFollowsTheUsersLocale)
{
    struct Case {
        const char* locale;
        std::u16string a;
        std::u16string b;
        bool caseSensitive;
        int expected;
    };
    // Compare returns -1, 0 or 1 and picks up LC_ALL at call time, so Swedish and German place ä
    // differently. Without case sensitivity, a and A are equal, and canonically equivalent forms
    // are always equal.
    const Case cases[] = {
        {"sv_SE.UTF-8", u"z", u"\u00E4", false, -1}, // Swedish: a-umlaut after z
        {"de_DE.UTF-8", u"\u00E4", u"z", false, -1}, // German: a-umlaut with a
        {"de_DE.UTF-8", u"a", u"A", false, 0},
        {"de_DE.UTF-8", u"a", u"A", true, -1},
        {"de_DE.UTF-8", u"e\u0301", u"\u00E9", true, 0}, // canonically equivalent
        {"en_US", u"apple", u"Banana", false, -1},
        {"en_US", u"Banana", u"apple", false, 1},
        {"en_US", u"abc", u"abc", true, 0},
        {"C", u"b", u"a", false, 1},
    };
    for (const Case& c : cases) {
        SetCollation(c.locale);
        EXPECT_EQ(GStringSupport::Compare(U(c.a), U(c.b), c.caseSensitive), c.expected) << c.locale;
        // Swapping the arguments must negate the result.
        EXPECT_EQ(GStringSupport::Compare(U(c.b), U(c.a), c.caseSensitive), -c.expected) << c.locale;
    }
}

TEST_F(StringSupportLocale, CollationTakesAnyUnitsAndMixedEncodings)
{
    SetCollation("en_US");
    // A lone surrogate is compared, not refused.
    const int r = GStringSupport::Compare(U(u"a\xD800"), U(u"a"), true);
    EXPECT_EQ(r, -GStringSupport::Compare(U(u"a"), U(u"a\xD800"), true));
    // Composed UTF-8 and decomposed upper-case UTF-16 compare equal when case is ignored.
    EXPECT_EQ(GStringSupport::Compare(GString("caf\xC3\xA9", UTF8(), true), U(u"CAFE\u0301"), false), 0);
    // A null string and an empty one compare equal.
    EXPECT_EQ(GStringSupport::Compare(GString(), GString(""), true), 0);
}

// ---- Names ----

TEST(StringSupportNames, IncreaseNumericSuffixTable)
{
    struct Case {
        std::u16string name;
        unsigned maxLength;
        std::u16string expected;
    };
    // Only a final "(n)" with a plain decimal n, and nothing after it, is counted on; anything
    // else gets " (2)" appended. A maximum of 0 means no limit. A cut shortens the name before the
    // suffix, but an existing suffix that grows loses its space instead: "Report (9)" at 10
    // becomes "Report(10)", 10 units.
    const Case cases[] = {
        {u"Report", 0, u"Report (2)"},
        {u"Report (2)", 0, u"Report (3)"},
        {u"Report(9)", 0, u"Report(10)"},
        {u"Report (x)", 0, u"Report (x) (2)"},
        {u"Report (02)", 0, u"Report (02) (2)"},
        {u"Report (+2)", 0, u"Report (+2) (2)"},
        {u"Report ( 2)", 0, u"Report ( 2) (2)"},
        {u"Report (2) ", 0, u"Report (2)  (2)"},
        {u"Report (1) (5)", 0, u"Report (1) (6)"},
        {u"Report", 8, u"Repo (2)"},
        {u"Report", 10, u"Report (2)"},
        {u"Report (9)", 10, u"Report(10)"},
        {u"(5)", 0, u"(5) (2)"},
        {u"ab()", 0, u"ab() (2)"},
        {u"", 0, u" (2)"},
        // The largest 32-bit number does not wrap round.
        {u"Copy (2147483647)", 0, u"Copy (2147483648)"},
        {u"Copy (2147483648)", 0, u"Copy (2147483648) (2)"},
        // A maximum below the suffix's length keeps the suffix alone.
        {u"Report", 2, u" (2)"},
        // A cut never splits a surrogate pair.
        {u"ab\U0001F600", 7, u"ab (2)"},
        {u"ab\U0001F600", 8, u"ab\U0001F600 (2)"},
        // The cut is measured on the composed name, which some characters
        // make longer: U+0958 and U+0F93 take two units each.
        {u"abc\u0958", 8, u"abc\u0915 (2)"},
        {u"abc\u0958", 9, u"abc\u0915\u093C (2)"},
        {u"abc\u0958", 0, u"abc\u0915\u093C (2)"},
        {u"x\u0F93\u0F93", 7, u"x\u0F92\u0FB7 (2)"},
        {u"x\u0F93 (4)", 6, u"x\u0F92\u0FB7(5)"},
        // Composition that makes the name shorter leaves room for more.
        {u"abe\u0301cd", 8, u"ab\u00E9c (2)"},
    };
    for (const Case& c : cases) {
        GString name = U(c.name);
        GStringSupport::IncreaseNumericSuffix(name, c.maxLength);
        EXPECT_EQ(StoredUnits(name), c.expected);
        EXPECT_EQ(EncodingName(name), "UnicodeEncoding");
        // Within the maximum whenever the maximum can hold the suffix.
        if (c.maxLength >= 4) {
            EXPECT_LE(StoredUnits(name).size(), c.maxLength);
        }
    }
    // An ASCII name also comes back as stored UTF-16.
    GString ascii("Plan (7)");
    GStringSupport::IncreaseNumericSuffix(ascii, 0);
    EXPECT_EQ(StoredUnits(ascii), u"Plan (8)");
}

// ---- Unicode ranges ----

TEST(StringSupportRanges, UnicodeRangeTable)
{
    using Runs = std::vector<std::pair<int, int>>;
    struct Case {
        int specifier;
        Runs runs;
    };
    // Each expected run is an inclusive start and end pair. The unknown specifiers 3, -1 and 1000
    // give an empty range that is not select-all.
    const Case cases[] = {
        {GStringSupport::kRangeLatinCapitals, {{0x41, 0x5A}}},
        {GStringSupport::kRangeCJK,
            {{0x2E80, 0x2EFF}, {0x3000, 0x30FF}, {0x31C0, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},
                {0xFE30, 0xFE4F}}},
        {GStringSupport::kRangeBMP, {{0x0000, 0xFFFF}}},
        {3, {}},
        {-1, {}},
        {1000, {}},
    };
    for (const Case& c : cases) {
        const auto specifier = static_cast<GStringSupport::RangeSpecifier>(c.specifier);
        const GRange range = GStringSupport::GetUnicodeRange(specifier);
        EXPECT_FALSE(range.IsSelectAll());
        Runs runs;
        for (int i = 0; i < range.GetNumOfSequences(); ++i) {
            int start = 0;
            int length = 0;
            range.GetSequence(i, start, length);
            // The end is start plus length minus one, so 0x41 with length 26 gives 0x5A.
            runs.emplace_back(start, start + length - 1);
        }
        EXPECT_EQ(runs, c.runs) << c.specifier;
    }
    const GRange cjk = GStringSupport::GetUnicodeRange(GStringSupport::kRangeCJK);
    EXPECT_TRUE(cjk.IsInRange(0x4E2D));
    // 0x4DC0 lies just past the run ending at 0x4DBF and before the run starting at 0x4E00.
    EXPECT_FALSE(cjk.IsInRange(0x4DC0));
    EXPECT_FALSE(cjk.IsInRange(0x41));
}

// ---- Scrambled values ----

TEST(StringSupportScramble, KnownVectors)
{
    struct Case {
        GString text;
        const char* scrambled;
    };
    // A null and an empty text both scramble to the bare end marker '>'; every result is hex
    // digits plus '>' in ASCII.
    const Case cases[] = {
        {GString(), ">"},
        {GString(""), ">"},
        {GString("abc"), "0100ff>"},
        {U(u"\u00E9"), "9f49>"},
    };
    for (const Case& c : cases) {
        const GString s = GStringSupport::Scramble(c.text);
        EXPECT_EQ(Bytes(s.GetEncodedBuffer()), c.scrambled);
        EXPECT_EQ(EncodingName(s), "ASCIIEncoding");
    }
}

TEST(StringSupportScramble, DescramblingGivesTheTextBackInUTF8)
{
    std::u16string longText;
    for (int i = 0; i < 40000; ++i)
        longText += static_cast<char16_t>(u'a' + i % 26);
    longText += u"\u00E9\u4E2D"; // past the streams' chunk size in UTF-8 and in hex
    // Embedded U+0000, even alone, must survive the round trip, as must quotes, backslashes,
    // surrogate pairs and the long text.
    for (const std::u16string& text : {std::u16string(u""), std::u16string(u"password"),
             std::u16string(u"\"quoted\" \\ \t\r"), std::u16string(u"\u00E9t\u00E9 \u4E2D\u6587 \U0001F600"),
             // U+0000 is a character of the text like any other.
             std::u16string(u"a\0b", 3), std::u16string(u"\0", 1), std::u16string(u"\0\u00E9\0", 3),
             longText}) {
        const GString scrambled = GStringSupport::Scramble(U(text));
        const GString back = GStringSupport::DeScramble(scrambled);
        // Whatever the input encoding, the unscrambled text comes back in UTF-8.
        EXPECT_EQ(Units(back), text);
        EXPECT_EQ(EncodingName(back), "UTF-8Encoding");
    }
    // Upper-case digits, white space and a missing end marker are read too.
    EXPECT_EQ(Units(GStringSupport::DeScramble(GString("01 00\nFF"))), u"abc");
}

TEST(StringSupportScramble, WhatIsNotAScrambledTextGivesAnEmptyStringWithoutEncoding)
{
    // Each input fails at a different stage: digits, inner digits, ASCII, or UTF-8 after
    // unscrambling.
    const GString inputs[] = {
        GString("zz>"),     // not hex
        GString("01g0>"),   // not hex inside
        U(u"0100\u00E9>"), // not ASCII
        GString("62>"),     // a lone 0x80 once unscrambled: not UTF-8
    };
    for (const GString& input : inputs) {
        // Any failure yields an empty string without encoding rather than a partial result.
        const GString back = GStringSupport::DeScramble(input);
        EXPECT_TRUE(back.IsEmpty()) << Bytes(input.GetEncodedBuffer());
        EXPECT_EQ(EncodingName(back), "NULL") << Bytes(input.GetEncodedBuffer());
    }
}

} // namespace
