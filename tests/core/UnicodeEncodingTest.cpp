// UTF-16 and UTF-8: the UTF-8 decoder's strictness, the encoder, glyph names
// and their preference rule, ligature and variant names, compatibility
// characters, and composition through the platform encoding.
#include "EncodingTestSupport.h"

#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace encodingtest;

namespace {

::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

// fBytes is the UTF-8 input and fUnits the expected UTF-16 units. fStatus is the expected result:
// 1 for a clean decode, 2 when the input holds a NUL, and 4 when decoding stopped at a malformed
// byte.
struct DecodeCase {
    const char* fWhat;
    Values fBytes;
    Values fUnits;
    int fStatus;
};

TEST(UnicodeEncodingTest, DecodesUTF8)
{
    // Traced: C3 A9 carries the bits 00011 and 101001, which make 0xE9; F0 9F 98 80 lies above
    // U+FFFF and comes out as the pair D83D DE00. An encoded surrogate decodes with status 1, but
    // overlong forms, leads C0, C1 and F5 to FF, and values above U+10FFFF are rejected.
    const DecodeCase cases[] = {
        {"ASCII and two bytes", {0x41, 0xC3, 0xA9}, {0x41, 0xE9}, 1},
        {"NUL byte", {0x41, 0x00, 0x42}, {0x41, 0x00, 0x42}, 2},
        {"three bytes", {0xE2, 0x82, 0xAC}, {0x20AC}, 1},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, 1},
        {"highest character", {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}, 1},
        {"byte-order mark", {0xEF, 0xBB, 0xBF, 0x41}, {0xFEFF, 0x41}, 1},
        {"encoded lone surrogate", {0xED, 0xA0, 0xBD}, {0xD83D}, 1},
        {"smallest two-byte form", {0xC2, 0x80}, {0x80}, 1},
        {"smallest three-byte form", {0xE0, 0xA0, 0x80}, {0x800}, 1},
        {"smallest four-byte form", {0xF0, 0x90, 0x80, 0x80}, {0xD800, 0xDC00}, 1},
        // Malformed: decoding stops, what came before stays.
        {"cut two-byte form", {0x41, 0xC3}, {0x41}, 4},
        {"cut three-byte form", {0x41, 0xE2, 0x82}, {0x41}, 4},
        {"cut four-byte form", {0xF0, 0x9F, 0x98}, {}, 4},
        {"stray continuation", {0x41, 0x80, 0x42}, {0x41}, 4},
        {"lead without continuation", {0xC3, 0x41}, {}, 4},
        {"overlong NUL", {0xC0, 0x80}, {}, 4},
        {"overlong slash", {0x61, 0xC0, 0xAF}, {0x61}, 4},
        {"overlong dot", {0xC0, 0xAE}, {}, 4},
        {"overlong two-byte lead C1", {0xC1, 0xBF}, {}, 4},
        {"overlong three-byte form", {0xE0, 0x9F, 0xBF}, {}, 4},
        {"overlong three-byte NUL", {0xE0, 0x80, 0x80}, {}, 4},
        {"overlong four-byte form", {0xF0, 0x8F, 0xBF, 0xBF}, {}, 4},
        {"overlong four-byte NUL", {0xF0, 0x80, 0x80, 0x80}, {}, 4},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {}, 4},
        {"lead F5", {0xF5, 0x80, 0x80, 0x80}, {}, 4},
        {"lead F7", {0x41, 0xF7, 0xBF, 0xBF, 0xBF}, {0x41}, 4},
        {"lead F8", {0xF8, 0x88, 0x80, 0x80, 0x80}, {}, 4},
        {"lead FF", {0xFF}, {}, 4},
        {"NUL then malformed", {0x00, 0xFF}, {0x00}, 4},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        // Convert takes the target encoding first, then the source encoding.
        const Result result = Convert(UTF16(), UTF8(), Bytes(c.fBytes));
        EXPECT_EQ(UnitsOf(result.fOut), c.fUnits);
        EXPECT_EQ(result.fStatus, c.fStatus);
    }
}

// Long ASCII runs take a faster path: faults inside and after it must still
// be seen where they are.
TEST(UnicodeEncodingTest, DecodesLongRunsWithFaultsAnywhere)
{
    for (size_t at = 0; at < 40; ++at) {
        for (int fault : {0x00, 0x80, 0xC0, 0xC3}) {
            SCOPED_TRACE("fault " + std::to_string(fault) + " at " + std::to_string(at));
            Values bytes(40, 'x');
            bytes[at] = fault;
            Values units(bytes.begin(), bytes.begin() + at);
            // Any fault other than a zero byte ends the output at its position: 0x80 is a stray
            // continuation, 0xC0 starts an overlong form, and 0xC3 is followed by an x. A zero
            // byte is decoded and only raises the status to 2, so all 40 units come out.
            int status = 4;
            if (fault == 0x00) {
                units = Values(bytes.begin(), bytes.end());
                status = 2;
            }
            const Result result = Convert(UTF16(), UTF8(), Bytes(bytes));
            EXPECT_EQ(UnitsOf(result.fOut), units);
            EXPECT_EQ(result.fStatus, status);
        }
    }
}

// Status 1 is the default; only the cases that replace a unit set it to 2.
struct EncodeCase {
    const char* fWhat;
    Values fUnits;
    Values fBytes;
    int fStatus = 1;
};

TEST(UnicodeEncodingTest, EncodesUTF8)
{
    // Each surrogate without its partner becomes EF BF BD, the UTF-8 form of U+FFFD, and the
    // status turns 2. D83D followed by DE00 combine into one four-byte sequence; in reverse order
    // neither half pairs, giving two replacements.
    const EncodeCase cases[] = {
        {"ASCII", {0x41, 0x7F}, {0x41, 0x7F}},
        {"NUL", {0x00}, {0x00}},
        {"two bytes", {0xE9, 0x7FF}, {0xC3, 0xA9, 0xDF, 0xBF}},
        {"three bytes", {0x800, 0x20AC, 0xFFFF}, {0xE0, 0xA0, 0x80, 0xE2, 0x82, 0xAC, 0xEF, 0xBF, 0xBF}},
        {"surrogate pair", {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
        {"highest pair", {0xDBFF, 0xDFFF}, {0xF4, 0x8F, 0xBF, 0xBF}},
        {"lone high surrogate", {0xD83D}, {0xEF, 0xBF, 0xBD}, 2},
        {"high surrogate before a letter", {0xD83D, 0x41}, {0xEF, 0xBF, 0xBD, 0x41}, 2},
        {"lone low surrogate", {0xDE00}, {0xEF, 0xBF, 0xBD}, 2},
        {"pair in reverse", {0xDE00, 0xD83D}, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}, 2},
        {"no byte-order mark added", {0xFEFF}, {0xEF, 0xBB, 0xBF}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        const Result result = Convert(UTF8(), UTF16(), Units(c.fUnits));
        EXPECT_EQ(BytesOf(result.fOut), c.fBytes);
        EXPECT_EQ(result.fStatus, c.fStatus);
    }

    // A trailing odd byte is no unit.
    GBuffer odd = Units({0x41});
    odd += static_cast<unsigned char>(0x42);
    EXPECT_EQ(BytesOf(Convert(UTF8(), UTF16(), odd).fOut), Values{0x41});
}

TEST(UnicodeEncodingTest, EncodesLongRunsWithOtherCharactersAnywhere)
{
    // The expected bytes are built by encoding the odd unit on its own and splicing the result
    // between the runs of x that come before and after it.
    for (size_t at = 0; at < 24; ++at) {
        for (int other : {0x00, 0x80, 0x20AC, 0xD83D}) {
            SCOPED_TRACE("unit " + std::to_string(other) + " at " + std::to_string(at));
            Values units(24, 'x');
            units[at] = other;
            Values bytes(units.begin(), units.begin() + at);
            const Values encoded = BytesOf(Convert(UTF8(), UTF16(), Units({other})).fOut);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            bytes.insert(bytes.end(), units.size() - at - 1, 'x');
            EXPECT_EQ(BytesOf(Convert(UTF8(), UTF16(), Units(units)).fOut), bytes);
        }
    }
}

// Whatever well-formed UTF-16 the framework holds comes back from UTF-8
// unchanged; a surrogate without its partner comes back as U+FFFD, and the
// way there is reported as not exact.
TEST(UnicodeEncodingTest, UTF16RoundTripsThroughUTF8)
{
    // A fixed seed repeats the same 200 texts on every run, so a failing round number always
    // points at the same input.
    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int round = 0; round < 200; ++round) {
        Values units;
        const int length = round % 50;
        for (int i = 0; i < length; ++i) {
            // Kinds 0 and 1 add a proper surrogate pair, kinds 2 to 4 add ASCII from 1 to 0x7F,
            // and the rest add any unit at all, which can be a lone surrogate or zero.
            switch (kind(random)) {
            case 0:
            case 1:
                units.push_back(0xD800 + unit(random) % 0x400);
                units.push_back(0xDC00 + unit(random) % 0x400);
                break;
            case 2:
            case 3:
            case 4:
                units.push_back(0x01 + unit(random) % 0x7F);
                break;
            default:
                units.push_back(unit(random));
            }
        }
        // The expectation keeps each high surrogate that is directly followed by a low one and
        // replaces every other surrogate by U+FFFD.
        Values expected;
        for (size_t i = 0; i < units.size(); ++i) {
            const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
            const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
            if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                expected.push_back(units[i]);
                expected.push_back(units[++i]);
            } else {
                expected.push_back(high || low ? 0xFFFD : units[i]);
            }
        }
        const Result utf8 = Convert(UTF8(), UTF16(), Units(units));
        // Encoding is exact, with status 1, precisely when no unit had to be replaced.
        ASSERT_EQ(utf8.fStatus, expected == units ? 1 : 2) << "round " << round;
        const Result back = Convert(UTF16(), UTF8(), utf8.fOut);
        const bool hasNul = std::find(units.begin(), units.end(), 0) != units.end();
        // Decoding back reports 2 whenever the text holds a zero unit, though the zero itself
        // comes through.
        EXPECT_EQ(back.fStatus, hasNul ? 2 : 1);
        ASSERT_EQ(UnitsOf(back.fOut), expected) << "round " << round;
    }
}

TEST(UnicodeEncodingTest, UTF8ThroughThePivot)
{
    // UTF-8 to UTF-8 still decodes the input first, and a malformed input leaves no output at all,
    // whereas decoding the same bytes to UTF-16 kept the 0x41.
    const Result malformed = Convert(UTF8(), UTF8(), Bytes({0x41, 0xC3}));
    EXPECT_TRUE(malformed.fOut.IsEmpty());
    EXPECT_EQ(malformed.fStatus, 4);

    const Result nul = Convert(UTF8(), UTF8(), Bytes({0x41, 0x00, 0xC3, 0xA9}));
    EXPECT_EQ(BytesOf(nul.fOut), (Values{0x41, 0x00, 0xC3, 0xA9}));
    EXPECT_EQ(nul.fStatus, 2);

    // The second byte comes out as '@', and the status marks the result as inexact.
    const Result fromMacRoman = Convert(UTF8(), MacRoman(), Bytes({0x8E, 0xAD}));
    EXPECT_EQ(BytesOf(fromMacRoman.fOut), (Values{0xC3, 0xA9, '@'}));
    EXPECT_EQ(fromMacRoman.fStatus, 2);
}

TEST(UnicodeEncodingTest, GlyphNamesOfUnicodeValues)
{
    struct Case {
        GCharCode fCode;
        bool fFound;
        const char* fName;
    };
    // A two-byte and a one-byte code for 0x41 both find "A"; a three-byte code and an empty code
    // find no name.
    const Case cases[] = {
        {GCharCode(static_cast<unsigned short>(0x0041)), true, "A"},
        {GCharCode(static_cast<unsigned char>(0x41)), true, "A"},
        // Of two glyph-list names the shorter; the earlier on a tie.
        {GCharCode(static_cast<unsigned short>(0x00A0)), true, "nbspace"},
        {GCharCode(static_cast<unsigned short>(0x2701)), true, "UPPER BLADE SCISSORS"},
        // A dingbat that the glyph list names keeps that name first.
        {GCharCode(static_cast<unsigned short>(0x2192)), true, "arrowright"},
        {GCharCode(static_cast<unsigned short>(0xE000)), false, ""},
        {GCharCode(static_cast<unsigned short>(0x0000)), false, ""},
        {GCharCode(0x004142u, 3), false, ""},
        {GCharCode(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        // The name starts out non-empty to show that a failed look-up empties it.
        GBuffer name("stale");
        EXPECT_EQ(UTF16()->GetGlyphName(c.fCode, name), c.fFound);
        EXPECT_EQ(TextOf(name), c.fName);
    }
}

TEST(UnicodeEncodingTest, GlyphNameTablesPutThePreferredNameFirst)
{
    struct Case {
        unsigned short fValue;
        std::vector<std::string> fNames;
    };
    // Each list shows the names for one value in the order the table gives them, with the
    // preferred name first; an unlisted value gives an empty table.
    const Case cases[] = {
        {0x2701, {"UPPER BLADE SCISSORS", "a1"}},
        {0x00A0, {"nbspace", "nonbreakingspace"}},
        {0x0041, {"A"}},
        {0xE000, {}},
    };
    const auto* unicode = GUnicodeEncoding::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fValue);
        GTable<GBuffer> names;
        unicode->GetGlyphNameTable(GCharCode(c.fValue), names);
        std::vector<std::string> texts;
        for (const GBuffer& name : names)
            texts.push_back(TextOf(name));
        EXPECT_EQ(texts, c.fNames);
    }

    // The rule over the whole list: the first name is never a dingbat number
    // name while the value has another, and no later name of the same kind
    // is shorter.
    auto isNumberName = [](const std::string& name) {
        // A number name is "a" followed by digits that reprint unchanged: "a1" qualifies, but
        // "a01" reprints as "a1", and "aring" reprints as "a0".
        if (name.size() < 2 || name[0] != 'a')
            return false;
        return std::to_string(std::atoi(name.c_str() + 1)) == name.substr(1);
    };
    int tables = 0;
    // Only values with two or more names are checked, and the final count shows that the scan
    // actually met such tables.
    for (int u = 1; u < 0x10000; ++u) {
        GTable<GBuffer> names;
        unicode->GetGlyphNameTable(GCharCode(static_cast<unsigned short>(u)), names);
        if (names.GetCount() < 2)
            continue;
        ++tables;
        const std::string first = TextOf(names[0]);
        for (int i = 1; i < names.GetCount(); ++i) {
            const std::string other = TextOf(names[i]);
            if (isNumberName(first)) {
                EXPECT_TRUE(isNumberName(other)) << first << " before " << other;
            }
            // Lengths are compared only between names of the same kind, so a short number name
            // does not rule out a longer descriptive one.
            if (isNumberName(first) == isNumberName(other)) {
                EXPECT_LE(first.size(), other.size()) << first << " before " << other;
            }
        }
    }
    EXPECT_GT(tables, 500);
}

TEST(UnicodeEncodingTest, CodesOfGlyphNames)
{
    struct Case {
        std::string fName;
        Values fCode;
    };
    // 131 pieces of one letter each; at two bytes per piece that makes 262 bytes, more than a code
    // holds, so the look-up gives nothing.
    std::string manyPieces = "A";
    for (int i = 0; i < 130; ++i)
        manyPieces += "_A";
    // Pieces joined by underscores are looked up one by one, unless the whole name has a ligature
    // code of its own, as f_f_i does. Stray underscores are skipped, a suffix after a dot is
    // dropped, and a name that starts with a dot, like the uni and u forms, yields nothing.
    const Case cases[] = {
        {"Euro", {0x20, 0xAC}},
        {"A", {0x00, 0x41}},
        {"a1", {0x27, 0x01}},
        {"UPPER BLADE SCISSORS", {0x27, 0x01}},
        {"f_f_i", {0xFB, 0x03}},
        {"T_h", {0x00, 0x54, 0x00, 0x68}},
        {"_T__h_", {0x00, 0x54, 0x00, 0x68}},
        {"T_nonexistent", {}},
        {"A.sc", {0x00, 0x41}},
        {"one.oldstyle", {0x00, 0x31}},
        {"T_h.alt", {0x00, 0x54, 0x00, 0x68}},
        {".notdef", {}},
        {".A", {}},
        {"uni0041", {}},
        {"u0041", {}},
        {"_", {}},
        {"", {}},
        // A code holds 255 bytes at most.
        {manyPieces, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        // The code starts out as a one-byte 0xEE, so each case also shows that a failed look-up
        // empties it.
        GCharCode code(static_cast<unsigned char>(0xEE));
        UTF16()->GetCharCode(GBuffer(c.fName.c_str()), code);
        EXPECT_EQ(CodeOf(code), c.fCode);
    }

    GCharCode ligature;
    GUnicodeEncoding::GetInstance()->GetLigatureCharCode(Text("f_i"), ligature);
    EXPECT_EQ(CodeOf(ligature), (Values{0xFB, 0x01}));
    // A ligature is only found from its underscore-joined name; "fi" gives an empty code.
    GUnicodeEncoding::GetInstance()->GetLigatureCharCode(Text("fi"), ligature);
    EXPECT_TRUE(ligature.IsEmpty());
    ASSERT_NE(GUnicodeEncoding::GetInstance()->GetCharCodes(), nullptr);
    EXPECT_EQ(GUnicodeEncoding::GetInstance()->GetCharCodes()->GetCount(), 4574);
}

TEST(UnicodeEncodingTest, GlyphNamesOfUTF8Codes)
{
    GBuffer name;
    // C3 A9 has a name; an overlong C0 80 is refused and empties the name, and the four-byte form
    // finds none.
    EXPECT_TRUE(UTF8()->GetGlyphName(GCharCode(Bytes({0xC3, 0xA9})), name));
    EXPECT_EQ(TextOf(name), "eacute");
    EXPECT_FALSE(UTF8()->GetGlyphName(GCharCode(Bytes({0xC0, 0x80})), name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(UTF8()->GetGlyphName(GCharCode(Bytes({0xF0, 0x9F, 0x98, 0x80})), name));

    GCharCode code;
    UTF8()->GetCharCode(Text("eacute"), code);
    EXPECT_EQ(CodeOf(code), (Values{0xC3, 0xA9}));
    UTF8()->GetCharCode(Text("Euro"), code);
    EXPECT_EQ(CodeOf(code), (Values{0xE2, 0x82, 0xAC}));
    // In UTF-8 a name of several pieces gives an empty code, while UTF-16 gives one unit for each
    // piece.
    UTF8()->GetCharCode(Text("T_h"), code);
    EXPECT_TRUE(code.IsEmpty());
}

TEST(UnicodeEncodingTest, CompatibilityCharacters)
{
    struct Case {
        GCharCode fCode;
        bool fFound;
        Values fCompat;
    };
    // When no compatibility character is found, the output keeps its preset 0xEE; GetCompatChar
    // does not empty it, unlike GetCharCode. A three-byte code is never looked up.
    const Case cases[] = {
        {GCharCode(static_cast<unsigned short>(0x2163)), false, {0xEE}},
        {GCharCode(static_cast<unsigned short>(0x2164)), true, {0x00, 0x56}},
        {GCharCode(static_cast<unsigned short>(0x00AD)), true, {0x00, 0x2D}},
        {GCharCode(static_cast<unsigned short>(0x00A0)), true, {0x00, 0x20}},
        {GCharCode(static_cast<unsigned short>(0x00B5)), true, {0x03, 0xBC}},
        {GCharCode(0x0000A0u, 3), false, {0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(unsigned(c.fCode));
        GCharCode compat(static_cast<unsigned char>(0xEE));
        EXPECT_EQ(GUnicodeEncoding::GetInstance()->GetCompatChar(c.fCode, compat), c.fFound);
        EXPECT_EQ(CodeOf(compat), c.fCompat);
    }
}

TEST(UnicodeEncodingTest, LengthsOfZeroTerminatedTexts)
{
    // GetLength counts bytes up to the first zero unit: the two units before it give 4.
    const GBuffer units = Units({0x41, 0x42, 0x00, 0x43});
    EXPECT_EQ(UTF16()->GetLength(units.GetBytes()), 4);
    // A zero byte inside a unit does not end the text.
    const GBuffer high = Units({0x4E00, 0x00});
    EXPECT_EQ(UTF16()->GetLength(high.GetBytes()), 2);
    EXPECT_EQ(ASCII()->GetLength(reinterpret_cast<const unsigned char*>("abc")), 3);
    EXPECT_EQ(UTF8()->GetLength(reinterpret_cast<const unsigned char*>("")), 0);
}

// Code that scans encoded bytes for ASCII delimiters steps over the bytes
// that follow a lead byte; UTF-8 says how many follow, and a byte the
// decoder never reads as the start of a character says none.
TEST(UnicodeEncodingTest, TrailBytesAfterUTF8LeadBytes)
{
    // Bytes C2 to DF are followed by one byte, E0 to EF by two and F0 to F4 by three; the
    // remaining bytes count as no lead.
    const struct {
        int fByte;
        int fTrail;
    } cases[] = {{0x00, 0}, {0x5C, 0}, {0x7F, 0}, {0x80, 0}, {0xA5, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0},
        {0xC2, 1}, {0xC3, 1}, {0xDF, 1}, {0xE0, 2}, {0xE2, 2}, {0xEF, 2}, {0xF0, 3}, {0xF4, 3}, {0xF5, 0},
        {0xFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fByte);
        EXPECT_EQ(UTF8()->GetTrailByteCount(static_cast<unsigned char>(c.fByte)), c.fTrail);
        EXPECT_EQ(UTF8()->IsLeadByte(static_cast<unsigned char>(c.fByte)), c.fTrail > 0);
    }
    // Every byte of the single-byte encodings, and of UTF-16, stands alone.
    const GEncoding* const singles[]
        = {ASCII(), MacRoman(), WinAnsi(), PDFDoc(), Standard(), MacExpert(), UTF16()};
    // The description text names the failing encoding in the message.
    for (const GEncoding* encoding : singles) {
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(encoding->GetTrailByteCount(static_cast<unsigned char>(b)), 0)
                << TextOf(encoding->GetASCIIDescription()) << " " << b;
        }
    }
}

// The glyph tables exist between Initialize and Finalize; outside that span
// look-ups answer "none" rather than reading freed tables.
TEST(UnicodeEncodingTest, LookUpsAfterFinalize)
{
    // Initialize follows the look-ups directly, before any check runs, so the tables are back for
    // the tests that come after this one.
    GUnicodeEncoding::Finalize();
    GBuffer name;
    GCharCode code;
    const bool found = UTF16()->GetGlyphName(GCharCode(static_cast<unsigned short>(0x41)), name);
    UTF16()->GetCharCode(Text("A"), code);
    const bool compat = GUnicodeEncoding::GetInstance()->GetCompatChar(
        GCharCode(static_cast<unsigned short>(0x2164)), code);
    const auto* charCodes = GUnicodeEncoding::GetInstance()->GetCharCodes();
    GUnicodeEncoding::Initialize();

    EXPECT_FALSE(found);
    EXPECT_TRUE(code.IsEmpty());
    EXPECT_FALSE(compat);
    EXPECT_EQ(charCodes, nullptr);
    EXPECT_TRUE(UTF16()->GetGlyphName(GCharCode(static_cast<unsigned short>(0x41)), name));
    EXPECT_EQ(TextOf(name), "A");
}

// A small platform encoding in the manner of Shift-JIS: ASCII bytes, and the
// two bytes 0x82 0xA0 for U+3042. It refuses bytes it cannot read and cuts
// its output before characters it cannot write, as the system does.
class FakePlatformEncoding : public GPlatformEncoding {
public:
    using GEncoding::ConvertTo;

    // Bytes below 0x80 become one unit each and the pair 82 A0 becomes U+3042; any other byte
    // empties the output and returns 4.
    int ConvertTo(const GBuffer& src, const GUnicodeEncoding*, GBuffer& out) const override
    {
        out.SetLength(0);
        const unsigned char* p = src.GetBytes();
        for (int i = 0; i < src.GetLength(); ++i) {
            if (p[i] < 0x80) {
                out += static_cast<unsigned short>(p[i]);
            } else if (p[i] == 0x82 && i + 1 < src.GetLength() && p[i + 1] == 0xA0) {
                out += static_cast<unsigned short>(0x3042);
                ++i;
            } else {
                out.SetLength(0);
                return 4;
            }
        }
        return 1;
    }

    // Writing stops at the first unit it cannot encode. The result is 2 when something was written
    // and 4 when nothing was: for 41, 4E00, 42 that gives 41 and 2.
    int ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const override
    {
        out.SetLength(0);
        const Values units = UnitsOf(utf16);
        size_t done = 0;
        for (; done < units.size(); ++done) {
            if (units[done] < 0x80) {
                out += static_cast<unsigned char>(units[done]);
            } else if (units[done] == 0x3042) {
                out += static_cast<unsigned char>(0x82);
                out += static_cast<unsigned char>(0xA0);
            } else {
                break;
            }
        }
        if (done == 0)
            return 4;
        return done == units.size() ? 1 : 2;
    }

    // Counts its calls. It always joins e with U+0301 into U+00E9, and splits U+FB01 into f and i
    // only when compat is set.
    GBuffer& EnsureComposedUnicode(GBuffer& utf16, bool compat) const override
    {
        ++fCompositions;
        const Values units = UnitsOf(utf16);
        Values composed;
        for (size_t i = 0; i < units.size(); ++i) {
            if (units[i] == 0x65 && i + 1 < units.size() && units[i + 1] == 0x301) {
                composed.push_back(0xE9);
                ++i;
            } else if (compat && units[i] == 0xFB01) {
                composed.push_back(0x66);
                composed.push_back(0x69);
            } else {
                composed.push_back(units[i]);
            }
        }
        utf16 = Units(composed);
        return utf16;
    }

    const GBuffer& GetASCIIDescription() const override { return fDescription; }

    mutable int fCompositions = 0;

private:
    GBuffer fDescription = GBuffer("FakePlatformEncoding");
};

class FakeFactory : public GPlatformEncodingFactory {
public:
    explicit FakeFactory(int* deletions)
        : fEncoding(new FakePlatformEncoding)
        , fDeletions(deletions)
    {
    }
    // Counts deletions so that the tests can see when the registry deletes a factory.
    ~FakeFactory() override { ++*fDeletions; }

    GPlatformEncoding* GetPlatformEncoding() override { return fEncoding.Get(); }
    GPlatformEncoding* GetShiftJISEncoding() override { return fEncoding.Get(); }
    GPlatformEncoding* GetPRCEncoding() override { return nullptr; }

    FakePlatformEncoding* Encoding() { return fEncoding.Get(); }

private:
    GSharedObject<FakePlatformEncoding> fEncoding;
    int* fDeletions;
};

class PlatformEncodingTest : public ::testing::Test {
protected:
    // fDeletions is declared before fFactory, so it is already zero when the factory receives its
    // address.
    PlatformEncodingTest()
        : fFactory(new FakeFactory(&fDeletions))
    {
        GPlatformEncodingFactory::SetInstance(fFactory);
    }
    ~PlatformEncodingTest() override { GPlatformEncodingFactory::SetInstance(nullptr); }

    int fDeletions = 0;
    FakeFactory* fFactory;
};

// Without a platform layer there is nothing to compose with: texts stay as
// they are, where they used to end the process.
TEST(UnicodeEncodingTest, CompositionWithoutPlatformEncoding)
{
    // Relies on no factory being installed outside the fixture.
    ASSERT_EQ(GPlatformEncodingFactory::GetInstance(), nullptr);
    EXPECT_EQ(GPlatformEncoding::GetInstance(), nullptr);
    GBuffer text = Units({0x65, 0x301});
    UTF16()->Normalize(text);
    EXPECT_EQ(UnitsOf(text), (Values{0x65, 0x301}));
    GUnicodeEncoding::GetInstance()->EnsureComposedUnicode(text);
    EXPECT_EQ(UnitsOf(text), (Values{0x65, 0x301}));
}

TEST_F(PlatformEncodingTest, CompositionGoesThroughThePlatformEncoding)
{
    EXPECT_EQ(GPlatformEncoding::GetInstance(), fFactory->Encoding());
    // Normalize composes through the platform encoding, one call in all, without compatibility
    // mapping, so U+FB01 stays.
    GBuffer text = Units({0x65, 0x301, 0xFB01});
    UTF16()->Normalize(text);
    EXPECT_EQ(UnitsOf(text), (Values{0xE9, 0xFB01}));
    EXPECT_EQ(fFactory->Encoding()->fCompositions, 1);

    // An empty text is left alone.
    GBuffer empty;
    UTF16()->Normalize(empty);
    EXPECT_TRUE(empty.IsEmpty());
    // Other encodings keep their bytes as they are.
    GBuffer bytes = Bytes({0x65, 0xCC, 0x81});
    // These bytes are e followed by U+0301 in UTF-8.
    UTF8()->Normalize(bytes);
    EXPECT_EQ(BytesOf(bytes), (Values{0x65, 0xCC, 0x81}));
}

TEST_F(PlatformEncodingTest, GlyphNamesOfPlatformCodes)
{
    const GPlatformEncoding* platform = fFactory->Encoding();
    GBuffer name;
    // Four and three bytes read as more than one character, two as one.
    EXPECT_TRUE(platform->GetGlyphName(GCharCode(0x82A0u, 2), name));
    EXPECT_EQ(TextOf(name), "ahiragana");
    EXPECT_TRUE(platform->GetGlyphName(GCharCode(0x000082A0u, 4), name));
    EXPECT_EQ(TextOf(name), "ahiragana");
    EXPECT_TRUE(platform->GetGlyphName(GCharCode(static_cast<unsigned char>(0x41)), name));
    EXPECT_EQ(TextOf(name), "A");
    // A lone 0x82 is refused by ConvertTo, so no name is found and the name is emptied.
    EXPECT_FALSE(platform->GetGlyphName(GCharCode(static_cast<unsigned char>(0x82)), name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(platform->GetGlyphName(GCharCode(), name));

    GCharCode code;
    // A name resolves to the platform's bytes only when FakePlatformEncoding can write the
    // character; eacute and the pieces of T_h give empty codes.
    platform->GetCharCode(Text("ahiragana"), code);
    EXPECT_EQ(CodeOf(code), (Values{0x82, 0xA0}));
    platform->GetCharCode(Text("A"), code);
    EXPECT_EQ(CodeOf(code), Values{0x41});
    platform->GetCharCode(Text("eacute"), code);
    EXPECT_TRUE(code.IsEmpty());
    platform->GetCharCode(Text("T_h"), code);
    EXPECT_TRUE(code.IsEmpty());
}

TEST_F(PlatformEncodingTest, ConversionsIntoAPlatformEncoding)
{
    const GEncoding* platform = fFactory->Encoding();
    // The platform cuts its output before what it cannot write.
    const Result cut = Convert(platform, UTF16(), Units({0x41, 0x4E00, 0x42}));
    EXPECT_EQ(BytesOf(cut.fOut), Values{0x41});
    EXPECT_EQ(cut.fStatus, 2);
    const Result none = Convert(platform, UTF16(), Units({0x4E00}));
    EXPECT_TRUE(none.fOut.IsEmpty());
    EXPECT_EQ(none.fStatus, 4);
    // Through UTF-16, and from the platform's bytes to another encoding.
    const Result fromUTF8 = Convert(platform, UTF8(), Bytes({0x41, 0xE3, 0x81, 0x82}));
    EXPECT_EQ(BytesOf(fromUTF8.fOut), (Values{0x41, 0x82, 0xA0}));
    EXPECT_EQ(fromUTF8.fStatus, 1);
    const Result toUTF8 = Convert(UTF8(), platform, Bytes({0x82, 0xA0}));
    EXPECT_EQ(BytesOf(toUTF8.fOut), (Values{0xE3, 0x81, 0x82}));
    EXPECT_EQ(toUTF8.fStatus, 1);
    // 0x82 without A0 makes ConvertTo refuse the whole input, so nothing is written.
    const Result unreadable = Convert(UTF8(), platform, Bytes({0x41, 0x82}));
    EXPECT_TRUE(unreadable.fOut.IsEmpty());
    EXPECT_EQ(unreadable.fStatus, 4);
}

TEST_F(PlatformEncodingTest, TheRegistryOwnsItsFactory)
{
    int deletions = 0;
    // Installing a second factory deletes the fixture's one; installing null later deletes the
    // second, leaving the fixture's destructor nothing to delete.
    auto* second = new FakeFactory(&deletions);
    GPlatformEncodingFactory::SetInstance(second);
    EXPECT_EQ(fDeletions, 1);
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), second);
    // Installing the same factory again keeps it.
    GPlatformEncodingFactory::SetInstance(second);
    EXPECT_EQ(deletions, 0);
    GPlatformEncodingFactory::SetInstance(nullptr);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(GPlatformEncoding::GetInstance(), nullptr);
}

}  // namespace
