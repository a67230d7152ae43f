// The encoding protocol and the single-byte encodings: conversions with their
// status, the reverse look-ups that the order of the mappings decides, glyph
// names, and the two-step and glyph-name roads between encodings.
#include "EncodingTestSupport.h"

#include "GCustomEncoding.h"
#include "GEncodingTables.h"
#include "GSimpleEncoding.h"

#include <functional>
#include <map>

using namespace encodingtest;

namespace {

::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

using EncodingGetter = const GEncoding* (*)();

// Cases expect status 1 when every character converts, 2 or 3 (depending on the route) when the
// default character '@' replaced some, and 4 when malformed input stops the conversion.
struct ConversionCase {
    const char* fWhat;
    EncodingGetter fSource;
    EncodingGetter fTarget;
    GBuffer fInput;
    GBuffer fExpected;
    int fStatus;
};

// A WinAnsi 0x81 read as a bullet is written back as 0x95. Of PDFDoc's two division bytes, 0x87 is
// the one written. Each half of a surrogate pair becomes its own '@'.
TEST(EncodingTest, ConversionsThroughTheProtocol)
{
    const ConversionCase cases[] = {
        {"ASCII without NUL..06 and high bytes", ASCII, UTF16, Bytes({0x41, 0x05, 0x80}),
         Units({0x41, '@', '@'}), 2},
        {"ASCII bell", ASCII, UTF16, Bytes({0x07}), Units({0x07}), 1},
        {"WinAnsi bullet byte", WinAnsi, UTF16, Bytes({0x81}), Units({0x2022}), 1},
        {"U+2022 to WinAnsi, the named bullet", UTF16, WinAnsi, Units({0x2022}), Bytes({0x95}), 1},
        {"WinAnsi no-break space is a space", WinAnsi, UTF16, Bytes({0xA0}), Units({0x20}), 1},
        {"space to WinAnsi", UTF16, WinAnsi, Units({0x20}), Bytes({0x20}), 1},
        {"WinAnsi soft hyphen is a hyphen", WinAnsi, UTF16, Bytes({0xAD}), Units({0x2D}), 1},
        {"MacRoman byte without glyph", MacRoman, UTF16, Bytes({0xAD}), Units({'@'}), 2},
        {"MacRoman control characters", MacRoman, UTF16, Bytes({0x01, 0x1F, 0x7F}), Units({0x01, 0x1F, 0x7F}),
         1},
        {"MacRoman NUL", MacRoman, UTF16, Bytes({0x00}), Units({'@'}), 2},
        {"PDFDoc fraction reads as division", PDFDoc, UTF16, Bytes({0x87}), Units({0xF7}), 1},
        {"division to PDFDoc, the lower byte", UTF16, PDFDoc, Units({0xF7}), Bytes({0x87}), 1},
        {"PDFDoc minus reads as hyphen", PDFDoc, UTF16, Bytes({0x8A}), Units({0x2D}), 1},
        {"e acute to MacRoman", UTF16, MacRoman, Units({0xE9}), Bytes({0x8E}), 1},
        {"surrogate pair to MacRoman", UTF16, MacRoman, Units({0xD83D, 0xDE00}), Bytes({'@', '@'}), 2},
        {"U+0000 to MacRoman", UTF16, MacRoman, Units({0x0000}), Bytes({'@'}), 2},
        {"U+0000 to WinAnsi", UTF16, WinAnsi, Units({0x0000}), Bytes({'@'}), 2},
        {"U+0000 to PDFDoc", UTF16, PDFDoc, Units({0x0000}), Bytes({'@'}), 2},
        {"trailing odd byte ignored", UTF16, MacRoman, Bytes({0x41, 0x00, 0x42}), Bytes({0x41}), 1},
        {"one byte of UTF-16", UTF16, WinAnsi, Bytes({0x41}), Bytes({}), 1},
        {"MacRoman to WinAnsi", MacRoman, WinAnsi, Bytes({0x43, 0x8E}), Bytes({0x43, 0xE9}), 1},
        {"Standard quoteright to WinAnsi", Standard, WinAnsi, Bytes({0x27}), Bytes({0x92}), 1},
        // U+2044 is not in PDFDoc, but the glyph "fraction" is.
        {"glyph-name road", Standard, PDFDoc, Bytes({0xA4, 0x41}), Bytes({0x87, 0x41}), 1},
        {"ASCII to UTF-8", ASCII, UTF8, Text("abc"), Text("abc"), 1},
        {"MacRoman to UTF-8", MacRoman, UTF8, Bytes({0x8E}), Bytes({0xC3, 0xA9}), 1},
        {"UTF-8 to MacRoman", UTF8, MacRoman, Bytes({0xC3, 0xA9}), Bytes({0x8E}), 1},
        // A first step that fails: nothing converts, also by glyph names.
        {"malformed UTF-8 to MacRoman", UTF8, MacRoman, Bytes({0x41, 0xC3}), Bytes({}), 4},
        {"UTF-16 to ASCII", UTF16, ASCII, Units({0x41, 0x06, 0xE9}), Bytes({0x41, '@', '@'}), 2},
        {"ASCII to ASCII", ASCII, ASCII, Bytes({0x41, 0x80}), Bytes({0x41, '@'}), 3},
        {"WinAnsi to ASCII", WinAnsi, ASCII, Bytes({0x41, 0xE9}), Bytes({0x41, '@'}), 3},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        // Convert takes the target first and then the source, the reverse of the case's field
        // order.
        const Result result = Convert(c.fTarget(), c.fSource(), c.fInput);
        EXPECT_EQ(BytesOf(result.fOut), BytesOf(c.fExpected));
        EXPECT_EQ(result.fStatus, c.fStatus);
    }
}

// All 64 pairs of the eight encodings are covered. The output starts as "stale" to show that an
// empty input clears it rather than leaving or appending to it.
TEST(EncodingTest, EmptyInputConvertsExactlyEverywhere)
{
    const EncodingGetter all[] = {ASCII, MacRoman, WinAnsi, PDFDoc, Standard, MacExpert, UTF16, UTF8};
    for (EncodingGetter source : all) {
        for (EncodingGetter target : all) {
            SCOPED_TRACE(TextOf(source()->GetASCIIDescription()) + " to " +
                         TextOf(target()->GetASCIIDescription()));
            GBuffer out("stale");
            EXPECT_EQ(target()->ConvertFrom(GBuffer(), source(), out), 1);
            EXPECT_TRUE(out.IsEmpty());
        }
    }
}

// A source that loses characters on its way to UTF-16, with a character
// that has no glyph name, used to come out as an empty text.
TEST(EncodingTest, LossySourceKeepsItsTextWhenGlyphNamesFail)
{
    // 0x8E has no ASCII character, so only it becomes '@', with status 3; the rest of the text
    // survives.
    const Result toMacRoman = Convert(MacRoman(), ASCII(), Text("Caf\x8E"));
    EXPECT_EQ(TextOf(toMacRoman.fOut), "Caf@");
    EXPECT_EQ(toMacRoman.fStatus, 3);

    // Standard 0x80 has no character and no name; 0xA4 converts by its name.
    const Result toPDFDoc = Convert(PDFDoc(), Standard(), Bytes({0xA4, 0x80, 0x41}));
    EXPECT_EQ(BytesOf(toPDFDoc.fOut), (Values{'@', '@', 0x41}));
    EXPECT_EQ(toPDFDoc.fStatus, 2);
}

// fConvert wraps one typed ConvertTo overload with a fixed target, so the cases differ only in
// source and input.
struct TypedCase {
    const char* fWhat;
    std::function<int(const GEncoding*, const GBuffer&, GBuffer&)> fConvert;
    EncodingGetter fSource;
    GBuffer fInput;
    GBuffer fExpected;
    int fStatus;
};

TEST(EncodingTest, TypedConversions)
{
    auto toMacRoman = [](const GEncoding* e, const GBuffer& src, GBuffer& out) {
        return e->ConvertTo(src, GMacRomanEncoding::GetInstance(), out);
    };
    auto toWinAnsi = [](const GEncoding* e, const GBuffer& src, GBuffer& out) {
        return e->ConvertTo(src, GWinAnsiEncoding::GetInstance(), out);
    };
    auto toPDFDoc = [](const GEncoding* e, const GBuffer& src, GBuffer& out) {
        return e->ConvertTo(src, GPDFDocEncoding::GetInstance(), out);
    };
    auto toASCII = [](const GEncoding* e, const GBuffer& src, GBuffer& out) {
        return e->ConvertTo(src, GASCIIEncoding::GetInstance(), out);
    };
    // Passing WinAnsi as a GCustomEncoding pointer selects the overload for custom targets; its
    // cases expect the same bytes as toWinAnsi.
    auto toCustom = [](const GEncoding* e, const GBuffer& src, GBuffer& out) {
        return e->ConvertTo(src, static_cast<const GCustomEncoding*>(GWinAnsiEncoding::GetInstance()), out);
    };
    // U+00A0 fails for MacRoman because 0xCA reads as U+0020, not U+00A0. U+2212 fails for PDFDoc
    // because 0x8A reads as hyphen. The two-step cases show status 3 whichever of the two steps
    // lost the character.
    const TypedCase cases[] = {
        {"U+00E9 to MacRoman", toMacRoman, UTF16, Units({0xE9}), Bytes({0x8E}), 1},
        {"U+00A0 to MacRoman", toMacRoman, UTF16, Units({0xA0}), Bytes({'@'}), 2},
        {"U+2020 to MacRoman", toMacRoman, UTF16, Units({0x2020}), Bytes({0xA0}), 1},
        {"U+2212 to PDFDoc", toPDFDoc, UTF16, Units({0x2212}), Bytes({'@'}), 2},
        {"U+002D to PDFDoc", toPDFDoc, UTF16, Units({0x2D}), Bytes({0x2D}), 1},
        {"U+2022 to WinAnsi", toWinAnsi, UTF16, Units({0x2022}), Bytes({0x95}), 1},
        {"U+0020 to WinAnsi", toWinAnsi, UTF16, Units({0x20}), Bytes({0x20}), 1},
        {"U+20AC to WinAnsi", toWinAnsi, UTF16, Units({0x20AC}), Bytes({0x80}), 1},
        {"U+0000 to WinAnsi", toWinAnsi, UTF16, Units({0x00}), Bytes({'@'}), 2},
        {"control and high units to ASCII", toASCII, UTF16, Units({0x06, 0x07, 0x7F, 0x80}),
         Bytes({'@', 0x07, 0x7F, '@'}), 2},
        {"UTF-16 to a custom target", toCustom, UTF16, Units({0x2022}), Bytes({0x95}), 1},
        // Two steps: the first loses a character, the second is exact.
        {"two steps, 2 then 1", toWinAnsi, ASCII, Bytes({0x41, 0x80}), Bytes({0x41, '@'}), 3},
        {"two steps, 1 then 2", toASCII, MacRoman, Bytes({0x41, 0x8E}), Bytes({0x41, '@'}), 3},
        {"two steps, 1 then 1", toPDFDoc, MacRoman, Bytes({0x8E}), Bytes({0xE9}), 1},
        {"two steps into a custom target", toCustom, MacRoman, Bytes({0xA5}), Bytes({0x95}), 1},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        GBuffer out;
        EXPECT_EQ(c.fConvert(c.fSource(), c.fInput, out), c.fStatus);
        EXPECT_EQ(BytesOf(out), BytesOf(c.fExpected));
    }

    // A first step that fails leaves the output as the caller passed it.
    GBuffer out("kept");
    EXPECT_EQ(toMacRoman(UTF8(), Bytes({0x41, 0xFF}), out), 4);
    EXPECT_EQ(TextOf(out), "kept");
}

// Overriding one conversion must not hide the others: every typed
// conversion stays callable on the concrete types.
TEST(EncodingTest, TypedConversionsThroughTheConcreteTypes)
{
    // out is both the source and the output of the next two calls, so each typed conversion is
    // also run in place. U+00E9 goes MacRoman 0x8E, then WinAnsi 0xE9, then PDFDoc 0xE9.
    const GBuffer e = Units({0xE9});
    GBuffer out;
    EXPECT_EQ(GUnicodeEncoding::GetInstance()->ConvertTo(e, GMacRomanEncoding::GetInstance(), out), 1);
    EXPECT_EQ(BytesOf(out), Values{0x8E});
    EXPECT_EQ(GMacRomanEncoding::GetInstance()->ConvertTo(out, GWinAnsiEncoding::GetInstance(), out), 1);
    EXPECT_EQ(BytesOf(out), Values{0xE9});
    EXPECT_EQ(GWinAnsiEncoding::GetInstance()->ConvertTo(out, GPDFDocEncoding::GetInstance(), out), 1);
    EXPECT_EQ(BytesOf(out), Values{0xE9});
    EXPECT_EQ(GUTF8Encoding::GetInstance()->ConvertTo(Bytes({0xC3, 0xA9}), GASCIIEncoding::GetInstance(), out), 3);
    EXPECT_EQ(BytesOf(out), Values{'@'});
    EXPECT_EQ(GASCIIEncoding::GetInstance()->ConvertTo(Text("A"), GMacRomanEncoding::GetInstance(), out), 1);
    EXPECT_EQ(GStandardEncoding::GetInstance()->ConvertTo(Bytes({0x27}), GWinAnsiEncoding::GetInstance(), out), 1);
    EXPECT_EQ(BytesOf(out), Values{0x92});
    // MacExpert 0x56 is the glyph ff, which has no MacRoman byte, so status 3. The bytes of out
    // are not checked here.
    EXPECT_EQ(GMacExpertEncoding::GetInstance()->ConvertTo(Bytes({0x56}), GMacRomanEncoding::GetInstance(), out), 3);
    const GCustomEncoding* custom = GWinAnsiEncoding::GetInstance();
    EXPECT_EQ(GPDFDocEncoding::GetInstance()->ConvertTo(Bytes({0x87}), custom, out), 1);
    EXPECT_EQ(BytesOf(out), Values{0xF7});
}

// Every byte with a character converts to UTF-16 and back to itself, except
// where an earlier byte holds the same character.
TEST(EncodingTest, EveryByteRoundTrips)
{
    // fComesBackAs maps each byte to the different byte its character is written as. For example,
    // WinAnsi 0x7F reads as U+2022, which is written as 0x95, and 0xCA in MacRoman reads as space
    // and comes back as 0x20.
    struct Table {
        EncodingGetter fEncoding;
        std::map<int, int> fComesBackAs;
    };
    const Table tables[] = {
        {MacRoman, {{0xCA, 0x20}}},
        {WinAnsi,
         {{0x7F, 0x95}, {0x81, 0x95}, {0x8D, 0x95}, {0x8F, 0x95}, {0x90, 0x95}, {0x9D, 0x95}, {0xA0, 0x20},
          {0xAD, 0x2D}}},
        {PDFDoc, {{0x8A, 0x2D}, {0xF7, 0x87}}},
        {Standard, {}},
        {MacExpert, {}},
    };
    for (const Table& table : tables) {
        const auto* encoding = static_cast<const GCustomEncoding*>(table.fEncoding());
        SCOPED_TRACE(TextOf(encoding->GetASCIIDescription()));
        int withCharacter = 0;
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            GBuffer utf16;
            const int status = encoding->ConvertTo(Bytes({b}), GUnicodeEncoding::GetInstance(), utf16);
            // A byte without a character gives a status other than 1 and a single '@' unit, and is
            // not round-tripped.
            if (status != 1) {
                EXPECT_EQ(UnitsOf(utf16), Values{'@'});
                continue;
            }
            ++withCharacter;
            GBuffer back;
            EXPECT_EQ(encoding->ConvertFromUnicode(utf16, back), 1);
            const auto exception = table.fComesBackAs.find(b);
            EXPECT_EQ(BytesOf(back), Values{exception == table.fComesBackAs.end() ? b : exception->second});
        }
        // At least 100 bytes per encoding must carry a character, so the test cannot pass just
        // because every byte failed.
        EXPECT_GT(withCharacter, 100);
    }
}

// The UTF-16 encoding's own table conversions and each table encoding's
// Unicode index must agree on every unit.
TEST(EncodingTest, TypedAndTableConversionsAgreeOnEveryUnit)
{
    // All 65536 units are covered, including U+0000 and the surrogate halves.
    Values all;
    for (int u = 0; u < 0x10000; ++u)
        all.push_back(u);
    const GBuffer units = Units(all);
    struct Pair {
        const GCustomEncoding* fTable;
        std::function<int(GBuffer&)> fTyped;
    };
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    const Pair pairs[] = {
        {GMacRomanEncoding::GetInstance(),
         [&](GBuffer& out) { return unicode->ConvertTo(units, GMacRomanEncoding::GetInstance(), out); }},
        {GWinAnsiEncoding::GetInstance(),
         [&](GBuffer& out) { return unicode->ConvertTo(units, GWinAnsiEncoding::GetInstance(), out); }},
        {GPDFDocEncoding::GetInstance(),
         [&](GBuffer& out) { return unicode->ConvertTo(units, GPDFDocEncoding::GetInstance(), out); }},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(TextOf(pair.fTable->GetASCIIDescription()));
        GBuffer typed;
        GBuffer table;
        // Both routes report 2, since most units have no byte.
        EXPECT_EQ(pair.fTyped(typed), 2);
        EXPECT_EQ(pair.fTable->ConvertFromUnicode(units, table), 2);
        // The output has one byte per unit, so a lost unit is one '@' and both outputs line up
        // byte for byte.
        ASSERT_EQ(typed.GetLength(), 0x10000);
        EXPECT_EQ(BytesOf(typed), BytesOf(table));
    }
}

// A two-byte code such as 0x0041 finds no name in any of these single-byte encodings. WinAnsi 0x7F
// and 0x95 both carry the name bullet.
TEST(EncodingTest, GlyphNamesOfTheTableEncodings)
{
    struct NameCase {
        EncodingGetter fEncoding;
        GCharCode fCode;
        bool fFound;
        const char* fName;
    };
    const NameCase names[] = {
        {WinAnsi, GCharCode(static_cast<unsigned char>(0x7F)), true, "bullet"},
        {WinAnsi, GCharCode(static_cast<unsigned char>(0x95)), true, "bullet"},
        {WinAnsi, GCharCode(static_cast<unsigned short>(0x0041)), false, ""},
        {WinAnsi, GCharCode(static_cast<unsigned char>(0x09)), false, ""},
        {PDFDoc, GCharCode(static_cast<unsigned char>(0x87)), true, "fraction"},
        {MacRoman, GCharCode(static_cast<unsigned char>(0xCA)), true, "space"},
        {MacRoman, GCharCode(static_cast<unsigned char>(0xAD)), false, ""},
        {Standard, GCharCode(static_cast<unsigned char>(0xA4)), true, "fraction"},
        {MacExpert, GCharCode(static_cast<unsigned char>(0x56)), true, "ff"},
        {ASCII, GCharCode(static_cast<unsigned char>(0x41)), true, "A"},
        {ASCII, GCharCode(static_cast<unsigned char>(0x05)), false, ""},
        {ASCII, GCharCode(static_cast<unsigned char>(0xE9)), false, ""},
        {ASCII, GCharCode(static_cast<unsigned short>(0x0041)), false, ""},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(TextOf(c.fEncoding()->GetASCIIDescription()) + " " + std::to_string(unsigned(c.fCode)));
        // "stale" must become empty when no name is found, so a failed look-up clears the name.
        GBuffer name("stale");
        EXPECT_EQ(c.fEncoding()->GetGlyphName(c.fCode, name), c.fFound);
        EXPECT_EQ(TextOf(name), c.fName);
    }

    // The first byte given a name keeps it.
    struct CodeCase {
        EncodingGetter fEncoding;
        const char* fName;
        Values fCode;
    };
    // WinAnsi space and hyphen give 0x20 and 0x2D, not the note-row bytes 0xA0 and 0xAD. PDFDoc
    // fraction gives 0x87.
    const CodeCase codes[] = {
        {WinAnsi, "bullet", {0x95}},
        {WinAnsi, "hyphen", {0x2D}},
        {WinAnsi, "space", {0x20}},
        {MacRoman, "space", {0x20}},
        {PDFDoc, "fraction", {0x87}},
        {Standard, "quoteright", {0x27}},
        {MacExpert, "fi", {0x57}},
        {WinAnsi, "Lslash", {}},
        {ASCII, "A", {0x41}},
        {ASCII, "Euro", {}},
        {ASCII, "eacute", {}},
        {ASCII, "nonexistent", {}},
    };
    for (const CodeCase& c : codes) {
        SCOPED_TRACE(TextOf(c.fEncoding()->GetASCIIDescription()) + " " + c.fName);
        GCharCode code(static_cast<unsigned char>(0xEE));
        c.fEncoding()->GetCharCode(Text(c.fName), code);
        EXPECT_EQ(CodeOf(code), c.fCode);
    }
}

// IsOfType matches the whole description with case taken into account: a lower-case form or an
// extra suffix fails.
TEST(EncodingTest, DescriptionsAndTypes)
{
    const std::pair<EncodingGetter, const char*> descriptions[] = {
        {ASCII, "ASCIIEncoding"},       {Standard, "StandardEncoding"}, {MacRoman, "MacRomanEncoding"},
        {MacExpert, "MacExpertEncoding"}, {WinAnsi, "WinAnsiEncoding"}, {PDFDoc, "PDFDocEncoding"},
        {UTF16, "UnicodeEncoding"},     {UTF8, "UTF-8Encoding"},
    };
    for (const auto& [encoding, description] : descriptions) {
        EXPECT_EQ(TextOf(encoding()->GetASCIIDescription()), description);
        EXPECT_TRUE(encoding()->IsOfType(Text(description)));
    }
    EXPECT_FALSE(WinAnsi()->IsOfType(Text("winansiencoding")));
    EXPECT_FALSE(WinAnsi()->IsOfType(Text("WinAnsiEncodingX")));
}

// The default character is restored before any expectation runs, so a failing check cannot leave
// '?' in place for later tests that expect '@'.
TEST(EncodingTest, DefaultCharacterReplacesLostCharacters)
{
    GEncoding::SetDefaultCharacter('?');
    const Result toUTF16 = Convert(UTF16(), ASCII(), Bytes({0x41, 0x80}));
    const Result toMacRoman = Convert(MacRoman(), UTF16(), Units({0x41, 0x4E00}));
    GEncoding::SetDefaultCharacter('@');
    EXPECT_EQ(UnitsOf(toUTF16.fOut), (Values{0x41, '?'}));
    EXPECT_EQ(BytesOf(toMacRoman.fOut), (Values{0x41, '?'}));
    EXPECT_EQ(GEncoding::GetDefaultCharacter(), '@');
}

// Source and output are the same buffer in both directions, and the result matches a conversion
// into a fresh buffer.
TEST(EncodingTest, ConversionIntoItsOwnSource)
{
    GBuffer text = Bytes({0x41, 0x8E});
    EXPECT_EQ(MacRoman()->ConvertTo(text, GUnicodeEncoding::GetInstance(), text), 1);
    EXPECT_EQ(UnitsOf(text), (Values{0x41, 0xE9}));
    EXPECT_EQ(WinAnsi()->ConvertFrom(text, UTF16(), text), 1);
    EXPECT_EQ(BytesOf(text), (Values{0x41, 0xE9}));
}

// Mappings of a table encoding made by hand.
class SimpleEncodingTest : public ::testing::Test {
protected:
    // Each test gets a fresh, empty GSimpleEncoding described as "Test", owned through
    // GSharedObject.
    SimpleEncodingTest()
        : fEncoding(new GSimpleEncoding(Text("Test")))
    {
    }

    GSharedObject<GSimpleEncoding> fEncoding;
};

// Byte 0x20 tries to take the name "one" and the value 0x31 from 0x10 but gets neither. It is then
// given 0x32, so the units 0x31 and 0x32 write 0x10 and 0x20.
TEST_F(SimpleEncodingTest, FirstMappingOfANameOrValueWins)
{
    fEncoding->AddMapping(0x10, Text("one"), static_cast<unsigned short>(0x31));
    fEncoding->AddMapping(0x20, Text("one"), static_cast<unsigned short>(0x31));
    fEncoding->AddMapping(0x20, static_cast<unsigned short>(0x32));

    GCharCode code;
    fEncoding->GetCharCode(Text("one"), code);
    EXPECT_EQ(CodeOf(code), Values{0x10});
    GBuffer out;
    EXPECT_EQ(fEncoding->ConvertFromUnicode(Units({0x31, 0x32}), out), 1);
    EXPECT_EQ(BytesOf(out), (Values{0x10, 0x20}));
    // The later text replaces the earlier one of the byte.
    EXPECT_EQ(fEncoding->ConvertTo(Bytes({0x20}), GUnicodeEncoding::GetInstance(), out), 1);
    EXPECT_EQ(UnitsOf(out), Values{0x32});
}

TEST_F(SimpleEncodingTest, ForcedEmptyNameAndLongTexts)
{
    // The forced mapping has an empty name and no code, yet counts as a mapping. Its glyph name is
    // found and is empty.
    fEncoding->AddMapping(0x01, GBuffer(), GCharCode(), true);
    EXPECT_TRUE(fEncoding->HasMapping(0x01));
    EXPECT_FALSE(fEncoding->HasMapping(0x02));
    GBuffer name("stale");
    EXPECT_TRUE(fEncoding->GetGlyphName(GCharCode(static_cast<unsigned char>(0x01)), name));
    EXPECT_TRUE(name.IsEmpty());

    // A text of two units converts forward whole but is never found back.
    GCharCode ligature;
    ligature.SetUnicode(Units({0x66, 0x69}));
    fEncoding->AddMapping(0x02, Text("f_i"), ligature, false);
    fEncoding->AddMapping(0x03, static_cast<unsigned short>(0x41));
    GBuffer out;
    // Byte 0x04 has no mapping, so it gives '@' and status 2. The ligature byte expands to the two
    // units 0x66 and 0x69.
    EXPECT_EQ(fEncoding->ConvertTo(Bytes({0x02, 0x03, 0x04}), GUnicodeEncoding::GetInstance(), out), 2);
    EXPECT_EQ(UnitsOf(out), (Values{0x66, 0x69, 0x41, '@'}));
    // No byte maps to 0x66 or 0x69 alone, so each unit becomes '@'.
    EXPECT_EQ(fEncoding->ConvertFromUnicode(Units({0x66, 0x69}), out), 2);
    EXPECT_EQ(BytesOf(out), (Values{'@', '@'}));
}

// SetInstance takes a reference to the new instance and releases the old one. keepBefore keeps the
// old instance alive while it is swapped out, which gives the counts 2 and 1. Swapping back
// reverses them.
TEST(EncodingTest, SingletonsHoldTheirReference)
{
    auto* ascii = new GASCIIEncoding;
    GSharedObject<GASCIIEncoding> keep(ascii);
    GASCIIEncoding* const before = GASCIIEncoding::GetInstance();
    GSharedObject<GASCIIEncoding> keepBefore(before);

    GASCIIEncoding::SetInstance(ascii);
    EXPECT_EQ(GASCIIEncoding::GetInstance(), ascii);
    EXPECT_EQ(ascii->GetRefCount(), 2);
    EXPECT_EQ(before->GetRefCount(), 1);

    GASCIIEncoding::SetInstance(before);
    EXPECT_EQ(ascii->GetRefCount(), 1);
    EXPECT_EQ(before->GetRefCount(), 2);
}

}  // namespace
