/*
 * Checks the CoreFoundation string calls against fixed expectations. It covers decoding bytes of
 * several encodings into UTF-16 units and encoding them back, where a conversion stops, and how a
 * loss byte replaces what does not fit. It also covers small buffers and sub-ranges, C strings,
 * normalization, no-copy ownership, retain counts across threads, comparison by options and
 * locale, and how the system encoding and the current locale follow environment variables. The
 * helpers UnitsOf, MakeString, Decode and Fetch turn strings into plain vectors and back, so each
 * expectation compares a whole sequence. Fetch converts in two passes, counting and then
 * converting, and checks that the passes agree.
 */
#include "PMacCFHolder.h"
#include "Sandbox.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<UInt8>;
using Units = std::vector<UniChar>;

template <typename T>
using CFHolder = PMacCFHolder<T>;

using StringHolder = CFHolder<CFStringRef>;

// Copies every UTF-16 unit, with surrogate halves as separate entries. An empty string gives an
// empty vector.
Units UnitsOf(CFStringRef string)
{
    Units units(static_cast<size_t>(CFStringGetLength(string)));
    CFStringGetCharacters(string, CFRangeMake(0, CFStringGetLength(string)), units.data());
    return units;
}

// Creates a string from the units exactly as given, so unpaired surrogates go in unchanged;
// several tests rely on this. The caller owns the result.
CFStringRef MakeString(const Units& units)
{
    return CFStringCreateWithCharacters(nullptr, units.data(), static_cast<CFIndex>(units.size()));
}

// The final false means the bytes carry no byte-order mark to read. The tests expect null for
// bytes that are not valid in the encoding.
CFStringRef Decode(const Bytes& bytes, CFStringEncoding encoding)
{
    const CFIndex size = static_cast<CFIndex>(bytes.size());
    return CFStringCreateWithBytes(nullptr, bytes.data(), size, encoding, false);
}

// fConverted counts the UTF-16 units consumed, not the bytes written, so a surrogate pair counts
// as 2.
struct Fetched {
    CFIndex fConverted;
    Bytes fBytes;
};

// Counts first, then converts into a buffer of exactly that size, the way
// the framework fetches characters.
Fetched Fetch(CFStringRef string, CFStringEncoding encoding, UInt8 lossByte = 0)
{
    CFRange all = CFRangeMake(0, CFStringGetLength(string));
    CFIndex size = -1;
    // A null buffer with length 0 only measures: size receives the byte count and counted receives
    // the number of units that would convert.
    CFIndex counted = CFStringGetBytes(string, all, encoding, lossByte, false, nullptr, 0, &size);
    // The buffer is exactly size bytes, so the second pass must fit without being cut short.
    Fetched fetched{0, Bytes(static_cast<size_t>(size))};
    CFIndex used = -1;
    fetched.fConverted
        = CFStringGetBytes(string, all, encoding, lossByte, false, fetched.fBytes.data(), size, &used);
    // The two passes must agree on both units and bytes. A mismatch means the measuring pass and
    // the writing pass stop at different places.
    EXPECT_EQ(counted, fetched.fConverted);
    EXPECT_EQ(size, used);
    return fetched;
}

// Reads the bytes as host-order 16-bit units. An odd trailing byte is dropped by the division.
Units MachineUTF16(const Bytes& bytes)
{
    Units units(bytes.size() / 2);
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units;
}

struct ConversionCase {
    const char* fName;
    CFStringEncoding fEncoding;
    Bytes fBytes;
    Units fUnits;
};

// Lets a failing case print as its name instead of as a dump of its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.fName;
}

// Each case must decode its bytes to the listed units and encode those units back to the same
// bytes, so the table checks both directions at once.
const ConversionCase cConversions[] = {
    {"MacRomanAccentAndEuro", kCFStringEncodingMacRoman, {0x41, 0x8E, 0xDB, 0xCA},
     {0x41, 0xE9, 0x20AC, 0xA0}},
    {"MacRomanPrivateUse", kCFStringEncodingMacRoman, {0xF0}, {0xF8FF}},
    {"ShiftJISHiragana", kCFStringEncodingMacJapanese, {0x82, 0xA0}, {0x3042}},
    {"ShiftJISKeepsBackslashAndTilde", kCFStringEncodingMacJapanese, {0x5C, 0x7E}, {0x5C, 0x7E}},
    {"ShiftJISMixed", kCFStringEncodingMacJapanese, {0x61, 0x93, 0xFA, 0x96, 0x7B, 0xB1},
     {0x61, 0x65E5, 0x672C, 0xFF71}},
    {"GBKHanAndEuro", kCFStringEncodingDOSChineseSimplif, {0xD6, 0xD0, 0xCE, 0xC4, 0x80},
     {0x4E2D, 0x6587, 0x20AC}},
    {"UTF8", kCFStringEncodingUTF8, {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80},
     {0x61, 0xE9, 0x20AC, 0xD83D, 0xDE00}},
    {"ASCII", kCFStringEncodingASCII, {0x41, 0x7F}, {0x41, 0x7F}},
    {"WindowsLatin1", kCFStringEncodingWindowsLatin1, {0x80, 0x93, 0xE9}, {0x20AC, 0x201C, 0xE9}},
    {"ISOLatin1", kCFStringEncodingISOLatin1, {0x80, 0xE9, 0xFF}, {0x80, 0xE9, 0xFF}},
    {"UTF16BigEndian", kCFStringEncodingUTF16BE, {0x30, 0x42, 0xD8, 0x3D}, {0x3042, 0xD83D}},
    {"UTF16LittleEndian", kCFStringEncodingUTF16LE, {0x42, 0x30, 0x00, 0xDC}, {0x3042, 0xDC00}},
};

class CFStringConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(CFStringConversionTest, DecodesAndEncodesBack)
{
    const ConversionCase& c = GetParam();
    StringHolder string(Decode(c.fBytes, c.fEncoding));
    ASSERT_NE(string.Get(), nullptr);
    EXPECT_EQ(UnitsOf(string.Get()), c.fUnits);

    Fetched back = Fetch(string.Get(), c.fEncoding);
    // Every unit must convert. The UTF8 case has 10 bytes but 5 units, because its last four bytes
    // become a surrogate pair.
    EXPECT_EQ(back.fConverted, static_cast<CFIndex>(c.fUnits.size()));
    EXPECT_EQ(back.fBytes, c.fBytes);
}

// The test names come from fName, which is why every fName is a unique identifier.
INSTANTIATE_TEST_SUITE_P(Encodings, CFStringConversionTest, ::testing::ValuesIn(cConversions),
                         [](const auto& info) { return std::string(info.param.fName); });

// Decoding all 256 byte values gives 256 units, one per byte, and encoding them back must restore
// every byte in order.
TEST(CFStringTest, MacRomanRoundTripsEveryByte)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<UInt8>(i);
    StringHolder string(Decode(all, kCFStringEncodingMacRoman));
    ASSERT_NE(string.Get(), nullptr);
    ASSERT_EQ(CFStringGetLength(string.Get()), 256);
    Fetched back = Fetch(string.Get(), kCFStringEncodingMacRoman);
    EXPECT_EQ(back.fConverted, 256);
    EXPECT_EQ(back.fBytes, all);
}

// The platform's own byte encodings keep every byte below 0x80 as itself
// (Shift-JIS too: its converter's PC tables move 0x1A, 0x1C and 0x7F).
TEST(CFStringTest, EveryASCIIByteStaysItselfBothWays)
{
    const CFStringEncoding encodings[]
        = {kCFStringEncodingMacRoman, kCFStringEncodingMacJapanese, kCFStringEncodingDOSChineseSimplif};
    for (CFStringEncoding encoding : encodings) {
        SCOPED_TRACE(encoding);
        Bytes all;
        Units units;
        // Each byte is checked alone in both directions, and the same bytes are then gathered into
        // one 128-byte string that is checked as a whole.
        for (int b = 0; b < 0x80; ++b) {
            SCOPED_TRACE(b);
            all.push_back(static_cast<UInt8>(b));
            units.push_back(static_cast<UniChar>(b));
            StringHolder one(Decode({static_cast<UInt8>(b)}, encoding));
            ASSERT_NE(one.Get(), nullptr);
            EXPECT_EQ(UnitsOf(one.Get()), Units{static_cast<UniChar>(b)});
            StringHolder unit(MakeString({static_cast<UniChar>(b)}));
            Fetched back = Fetch(unit.Get(), encoding);
            EXPECT_EQ(back.fConverted, 1);
            EXPECT_EQ(back.fBytes, Bytes{static_cast<UInt8>(b)});
        }
        StringHolder string(Decode(all, encoding));
        ASSERT_NE(string.Get(), nullptr);
        EXPECT_EQ(UnitsOf(string.Get()), units);
        StringHolder text(MakeString(units));
        Fetched back = Fetch(text.Get(), encoding);
        EXPECT_EQ(back.fConverted, 0x80);
        EXPECT_EQ(back.fBytes, all);
    }

    // The three controls amid two-byte characters.
    StringHolder mixed(Decode({0x41, 0x1A, 0x1C, 0x7F, 0x42, 0x95, 0x5C, 0x1A}, kCFStringEncodingMacJapanese));
    ASSERT_NE(mixed.Get(), nullptr);
    // Eight bytes give seven units: 0x95 and 0x5C form one character, so that 0x5C is not read as
    // a unit of its own, while the controls before and after it stay single.
    EXPECT_EQ(UnitsOf(mixed.Get()), (Units{0x41, 0x1A, 0x1C, 0x7F, 0x42, 0x8868, 0x1A}));
    EXPECT_EQ(Fetch(mixed.Get(), kCFStringEncodingMacJapanese).fBytes,
              (Bytes{0x41, 0x1A, 0x1C, 0x7F, 0x42, 0x95, 0x5C, 0x1A}));
}

// The default-ignorable characters (Unicode's Default_Ignorable_Code_Point),
// none of which the byte encodings here have.
struct IgnorableRange {
    // Both ends of the range are inclusive.
    UInt32 fFirst;
    UInt32 fLast;
};

const IgnorableRange cIgnorables[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// Code points above 0xFFFF are split into a surrogate pair. For 0x1D173: v = 0xD173, v >> 10 =
// 0x34 gives 0xD834, and v & 0x3FF = 0x173 gives 0xDD73, so the result is {0x41, 0xD834, 0xDD73,
// 0x42}.
Units WithCharacterBetweenAAndB(UInt32 c)
{
    if (c < 0x10000)
        return {0x41, static_cast<UniChar>(c), 0x42};
    const UInt32 v = c - 0x10000;
    return {0x41, static_cast<UniChar>(0xD800 + (v >> 10)), static_cast<UniChar>(0xDC00 + (v & 0x3FF)), 0x42};
}

TEST(CFStringTest, InvisibleCharactersTheTargetLacksStopTheConversion)
{
    const CFStringEncoding lacking[] = {kCFStringEncodingMacRoman, kCFStringEncodingMacJapanese,
                                        kCFStringEncodingDOSChineseSimplif, kCFStringEncodingASCII};
    // Counts the code points below 0x10000, so the table's BMP part can be checked against a fixed
    // total.
    int bmpCount = 0;
    for (const IgnorableRange& range : cIgnorables) {
        for (UInt32 c = range.fFirst; c <= range.fLast; ++c) {
            SCOPED_TRACE(c);
            bmpCount += c < 0x10000 ? 1 : 0;
            StringHolder string(MakeString(WithCharacterBetweenAAndB(c)));
            for (CFStringEncoding encoding : lacking) {
                SCOPED_TRACE(encoding);
                Fetched fetched = Fetch(string.Get(), encoding);
                // Without a loss byte the conversion stops before the invisible character, so only
                // the 'A' converts.
                EXPECT_EQ(fetched.fConverted, 1);
                EXPECT_EQ(fetched.fBytes, Bytes{0x41});
                // With a loss byte, the character is replaced, not dropped.
                Fetched lossy = Fetch(string.Get(), encoding, '?');
                // With '?' the whole string converts. A surrogate pair counts as 2 units but
                // yields one '?', so the output is always three bytes.
                EXPECT_EQ(lossy.fConverted, CFStringGetLength(string.Get()));
                EXPECT_EQ(lossy.fBytes, (Bytes{0x41, '?', 0x42}));
            }
            // A target that has the character converts it.
            Fetched utf8 = Fetch(string.Get(), kCFStringEncodingUTF8);
            // UTF-8 has every code point, so the full string converts and decodes back to the same
            // units.
            EXPECT_EQ(utf8.fConverted, CFStringGetLength(string.Get()));
            StringHolder back(Decode(utf8.fBytes, kCFStringEncodingUTF8));
            ASSERT_NE(back.Get(), nullptr);
            EXPECT_EQ(UnitsOf(back.Get()), WithCharacterBetweenAAndB(c));
        }
    }
    // The ranges below 0x10000 hold 66 code points: 1+1+1+2+2+5+5+5+16+1+16+1+1+9.
    EXPECT_EQ(bmpCount, 66);
}

TEST(CFStringTest, UTF16IsMachineOrderWithoutByteOrderMark)
{
    // 0xD800 has no trail surrogate. UTF-16 output keeps it as it is, whereas UTF-8 stops before
    // it.
    Units units{0x41, 0x3042, 0xD800};
    StringHolder string(MakeString(units));
    // Three units become six bytes with no mark in front, in the machine's byte order, which
    // MachineUTF16 reads back.
    Fetched fetched = Fetch(string.Get(), kCFStringEncodingUTF16);
    EXPECT_EQ(fetched.fConverted, 3);
    EXPECT_EQ(MachineUTF16(fetched.fBytes), units);

    // Decoding those bytes as Unicode gives the units back, because input without a mark is taken
    // in machine order.
    StringHolder back(Decode(fetched.fBytes, kCFStringEncodingUnicode));
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(UnitsOf(back.Get()), units);
}

TEST(CFStringTest, UTF16ExternalRepresentationUsesByteOrderMark)
{
    const Bytes big{0xFE, 0xFF, 0x00, 0x41};
    const Bytes little{0xFF, 0xFE, 0x41, 0x00};
    for (const Bytes& bytes : {big, little}) {
        // With external representation on, the leading mark is read to choose the byte order and
        // is not kept as a unit.
        StringHolder string(CFStringCreateWithBytes(nullptr, bytes.data(), 4, kCFStringEncodingUTF16, true));
        ASSERT_NE(string.Get(), nullptr);
        EXPECT_EQ(UnitsOf(string.Get()), Units{0x41});
    }

    StringHolder string(MakeString({0x41}));
    UInt8 buffer[8];
    CFIndex used = 0;
    // Asking for external representation puts a mark in front, so one unit converts but four bytes
    // are used.
    EXPECT_EQ(CFStringGetBytes(string.Get(), CFRangeMake(0, 1), kCFStringEncodingUTF16, 0, true, buffer,
                               sizeof buffer, &used),
              1);
    ASSERT_EQ(used, 4);
    // The mark comes first, in machine order like the unit after it.
    EXPECT_EQ(MachineUTF16(Bytes(buffer, buffer + 4)), (Units{0xFEFF, 0x41}));
}

struct InvalidCase {
    const char* fName;
    CFStringEncoding fEncoding;
    Bytes fBytes;
};

void PrintTo(const InvalidCase& c, std::ostream* os)
{
    *os << c.fName;
}

// Each input is cut off inside a character, is malformed for its encoding, or names an unknown
// encoding. Decoding must give null rather than a partial string.
const InvalidCase cInvalidInputs[] = {
    {"ShiftJISLeadByteAtEnd", kCFStringEncodingMacJapanese, {0x41, 0x82}},
    {"ShiftJISUnassigned", kCFStringEncodingMacJapanese, {0x41, 0x80}},
    {"GBKLeadByteAtEnd", kCFStringEncodingDOSChineseSimplif, {0xD6}},
    {"UTF8Truncated", kCFStringEncodingUTF8, {0x41, 0xC3}},
    {"UTF8EncodedSurrogate", kCFStringEncodingUTF8, {0xED, 0xA0, 0x80}},
    {"UTF8Overlong", kCFStringEncodingUTF8, {0xC0, 0xAF}},
    {"ASCIIHighByte", kCFStringEncodingASCII, {0x41, 0x80}},
    {"UTF16OddLength", kCFStringEncodingUTF16, {0x41, 0x00, 0x42}},
    {"UnknownEncoding", 0x9999, {0x41}},
};

class CFStringInvalidInputTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(CFStringInvalidInputTest, GivesNoString)
{
    StringHolder string(Decode(GetParam().fBytes, GetParam().fEncoding));
    EXPECT_EQ(string.Get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CFStringInvalidInputTest, ::testing::ValuesIn(cInvalidInputs),
                         [](const auto& info) { return std::string(info.param.fName); });

TEST(CFStringTest, EmptyInputGivesEmptyString)
{
    // No bytes and length 0 still make a string, of length 0, and fetching it converts nothing.
    StringHolder string(CFStringCreateWithBytes(nullptr, nullptr, 0, kCFStringEncodingMacJapanese, false));
    ASSERT_NE(string.Get(), nullptr);
    EXPECT_EQ(CFStringGetLength(string.Get()), 0);
    EXPECT_EQ(Fetch(string.Get(), kCFStringEncodingMacRoman).fConverted, 0);
}

struct StopCase {
    const char* fName;
    Units fUnits;
    CFStringEncoding fEncoding;
    CFIndex fConverted;
    Bytes fBytes;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.fName;
}

// Each case lists the units that convert and the bytes they make before the first character the
// target lacks. Nothing after that point converts, even characters the target has.
const StopCase cStops[] = {
    {"AfterRepresentablePrefix", {0x41, 0x4E00}, kCFStringEncodingMacRoman, 1, {0x41}},
    {"AtFirstCharacter", {0x4E00}, kCFStringEncodingMacRoman, 0, {}},
    {"NotResumedAfterGap", {0x41, 0x4E00, 0x42}, kCFStringEncodingMacRoman, 1, {0x41}},
    {"BeforeSurrogatePair", {0x41, 0xD83D, 0xDE00}, kCFStringEncodingMacJapanese, 1, {0x41}},
    {"BeforeUnpairedSurrogate", {0x41, 0xD800, 0x42}, kCFStringEncodingUTF8, 1, {0x41}},
    {"BeforeUnpairedSurrogateAtEnd", {0x41, 0xD800}, kCFStringEncodingUTF8, 1, {0x41}},
    {"ShiftJISBeforeHangul", {0x3042, 0xAC00}, kCFStringEncodingMacJapanese, 1, {0x82, 0xA0}},
    {"UnknownEncodingConvertsNothing", {0x41}, 0x9999, 0, {}},
};

class CFStringStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(CFStringStopTest, StopsBeforeFirstUnrepresentableCharacter)
{
    const StopCase& c = GetParam();
    StringHolder string(MakeString(c.fUnits));
    Fetched fetched = Fetch(string.Get(), c.fEncoding);
    EXPECT_EQ(fetched.fConverted, c.fConverted);
    EXPECT_EQ(fetched.fBytes, c.fBytes);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CFStringStopTest, ::testing::ValuesIn(cStops),
                         [](const auto& info) { return std::string(info.param.fName); });

TEST(CFStringTest, LossByteReplacesEachUnrepresentableCharacter)
{
    StringHolder string(MakeString({0x41, 0x4E00, 0x42, 0xD83D, 0xDE00}));
    Fetched fetched = Fetch(string.Get(), kCFStringEncodingMacRoman, '?');
    // All five units count as converted, and the surrogate pair becomes a single '?', which gives
    // four bytes.
    EXPECT_EQ(fetched.fConverted, 5);
    EXPECT_EQ(fetched.fBytes, (Bytes{'A', '?', 'B', '?'}));
}

TEST(CFStringTest, SmallBufferTakesOnlyWholeCharacters)
{
    // fMaxBufLen is the byte limit passed in; fConverted and fUsed are the units taken and the
    // bytes written. In the hiragana case each character needs 2 bytes, so with 3 only the first
    // fits. 'A' followed by a 4-byte pair in UTF-8 needs 5 bytes, so with 4 only 'A' fits.
    struct {
        Units fUnits;
        CFStringEncoding fEncoding;
        CFIndex fMaxBufLen;
        CFIndex fConverted;
        CFIndex fUsed;
    } const cases[] = {
        {{0x3042, 0x3044}, kCFStringEncodingMacJapanese, 3, 1, 2},
        {{0x41, 0xD83D, 0xDE00}, kCFStringEncodingUTF8, 4, 1, 1},
        {{0x41, 0xD83D, 0xDE00}, kCFStringEncodingUTF16, 4, 1, 2},
        {{0x41, 0x42}, kCFStringEncodingMacRoman, 0, 0, 0},
    };
    for (const auto& c : cases) {
        StringHolder string(MakeString(c.fUnits));
        UInt8 buffer[16];
        // 0xEE fills the buffer, so a write past the limit shows up in the byte at index
        // fMaxBufLen.
        std::memset(buffer, 0xEE, sizeof buffer);
        CFIndex used = -1;
        CFRange all = CFRangeMake(0, CFStringGetLength(string.Get()));
        EXPECT_EQ(CFStringGetBytes(string.Get(), all, c.fEncoding, 0, false, buffer, c.fMaxBufLen, &used),
                  c.fConverted);
        EXPECT_EQ(used, c.fUsed);
        EXPECT_EQ(buffer[c.fMaxBufLen], 0xEE) << "wrote past the buffer";
    }
}

TEST(CFStringTest, GetBytesConvertsOnlyTheRange)
{
    StringHolder string(MakeString({0x41, 0x42, 0x43}));
    UInt8 buffer[4] = {};
    CFIndex used = 0;
    const CFStringEncoding ascii = kCFStringEncodingASCII;
    // The range starts at index 1, so only "BC" converts, written from the start of the buffer.
    EXPECT_EQ(CFStringGetBytes(string.Get(), CFRangeMake(1, 2), ascii, 0, false, buffer, 4, &used), 2);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(buffer[0], 'B');
    EXPECT_EQ(buffer[1], 'C');
    // A range past the end converts nothing.
    EXPECT_EQ(CFStringGetBytes(string.Get(), CFRangeMake(2, 2), ascii, 0, false, buffer, 4, &used), 0);
    EXPECT_EQ(used, 0);
}

TEST(CFStringTest, CStringsRoundTripAndRefuseWhatDoesNotFit)
{
    StringHolder string(CFStringCreateWithCString(nullptr, "h\xC3\xA9llo", kCFStringEncodingUTF8));
    ASSERT_NE(string.Get(), nullptr);
    // The two UTF-8 bytes make one unit, so the string is five units long.
    EXPECT_EQ(CFStringGetLength(string.Get()), 5);

    char buffer[8];
    // Seven bytes hold the six UTF-8 bytes and the terminator. MacRoman below needs one byte per
    // character, so six bytes suffice.
    ASSERT_TRUE(CFStringGetCString(string.Get(), buffer, 7, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "h\xC3\xA9llo");
    ASSERT_TRUE(CFStringGetCString(string.Get(), buffer, 6, kCFStringEncodingMacRoman));
    EXPECT_STREQ(buffer, "h\x8Ello");
    // Six bytes are one short for UTF-8, and ASCII has no character for the accented letter even
    // with room to spare, so both calls give false.
    EXPECT_FALSE(CFStringGetCString(string.Get(), buffer, 6, kCFStringEncodingUTF8));
    EXPECT_FALSE(CFStringGetCString(string.Get(), buffer, 8, kCFStringEncodingASCII));

    StringHolder han(MakeString({0x4E00}));
    // A character that MacRoman lacks also makes the call give false.
    EXPECT_FALSE(CFStringGetCString(han.Get(), buffer, 8, kCFStringEncodingMacRoman));
}

struct NormalizationCase {
    const char* fName;
    Units fInput;
    CFStringNormalizationForm fForm;
    Units fExpected;
};

void PrintTo(const NormalizationCase& c, std::ostream* os)
{
    *os << c.fName;
}

// The GrowsBeyondInput case turns one unit into 18, so the output's size cannot be taken from the
// input's.
const NormalizationCase cNormalizations[] = {
    {"ComposesAccent", {0x65, 0x301}, kCFStringNormalizationFormC, {0xE9}},
    {"KeepsLigatureUnderC", {0xFB01}, kCFStringNormalizationFormC, {0xFB01}},
    {"SplitsLigatureUnderKC", {0xFB01}, kCFStringNormalizationFormKC, {0x66, 0x69}},
    {"DecomposesUnderD", {0xE9}, kCFStringNormalizationFormD, {0x65, 0x301}},
    {"SplitsLigatureUnderKD", {0xFB01, 0xE9}, kCFStringNormalizationFormKD, {0x66, 0x69, 0x65, 0x301}},
    {"ReordersMarks", {0x61, 0x301, 0x323}, kCFStringNormalizationFormC, {0x1EA1, 0x301}},
    {"GrowsBeyondInput", {0xFDFA}, kCFStringNormalizationFormKC,
     {0x635, 0x644, 0x649, 0x20, 0x627, 0x644, 0x644, 0x647, 0x20, 0x639, 0x644, 0x64A, 0x647, 0x20, 0x648,
      0x633, 0x644, 0x645}},
    {"KeepsUnpairedSurrogate", {0xD800, 0x65, 0x301}, kCFStringNormalizationFormC, {0xD800, 0xE9}},
};

class CFStringNormalizeTest : public ::testing::TestWithParam<NormalizationCase> {};

TEST_P(CFStringNormalizeTest, GivesTheForm)
{
    const NormalizationCase& c = GetParam();
    const CFIndex length = static_cast<CFIndex>(c.fInput.size());
    // The source borrows c.fInput without copying, and kCFAllocatorNull means the string does not
    // free the units. The vector outlives the holder.
    StringHolder source(
        CFStringCreateWithCharactersNoCopy(nullptr, c.fInput.data(), length, kCFAllocatorNull));
    CFMutableStringRef copy = CFStringCreateMutableCopy(nullptr, 0, source.Get());
    StringHolder holder(copy);
    // Normalizing works on the mutable copy, and the final check shows the borrowed source is
    // untouched.
    CFStringNormalize(copy, c.fForm);
    EXPECT_EQ(UnitsOf(copy), c.fExpected);
    EXPECT_EQ(UnitsOf(source.Get()), c.fInput);
}

INSTANTIATE_TEST_SUITE_P(Forms, CFStringNormalizeTest, ::testing::ValuesIn(cNormalizations),
                         [](const auto& info) { return std::string(info.param.fName); });

TEST(CFStringTest, NormalizeLeavesEmptyAndImmutableStringsAlone)
{
    // An empty mutable string stays empty under normalization.
    CFMutableStringRef empty = CFStringCreateMutable(nullptr, 0);
    StringHolder emptyHolder(empty);
    CFStringNormalize(empty, kCFStringNormalizationFormC);
    EXPECT_EQ(CFStringGetLength(empty), 0);

    StringHolder immutable(MakeString({0x65, 0x301}));
    // The string is immutable, and the test expects normalizing it through the cast to leave its
    // units as they were.
    CFStringNormalize(const_cast<CFMutableStringRef>(immutable.Get()), kCFStringNormalizationFormC);
    EXPECT_EQ(UnitsOf(immutable.Get()), (Units{0x65, 0x301}));
}

TEST(CFStringTest, NoCopyWithNullDeallocatorBorrowsTheUnits)
{
    Units units{0x41, 0x42};
    StringHolder borrowed(CFStringCreateWithCharactersNoCopy(nullptr, units.data(), 2, kCFAllocatorNull));
    // The string's character pointer is the vector's own storage, so the string reads through to
    // the vector.
    EXPECT_EQ(CFStringGetCharactersPtr(borrowed.Get()), units.data());
    StringHolder copy(CFStringCreateMutableCopy(nullptr, 0, borrowed.Get()));

    // After the change the borrowed string sees 'Z', while the copy made earlier keeps 'A'.
    units[0] = 0x5A;
    EXPECT_EQ(CFStringGetCharacterAtIndex(borrowed.Get(), 0), 0x5A);
    EXPECT_EQ(CFStringGetCharacterAtIndex(copy.Get(), 0), 0x41);
}

TEST(CFStringTest, NoCopyWithDefaultDeallocatorFreesTheUnits)
{
    // Left to the string: a leak here fails the test under the leak checker.
    UniChar* units = static_cast<UniChar*>(std::malloc(2 * sizeof(UniChar)));
    units[0] = 0x41;
    units[1] = 0x42;
    // kCFAllocatorDefault hands the malloc'd units to the string, which frees them.
    StringHolder owner(CFStringCreateWithCharactersNoCopy(nullptr, units, 2, kCFAllocatorDefault));
    EXPECT_EQ(UnitsOf(owner.Get()), (Units{0x41, 0x42}));
}

TEST(CFStringTest, RetainAndReleaseCount)
{
    // A freshly created string has a retain count of 1, and CFRetain gives back the same pointer.
    CFStringRef string = MakeString({0x41});
    EXPECT_EQ(CFGetRetainCount(string), 1);
    EXPECT_EQ(CFRetain(string), string);
    EXPECT_EQ(CFGetRetainCount(string), 2);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each run 10000 balanced retain and release pairs at once. The count must
        // end at 2, which shows no update was lost.
        threads.emplace_back([string] {
            for (int i = 0; i < 10000; ++i) {
                CFRetain(string);
                CFRelease(string);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(CFGetRetainCount(string), 2);

    CFRelease(string);
    EXPECT_EQ(CFGetRetainCount(string), 1);
    CFRelease(string);  // the last release frees it; the sanitizer reports a leak otherwise
}

TEST(CFStringTest, ConstantStringsAreSharedAndOutliveRelease)
{
    // Two CFSTR uses of the same literal give the same object.
    CFStringRef a = CFSTR("AppleLanguages");
    CFStringRef b = CFSTR("AppleLanguages");
    EXPECT_EQ(a, b);
    // Two releases on a constant string leave it usable, so its length is still 14.
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(CFStringGetLength(a), 14);
    StringHolder same(CFStringCreateWithCString(nullptr, "AppleLanguages", kCFStringEncodingASCII));
    // A string made at run time from the same characters compares equal, even though it is a
    // different object.
    EXPECT_TRUE(CFEqual(a, same.Get()));
    EXPECT_EQ(CFGetTypeID(a), CFStringGetTypeID());
}

TEST(CFStringTest, AppendToItself)
{
    CFMutableStringRef string = CFStringCreateMutable(nullptr, 0);
    StringHolder holder(string);
    const UniChar ab[] = {0x61, 0x62};
    CFStringAppendCharacters(string, ab, 2);
    // Appending the string to itself doubles "ab" to "abab".
    CFStringAppend(string, string);
    // The source here is the string's own storage; its first unit is appended, giving "ababa".
    CFStringAppendCharacters(string, CFStringGetCharactersPtr(string), 1);
    EXPECT_EQ(UnitsOf(string), (Units{0x61, 0x62, 0x61, 0x62, 0x61}));
}

TEST(CFStringTest, ConvertersWorkOnManyThreadsAtOnce)
{
    // Indices 2, 5, 6 and 0 pick four cases in four different encodings.
    const ConversionCase* const cases[]
        = {&cConversions[2], &cConversions[5], &cConversions[6], &cConversions[0]};
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // (t + i) % 4 starts each thread at a different case, so all four encodings are
                // converted at the same moment.
                const ConversionCase& c = *cases[(t + i) % 4];
                CFStringRef string = Decode(c.fBytes, c.fEncoding);
                // A case counts as a failure if decoding fails, the units differ, or encoding back
                // differs. Each thread has its own slot, so no counter is shared.
                if (!string || UnitsOf(string) != c.fUnits || Fetch(string, c.fEncoding).fBytes != c.fBytes)
                    ++failures[static_cast<size_t>(t)];
                if (string)
                    CFRelease(string);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

class CFStringSettingTest : public testsupport::SandboxTest {};

TEST_F(CFStringSettingTest, SystemEncodingIsMacRomanUnlessSet)
{
    // SetEnv goes through the sandbox, and unsetenv then removes the variable, so the first check
    // sees it unset.
    fSandbox.SetEnv("OSTREL_SYSTEM_ENCODING", "");
    ::unsetenv("OSTREL_SYSTEM_ENCODING");
    // With no setting, the system encoding is MacRoman.
    EXPECT_EQ(CFStringGetSystemEncoding(), kCFStringEncodingMacRoman);

    const struct {
        const char* fValue;
        CFStringEncoding fExpected;
    } cases[] = {
        {"1", kCFStringEncodingMacJapanese},
        {"0x0421", kCFStringEncodingDOSChineseSimplif},
        {"1057", kCFStringEncodingDOSChineseSimplif},
        {"0X08000100", kCFStringEncodingUTF8},
        {"0", kCFStringEncodingMacRoman},
        {"", kCFStringEncodingMacRoman},
        {"abc", kCFStringEncodingMacRoman},
        {"1x", kCFStringEncodingMacRoman},
        {"0x", kCFStringEncodingMacRoman},
        {"99999", kCFStringEncodingMacRoman},
        {"0x100000000", kCFStringEncodingMacRoman},
    };
    // Values are read as decimal, or as hex after 0x or 0X. Since 0x0421 = 4*256 + 2*16 + 1 =
    // 1057, both forms pick the same encoding. Empty, non-numeric, trailing characters, a bare
    // prefix, 99999 and a value over 32 bits all fall back to MacRoman, as does 0.
    for (const auto& c : cases) {
        fSandbox.SetEnv("OSTREL_SYSTEM_ENCODING", c.fValue);
        EXPECT_EQ(CFStringGetSystemEncoding(), c.fExpected) << "setting \"" << c.fValue << "\"";
    }
}

// The identifier is first made into a string, and the caller owns the returned locale.
CFLocaleRef MakeLocale(const char* identifier)
{
    StringHolder name(CFStringCreateWithCString(nullptr, identifier, kCFStringEncodingUTF8));
    return CFLocaleCreate(nullptr, name.Get());
}

struct CompareCase {
    const char* fName;
    Units fA;
    Units fB;
    CFStringCompareFlags fOptions;
    const char* fLocale;  // null: no locale
    CFComparisonResult fExpected;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.fName;
}

// The same letter in decomposed and precomposed form: canonically equal, but with different units.
const Units cDecomposedE{0x65, 0x301};
const Units cComposedE{0xE9};

// Without nonliteral, units are compared one by one, so the decomposed form is less. Without a
// locale 0x61 > 0x42, yet en_US puts 'a' before 'B'. Forced ordering breaks the case-insensitive
// tie by putting 'a' after 'A'. Compared numerically "f2" comes before "f10", but literally '2' >
// '1'.
const CompareCase cCompares[] = {
    {"CanonicalEquivalentsEqualLocalized", cDecomposedE, cComposedE, kCFCompareNonliteral, "en_US",
     kCFCompareEqualTo},
    {"CanonicalEquivalentsEqualNonliteral", cDecomposedE, cComposedE, kCFCompareNonliteral, nullptr,
     kCFCompareEqualTo},
    {"CanonicalEquivalentsDifferLiterally", cDecomposedE, cComposedE, 0, nullptr, kCFCompareLessThan},
    {"CaseIgnored", {0x61, 0x42}, {0x41, 0x62}, kCFCompareCaseInsensitive, "en_US", kCFCompareEqualTo},
    {"CaseIgnoredWithoutLocale", {0x61, 0x42}, {0x41, 0x62}, kCFCompareCaseInsensitive, nullptr,
     kCFCompareEqualTo},
    {"CaseCounts", {0x61}, {0x41}, 0, "en_US", kCFCompareLessThan},
    {"CaseAndCompositionIgnored", cDecomposedE, {0xC9}, kCFCompareCaseInsensitive | kCFCompareNonliteral,
     "en_US", kCFCompareEqualTo},
    {"AccentStillCountsWhenCaseIgnored", {0x65}, cComposedE, kCFCompareCaseInsensitive, "en_US",
     kCFCompareLessThan},
    {"DiacriticsIgnored", {0x65}, cComposedE, kCFCompareDiacriticInsensitive, "en_US", kCFCompareEqualTo},
    {"LocaleOrder", {0x61}, {0x42}, 0, "en_US", kCFCompareLessThan},
    {"UnitOrderWithoutLocale", {0x61}, {0x42}, 0, nullptr, kCFCompareGreaterThan},
    {"AUmlautBeforeZInGerman", {0xE4}, {0x7A}, 0, "de_DE", kCFCompareLessThan},
    {"AUmlautAfterZInSwedish", {0xE4}, {0x7A}, 0, "sv_SE", kCFCompareGreaterThan},
    {"Numerically", {0x66, 0x32}, {0x66, 0x31, 0x30}, kCFCompareNumerically, "en_US", kCFCompareLessThan},
    {"NotNumerically", {0x66, 0x32}, {0x66, 0x31, 0x30}, 0, "en_US", kCFCompareGreaterThan},
    {"ForcedOrderingBreaksTies", {0x61}, {0x41}, kCFCompareCaseInsensitive | kCFCompareForcedOrdering,
     "en_US", kCFCompareGreaterThan},
};

class CFStringCompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CFStringCompareTest, Orders)
{
    const CompareCase& c = GetParam();
    StringHolder a(MakeString(c.fA));
    StringHolder b(MakeString(c.fB));
    // A null fLocale passes no locale to the comparison.
    CFHolder<CFLocaleRef> locale(c.fLocale ? MakeLocale(c.fLocale) : nullptr);
    auto compare = [&](CFStringRef x, CFStringRef y) {
        // The range always covers all of the first string.
        return CFStringCompareWithOptionsAndLocale(x, y, CFRangeMake(0, CFStringGetLength(x)), c.fOptions,
                                                   locale.Get());
    };
    EXPECT_EQ(compare(a.Get(), b.Get()), c.fExpected);
    // Swapped, the answer turns round.
    EXPECT_EQ(compare(b.Get(), a.Get()), -c.fExpected);
}

INSTANTIATE_TEST_SUITE_P(Options, CFStringCompareTest, ::testing::ValuesIn(cCompares),
                         [](const auto& info) { return std::string(info.param.fName); });

TEST(CFStringTest, LocaleIdentifiersAreCanonical)
{
    // Both a hyphen form and a form with an encoding suffix must come back as "de_DE".
    for (const char* identifier : {"de-DE", "de_DE.UTF-8"}) {
        CFHolder<CFLocaleRef> locale(MakeLocale(identifier));
        char canonical[16];
        ASSERT_TRUE(CFStringGetCString(CFLocaleGetIdentifier(locale.Get()), canonical, sizeof canonical,
                                       kCFStringEncodingUTF8));
        EXPECT_STREQ(canonical, "de_DE");
    }
}

TEST(CFStringTest, CompareTakesTheRangeOfTheFirstString)
{
    StringHolder a(MakeString({0x78, 0x61, 0x62, 0x79}));
    StringHolder b(MakeString({0x61, 0x62}));
    // The range picks "ab" out of "xaby" and compares it with all of b. With the full range the
    // longer string is greater.
    EXPECT_EQ(CFStringCompareWithOptions(a.Get(), b.Get(), CFRangeMake(1, 2), 0), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompareWithOptions(a.Get(), b.Get(), CFRangeMake(0, 4), 0), kCFCompareGreaterThan);
}

TEST_F(CFStringSettingTest, LocalizedCompareFollowsTheUsersLocale)
{
    // With LC_ALL and LC_COLLATE empty, LANG decides, and its encoding suffix is dropped from the
    // identifier.
    fSandbox.SetEnv("LC_ALL", "");
    fSandbox.SetEnv("LC_COLLATE", "");
    fSandbox.SetEnv("LANG", "sv_SE.UTF-8");
    CFHolder<CFLocaleRef> current(CFLocaleCopyCurrent());
    char identifier[32];
    ASSERT_TRUE(CFStringGetCString(CFLocaleGetIdentifier(current.Get()), identifier, sizeof identifier,
                                   kCFStringEncodingUTF8));
    EXPECT_STREQ(identifier, "sv_SE");

    StringHolder aUmlaut(MakeString({0xC4}));
    StringHolder z(MakeString({0x7A}));
    const CFStringCompareFlags options
        = kCFCompareNonliteral | kCFCompareLocalized | kCFCompareCaseInsensitive;
    // Under Swedish rules Ä sorts after z.
    EXPECT_EQ(CFStringCompare(aUmlaut.Get(), z.Get(), options), kCFCompareGreaterThan);

    // LC_COLLATE set to German overrides LANG for comparison, so Ä now sorts before z.
    fSandbox.SetEnv("LC_COLLATE", "de_DE.UTF-8");
    EXPECT_EQ(CFStringCompare(aUmlaut.Get(), z.Get(), options), kCFCompareLessThan);

    // LC_ALL set to "C" gives the root locale, whose identifier is empty.
    fSandbox.SetEnv("LC_ALL", "C");
    CFHolder<CFLocaleRef> root(CFLocaleCopyCurrent());
    ASSERT_TRUE(CFStringGetCString(CFLocaleGetIdentifier(root.Get()), identifier, sizeof identifier,
                                   kCFStringEncodingUTF8));
    EXPECT_STREQ(identifier, "");
}

}  // namespace
