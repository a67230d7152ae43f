/*
 * Tests GLngString, a message made of a string ID or a literal text plus a list of typed arguments
 * (integers, string IDs, texts, nested messages, paths, measurements) that fill %1, %2
 * placeholders when rendered. SetUp fills a fresh string pool with English texts under the IDs
 * below and French texts for a subset of them. GetReadableString looks each text up in the pool's
 * current language, and uses English for the whole message when its own ID has no text there. The
 * tests also cover joining with +=, copying, equality and hashing. They also cover the serial text
 * form written by ToString and read by FromString, including malformed and deeply nested input.
 */
#include "GLngString.h"

#include "EncodingTestSupport.h"
#include "GPathName.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEncodings
    = ::testing::AddGlobalTestEnvironment(new encodingtest::EncodingsEnvironment);

// Renders as UTF-8 for comparison with literals.
std::string U8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

// The reverse of U8, used for serial texts with non-ASCII characters.
GString G(const std::string& utf8)
{
    return GStdSupport::ToGString(utf8, GUTF8Encoding::GetInstance());
}

GString Language(const char* code)
{
    return GString(code);
}

// The serial form of a message, produced by ToString and returned as UTF-8.
std::string Serial(const GLngString& message)
{
    GString out;
    GLngString::ToString(message, out);
    return U8(out);
}

// Wraps the raw pointer from FromString so each test frees what it parsed. The tests dereference
// it without a null check, so every input here must yield some message.
std::unique_ptr<GLngString> Parse(const std::string& serial)
{
    return std::unique_ptr<GLngString>(GLngString::FromString(G(serial)));
}

// Ids of the test's own texts.
enum : int {
    cGreeting = 910001, // English and French, "%1" and "%2"
    cEnglishOnly = 910002, // English only
    cNoText = 910003, // no text anywhere
    cColour = 910004, // English and French, no placeholders
    cSwapped = 910005, // "%2" before "%1"
    cEnglishWord = 910006, // English only, no placeholders
};

class LngStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new pool, so a language switch made by one test does not carry into the
        // next.
        GStringPool::Initialize();
        const GStringPoolDataStruct english[] = {
            {cGreeting, "Hello %1 and %2"},
            {cEnglishOnly, "Only English %1"},
            {cColour, "colour"},
            {cSwapped, "%2 before %1"},
            {cEnglishWord, "word"},
        };
        GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", english, 5, false);
        const GStringPoolDataStruct french[] = {
            {cGreeting, "Bonjour %1 et %2"},
            {cColour, "couleur"},
        };
        GStringPoolSupport::AddStringPoolData(GBuffer("frFR"), "WinAnsiEncoding", french, 2, false);
    }
    void TearDown() override { GStringPool::Finalize(); }
};

// IsEmpty looks only at the ID and the literal: arguments alone do not make a message non-empty,
// and ID 0 counts as no ID. Only a message with a nonzero ID is translatable; a literal never is.
TEST_F(LngStringTest, EmptinessLooksAtIdAndLiteralOnly)
{
    GLngString withArguments;
    withArguments.AddInt32(3);
    struct Case {
        const char* name;
        GLngString message;
        bool empty;
        bool translatable;
    } cases[] = {
        {"default", GLngString(), true, false},
        {"id 0", GLngString(0), true, false},
        {"empty literal", GLngString(GString("")), true, false},
        {"arguments only", withArguments, true, false},
        {"id", GLngString(40001), false, true},
        {"literal", GLngString(GString("x")), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.IsEmpty(), c.empty);
        EXPECT_EQ(c.message.IsTranslatable(), c.translatable);
    }
}

// French is the current language in every case. A message whose ID has a French text renders in
// French, with each argument looked up in French where possible. A message whose ID lacks a French
// text renders wholly in English, its arguments included.
TEST_F(LngStringTest, RendersInTheCurrentLanguageElseWhollyInEnglish)
{
    auto greeting = [](std::function<void(GLngString&)> add) {
        GLngString message(cGreeting);
        add(message);
        return message;
    };
    GLngString nestedMissing(cNoText);
    GLngString onlyEnglish(cEnglishOnly);
    onlyEnglish.AddStringID(cColour);

    struct Case {
        const char* name;
        GLngString message;
        const char* expected;
    } cases[] = {
        {"french text and arguments", greeting([](GLngString& m) {
             m.AddInt32(7);
             m.AddStringID(cColour);
         }),
            "Bonjour 7 et couleur"},
        // The argument has a French text, yet the whole message is English.
        {"english only", onlyEnglish, "Only English colour"},
        {"no text", GLngString(cNoText), ""},
        {"missing argument text is an empty piece", greeting([](GLngString& m) {
             // cNoText has no text in any language, so its placeholder becomes nothing and the two
             // blanks around it meet.
             m.AddStringID(cNoText);
             m.AddString(GString("x"));
         }),
            "Bonjour  et x"},
        // A French message keeps its text; an argument French lacks comes in
        // English rather than leaving a hole.
        {"argument text only in english", greeting([](GLngString& m) {
             m.AddStringID(cEnglishWord);
             m.AddStringID(cColour);
         }),
            "Bonjour word et couleur"},
        {"missing nested text falls back to english", greeting([&](GLngString& m) {
             m.AddString(GString("a"));
             m.AddLngString(GLngString(cEnglishOnly));
         }),
            "Hello a and Only English %1"},
        {"literal with path and measurement",
            [] {
                // A path renders as the text it was given, and a measurement renders followed by
                // the unit pt.
                GLngString m(GString("%1 at %2"));
                m.AddPathName(GPathName("/x/y z"));
                m.AddMeasurement(12.5);
                return m;
            }(),
            "/x/y z at 12.5 pt"},
        {"literal without arguments keeps its percent signs", GLngString(GString("100%1")), "100%1"},
    };
    // ASSERT, because if French cannot be set, every expectation below would be compared against
    // English output.
    ASSERT_TRUE(GStringPool::SetLanguage(Language("frFR")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(U8(c.message.GetReadableString()), c.expected);
    }
}

// Placeholders take arguments by number, not by position in the text: %2 takes the second argument
// even though it comes first.
TEST_F(LngStringTest, PlaceholdersTakeTheirArgumentByNumber)
{
    GLngString message(cSwapped);
    message.AddInt32(7);
    message.AddString(GString("x"));
    EXPECT_EQ(U8(message.GetReadableString()), "x before 7");

    GString out;
    // The overload that takes a language returns false when the ID has no text in that language
    // (cSwapped is English only) and leaves the output empty. It does not fall back to English the
    // way the overload without a language does.
    EXPECT_FALSE(message.GetReadableString(Language("frFR"), out));
    EXPECT_TRUE(out.IsEmpty());
}

// Rendering reads the pool's language on every call, so nothing from an earlier rendering sticks
// to the message.
TEST_F(LngStringTest, ALanguageSwitchShowsInTheNextRendering)
{
    GLngString message(cGreeting);
    message.AddStringID(cColour);
    message.AddInt32(2);
    EXPECT_EQ(U8(message.GetReadableString()), "Hello colour and 2");
    GStringPool::SetLanguage(Language("frFR"));
    EXPECT_EQ(U8(message.GetReadableString()), "Bonjour couleur et 2");
    GStringPool::SetLanguage(Language("enUS"));
    EXPECT_EQ(U8(message.GetReadableString()), "Hello colour and 2");
}

// += with an empty side gives the other side. Otherwise both sides become the arguments of a new
// literal "%1%2", so the result is not translatable even when the left side was. GetBaseStringID
// still finds an ID inside the joined parts: cColour from the left side, or cGreeting when the
// left side is a literal. A lone literal gives 0.
TEST_F(LngStringTest, JoiningNestsBothSides)
{
    GLngString a(cColour);
    GLngString b(GString(" and more"));
    b.AddInt32(1);

    GLngString empty;
    empty += a;
    EXPECT_EQ(empty, a);

    GLngString unchanged(a);
    unchanged += GLngString();
    EXPECT_EQ(unchanged, a);

    GLngString joined(a);
    joined += b;
    EXPECT_FALSE(joined.IsTranslatable());
    EXPECT_EQ(U8(joined.GetLiteral()), "%1%2");
    EXPECT_EQ(joined.GetArgumentCount(), 2);
    EXPECT_EQ(U8(joined.GetReadableString()), "colour and more");
    EXPECT_EQ(joined.GetBaseStringID(), cColour);

    GLngString literalFirst(b);
    literalFirst += GLngString(cGreeting);
    EXPECT_EQ(literalFirst.GetBaseStringID(), cGreeting);
    EXPECT_EQ(GLngString(GString("x")).GetBaseStringID(), 0);
}

// Copies and assignments own their arguments. Clearing the original with CleanUpSubstituteData,
// then assigning it to itself, leaves copy and assigned intact and equal to each other.
TEST_F(LngStringTest, CopiesOwnTheirArguments)
{
    GLngString inner(cGreeting);
    inner.AddPathName(GPathName("/p"));
    GLngString original(GString("%1 %2"));
    original.AddLngString(inner);
    original.AddString(GString("s"));

    GLngString copy(original);
    GLngString assigned;
    assigned = original;
    original.CleanUpSubstituteData();
    original = original;

    EXPECT_EQ(original.GetArgumentCount(), 0);
    EXPECT_EQ(copy, assigned);
    // A placeholder without argument stays as it is.
    EXPECT_EQ(U8(copy.GetReadableString()), "Hello /p and %2 s");
}

// Measurements compare as numbers: 0.0 and -0.0 are equal and hash alike, while NaN is never equal
// to itself.
TEST_F(LngStringTest, EqualityAndHashOfMeasurements)
{
    auto measured = [](double value) {
        GLngString m(GString("m"));
        m.AddMeasurement(value);
        return m;
    };
    EXPECT_EQ(measured(0.0), measured(-0.0));
    EXPECT_EQ(measured(0.0).GetHash(), measured(-0.0).GetHash());
    EXPECT_NE(measured(std::nan("")), measured(std::nan("")));
    EXPECT_NE(measured(1.0), measured(2.0));

    // The measurement's term: FNV-1a over the little-endian bytes, each byte
    // sign-extended, folded to 32 bits.
    const uint32_t base = static_cast<uint32_t>(GLngString(GString("m")).GetHash());
    EXPECT_EQ(static_cast<uint32_t>(measured(1.0).GetHash()) - base, 0x8f58d675u);
    EXPECT_EQ(static_cast<uint32_t>(measured(12.5).GetHash()) - base, 0x8f9f0946u);

    GLngString a(cGreeting);
    a.AddInt32(1);
    GLngString b(cGreeting);
    b.AddStringID(1);
    EXPECT_NE(a, b); // same value, other kind
    // The hash looks only at the value, so these two hash alike while comparing unequal.
    EXPECT_EQ(a.GetHash(), b.GetHash());
}

// The serial form is a head letter (s for an ID, S for a literal), then the ID or the literal's
// length and text, then the argument count, then each argument as its letter and value. An empty
// literal leaves two blanks, as in "S 0  1 m 12.5".
TEST_F(LngStringTest, SerialFormsOfTheDocumentedExamples)
{
    GLngString withID(40001);
    withID.AddString(GString("abc"));
    withID.AddInt32(5);
    EXPECT_EQ(Serial(withID), "s 40001 2 S 3 abc i 5");
    EXPECT_EQ(Serial(GLngString(GString("Hi"))), "S 2 Hi 0");

    GLngString measured(GString(""));
    measured.AddMeasurement(12.5);
    EXPECT_EQ(Serial(measured), "S 0  1 m 12.5");
}

// Each message must come back equal after ToString and then FromString, and writing it again must
// reproduce the same text. Length fields let texts hold blanks and digits without being misread as
// fields.
TEST_F(LngStringTest, SerialFormsReadBackEqual)
{
    GLngString nested(cGreeting);
    nested.AddString(GString("two words"));
    nested.AddInt32(-12);

    std::vector<std::pair<const char*, std::function<GLngString()>>> cases = {
        {"literal", [] { return GLngString(GString("Hi")); }},
        {"empty", [] { return GLngString(); }},
        {"blanks and digits in texts",
            [] {
                GLngString m(GString(" 3 S 2 "));
                m.AddString(GString("a b  c "));
                m.AddString(GString(""));
                // The smallest Int32, written as an expression because 2147483648 does not fit in
                // an int literal.
                m.AddInt32(-2147483647 - 1);
                return m;
            }},
        {"nested twice",
            [&] {
                GLngString middle(GString("%1!"));
                middle.AddLngString(nested);
                GLngString m(40001);
                m.AddLngString(middle);
                m.AddStringID(cColour);
                return m;
            }},
        {"path and measurement",
            [] {
                GLngString m(40076);
                m.AddPathName(GPathName("/a b/c"));
                m.AddMeasurement(12.5);
                m.AddMeasurement(-0.125);
                return m;
            }},
        // Lengths count UTF-16 units: a character beyond the BMP is two.
        {"non-ASCII text",
            [] {
                GLngString m(G("Gr\xC3\xBC\xC3\x9F"
                               "e"));
                m.AddString(G("\xF0\x9F\x98\x80 x"));
                return m;
            }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const GLngString message = make();
        const std::string serial = Serial(message);
        std::unique_ptr<GLngString> back = Parse(serial);
        EXPECT_EQ(*back, message) << serial;
        EXPECT_EQ(Serial(*back), serial);
    }
    // The same UTF-16 lengths, read from hand-written text: 5 units for the literal and 4 for the
    // argument.
    EXPECT_EQ(Serial(*Parse("S 5 Gr\xC3\xBC\xC3\x9F"
                            "e 1 S 4 \xF0\x9F\x98\x80 x")),
        "S 5 Gr\xC3\xBC\xC3\x9F"
        "e 1 S 4 \xF0\x9F\x98\x80 x");
}

// Every malformed text still reads as some message, and the written-back form shows what was kept.
// A length past the end takes the rest of the text, so "S 99 Hi 0" keeps "Hi 0". A negative length
// or an unknown head letter gives an empty literal. The count becomes the number of arguments
// actually read. A number without digits reads as 0.
TEST_F(LngStringTest, MalformedSerialTextsGiveEmptyOrPartialMessages)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected; // serial form of what was read
    } cases[] = {
        {"empty", "", "S 0  0"},
        {"unknown head letter", "x 1 0", "S 0  0"},
        {"head letter only", "s", "S 0  0"},
        {"oversize literal length", "S 99 Hi 0", "S 4 Hi 0 0"},
        {"negative literal length", "S -5 Hi 0", "S 0  0"},
        {"huge argument count", "s 7 2147483647 i 5", "s 7 1 i 5"},
        {"truncated text argument", "s 7 2 S 100 abc", "s 7 1 S 3 abc"},
        {"unknown argument letter is skipped", "s 7 2 q i 5", "s 7 1 i 5"},
        {"number that is no number", "s 5 1 i y", "s 5 1 i 0"},
        {"measurement without digits", "s 1 1 m", "s 1 1 m 0"},
        {"oversize nested length", "s 1 1 l 500 S 1 z 0", "s 1 1 l 7 S 1 z 0"},
        {"negative nested length", "s 1 1 l -3 S 1 z 0", "s 1 1 l 6 S 0  0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Serial(*Parse(c.text)), c.expected);
    }
}

// Nested levels: a literal "%1" around the level below, "x" at the bottom.
std::string NestedSerial(int levels)
{
    // The levels are built from the inside out: each prefix's length covers everything inside it,
    // so the running length grows by each prefix before the next one is made. For one level: "S 2
    // %1 1 l 7 S 1 x 0".
    const std::string inner = "S 1 x 0";
    std::vector<std::string> prefixes;
    size_t length = inner.size();
    for (int i = 0; i < levels; ++i) {
        prefixes.push_back("S 2 %1 1 l " + std::to_string(length) + " ");
        length += prefixes.back().size();
    }
    std::string text;
    text.reserve(length);
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
        text += *it;
    return text + inner;
}

// Up to cMaxSerialDepth levels are read in full. At 3000 levels the reader stops descending, so
// the bottom text is lost and the outer literal renders as empty.
TEST_F(LngStringTest, DeeplyNestedSerialTextIsCutOffInsteadOfExhaustingTheStack)
{
    EXPECT_EQ(U8(Parse(NestedSerial(50))->GetReadableString()), "x");
    EXPECT_EQ(U8(Parse(NestedSerial(GLngString::cMaxSerialDepth))->GetReadableString()), "x");

    // Deeper levels read as empty messages, so nothing of "x" is left.
    std::unique_ptr<GLngString> cut = Parse(NestedSerial(3000));
    EXPECT_EQ(U8(cut->GetLiteral()), "%1");
    EXPECT_EQ(U8(cut->GetReadableString()), "");
}

} // namespace
