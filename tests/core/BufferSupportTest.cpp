/*
 * Exercises GBufferSupport's byte and UTF-16 helpers by comparing each call's output with
 * hand-written expectations: escape codes, line ends, byte order, language tags, number and Roman
 * numeral text, Pascal strings, separated lists, stripping, Unicode composition, bit copying and
 * real-number syntax. Small helpers move data between std::string and GBuffer, and build 16-bit
 * units in machine byte order, so that Uni forms can be checked against the same strings as the
 * byte forms. A global environment installs a factory whose single test encoding widens bytes as
 * Latin-1 and composes only e + U+0301. The line-end flags and the default character are shared
 * global state. The fixture checks the flags on entry and restores CR-only and '@' on exit, so
 * tests may change both freely.
 */
#include "GASCIIEncoding.h"
#include "GBufferSupport.h"
#include "GDictUtil.h"
#include "GHexSupport.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "EncodingsEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// ---- Helpers ----

std::string Text(const GBuffer& b)
{
    // Copies exactly GetLength bytes, so embedded zero bytes survive; cases such as "\0x" depend
    // on this.
    return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<size_t>(b.GetLength()));
}

GBuffer Bytes(const std::string& s)
{
    // Takes every byte of the string, including embedded NULs, because the length comes from
    // size() and not from a terminator.
    return GBuffer(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

// Every byte of `s` as one 16-bit unit in machine byte order.
GBuffer UnitsOf(const std::string& s)
{
    GBuffer b;
    // Iterating as unsigned char zero-extends each byte, so 0xA5 becomes the unit 0x00A5 and not
    // 0xFFA5.
    for (unsigned char c : s)
        b += static_cast<unsigned short>(c);
    return b;
}

// Each value is appended with GBuffer's unsigned short operator, two bytes apiece, so N values
// give 2N bytes.
GBuffer Units(std::initializer_list<unsigned short> units)
{
    GBuffer b;
    for (unsigned short u : units)
        b += u;
    return b;
}

std::vector<unsigned short> UnitList(const GBuffer& b)
{
    std::vector<unsigned short> units;
    // The condition i + 1 < length skips an odd last byte: a 5-byte buffer yields two units. Tests
    // that care about that byte also check GetLength.
    for (int i = 0; i + 1 < b.GetLength(); i += 2) {
        unsigned short u;
        // memcpy reads the two bytes without assuming the byte pointer is aligned for unsigned
        // short.
        std::memcpy(&u, b.GetBytes() + i, 2);
        units.push_back(u);
    }
    return units;
}

// GTable's AddItem does not compile for GBuffer (see GBufferSupport.cpp), so
// tables are filled through Resize.
GTable<GBuffer>& Fill(GTable<GBuffer>& table, const std::vector<std::string>& items)
{
    // Emptying the table before sizing it keeps earlier items, such as the "left over" entry tests
    // plant, out of the result.
    table.Resize(0);
    table.Resize(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        table[static_cast<int>(i)] = Bytes(items[i]);
    return table;
}

// Converts back to strings so that tables can be compared with std::vector<std::string> literals
// in EXPECT_EQ.
std::vector<std::string> Items(const GTable<GBuffer>& table)
{
    std::vector<std::string> items;
    for (const GBuffer& b : table)
        items.push_back(Text(b));
    return items;
}

// Each byte of s becomes one separator; an empty s gives an empty table.
GTable<unsigned char> Separators(const std::string& s)
{
    GTable<unsigned char> table;
    for (unsigned char c : s)
        table.AddItem(c);
    return table;
}

// A platform encoding that reads bytes as Latin-1 and composes e + U+0301,
// so that composition is visible without the system's converters.
class TestPlatformEncoding : public GPlatformEncoding {
public:
    using GEncoding::ConvertTo;

    // Ignores the requested Unicode encoding and widens each byte to one unit, which is Latin-1
    // decoding, and always reports an exact conversion.
    int ConvertTo(const GBuffer& src, const GUnicodeEncoding*, GBuffer& out) const override
    {
        out = UnitsOf(Text(src));
        return cConversionExact;
    }
    int ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const override
    {
        // out may already hold data, so it is cleared before each unit's low byte is appended.
        out.SetLength(0);
        for (unsigned short u : UnitList(utf16))
            out += static_cast<unsigned char>(u);
        return cConversionExact;
    }
    const GBuffer& GetASCIIDescription() const override
    {
        // A function-local static keeps the returned reference valid after the call.
        static const GBuffer sName("TestPlatformEncoding");
        return sName;
    }
    GBuffer& EnsureComposedUnicode(GBuffer& utf16, bool) const override
    {
        // Only the pair 'e', U+0301 is composed, into U+00E9; the ++i skips the accent. For
        // example 'e' 0x0301 'x' becomes 0x00E9 'x'. The bool argument is ignored.
        std::vector<unsigned short> in = UnitList(utf16);
        GBuffer out;
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] == 'e' && i + 1 < in.size() && in[i + 1] == 0x0301) {
                out += static_cast<unsigned short>(0x00E9);
                ++i;
            } else {
                out += in[i];
            }
        }
        // The composed units replace the argument's contents, and the same object is returned for
        // chaining.
        utf16 = out;
        return utf16;
    }
};

class TestPlatformFactory : public GPlatformEncodingFactory {
public:
    // All three getters return this one shared instance, so Shift-JIS and PRC lookups also use the
    // test encoding.
    TestPlatformFactory()
        : fEncoding(new TestPlatformEncoding)
    {
    }
    GPlatformEncoding* GetPlatformEncoding() override { return fEncoding.Get(); }
    GPlatformEncoding* GetShiftJISEncoding() override { return fEncoding.Get(); }
    GPlatformEncoding* GetPRCEncoding() override { return fEncoding.Get(); }

private:
    GSharedObject<GPlatformEncoding> fEncoding;
};

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment(
    [] { return static_cast<GPlatformEncodingFactory*>(new TestPlatformFactory); }));

// Every test starts from the platform line end (CR alone) and the default
// character '@', and leaves them so.
class BufferSupportTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, so state leaked by a previous test is reported without stopping
    // this one.
    void SetUp() override
    {
        EXPECT_TRUE(GBufferSupport::sLineEndingNeedsCR);
        EXPECT_FALSE(GBufferSupport::sLineEndingNeedsLF);
    }
    void TearDown() override
    {
        // Restores the shared globals whatever the test changed, including after a failed
        // expectation.
        GBufferSupport::SetLineEnding(true, false);
        GEncoding::SetDefaultCharacter('@');
    }
};

// Pairs a line-end flag combination with the bytes it should produce.
struct LineEnd {
    bool cr;
    bool lf;
    const char* text;
};
// Covers all four combinations; with both flags false the line end is empty.
const LineEnd cLineEnds[]
    = {{true, false, "\r"}, {false, true, "\n"}, {true, true, "\r\n"}, {false, false, ""}};

// ---- Escape codes ----

TEST_F(BufferSupportTest, WritingEscapesInBothForms)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\tb", "a\\tb"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"'", "'"},
        // Either pair is one break; two alike are two.
        {"\r\n\n\r", "\\n\\n"},
        {"\r\r", "\\n\\n"},
        {"\n\n", "\\n\\n"},
        {"\r\n\r", "\\n\\n"},
        {"a\nb\rc", "a\\nb\\nc"},
        // The other introducers are never escaped when written.
        {"\xA5\x80", "\xA5\x80"},
    };
    // Each case is run through the byte form and then through the Uni form on the widened input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        GBuffer bytes = Bytes(c.in);
        GBufferSupport::ASCIIReplaceSpecialChars(bytes);
        EXPECT_EQ(c.out, Text(bytes));
        GBuffer units = UnitsOf(c.in);
        GBufferSupport::UniReplaceSpecialChars(units);
        // The Uni expectation widens the same expected string, so both forms must agree unit for
        // unit.
        EXPECT_EQ(UnitList(UnitsOf(c.out)), UnitList(units));
    }

    // The Uni form drops an odd last byte.
    GBuffer odd = Bytes("\"");
    // A single byte is an odd last byte and is dropped, leaving nothing.
    GBufferSupport::UniReplaceSpecialChars(odd);
    EXPECT_EQ(0, odd.GetLength());
    // One tab unit followed by a stray byte: the tab becomes backslash and 't' (two units, four
    // bytes) and the 'x' byte is lost.
    odd = Units({'\t'});
    odd += static_cast<unsigned char>('x');
    GBufferSupport::UniReplaceSpecialChars(odd);
    EXPECT_EQ(UnitList(UnitsOf("\\t")), UnitList(odd));
    EXPECT_EQ(4, odd.GetLength());

    // Units above 0xFF whose low byte is special are copied unchanged.
    GBuffer wide = Units({0x0122, 0x015C, 0x0109, 0x010A});
    // Each unit's low byte is special: 0x22 quote, 0x5C backslash, 0x09 tab, 0x0A LF. The whole
    // unit is compared, so none of them is escaped.
    GBufferSupport::UniReplaceSpecialChars(wide);
    EXPECT_EQ(UnitList(Units({0x0122, 0x015C, 0x0109, 0x010A})), UnitList(wide));
}

TEST_F(BufferSupportTest, ReadingEscapesInBothForms)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"\\n", "\r"},
        {"\\t", "\t"},
        {"\xA5t", "\t"},
        {"\x80\"", "\""},
        {"\\'", "'"},
        {"\\\\", "\\"},
        {"\\\"", "\""},
        // An unknown pair stays whole; its second half is not read again.
        {"\\x", "\\x"},
        {"\\xn", "\\xn"},
        {"\\x\\n", "\\x\r"},
        // A pair is consumed whole, so the 'n' after an escaped backslash is
        // a letter.
        {"\\\\n", "\\n"},
        {"a\\", "a\\"},
        {"\\", "\\"},
        {"\xA5", "\xA5"},
    };
    // As in the writing test, the byte and Uni forms are checked on the same cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        GBuffer bytes = Bytes(c.in);
        GBufferSupport::ASCIIReplaceEscapeCodes(bytes);
        EXPECT_EQ(c.out, Text(bytes));
        GBuffer units = UnitsOf(c.in);
        GBufferSupport::UniReplaceEscapeCodes(units);
        EXPECT_EQ(UnitList(UnitsOf(c.out)), UnitList(units));
    }

    // Only the unit values 0x5C, 0xA5 and 0x80 introduce an escape: a unit
    // whose low byte is one of them does not.
    GBuffer wide = Units({0x015C, 'n', 0x01A5, 't', 0x0080, 't'});
    // Six units go in and five come out: only the final 0x0080 't' pair collapses to a tab.
    GBufferSupport::UniReplaceEscapeCodes(wide);
    EXPECT_EQ(UnitList(Units({0x015C, 'n', 0x01A5, 't', '\t'})), UnitList(wide));
}

TEST_F(BufferSupportTest, ReadEscapeGivesTheLineEndSetAtThatMoment)
{
    for (const LineEnd& end : cLineEnds) {
        SCOPED_TRACE(end.text);
        // The line end is set before the conversion, so the escape expands to whatever is current
        // then, even to nothing when both flags are false.
        GBufferSupport::SetLineEnding(end.cr, end.lf);
        GBuffer bytes = Bytes("a\\nb");
        GBufferSupport::ASCIIReplaceEscapeCodes(bytes);
        EXPECT_EQ(std::string("a") + end.text + "b", Text(bytes));
        GBuffer units = UnitsOf("a\\nb");
        GBufferSupport::UniReplaceEscapeCodes(units);
        EXPECT_EQ(UnitList(UnitsOf(std::string("a") + end.text + "b")), UnitList(units));
    }
}

TEST_F(BufferSupportTest, EscapeRoundTrip)
{
    // With the platform's CR line end, texts whose breaks are lone CRs come
    // back unchanged; other breaks come back as the platform's.
    struct Case {
        std::string in;
        std::string back;
    };
    const Case cases[] = {
        {"say \"hi\"\tto C:\\dir\\", "say \"hi\"\tto C:\\dir\\"},
        {"line\rline\r", "line\rline\r"},
        {"\\n is not a break", "\\n is not a break"},
        {"it's \\\\ \\\"", "it's \\\\ \\\""},
        {"a\r\nb\n\rc\nd", "a\rb\rc\rd"},
        {"\r\r\n\n", "\r\r\r"},
    };
    // Escaping and then unescaping is checked in both forms, with the fixture's CR-only line end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        GBuffer bytes = Bytes(c.in);
        GBufferSupport::ASCIIReplaceSpecialChars(bytes);
        GBufferSupport::ASCIIReplaceEscapeCodes(bytes);
        EXPECT_EQ(c.back, Text(bytes));
        GBuffer units = UnitsOf(c.in);
        GBufferSupport::UniReplaceSpecialChars(units);
        GBufferSupport::UniReplaceEscapeCodes(units);
        EXPECT_EQ(UnitList(UnitsOf(c.back)), UnitList(units));
    }

    // Known and kept: 0xA5 and 0x80 are read as introducers but never
    // escaped when written, so a yen sign before 'n' does not survive.
    GBuffer yen = Bytes("\xA5n");
    GBufferSupport::ASCIIReplaceSpecialChars(yen);
    GBufferSupport::ASCIIReplaceEscapeCodes(yen);
    EXPECT_EQ("\r", Text(yen));
}

TEST_F(BufferSupportTest, LineBreaksBecomeTheDefaultCharacter)
{
    // Traced: CR LF is one break, LF CR is one, lone CR and lone LF are one each, and LF LF is
    // two, giving a@b@c@d@e@@f.
    GBuffer text = UnitsOf("a\r\nb\n\rc\rd\ne\n\nf");
    GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(text);
    EXPECT_EQ(UnitList(UnitsOf("a@b@c@d@e@@f")), UnitList(text));

    // A default character above 0x7F stands for the character of that value,
    // as in the encodings' own UTF-16 output: not sign-extended to 0xFFA5.
    GEncoding::SetDefaultCharacter(static_cast<char>(0xA5));
    // The default character set just above is reset to '@' by TearDown.
    text = UnitsOf("x\ry");
    GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(text);
    EXPECT_EQ(UnitList(Units({'x', 0x00A5, 'y'})), UnitList(text));
}

TEST_F(BufferSupportTest, BackSlashCharacters)
{
    // All 256 byte values are checked, so a fourth introducer would fail.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(c == 0x5C || c == 0xA5 || c == 0x80,
            GBufferSupport::IsBackSlashCharacter(static_cast<unsigned char>(c)))
            << c;
}

// ---- Line ends ----

TEST_F(BufferSupportTest, PlatformLineEndingsForEachFlagCombination)
{
    // CR+LF is one break, LF+CR two.
    const std::string in = "a\nb\r\nc\n\rd\re\r\r\n";
    struct Case {
        bool cr;
        bool lf;
        std::string out;
    };
    // Traced for CR alone: a LF becomes CR; b CR LF becomes one CR; c LF CR becomes two; d CR
    // stays; e CR then CR LF gives two. Result: a\rb\rc\r\rd\re\r\r.
    const Case cases[] = {
        {true, false, "a\rb\rc\r\rd\re\r\r"},
        {false, true, "a\nb\nc\n\nd\ne\n\n"},
        {true, true, "a\r\nb\r\nc\r\n\r\nd\r\ne\r\n\r\n"},
        {false, false, "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cr << c.lf);
        // Every case sets the flags itself, so the order of the cases does not matter.
        GBufferSupport::SetLineEnding(c.cr, c.lf);
        GBuffer bytes = Bytes(in);
        GBufferSupport::ASCIIPlatformLineEndings(bytes);
        EXPECT_EQ(c.out, Text(bytes));
        GBuffer units = UnitsOf(in);
        units += static_cast<unsigned char>('z'); // an odd last byte is dropped
        GBufferSupport::UniPlatformLineEndings(units);
        EXPECT_EQ(UnitList(UnitsOf(c.out)), UnitList(units));
        // Checks that the stray 'z' byte was actually removed and not merely skipped by UnitList.
        EXPECT_EQ(2 * static_cast<int>(c.out.size()), units.GetLength());
    }

    GBuffer sample = Bytes("a\nb\r\nc");
    // The loop ends with both flags false, so CR-only is set again before the last check.
    GBufferSupport::SetLineEnding(true, false);
    GBufferSupport::ASCIIPlatformLineEndings(sample);
    EXPECT_EQ("a\rb\rc", Text(sample));
}

TEST_F(BufferSupportTest, EOLStringFollowsTheLineEndFlags)
{
    for (const LineEnd& end : cLineEnds) {
        SCOPED_TRACE(end.text);
        GBufferSupport::SetLineEnding(end.cr, end.lf);
        const GString eol = GDictUtil::GetEOLString();
        EXPECT_EQ(end.text, Text(eol.GetEncodedBuffer()));
        // The encoding is checked only when the line end is non-empty; the empty string's encoding
        // is left unchecked.
        if (end.text[0] != 0) {
            EXPECT_EQ(GASCIIEncoding::GetInstance(), eol.GetEncoding());
        }
    }
}

TEST_F(BufferSupportTest, HexArrayEscapeFollowsTheLineEndFlags)
{
    // "a\n" as hex text: 61 5c 6e.
    const unsigned char hex[] = {'6', '1', '5', 'c', '6', 'e'};
    for (const LineEnd& end : cLineEnds) {
        SCOPED_TRACE(end.text);
        GBufferSupport::SetLineEnding(end.cr, end.lf);
        GBuffer data;
        // The hex decodes to 'a', backslash, 'n', and the expectation shows that the escape is
        // then expanded to the current line end.
        GHexSupport::SetFromHexArray(hex, sizeof(hex), data);
        EXPECT_EQ(std::string("a") + end.text, Text(data));
    }
}

// ---- Byte order and language tags ----

TEST_F(BufferSupportTest, ByteSwapping)
{
    GBuffer b = Bytes("\x01\x02\x03\x04\x05");
    // Each pair of bytes is swapped and the odd fifth byte is left in place.
    GBufferSupport::SwapUnicodeBytes(b);
    EXPECT_EQ("\x02\x01\x04\x03\x05", Text(b));

    GBuffer one = Bytes("\x01");
    GBufferSupport::SwapUnicodeBytes(one);
    EXPECT_EQ("\x01", Text(one));

    // Borrowed bytes are copied before they are swapped.
    static const char cLiteral[] = "\x00\x41\x00\x42";
    GBuffer big;
    big.SetFromStatic(cLiteral, 4, 5);
    // The bytes are big-endian 'A' and 'B', and the expectation is those units in machine order.
    // cLiteral[0] still being zero afterwards shows the static storage was not written.
    GBufferSupport::SwapBigEndian(big);
    EXPECT_EQ(UnitList(Units({'A', 'B'})), UnitList(big));
    EXPECT_EQ(0, cLiteral[0]);

    GBuffer little = Units({'A', 'B'});
    // Units already writes machine order, and the expected result is the same two units.
    GBufferSupport::SwapLittleEndian(little);
    EXPECT_EQ(UnitList(Units({'A', 'B'})), UnitList(little));
}

TEST_F(BufferSupportTest, RemoveUnicodeLanguageTags)
{
    struct Case {
        const char* name;
        std::vector<unsigned short> in;
        std::vector<unsigned short> out;
    };
    // A tag runs from one 0x1B to the next 0x1B and is removed with both markers, but only the
    // first tag goes. A 0x1B without a partner stays, and a unit whose low byte is 0x1B does not
    // count.
    const Case cases[] = {
        {"leading tag", {0x1B, 'e', 'n', 0x1B, 'H', 'i'}, {'H', 'i'}},
        {"inner tag", {'A', 'B', 0x1B, 'd', 'e', 0x1B, 'C'}, {'A', 'B', 'C'}},
        {"lone escape", {'A', 0x1B, 'B'}, {'A', 0x1B, 'B'}},
        {"only the first tag", {0x1B, 'e', 0x1B, 'x', 0x1B, 'f', 0x1B}, {'x', 0x1B, 'f', 0x1B}},
        {"empty tag", {0x1B, 0x1B}, {}},
        {"a unit ending in 1B is no escape", {0x011B, 'e', 0x011B}, {0x011B, 'e', 0x011B}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer b;
        for (unsigned short u : c.in)
            b += u;
        GBufferSupport::RemoveUnicodeLanguageTags(b);
        EXPECT_EQ(c.out, UnitList(b));
    }
}

// ---- Numbers ----

std::string RealText(double value, bool space = false)
{
    // The buffer starts as "old" so that a result appended to it, instead of replacing it, would
    // show.
    GBuffer out("old");
    GBufferSupport::RealToBuffer(value, out, space);
    return Text(out);
}

TEST_F(BufferSupportTest, RealToBufferGoldenTable)
{
    struct Case {
        double value;
        std::string text;
    };
    // Traced: 0.123456 with five rounded decimals gives 0.12346. 0.000123456789 lies below 0.1, so
    // six digits are kept and cut, giving 0.000123456. 0.999999 rounds to 1 with trailing zeros
    // removed.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-2.0, "-2"},
        {0.123456, "0.12346"},
        {0.000123456789, "0.000123456"},
        {0.05, "0.05"},
        {12345.678, "12345.678"},
        {1e-20, "0"},
        {-1e-20, "0"},
        {-0.0078125, "-0.0078125"},
        // Range boundaries.
        {0.1, "0.1"},
        {9999.99999, "9999.99999"},
        {10000.0, "10000"},
        {1e-16, "0"},
        {0.000004, "0.000004"},
        // Five decimals, rounded; below 0.1 six digits, cut, never carried.
        {0.999999, "1"},
        {3.000004, "3"},
        {0.0999999999, "0.0999999"},
        {0.0123456789, "0.0123456"},
        {-0.0000001, "-0.0000001"},
        {8.881784197001252e-16, "0.000000000000000888178"},
        {1e-10, "0.0000000001"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, RealText(c.value));
        // With the space flag the same text gains exactly one trailing space.
        EXPECT_EQ(c.text + " ", RealText(c.value, true));
    }
}

TEST_F(BufferSupportTest, RealToBufferLargeValuesAreLimited)
{
    char expected[80];
    // The expected text comes from the same printf format on the host, so the test does not
    // hard-code the digits of 1e50; only the ".00000" tail is cut.
    std::snprintf(expected, sizeof(expected), "%1.5lf", 1e50);
    std::string big = expected;
    ASSERT_EQ(".00000", big.substr(big.size() - 6));
    big.resize(big.size() - 6);

    // Every magnitude at or above 1e50, infinity included, prints as 1e50's integer digits, with a
    // minus sign for negative values.
    EXPECT_EQ(big, RealText(1e50));
    EXPECT_EQ(big, RealText(1e60));
    EXPECT_EQ(big, RealText(std::numeric_limits<double>::max()));
    EXPECT_EQ(big, RealText(std::numeric_limits<double>::infinity()));
    EXPECT_EQ("-" + big, RealText(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ("-" + big + " ", RealText(-1e300, true));
    // Values between 10000 and that limit keep their fractional digits.
    EXPECT_EQ("123456.5", RealText(123456.5));
    EXPECT_EQ("-10000.00001", RealText(-10000.00001));
}

TEST_F(BufferSupportTest, FormatStringForReals)
{
    struct Case {
        int decimals;
        const char* format;
    };
    // The decimal count is clamped to 0..99: -1 and INT_MIN give %1.0f, while 100 and INT_MAX give
    // %1.99f.
    const Case cases[] = {{0, "%1.0f"}, {2, "%1.2f"}, {9, "%1.9f"}, {10, "%1.10f"}, {12, "%1.12f"},
        {99, "%1.99f"}, {-1, "%1.0f"}, {INT_MIN, "%1.0f"}, {100, "%1.99f"}, {INT_MAX, "%1.99f"}};
    for (const Case& c : cases) {
        GBuffer out("old");
        GBufferSupport::GenerateFormatStringForReals(c.decimals, out);
        EXPECT_EQ(c.format, Text(out)) << c.decimals;
    }
}

TEST_F(BufferSupportTest, ConvertToPString)
{
    std::string long300;
    // Builds 300 letters cycling a..z, longer than a one-byte length can hold.
    for (int i = 0; i < 300; ++i)
        long300 += static_cast<char>('a' + i % 26);
    struct Case {
        std::string in;
        std::string out;
    };
    // The length byte caps at 0xFF, so 300 and 255 characters both become 255 characters with a
    // 0xFF prefix. An empty input becomes a single zero byte.
    const Case cases[] = {
        {long300, std::string(1, '\xFF') + long300.substr(0, 255)},
        {long300.substr(0, 255), std::string(1, '\xFF') + long300.substr(0, 255)},
        {long300.substr(0, 254), std::string(1, '\xFE') + long300.substr(0, 254)},
        {"abc", std::string("\x03") + "abc"},
        {"", std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        GBuffer b = Bytes(c.in);
        unsigned char* p = GBufferSupport::ConvertToPString(b);
        EXPECT_EQ(c.out, Text(b));
        // The returned pointer is the buffer's own storage, not a separate copy.
        EXPECT_EQ(b.GetBytes(), p);
        EXPECT_EQ(static_cast<unsigned char>(c.out[0]), p[0]);
    }
}

// ---- Separated lists ----

TEST_F(BufferSupportTest, SplitAtSeparatorBytes)
{
    using List = std::vector<std::string>;
    struct Case {
        std::string in;
        std::string separators;
        List kept;
        List dropped;
    };
    // Traced for "a--b--" with true: the splits give a, empty, b, empty, empty (an empty item
    // after the trailing separator). With false the empties go, leaving a and b.
    const Case cases[] = {
        {"a--b--", "-", {"a", "", "b", "", ""}, {"a", "b"}},
        {"a,b;c", ",;", {"a", "b", "c"}, {"a", "b", "c"}},
        {",,", ",", {"", "", ""}, {}},
        {"", ",", {""}, {}},
        // No separators: the whole input is one item, and nothing loops.
        {"a,b", "", {"a,b"}, {"a,b"}},
        {"", "", {""}, {}},
        {"\xFF\x01\xFF", "\xFF", {"", "\x01", ""}, {"\x01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " / " + c.separators);
        GTable<GBuffer> out;
        // The table is pre-filled so that stale contents left by the call would show.
        Fill(out, {"left over"});
        GBufferSupport::SeparatedBufferToBufferTable(Bytes(c.in), Separators(c.separators), out, true);
        EXPECT_EQ(c.kept, Items(out));
        GBufferSupport::SeparatedBufferToBufferTable(Bytes(c.in), Separators(c.separators), out, false);
        EXPECT_EQ(c.dropped, Items(out));
    }

    // The input may be one of the output's own items.
    GTable<GBuffer> table;
    Fill(table, {"x|y|z", "other"});
    // The input aliases table[0], which the call overwrites, so the input must be read first.
    GBufferSupport::SeparatedBufferToBufferTable(table[0], Separators("|"), table, true);
    EXPECT_EQ(List({"x", "y", "z"}), Items(table));
}

TEST_F(BufferSupportTest, JoinWithASeparator)
{
    struct Case {
        std::vector<std::string> items;
        std::string separator;
        std::string out;
    };
    // Items are joined without a trailing separator; an empty table gives an empty buffer, and
    // empty items still get separators between them.
    const Case cases[] = {
        {{"x", "y", "z"}, ", ", "x, y, z"},
        {{}, ", ", ""},
        {{"x"}, ", ", "x"},
        {{"x", "y"}, "", "xy"},
        {{"", ""}, ",", ","},
        {{"", "a", ""}, "--", "--a--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        GTable<GBuffer> table;
        Fill(table, c.items);
        GBuffer out("old");
        GBufferSupport::BufferTableToSeparatedBuffer(table, Bytes(c.separator), out);
        EXPECT_EQ(c.out, Text(out));
    }

    // The output may be the separator itself or one of the items.
    GTable<GBuffer> table;
    Fill(table, {"a", "b"});
    GBuffer separator("+");
    // The output is also the separator argument, and below it is one of the items; both must still
    // give the full join.
    GBufferSupport::BufferTableToSeparatedBuffer(table, separator, separator);
    EXPECT_EQ("a+b", Text(separator));
    GBufferSupport::BufferTableToSeparatedBuffer(table, GBuffer("-"), table[1]);
    EXPECT_EQ("a-b", Text(table[1]));
}

TEST_F(BufferSupportTest, SelfDescribingListRoundTrip)
{
    using List = std::vector<std::string>;
    struct Case {
        List items;
        std::string merged;
        List split;
    };
    // The merged form starts with an escape byte '#' and a separator '|'. Inside items '#' becomes
    // "##" and '|' becomes "#|", so "##||" merges to "#|" + "##" "##" "#|" "#|". An empty table
    // gives no header at all.
    const Case cases[] = {
        {{"a|b", "#"}, "#|a#|b|##", {"a|b", "#"}},
        {{"x", "", "y"}, "#|x||y", {"x", "", "y"}},
        {{"", ""}, "#||", {"", ""}},
        {{"##||"}, "#|#####|#|", {"##||"}},
        {{}, "", {}},
        // Kept as the format has it: a single empty item reads back as none.
        {{""}, "#|", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merged);
        GTable<GBuffer> table;
        Fill(table, c.items);
        GBuffer merged("old");
        GBufferSupport::MergeIntoSeparatedBuffer(table, merged);
        EXPECT_EQ(c.merged, Text(merged));
        GTable<GBuffer> back;
        // Pre-filled again so that SplitSeparatedBuffer must replace, not append.
        Fill(back, {"left over"});
        GBufferSupport::SplitSeparatedBuffer(merged, back);
        EXPECT_EQ(c.split, Items(back));
    }
}

TEST_F(BufferSupportTest, SplitSeparatedBufferReadsItsHeader)
{
    using List = std::vector<std::string>;
    struct Case {
        std::string in;
        List out;
    };
    // The first two bytes name the escape and the separator: "/;a;b/;c" uses '/' and ';', so the
    // escaped ';' stays inside the second item. Inputs shorter than two bytes give no items.
    const Case cases[] = {
        {"/;a;b/;c", {"a", "b;c"}},
        {"#|a#", {"a"}},
        {"#|#", {""}},
        {"#|x", {"x"}},
        {"#|", {}},
        {"#", {}},
        {"", {}},
        {"##a", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        GTable<GBuffer> out;
        GBufferSupport::SplitSeparatedBuffer(Bytes(c.in), out);
        EXPECT_EQ(c.out, Items(out));
    }

    GTable<GBuffer> table;
    Fill(table, {"#|p|q"});
    // The input aliases the table's only item, which the result replaces.
    GBufferSupport::SplitSeparatedBuffer(table[0], table);
    EXPECT_EQ(List({"p", "q"}), Items(table));
}

// ---- Stripping ----

TEST_F(BufferSupportTest, StripWhiteSpaceAndZeros)
{
    struct Case {
        std::string in;
        std::string leading;
        std::string trailing;
    };
    // The stripped set is backspace, tab, LF, VT, CR and space: form feed and NUL stop the
    // stripping.
    const Case cases[] = {
        {"  x y \t", "x y \t", "  x y"},
        {"\b\t\n\v\rx\b\t\n\v\r ", "x\b\t\n\v\r ", "\b\t\n\v\rx"},
        {" \f", "\f", " \f"},
        {std::string("\0x", 2), std::string("\0x", 2), std::string("\0x", 2)},
        {" \t ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        GBuffer b = Bytes(c.in);
        // Each strip returns a reference to the buffer it was given.
        EXPECT_EQ(&b, &GBufferSupport::StripLeadingWhiteSpace(b));
        EXPECT_EQ(c.leading, Text(b));
        b = Bytes(c.in);
        EXPECT_EQ(&b, &GBufferSupport::StripTrailingWhiteSpace(b));
        EXPECT_EQ(c.trailing, Text(b));
    }

    struct ZeroCase {
        std::string in;
        std::string bytes;
        std::string units;
    };
    // In byte mode every trailing zero byte goes. In unit mode only whole zero units go:
    // "A\0\0\0\0" loses two units and keeps "A\0", and an odd-length "AB\0" gives "AB".
    const ZeroCase zeros[] = {
        {std::string("A\0\0\0\0", 5), "A", std::string("A\0", 2)},
        {std::string("\0A\0\0", 4), std::string("\0A", 2), std::string("\0A", 2)},
        {std::string("AB\0", 3), "AB", "AB"},
        {std::string("\0\0", 2), "", ""},
        {"", "", ""},
    };
    for (const ZeroCase& c : zeros) {
        GBuffer b = Bytes(c.in);
        EXPECT_EQ(&b, &GBufferSupport::StripTrailingZeroes(b, false));
        EXPECT_EQ(c.bytes, Text(b));
        b = Bytes(c.in);
        GBufferSupport::StripTrailingZeroes(b, true);
        EXPECT_EQ(c.units, Text(b));
    }
}

// ---- Text ----

TEST_F(BufferSupportTest, GetUnicodeBufferIsComposedUTF16)
{
    const std::vector<unsigned short> cafe = {'c', 'a', 'f', 0x00E9};
    // Mac Roman byte 0x8E, UTF-8 "e" with a combining acute, and UTF-16 'e' U+0301 must all yield
    // the one composed unit U+00E9.
    EXPECT_EQ(cafe, UnitList(GBufferSupport::GetUnicodeBuffer("caf\x8E", GMacRomanEncoding::GetInstance())));
    EXPECT_EQ(cafe,
        UnitList(GBufferSupport::GetUnicodeBuffer(Bytes("cafe\xCC\x81"), GUTF8Encoding::GetInstance())));
    EXPECT_EQ(cafe,
        UnitList(GBufferSupport::GetUnicodeBuffer(
            Units({'c', 'a', 'f', 'e', 0x0301}), GUnicodeEncoding::GetInstance())));
    // With no encoding, bytes are still widened to units, and a null string gives an empty buffer.
    EXPECT_EQ(UnitList(UnitsOf("AB")), UnitList(GBufferSupport::GetUnicodeBuffer("AB", nullptr)));
    EXPECT_EQ(0, GBufferSupport::GetUnicodeBuffer(static_cast<const char*>(nullptr), nullptr).GetLength());
}

// ---- Bits ----

// The bit i of a byte string, counted from the least significant bit of
// byte 0.
int BitAt(const std::string& bytes, long long i)
{
    // Bits are numbered from the least significant bit of byte 0, so i = 9 is bit 1 of byte 1.
    return (static_cast<unsigned char>(bytes[static_cast<size_t>(i / 8)]) >> (i % 8)) & 1;
}

TEST_F(BufferSupportTest, CopyBitBlockCases)
{
    struct Case {
        const char* name;
        std::string src;
        int srcBit;
        int count;
        std::string dst;
        int dstBit;
        std::string out;
    };
    // Traced: 0xAB bits 4..7 hold 0xA, written over the low nibble of 0xFF, giving 0xFA. Three
    // zero bits at bit 2 of 0xFF clear mask 0x1C, giving 0xE3. Writing at bit 24 grows a one-byte
    // destination to four bytes.
    const Case cases[] = {
        {"high nibble to low nibble", "\xAB", 4, 4, "\xFF", 0, "\xFA"},
        {"across a byte boundary", std::string("\xF0\x0F", 2), 4, 8, std::string("\0\0", 2), 4,
            std::string("\xF0\x0F", 2)},
        {"whole bytes", "abcd", 8, 16, "wxyz", 16, "wxbc"},
        {"whole bytes and a tail", "\xFF\xFF\x05", 0, 19, std::string("\0\0\0", 3), 0, "\xFF\xFF\x05"},
        {"count cut at the source's end", "\xFF", 4, 100, "", 0, "\x0F"},
        {"destination grows", "\x01", 0, 1, "\xFF", 24, std::string("\xFF\0\0\x01", 4)},
        {"clears bits", std::string("\0", 1), 0, 3, "\xFF", 2, "\xE3"},
        {"no count", "\xFF", 0, 0, "ab", 0, "ab"},
        {"negative count", "\xFF", 0, -8, "ab", 0, "ab"},
        {"negative source bit", "\xFF", -1, 8, "ab", 0, "ab"},
        {"negative destination bit", "\xFF", 0, 8, "ab", -1, "ab"},
        {"source bit at the end", "\xFF", 8, 1, "ab", 0, "ab"},
        {"empty source", "", 0, 8, "ab", 0, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer dst = Bytes(c.dst);
        GBufferSupport::CopyBitBlock_LBE_LBE(Bytes(c.src), c.srcBit, c.count, dst, c.dstBit);
        EXPECT_EQ(c.out, Text(dst));
    }

    // Bytes between the old end and the target are zero, even when the
    // block held other bytes there before.
    GBuffer dst("\xEE\xEE\xEE\xEE\xEE\xEE\xEE\xEE");
    // Only one byte is kept while the old 0xEE bytes may remain beyond the length; the copy must
    // zero-fill bytes 1..3 anyway.
    dst.SetLength(1);
    GBufferSupport::CopyBitBlock_LBE_LBE(GBuffer("\x01"), 0, 1, dst, 32);
    EXPECT_EQ(std::string("\xEE\0\0\0\x01", 5), Text(dst));

    // Source and destination may be one buffer, also when it grows.
    GBuffer same = Bytes(std::string("\x0F\0", 2));
    // Source and destination are one buffer: 0x0F's eight bits land at bits 12..19, giving byte 1
    // 0xF0 and a new byte 2 of 0x00.
    GBufferSupport::CopyBitBlock_LBE_LBE(same, 0, 8, same, 12);
    EXPECT_EQ(std::string("\x0F\xF0\0", 3), Text(same));
    GBuffer overlap("\x12\x34\x56");
    // The overlapping copy behaves as if the whole source were read before writing: 12 34 shifted
    // one byte gives 12 12 34.
    GBufferSupport::CopyBitBlock_LBE_LBE(overlap, 0, 16, overlap, 8);
    EXPECT_EQ("\x12\x12\x34", Text(overlap));
}

TEST_F(BufferSupportTest, CopyBitBlockMatchesBitByBitModel)
{
    const std::string src = "\x5A\xC3\x96\x0F\xF1";
    const std::string before = "\x33\xCC\x55\xAA";
    for (int srcBit = 0; srcBit < 16; ++srcBit) {
        for (int dstBit = 0; dstBit < 20; dstBit += 3) {
            for (int count = 1; count <= 30; count += 5) {
                GBuffer dst = Bytes(before);
                GBufferSupport::CopyBitBlock_LBE_LBE(Bytes(src), srcBit, count, dst, dstBit);
                const std::string out = Text(dst);
                // The source holds 40 bits, so the copied count is cut at its end.
                const int n = std::min(count, 40 - srcBit);
                // Expected length: the larger of the old length and the byte holding the last
                // written bit, e.g. dstBit 18 and n 26 give (18 + 25) / 8 + 1 = 6.
                const int need = std::max<int>(static_cast<int>(before.size()), (dstBit + n - 1) / 8 + 1);
                ASSERT_EQ(need, static_cast<int>(out.size())) << srcBit << " " << dstBit << " " << count;
                // Bits inside the block come from the source, bits outside keep their old values,
                // and bytes the copy adds are zero.
                for (int i = 0; i < need * 8; ++i) {
                    int expected;
                    if (i >= dstBit && i < dstBit + n)
                        expected = BitAt(src, srcBit + i - dstBit);
                    else
                        expected = i < static_cast<int>(before.size()) * 8 ? BitAt(before, i) : 0;
                    ASSERT_EQ(expected, BitAt(out, i))
                        << "bit " << i << " of " << srcBit << " " << dstBit << " " << count;
                }
            }
        }
    }
}

// ---- Roman numerals ----

int RomanValue(const std::string& roman)
{
    // An unknown letter scores -100000, so any stray character makes the round-trip value wrong.
    auto value = [](char c) {
        switch (c) {
        case 'I':
            return 1;
        case 'V':
            return 5;
        case 'X':
            return 10;
        case 'L':
            return 50;
        case 'C':
            return 100;
        case 'D':
            return 500;
        case 'M':
            return 1000;
        default:
            return -100000;
        }
    };
    int total = 0;
    for (size_t i = 0; i < roman.size(); ++i) {
        const int v = value(roman[i]);
        // A numeral followed by a larger one is subtracted: "XIV" is 10 - 1 + 5 = 14.
        if (i + 1 < roman.size() && value(roman[i + 1]) > v)
            total -= v;
        else
            total += v;
    }
    return total;
}

TEST_F(BufferSupportTest, RomanNumeralTable)
{
    struct Case {
        unsigned int value;
        const char* lower;
    };
    // Past 3999 thousands are simply repeated: 4000 is "mmmm" and 5999 is "mmmmm" followed by
    // "cmxcix".
    const Case cases[] = {{0, ""}, {1, "i"}, {4, "iv"}, {9, "ix"}, {14, "xiv"}, {40, "xl"}, {90, "xc"},
        {400, "cd"}, {900, "cm"}, {1994, "mcmxciv"}, {2024, "mmxxiv"}, {3888, "mmmdccclxxxviii"},
        {3999, "mmmcmxcix"}, {4000, "mmmm"}, {5999, "mmmmmcmxcix"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.lower, Text(GBufferSupport::IntToRomanNumeralLower(c.value))) << c.value;
        std::string upper = c.lower;
        for (char& ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        EXPECT_EQ(upper, Text(GBufferSupport::IntToRomanNumeralUpper(c.value))) << c.value;
    }

    // No upper limit: a thousand is an 'm' however many there are.
    const std::string most = Text(GBufferSupport::IntToRomanNumeralLower(UINT_MAX));
    // UINT_MAX is 4294967295: 4294967 'm's followed by 295 as "ccxcv".
    EXPECT_EQ(std::string(UINT_MAX / 1000, 'm') + "ccxcv", most);
}

TEST_F(BufferSupportTest, RomanNumeralsRoundTripInTheirCanonicalForm)
{
    // The canonical form digit by digit, for comparison with the greedy one.
    const char* const thousands[] = {"", "M", "MM", "MMM"};
    const char* const hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    const char* const ones[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    // The range stops at 3999, so the thousands index never goes past 3.
    for (unsigned int value = 1; value <= 3999; ++value) {
        const std::string upper = Text(GBufferSupport::IntToRomanNumeralUpper(value));
        // Built digit by digit, e.g. 1994 is M + CM + XC + IV.
        const std::string canonical = std::string(thousands[value / 1000]) + hundreds[value / 100 % 10]
            + tens[value / 10 % 10] + ones[value % 10];
        ASSERT_EQ(canonical, upper) << value;
        ASSERT_EQ(static_cast<int>(value), RomanValue(upper)) << upper;
    }
}

// ---- Syntax ----

TEST_F(BufferSupportTest, IsRealTable)
{
    struct Case {
        std::string text;
        bool real;
    };
    // Accepted: an optional sign, digits with at most one point and at least one digit, then
    // optionally e or E with an optional sign and at least one digit. Whitespace, commas, hex,
    // inf, nan and NUL bytes are all rejected, while very long digit runs are allowed.
    const Case cases[] = {
        {"1", true},
        {"-1.5", true},
        {".5", true},
        {"5.", true},
        {"1e10", true},
        {"+2.5E-3", true},
        {"007", true},
        {"-.5e+2", true},
        {"5.e3", true},
        {"", false},
        {".", false},
        {"+", false},
        {"-", false},
        {"e5", false},
        {".e5", false},
        {"1e", false},
        {"1e+", false},
        {"1.2.3", false},
        {" 1", false},
        {"1 ", false},
        {"+-1", false},
        {"1,5", false},
        {"0x10", false},
        {"inf", false},
        {"nan", false},
        {std::string("1\0", 2), false},
        {std::string("1\0x", 3), false},
        {std::string(5000, '9'), true},
        {std::string(5000, '9') + "x", false},
    };
    for (const Case& c : cases) {
        // Long inputs are cut to 40 characters in the trace so the failure message stays readable.
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text);
        EXPECT_EQ(c.real, GBufferSupport::IsReal(Bytes(c.text)));
    }
}

} // namespace
