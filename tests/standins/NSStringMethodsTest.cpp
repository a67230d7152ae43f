// The NSString methods in C++ form.
#include <Foundation/NSStringMethods.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The number is read after any leading whitespace and one optional sign, up to the first
// non-digit, so "18.0" gives 18. If no digit follows, the result is 0, as for "- 5". Values past
// the int range are clamped: "2147483648" is INT_MAX + 1 and gives INT_MAX.
TEST(NSStringMethods, IntValueReadsTheLeadingNumber)
{
    const std::pair<const char*, int> cases[] = {
        {"18000", 18000},
        {"  18999abc", 18999},
        {"+42", 42},
        {"-17", -17},
        {"18.0", 18},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NSStringIntValue(text), expected) << "'" << text << "'";
}

TEST(NSStringMethods, CaseIsIgnoredTheUnicodeWay)
{
    // Case is folded and the texts are normalized before they are compared, so letters outside
    // ASCII and mixed cases match.
    EXPECT_TRUE(NSStringIsEqualIgnoringCase("InDesign CC 2023", "indesign cc 2023"));
    EXPECT_TRUE(NSStringIsEqualIgnoringCase("/Volumes/Ärger", "/VOLUMES/äRGER"));
    // Composed and decomposed letters are the same text.
    EXPECT_TRUE(NSStringIsEqualIgnoringCase("\xC3\x89t\xC3\xA9", "e\xCC\x81TE\xCC\x81"));
    // Full case folding turns "ß" into "ss", so the seven letters of "STRASSE" match the six of
    // "straße".
    EXPECT_TRUE(NSStringIsEqualIgnoringCase("STRASSE", "straße"));
    // Whitespace is not trimmed, so a trailing space makes the texts unequal.
    EXPECT_FALSE(NSStringIsEqualIgnoringCase("InDesign", "InDesign "));
    // The byte 0xFF on its own is not valid UTF-8, and it must not compare equal to a question
    // mark.
    EXPECT_FALSE(NSStringIsEqualIgnoringCase("\xFF", "?"));

    EXPECT_TRUE(NSStringContainsIgnoringCase("/Applications/Adobe INDESIGN 2023", "InDesign"));
    EXPECT_TRUE(NSStringContainsIgnoringCase("/Programme/Öffnen", "ÖFF"));
    EXPECT_FALSE(NSStringContainsIgnoringCase("/Applications/Adobe", "InDesign"));
    // An empty needle gives false, unlike std::string::find, which finds "" at position 0.
    EXPECT_FALSE(NSStringContainsIgnoringCase("anything", ""));
}

TEST(NSStringMethods, LowercaseMapsEveryLetterAndComposes)
{
    // The result is composed after lowercasing, so a decomposed "E" plus a combining accent
    // becomes the same two bytes as a precomposed "é". Lowercasing, unlike folding, leaves "ß" as
    // it is.
    const std::pair<const char*, const char*> cases[] = {
        {"APP", "app"},
        {"\xC3\x89PS", "\xC3\xA9ps"}, // ÉPS
        {"\xC3\xA9ps", "\xC3\xA9ps"},
        {"E\xCC\x81PS", "\xC3\xA9ps"}, // decomposed É
        {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"}, // ΣΟΦ, no final sigma rule needed
        {"STRA\xC3\x9F" "E", "stra\xC3\x9F" "e"},
        {"\xD0\x9F\xD0\x94\xD0\xA4", "\xD0\xBF\xD0\xB4\xD1\x84"}, // ПДФ
        {"I", "i"}, // no Turkish dotless i: the mapping does not follow a locale
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NSStringLowercaseString(text), expected) << "'" << text << "'";
    // Both spellings of the same word give identical bytes.
    EXPECT_EQ(NSStringLowercaseString("\xC3\x89PS"), NSStringLowercaseString("\xC3\xA9ps"));
}

TEST(NSStringMethods, PathAndReplacementHelpers)
{
    // Trailing and doubled slashes are ignored before the last name is removed. The root stays
    // "/", and a path with no slash gives the empty string.
    const std::pair<const char*, const char*> paths[] = {
        {"/a/b", "/a"},
        {"/a/b/", "/a"},
        {"/a//b", "/a"},
        {"/a", "/"},
        {"/", "/"},
        {"name", ""},
        {"", ""},
        {"rel/name", "rel"},
    };
    for (const auto& [path, parent] : paths)
        EXPECT_EQ(NSStringByDeletingLastPathComponent(path), parent) << path;

    EXPECT_EQ(NSStringByReplacingOccurrencesOfString("Not %@, choose %@.", "%@", "X"), "Not X, choose X.");
    // Replacement text is not searched again, so each of the two "%@" becomes "%@%@", giving four
    // in total rather than an endless expansion.
    EXPECT_EQ(NSStringByReplacingOccurrencesOfString("%@%@", "%@", "%@%@"), "%@%@%@%@");
    // An empty target leaves the text unchanged.
    EXPECT_EQ(NSStringByReplacingOccurrencesOfString("abc", "", "x"), "abc");
}

} // namespace
