/*
 * Tests GRegExpSupport's match, search, replace and validity check on byte buffers and encoded
 * strings, and GStdSupport's conversions between framework buffers or strings and standard
 * strings. Small helpers turn std::string into GBuffer and back, and flatten GTable group results
 * into vectors of std::string so expectations compare by value and print readably. The forms that
 * take only buffers read text, pattern and format up to their first zero byte, while the
 * group-returning forms see every byte. Every rejected pattern or runaway match throws
 * GRegExpException, which is both a std::runtime_error and a GException, and any group table
 * passed in is emptied before the pattern is compiled.
 */
#include "EncodingsEnvironment.h"
#include "GASCIIEncoding.h"
#include "GException.h"
#include "GMacRomanEncoding.h"
#include "GRegExpSupport.h"
#include "GStdSupport.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// The one encoding every test string is built from and read back in.
const GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}

// Copies every byte of s, zero bytes included, as the round-trip test below checks.
GBuffer Bytes(const std::string& s)
{
    return GStdSupport::ToGBuffer(s);
}

std::string Text(const GBuffer& b)
{
    return GStdSupport::ToStdString(b);
}

// Decodes the bytes of s as UTF-8 into a framework string.
GString UTF8Text(const std::string& s)
{
    return GString(Bytes(s), UTF8());
}

// Re-encodes a string of any encoding as UTF-8 bytes, so groups from a Mac Roman string compare
// against UTF-8 literals.
std::string UTF8Of(const GString& s)
{
    return GStdSupport::ToStdString(s, UTF8());
}

// Keeps the table's order (whole match first, then captures), so EXPECT_EQ can compare it with a
// Strings literal and print both sides on failure.
std::vector<std::string> Groups(const GTable<GString>& groups)
{
    std::vector<std::string> result;
    for (const GString& g : groups)
        result.push_back(UTF8Of(g));
    return result;
}

// Same flattening for the byte form of Search, whose groups are raw buffers.
std::vector<std::string> Groups(const GTable<GBuffer>& groups)
{
    std::vector<std::string> result;
    for (const GBuffer& g : groups)
        result.push_back(Text(g));
    return result;
}

using Strings = std::vector<std::string>;

// ---- Match, search, replace on C-string buffers ----

TEST(RegExpSupport, MatchIsWholeTextAndSearchIsAnywhere)
{
    // match is the expected result of Match, which must cover the whole text; search is that of
    // Search, which may match anywhere.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
        bool search;
    };
    // The empty pattern matches "" wholly but not "abc", yet Search still finds its empty match at
    // the start of "abc"; "^b" fails both because the anchor pins b to position 0.
    const Case cases[] = {
        {"abc", "b", false, true},
        {"abc", "a.c", true, true},
        {"abc", "^b", false, false},
        {"ABC", "abc", false, false},  // case-sensitive
        {"", "", true, true},
        {"", "a*", true, true},
        {"abc", "", false, true},
        {"2024-03", "\\d+-\\d+", true, true},
        {"a|b", "a\\|b", true, true},
        {"aaa", "(?:a|aa)+", true, true},  // Perl syntax
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        // Both calls compile the same pattern text, so a case that throws would fail both lines.
        EXPECT_EQ(GRegExpSupport::Match(GBuffer(c.text), GBuffer(c.pattern)), c.match);
        EXPECT_EQ(GRegExpSupport::Search(GBuffer(c.text), GBuffer(c.pattern)), c.search);
    }
}

TEST(RegExpSupport, ReplaceExpandsPerlFormatAndSkipsEmptyMatches)
{
    // format uses Perl syntax: $1, $2 name captures and $& the whole match.
    struct Case {
        const char* text;
        const char* pattern;
        const char* format;
        const char* expected;
    };
    // Worked case: in "baac" with "a*" the engine finds an empty match before b, the run "aa", and
    // an empty match before c; only "aa" is replaced, giving "b-c". Swapping groups in "a@b c@d"
    // with "$2-$1" gives "b-a d-c".
    const Case cases[] = {
        {"aXbXc", "X", "-", "a-b-c"},
        {"aXb", "x*", "-", "aXb"},  // only empty matches: unchanged
        {"baac", "a*", "-", "b-c"},  // the run is replaced, the empty matches around it are not
        {"a@b c@d", "(\\w+)@(\\w+)", "$2-$1", "b-a d-c"},
        {"baaac", "a+", "<$&>", "b<aaa>c"},
        {"abc", "z", "-", "abc"},
        {"abc", "b", "", "ac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(Text(GRegExpSupport::Replace(GBuffer(c.text), GBuffer(c.pattern), GBuffer(c.format))),
                  c.expected);
    }
}

// Text, pattern and format end at their first zero byte in the buffer-only
// forms; the group-returning search sees every byte.
TEST(RegExpSupport, BufferFormsStopAtTheFirstZeroByte)
{
    // Five bytes, "ab", a zero byte, then "cd".
    const GBuffer text = Bytes(std::string("ab\0cd", 5));

    // Match sees only "ab", so the whole-text match succeeds, and Search cannot find "cd" because
    // it lies past the zero.
    EXPECT_TRUE(GRegExpSupport::Match(text, GBuffer("ab")));
    EXPECT_FALSE(GRegExpSupport::Search(text, GBuffer("cd")));
    // The pattern is read as "ab", so the unbalanced parenthesis after the zero never reaches the
    // compiler.
    EXPECT_TRUE(GRegExpSupport::Match(GBuffer("ab"), Bytes(std::string("ab\0(", 4))));
    EXPECT_TRUE(GRegExpSupport::IsValidRegExp(Bytes(std::string("a\0(", 3))));
    // Text is read as "aXb" and format as "-", so the second X and "zz" are ignored: "a-b".
    EXPECT_EQ(Text(GRegExpSupport::Replace(Bytes(std::string("aXb\0X", 5)), GBuffer("X"),
                                           Bytes(std::string("-\0zz", 4)))),
              "a-b");

    GTable<GBuffer> groups;
    // This form takes a C-string pattern and reads all five text bytes, finding "cd" and its
    // capture "d".
    EXPECT_TRUE(GRegExpSupport::Search(text, "c(d)", groups));
    EXPECT_EQ(Groups(groups), (Strings{"cd", "d"}));
    // The escape matches the zero byte inside the text; with no captures the table holds only the
    // whole match.
    EXPECT_TRUE(GRegExpSupport::Search(text, "b\\x00c", groups));
    EXPECT_EQ(Groups(groups), (Strings{std::string("b\0c", 3)}));
}

// ---- Groups ----

TEST(RegExpSupport, GroupsHoldWholeMatchThenCapturesAndUnmatchedAreEmpty)
{
    // One table is reused across calls to show each call replaces its contents.
    GTable<GString> groups;
    EXPECT_TRUE(GRegExpSupport::Match(UTF8Text("2024-03"), "(\\d+)-(\\d+)", groups));
    EXPECT_EQ(Groups(groups), (Strings{"2024-03", "2024", "03"}));

    // The optional group took no part in the match, yet it still gets an entry, empty, so the
    // table keeps one slot per group.
    EXPECT_TRUE(GRegExpSupport::Match(UTF8Text("2024-"), "(\\d+)-(x)?", groups));
    EXPECT_EQ(Groups(groups), (Strings{"2024-", "2024", ""}));

    // A failed match leaves the table empty, whatever it held before.
    EXPECT_FALSE(GRegExpSupport::Match(UTF8Text("2024-03x"), "(\\d+)-(\\d+)", groups));
    EXPECT_EQ(groups.GetCount(), 0);

    // Search returns the first match; text beyond ASCII comes back as the
    // same UTF-8 bytes.
    EXPECT_TRUE(GRegExpSupport::Search(UTF8Text("1 caf\xC3\xA9 2 th\xC3\xA9"), "([^ ]+) (\\d)", groups));
    // The first start at "1" fails because the space after it is followed by "c", not a digit; the
    // first match is then "café 2", and its groups come back with UTF-8 as their encoding.
    EXPECT_EQ(Groups(groups), (Strings{"caf\xC3\xA9 2", "caf\xC3\xA9", "2"}));
    EXPECT_EQ(groups[1].GetEncoding(), UTF8());

    // Primed with a stale entry so the failed search has something to clear.
    GTable<GBuffer> bytes;
    bytes.AddItem(GBuffer("stale"));
    EXPECT_FALSE(GRegExpSupport::Search(GBuffer("abc"), "x(y)", bytes));
    EXPECT_EQ(bytes.GetCount(), 0);
    // The trailing optional group is unmatched, giving a fourth, empty entry.
    EXPECT_TRUE(GRegExpSupport::Search(GBuffer("key=value"), "(\\w+)=(\\w*)(;)?", bytes));
    EXPECT_EQ(Groups(bytes), (Strings{"key=value", "key", "value", ""}));
}

// A string in another encoding is converted to UTF-8 before the pattern sees it, so pattern and
// groups are written in UTF-8 bytes.
TEST(RegExpSupport, StringMatchUsesTheUTF8FormOfAnyEncoding)
{
    // "é" in Mac Roman is one byte (0x8E); the pattern sees its two UTF-8 bytes.
    const GString macRoman(Bytes("caf\x8E"), GMacRomanEncoding::GetInstance(), true);
    GTable<GString> groups;
    EXPECT_TRUE(GRegExpSupport::Match(macRoman, "caf(\xC3\xA9)", groups));
    EXPECT_EQ(Groups(groups), (Strings{"caf\xC3\xA9", "\xC3\xA9"}));
    // The converted text is five bytes, and one dot covers only one of the two bytes of é, so the
    // whole-text match fails.
    EXPECT_FALSE(GRegExpSupport::Match(macRoman, "caf.", groups));
}

// ---- Failures ----

TEST(RegExpSupport, RejectedPatternsAreInvalidAndThrowTheFrameworkError)
{
    // Unbalanced groups, an open class, a quantifier with nothing before it, a reversed range, an
    // unfinished named group and a lone backslash.
    const char* invalid[] = {"a(", "a)", "[a", "*a", "a{2,1}", "(?<", "\\"};
    for (const char* pattern : invalid) {
        SCOPED_TRACE(pattern);
        EXPECT_FALSE(GRegExpSupport::IsValidRegExp(GBuffer(pattern)));
        // Each buffer form throws rather than returning false, so callers cannot mistake a bad
        // pattern for no match.
        EXPECT_THROW(GRegExpSupport::Match(GBuffer("a"), GBuffer(pattern)), GRegExpException);
        EXPECT_THROW(GRegExpSupport::Search(GBuffer("a"), GBuffer(pattern)), GRegExpException);
        EXPECT_THROW(GRegExpSupport::Replace(GBuffer("a"), GBuffer(pattern), GBuffer("-")), GRegExpException);

        // The tables are emptied before the pattern is compiled.
        GTable<GString> strings;
        strings.AddItem(GString("stale"));
        EXPECT_THROW(GRegExpSupport::Match(UTF8Text("a"), pattern, strings), GRegExpException);
        EXPECT_EQ(strings.GetCount(), 0);
        strings.AddItem(GString("stale"));
        EXPECT_THROW(GRegExpSupport::Search(UTF8Text("a"), pattern, strings), GRegExpException);
        EXPECT_EQ(strings.GetCount(), 0);
        GTable<GBuffer> buffers;
        buffers.AddItem(GBuffer("stale"));
        EXPECT_THROW(GRegExpSupport::Search(GBuffer("a"), pattern, buffers), GRegExpException);
        EXPECT_EQ(buffers.GetCount(), 0);
    }
    // The empty pattern is valid, matching the "" rows of the first test.
    EXPECT_TRUE(GRegExpSupport::IsValidRegExp(GBuffer("a+")));
    EXPECT_TRUE(GRegExpSupport::IsValidRegExp(GBuffer("")));
}

// Callers that count any regular-expression failure as "no match" catch a
// standard runtime error; framework code catches GException.
TEST(RegExpSupport, FailureIsAStandardRuntimeErrorAndAFrameworkException)
{
    // Caught as the standard type first, then downcast, to prove one object serves both kinds of
    // handler.
    try {
        GRegExpSupport::Match(GBuffer("a"), GBuffer("a("));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()), "");
        const GRegExpException* own = dynamic_cast<const GRegExpException*>(&e);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetExceptionID(), cGeneralExceptionID);
        // A compile failure must carry a code other than the complexity one, so the two failures
        // stay distinguishable.
        EXPECT_NE(own->GetErrorCode(), GRegExpException::cComplexityError);
    }
    // The same exception is also caught through the framework's base class.
    EXPECT_THROW(GRegExpSupport::Search(GBuffer("a"), GBuffer("[")), GException);
}

TEST(RegExpSupport, PatternNestedTooDeeplyIsRejectedNotFollowedDownTheStack)
{
    // 100000 nested groups: the validity check answers false and Search throws, so the depth is
    // refused rather than recursed into.
    const std::string deep = std::string(100000, '(') + "a" + std::string(100000, ')');
    EXPECT_FALSE(GRegExpSupport::IsValidRegExp(Bytes(deep)));
    EXPECT_THROW(GRegExpSupport::Search(GBuffer("a"), Bytes(deep)), GRegExpException);
}

// A match that would take exponential time ends with the engine's
// complexity limit, reported as the framework's failure.
TEST(RegExpSupport, MatchBeyondTheComplexityLimitThrowsTheFrameworkError)
{
    // Thirty x and no y: the nested quantifiers can split the run in exponentially many ways
    // before failing.
    const GBuffer text = Bytes(std::string(30, 'x'));
    const GBuffer pattern("(x+x+)+y");
    ASSERT_TRUE(GRegExpSupport::IsValidRegExp(pattern));
    try {
        GRegExpSupport::Search(text, pattern);
        FAIL() << "no exception";
    } catch (const GRegExpException& e) {
        // Either limit may end the attempt, so both codes are accepted and printed on failure.
        EXPECT_TRUE(e.GetErrorCode() == GRegExpException::cComplexityError
                    || e.GetErrorCode() == GRegExpException::cStackError)
            << e.GetErrorCode() << " " << e.what();
    }
    GTable<GString> groups;
    // The group form throws the same way and leaves its table empty.
    EXPECT_THROW(GRegExpSupport::Match(UTF8Text(std::string(30, 'x')), "(x+x+)+y", groups), GRegExpException);
    EXPECT_EQ(groups.GetCount(), 0);
}

// ---- Standard strings ----

TEST(StdSupport, BytesRoundTripWithZeroAndHighBytes)
{
    // Five bytes, including a zero byte and two bytes above 0x7F, to show neither truncation nor
    // sign trouble.
    const std::string bytes("a\0b\xFF\x80", 5);
    const GBuffer buffer = GStdSupport::ToGBuffer(bytes);
    EXPECT_EQ(buffer.GetLength(), 5);
    EXPECT_EQ(GStdSupport::ToStdString(buffer), bytes);
    EXPECT_EQ(GStdSupport::ToStdString(GBuffer()), "");
    EXPECT_EQ(GStdSupport::ToGBuffer("").GetLength(), 0);
}

TEST(StdSupport, WideStringsDecodeUTF8UpToTheFirstZero)
{
    // ToStdWString decodes UTF-8: two bytes give one character, and the four-byte sequence gives a
    // single wide character beyond 16 bits.
    EXPECT_EQ(GStdSupport::ToStdWString(Bytes("\xC3\xA9")), std::wstring(1, wchar_t(0xE9)));
    EXPECT_EQ(GStdSupport::ToStdWString(Bytes("a\xF0\x9F\x98\x80")), (std::wstring{L'a', wchar_t(0x1F600)}));
    // Decoding stops at the zero byte, so the invalid 0xFF after it is never read.
    EXPECT_EQ(GStdSupport::ToStdWString(Bytes(std::string("ab\0\xFF", 4))), L"ab");
    EXPECT_EQ(GStdSupport::ToStdWString(GBuffer()), L"");

    // An invalid lead byte or a sequence cut short throws std::range_error.
    EXPECT_THROW(GStdSupport::ToStdWString(Bytes("\xFF")), std::range_error);
    EXPECT_THROW(GStdSupport::ToStdWString(Bytes("a\xC3")), std::range_error);

    // A string in another encoding reaches the wide form through its UTF-8 bytes.
    const GString macRoman(Bytes("\x8E"), GMacRomanEncoding::GetInstance(), true);
    EXPECT_EQ(GStdSupport::ToStdWString(macRoman), std::wstring(1, wchar_t(0xE9)));
}

TEST(StdSupport, StringsKeepTheirEncodingAndConvertOnTheWayOut)
{
    const GEncoding* macRoman = GMacRomanEncoding::GetInstance();
    // ToGString keeps the given bytes and encoding as they are, with no conversion on the way in.
    const GString kept = GStdSupport::ToGString("caf\x8E", macRoman);
    EXPECT_EQ(kept.GetEncoding(), macRoman);
    EXPECT_EQ(Text(kept.GetEncodedBuffer()), "caf\x8E");

    // Conversion happens only on the way out, into whichever encoding is asked for.
    EXPECT_EQ(GStdSupport::ToStdString(kept, UTF8()), "caf\xC3\xA9");
    EXPECT_EQ(GStdSupport::ToStdString(kept, macRoman), "caf\x8E");

    GString out("old");
    // The existing string is overwritten, its encoding replaced by UTF-8.
    GStdSupport::ToGString("\xC3\xA9t\xC3\xA9", UTF8(), out);
    EXPECT_EQ(out.GetEncoding(), UTF8());
    EXPECT_EQ(GStdSupport::ToStdString(out, macRoman), "\x8Et\x8E");
}

}  // namespace
