// The macOS platform encodings over the CoreFoundation stand-in: the
// factory's objects and their identity, the conversions and their statuses,
// glyph names of platform codes, and composition (also as the UTF-16
// encoding reaches it through the installed factory).
#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GSharedObject.h"
#include "GShiftJISEncoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPlatformEncoding.h"
#include "PMacPlatformEncodingFactory.h"

#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The glyph tables and the UTF-16 encoding, as the start-up layer sets them up.
class UnicodeEnvironment : public ::testing::Environment {
public:
    // gtest runs SetUp once before all tests and TearDown once after them, so every test shares
    // one GUnicodeEncoding instance with its glyph tables loaded.
    void SetUp() override
    {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
    }
    void TearDown() override
    {
        GUnicodeEncoding::Finalize();
        GUnicodeEncoding::SetInstance(nullptr);
    }
};

::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new UnicodeEnvironment);

using Values = std::vector<int>;

// Appends each value as one byte; the cast keeps only the low eight bits.
GBuffer Bytes(const Values& bytes)
{
    GBuffer buffer;
    for (int b : bytes)
        buffer += static_cast<unsigned char>(b);
    return buffer;
}

// UTF-16 units in machine byte order.
GBuffer Units(const Values& units)
{
    GBuffer buffer;
    // Each value is appended as one unsigned short, so anything above 0xFFFF keeps only its low
    // sixteen bits.
    for (int u : units)
        buffer += static_cast<unsigned short>(u);
    return buffer;
}

Values BytesOf(const GBuffer& buffer)
{
    return Values(buffer.GetBytes(), buffer.GetBytes() + buffer.GetLength());
}

Values UnitsOf(const GBuffer& buffer)
{
    Values units;
    // Reads two bytes at a time with memcpy, so the buffer need not be aligned. An odd last byte
    // is skipped: for a length of 5 the loop reads at offsets 0 and 2 and stops at 4.
    for (int i = 0; i + 1 < buffer.GetLength(); i += 2) {
        unsigned short unit;
        std::memcpy(&unit, buffer.GetBytes() + i, 2);
        units.push_back(unit);
    }
    return units;
}

// Encodings are told apart in the tests by this description, which ends in the encoding's number.
std::string Description(const GEncoding* encoding)
{
    const GBuffer& text = encoding->GetASCIIDescription();
    return std::string(reinterpret_cast<const char*>(text.GetBytes()), static_cast<size_t>(text.GetLength()));
}

// Selects one of the three encodings the table-driven tests fetch through Get.
enum class Which { cMacRoman, cShiftJIS, cPRC };

// A fresh macOS factory for each test, removed again at the end.
class MacPlatformEncodingTest : public ::testing::Test {
protected:
    MacPlatformEncodingTest()
        : fFactory(new PMacPlatformEncodingFactory)
    {
        // Installing the factory makes GPlatformEncoding::GetInstance and
        // GShiftJISEncoding::GetInstance answer from it; the destructor uninstalls it again.
        GPlatformEncodingFactory::SetInstance(fFactory);
    }
    ~MacPlatformEncodingTest() override { GPlatformEncodingFactory::SetInstance(nullptr); }

    GPlatformEncoding* MacRoman() { return fFactory->GetEncodingForCFStringEncoding(0); }
    GPlatformEncoding* ShiftJIS() { return fFactory->GetShiftJISEncoding(); }
    GPlatformEncoding* PRC() { return fFactory->GetPRCEncoding(); }
    GPlatformEncoding* Get(Which which)
    {
        // Maps the enum to the fixture's accessors, with PRC as the fallback for any other value.
        return which == Which::cMacRoman ? MacRoman() : which == Which::cShiftJIS ? ShiftJIS() : PRC();
    }

    PMacPlatformEncodingFactory* fFactory;
};

TEST_F(MacPlatformEncodingTest, TheFactoryHandsOutOneObjectPerEncoding)
{
    // The factory hands out the same object each time one encoding is asked for. Here the system
    // encoding is number 0, the same object MacRoman() returns.
    GPlatformEncoding* system = GPlatformEncoding::GetInstance();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Description(system), "MacPlatformEncoding_TextEncoding0");
    EXPECT_EQ(GPlatformEncoding::GetInstance(), system);
    EXPECT_EQ(MacRoman(), system);

    GPlatformEncoding* shiftJIS = GShiftJISEncoding::GetInstance();
    ASSERT_NE(shiftJIS, nullptr);
    EXPECT_EQ(Description(shiftJIS), "MacPlatformEncoding_TextEncoding1");
    EXPECT_EQ(GShiftJISEncoding::GetInstance(), shiftJIS);

    GPlatformEncoding* prc = PRC();
    ASSERT_NE(prc, nullptr);
    EXPECT_EQ(Description(prc), "MacPlatformEncoding_TextEncoding1057");
    EXPECT_EQ(PRC(), prc);
    EXPECT_NE(prc, shiftJIS);
}

TEST_F(MacPlatformEncodingTest, TheSystemEncodingSettingSwitchesTheFactorysAnswer)
{
    testsupport::Sandbox sandbox;  // restores the setting at the end
    sandbox.SetEnv("OSTREL_SYSTEM_ENCODING", "0");
    GPlatformEncoding* macRoman = GPlatformEncoding::GetInstance();
    ASSERT_NE(macRoman, nullptr);

    // The cache answers for a number it has seen: the Shift-JIS object
    // itself, whichever way it was asked for first.
    sandbox.SetEnv("OSTREL_SYSTEM_ENCODING", "1");
    // With the setting at "1", the system encoding is the very object ShiftJIS() returns, not a
    // second object for the same number.
    EXPECT_EQ(GPlatformEncoding::GetInstance(), ShiftJIS());

    // The setting is also read in hexadecimal: 0x0421 is 1057, which matches the PRC encoding's
    // description.
    sandbox.SetEnv("OSTREL_SYSTEM_ENCODING", "0x0421");
    GPlatformEncoding* prc = GPlatformEncoding::GetInstance();
    EXPECT_EQ(Description(prc), "MacPlatformEncoding_TextEncoding1057");
    EXPECT_EQ(PRC(), prc);

    // The old objects stay alive and come back.
    sandbox.SetEnv("OSTREL_SYSTEM_ENCODING", "0");
    EXPECT_EQ(GPlatformEncoding::GetInstance(), macRoman);
    EXPECT_EQ(Description(macRoman), "MacPlatformEncoding_TextEncoding0");
}

enum class Direction { cToUnicode, cFromUnicode };

// One conversion case, where input and output hold bytes or UTF-16 units depending on fDirection.
// In these cases, status 1 means everything converted. Status 2 means the output holds only the
// part before the first character that could not be converted. Status 4 means no output at all.
struct ConversionCase {
    const char* fWhat;
    Which fEncoding;
    Direction fDirection;
    Values fInput;  // bytes, or UTF-16 units from Unicode
    Values fOutput;  // UTF-16 units to Unicode, or bytes
    int fStatus;
};

TEST_F(MacPlatformEncodingTest, ConvertsWithoutDefaultCharacters)
{
    const Direction to = Direction::cToUnicode;
    const Direction from = Direction::cFromUnicode;
    // No default character is ever substituted. From Unicode, the output stops at the first
    // character the target lacks: {0x41, 0xE9, 0x4E00, 0x42} to Mac Roman gives {0x41, 0x8E} with
    // status 2, and the later 0x42 is dropped. Malformed bytes give status 4 with empty output
    // even when the text began validly.
    const ConversionCase cases[] = {
        {"hiragana a", Which::cShiftJIS, to, {0x82, 0xA0}, {0x3042}, 1},
        {"hiragana a back", Which::cShiftJIS, from, {0x3042}, {0x82, 0xA0}, 1},
        {"ASCII stays ASCII in Shift-JIS", Which::cShiftJIS, to, {0x5C, 0x7E, 0x41}, {0x5C, 0x7E, 0x41}, 1},
        {"half-width katakana", Which::cShiftJIS, to, {0xB1}, {0xFF71}, 1},
        {"cut double-byte character", Which::cShiftJIS, to, {0x41, 0x82}, {}, 4},
        {"invalid trail byte", Which::cShiftJIS, to, {0x82, 0x20, 0x41}, {}, 4},
        {"Latin and CJK to Mac Roman", Which::cMacRoman, from, {0x41, 0x4E00}, {0x41}, 2},
        {"CJK alone to Mac Roman", Which::cMacRoman, from, {0x4E00}, {}, 4},
        {"cut before a later character", Which::cMacRoman, from, {0x41, 0xE9, 0x4E00, 0x42}, {0x41, 0x8E}, 2},
        {"surrogate pair to Mac Roman", Which::cMacRoman, from, {0x41, 0xD83D, 0xDE00}, {0x41}, 2},
        {"e acute from Mac Roman", Which::cMacRoman, to, {0x8E, 0x41}, {0xE9, 0x41}, 1},
        {"every Mac Roman byte is read", Which::cMacRoman, to, {0xF0, 0xDB}, {0xF8FF, 0x20AC}, 1},
        {"GBK zhongwen", Which::cPRC, to, {0xD6, 0xD0, 0xCE, 0xC4}, {0x4E2D, 0x6587}, 1},
        {"GBK zhongwen back", Which::cPRC, from, {0x4E2D, 0x6587}, {0xD6, 0xD0, 0xCE, 0xC4}, 1},
        {"GBK euro", Which::cPRC, to, {0x80}, {0x20AC}, 1},
        {"hiragana to GBK", Which::cPRC, from, {0x3042, 0x41}, {0xA4, 0xA2, 0x41}, 1},
        {"empty bytes", Which::cShiftJIS, to, {}, {}, 1},
        {"empty units", Which::cPRC, from, {}, {}, 1},
        // Shift-JIS keeps every byte below 0x80 as itself, the controls too.
        {"controls from Shift-JIS", Which::cShiftJIS, to, {0x41, 0x1A, 0x1C, 0x7F, 0x42},
            {0x41, 0x1A, 0x1C, 0x7F, 0x42}, 1},
        {"controls to Shift-JIS", Which::cShiftJIS, from, {0x41, 0x1A, 0x1C, 0x7F, 0x42},
            {0x41, 0x1A, 0x1C, 0x7F, 0x42}, 1},
        // Invisible characters the encoding lacks stop the conversion too.
        {"zero-width space to Mac Roman", Which::cMacRoman, from, {0x41, 0x200B, 0x42}, {0x41}, 2},
        {"byte-order mark to Shift-JIS", Which::cShiftJIS, from, {0x3042, 0xFEFF}, {0x82, 0xA0}, 2},
        {"soft hyphen to GBK", Which::cPRC, from, {0x00AD, 0x41}, {}, 4},
        {"variation selector to Shift-JIS", Which::cShiftJIS, from, {0x8868, 0xFE00}, {0x95, 0x5C}, 2},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        GPlatformEncoding* encoding = Get(c.fEncoding);
        // The output starts non-empty, so each case proves the call replaces the buffer's contents
        // and does not append to them.
        GBuffer out("stale");
        if (c.fDirection == to) {
            EXPECT_EQ(encoding->ConvertTo(Bytes(c.fInput), GUnicodeEncoding::GetInstance(), out), c.fStatus);
            // Output towards Unicode must consist of whole UTF-16 units.
            EXPECT_EQ(out.GetLength() % 2, 0);
            EXPECT_EQ(UnitsOf(out), c.fOutput);
        } else {
            EXPECT_EQ(encoding->ConvertFromUnicode(Units(c.fInput), out), c.fStatus);
            EXPECT_EQ(BytesOf(out), c.fOutput);
        }
    }
}

// The lead bytes are what the system reads: a byte that is no character on
// its own but begins one with a second byte.
TEST_F(MacPlatformEncodingTest, LeadBytesOfTwoByteCharacters)
{
    // Each byte in fLeads must report one trail byte and count as a lead byte; each byte in fAlone
    // must report no trail byte.
    struct Case {
        Which fEncoding;
        Values fLeads;
        Values fAlone;
    } const cases[] = {
        {Which::cMacRoman, {}, {0x00, 0x5C, 0x80, 0x95, 0xA5, 0xFF}},
        {Which::cShiftJIS, {0x81, 0x82, 0x83, 0x95, 0x9F, 0xE0, 0xEA, 0xFA, 0xFC},
            {0x00, 0x22, 0x5C, 0x7F, 0x80, 0xA0, 0xA1, 0xA5, 0xB1, 0xDF, 0xFD, 0xFF}},
        {Which::cPRC, {0x81, 0xA4, 0xB0, 0xD6, 0xFE}, {0x00, 0x22, 0x5C, 0x7F, 0x80, 0xFF}},
    };
    for (const Case& c : cases) {
        GPlatformEncoding* encoding = Get(c.fEncoding);
        SCOPED_TRACE(Description(encoding));
        for (int b : c.fLeads) {
            EXPECT_EQ(encoding->GetTrailByteCount(static_cast<unsigned char>(b)), 1) << b;
            EXPECT_TRUE(encoding->IsLeadByte(static_cast<unsigned char>(b))) << b;
        }
        for (int b : c.fAlone)
            EXPECT_EQ(encoding->GetTrailByteCount(static_cast<unsigned char>(b)), 0) << b;
        // No byte below 0x80 begins a two-byte character in any of them.
        for (int b = 0; b < 0x80; ++b)
            EXPECT_FALSE(encoding->IsLeadByte(static_cast<unsigned char>(b))) << b;
    }
    // Every byte of Mac Roman stands alone.
    for (int b = 0; b < 256; ++b)
        EXPECT_FALSE(MacRoman()->IsLeadByte(static_cast<unsigned char>(b))) << b;
}

TEST_F(MacPlatformEncodingTest, OddOrMisplacedUTF16Input)
{
    GBuffer out("stale");
    // A single byte holds no whole unit, so the call returns status 4 and clears the stale output.
    EXPECT_EQ(MacRoman()->ConvertFromUnicode(Bytes({0x41}), out), 4);
    EXPECT_TRUE(out.IsEmpty());

    // A stray last byte is not a unit: the whole units convert.
    GBuffer odd = Units({0x41, 0x42});
    odd += static_cast<unsigned char>(0x43);
    // The trailing 0x43 is ignored and the two whole units convert with status 1.
    EXPECT_EQ(MacRoman()->ConvertFromUnicode(odd, out), 1);
    EXPECT_EQ(BytesOf(out), Values({0x41, 0x42}));

    // Units that do not start on an even address (borrowed bytes).
    alignas(2) static const char cBytes[] = "\0\x41\0\x42\0";
    GBuffer misaligned;
    misaligned.SetFromStatic(cBytes + 1, 4, 4);
    // Checking the odd address first makes sure this case really reads units from an unaligned
    // start.
    ASSERT_NE(reinterpret_cast<uintptr_t>(misaligned.GetBytes()) % 2, 0u);
    EXPECT_EQ(MacRoman()->ConvertFromUnicode(misaligned, out), 1);
    EXPECT_EQ(out.GetLength(), 2);

    // Converting a buffer onto itself.
    GBuffer same = Units({0x3042, 0x41});
    // Using the same buffer as input and output still gives the full result in both directions.
    EXPECT_EQ(ShiftJIS()->ConvertFromUnicode(same, same), 1);
    EXPECT_EQ(BytesOf(same), Values({0x82, 0xA0, 0x41}));
    EXPECT_EQ(ShiftJIS()->ConvertTo(same, GUnicodeEncoding::GetInstance(), same), 1);
    EXPECT_EQ(UnitsOf(same), Values({0x3042, 0x41}));
}

TEST_F(MacPlatformEncodingTest, GlyphNamesOfPlatformCodes)
{
    struct NameCase {
        const char* fWhat;
        Which fEncoding;
        GCharCode fCode;
        bool fFound;
        const char* fName;
    };
    // A lookup that finds nothing returns false and leaves the name empty, replacing the stale
    // text.
    const NameCase cases[] = {
        // Widths 4 and 3 read more than one character, width 2 reads one.
        {"Shift-JIS double byte", Which::cShiftJIS, GCharCode(0x82A0u, 2), true, "ahiragana"},
        {"Shift-JIS double byte at full width", Which::cShiftJIS, GCharCode(0x82A0u, 4), true, "ahiragana"},
        {"Shift-JIS single byte", Which::cShiftJIS, GCharCode(static_cast<unsigned char>(0x41)), true, "A"},
        {"Mac Roman e acute", Which::cMacRoman, GCharCode(static_cast<unsigned char>(0x8E)), true, "eacute"},
        {"leading zero bytes", Which::cMacRoman, GCharCode(0x41u, 4), true, "A"},
        {"GBK zhong has no glyph name", Which::cPRC, GCharCode(0xD6D0u, 2), false, ""},
        {"cut double byte", Which::cShiftJIS, GCharCode(static_cast<unsigned char>(0x82)), false, ""},
        {"empty code", Which::cMacRoman, GCharCode(), false, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        GPlatformEncoding* encoding = Get(c.fEncoding);
        GBuffer name("stale");
        EXPECT_EQ(encoding->GetGlyphName(c.fCode, name), c.fFound);
        EXPECT_EQ(name, GBuffer(c.fName));
    }
}

TEST_F(MacPlatformEncodingTest, CharCodesOfGlyphNames)
{
    // A two-byte result carries width 2. A glyph the encoding cannot hold, or a name of no glyph,
    // gives an empty code.
    GCharCode code;
    ShiftJIS()->GetCharCode(GBuffer("ahiragana"), code);
    EXPECT_EQ(code, GCharCode(0x82A0u, 2));
    MacRoman()->GetCharCode(GBuffer("eacute"), code);
    EXPECT_EQ(code, GCharCode(static_cast<unsigned char>(0x8E)));
    // A glyph the encoding cannot represent, and a name of no glyph.
    MacRoman()->GetCharCode(GBuffer("ahiragana"), code);
    EXPECT_TRUE(code.IsEmpty());
    ShiftJIS()->GetCharCode(GBuffer("no.such_glyph"), code);
    EXPECT_TRUE(code.IsEmpty());
}

struct CompositionCase {
    const char* fWhat;
    Values fUnits;
    // Chooses form KC when true and form C otherwise.
    bool fCompat;
    Values fComposed;
};

TEST_F(MacPlatformEncodingTest, ComposesToFormsCAndKC)
{
    // Under form C, an e with combining acute becomes 0xE9 and Hangul jamo join into one syllable.
    // Compatibility characters such as the fi ligature or no-break space are replaced only under
    // KC. Surrogates, paired or lone, pass through unchanged.
    const CompositionCase cases[] = {
        {"e and combining acute", {0x65, 0x301}, false, {0xE9}},
        {"fi ligature under C", {0xFB01}, false, {0xFB01}},
        {"fi ligature under KC", {0xFB01}, true, {0x66, 0x69}},
        {"Hangul jamo", {0x1100, 0x1161, 0x41}, false, {0xAC00, 0x41}},
        {"no-break space under KC", {0xA0, 0x41}, true, {0x20, 0x41}},
        {"surrogate pair", {0xD83D, 0xDE00}, false, {0xD83D, 0xDE00}},
        {"lone surrogate kept", {0x41, 0xD800, 0x42}, false, {0x41, 0xD800, 0x42}},
        {"empty", {}, false, {}},
    };
    for (const CompositionCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        GBuffer text = Units(c.fUnits);
        // The text is composed in place and the same buffer is returned. The length check proves
        // the buffer shrinks to exactly the composed units.
        EXPECT_EQ(&MacRoman()->EnsureComposedUnicode(text, c.fCompat), &text);
        EXPECT_EQ(UnitsOf(text), c.fComposed);
        EXPECT_EQ(text.GetLength(), static_cast<int>(2 * c.fComposed.size()));
    }

    // A stray last byte survives composition.
    GBuffer odd = Units({0x65, 0x301});
    odd += static_cast<unsigned char>(0x7A);
    // The Shift-JIS object gives the same composition result as the Mac Roman one.
    ShiftJIS()->EnsureComposedUnicode(odd, false);
    GBuffer expected = Units({0xE9});
    expected += static_cast<unsigned char>(0x7A);
    EXPECT_EQ(odd, expected);
}

TEST_F(MacPlatformEncodingTest, TheUTF16EncodingComposesThroughTheInstalledFactory)
{
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    ASSERT_NE(unicode, nullptr);
    GBuffer text = Units({0x41, 0x65, 0x301});
    // With a factory installed, Normalize composes to form C.
    unicode->Normalize(text);
    EXPECT_EQ(UnitsOf(text), Values({0x41, 0xE9}));

    // Form C only: compatibility characters stay.
    text = Units({0xFB01});
    unicode->EnsureComposedUnicode(text);
    EXPECT_EQ(UnitsOf(text), Values({0xFB01}));

    // Without a factory the text is left as it is.
    GPlatformEncodingFactory::SetInstance(nullptr);
    // Clears the fixture's pointer, because the factory it named is no longer installed.
    fFactory = nullptr;
    text = Units({0x65, 0x301});
    unicode->EnsureComposedUnicode(text);
    EXPECT_EQ(UnitsOf(text), Values({0x65, 0x301}));
}

TEST(MacPlatformEncodingLifetimeTest, CompositionLastsAsLongAsAnyPlatformEncoding)
{
    // An encoding kept alive on its own still composes after another encoding and a whole factory
    // have come and gone. Once the factory is removed, both GetInstance calls return null.
    GSharedObject<PMacPlatformEncoding> kept(new PMacPlatformEncoding(0));
    {
        // Another encoding, and a whole factory with its encodings, come and go.
        GSharedObject<PMacPlatformEncoding> other(new PMacPlatformEncoding(1));
        GPlatformEncodingFactory::SetInstance(new PMacPlatformEncodingFactory);
        ASSERT_NE(GShiftJISEncoding::GetInstance(), nullptr);
        ASSERT_NE(GPlatformEncoding::GetInstance(), nullptr);
        GPlatformEncodingFactory::SetInstance(nullptr);
    }
    EXPECT_EQ(GShiftJISEncoding::GetInstance(), nullptr);
    EXPECT_EQ(GPlatformEncoding::GetInstance(), nullptr);

    GBuffer text = Units({0x65, 0x301});
    kept->EnsureComposedUnicode(text, false);
    EXPECT_EQ(UnitsOf(text), Values({0xE9}));

    // The default constructor takes the system encoding of the moment.
    testsupport::Sandbox sandbox;
    sandbox.SetEnv("OSTREL_SYSTEM_ENCODING", "1");
    // The setting is read at construction: with "1" the new encoding's number is 1.
    GSharedObject<PMacPlatformEncoding> system(new PMacPlatformEncoding);
    EXPECT_EQ(system->GetCFStringEncoding(), 1u);
    EXPECT_EQ(Description(system.Get()), "MacPlatformEncoding_TextEncoding1");
}

}  // namespace
