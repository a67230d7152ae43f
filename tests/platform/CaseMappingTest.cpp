/*
 * Checks PCaseMapping's simple upper- and lower-case mappings in two ways: against a table of
 * named characters chosen for their edge cases, and against every entry read from the Unicode
 * character database. A sweep over all code points also checks that no mapping leaves the plane of
 * its input.
 */
#include "PCaseMapping.h"
#include "UnicodeCasePairs.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(CaseMapping, NamedCharacters)
{
    // Nothing here sets a locale, as nothing in the host does: the mapping
    // must not need one.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    struct Case {
        const char* name;
        uint32_t codePoint;
        uint32_t upper;
        uint32_t lower;
    };
    // Characters without a case and values that are not characters (a lone surrogate, and anything
    // past 0x10FFFF) are expected to map to themselves. Sharp s has no single-character capital,
    // so its upper case stays 0x00DF.
    const Case cases[] = {
        {"ASCII", 'a', 'A', 'a'},
        {"e acute", 0x00E9, 0x00C9, 0x00E9},
        {"E acute", 0x00C9, 0x00C9, 0x00E9},
        {"y diaeresis: its capital lies beyond Latin-1", 0x00FF, 0x0178, 0x00FF},
        {"sharp s: no one-character capital", 0x00DF, 0x00DF, 0x00DF},
        {"capital sharp s", 0x1E9E, 0x1E9E, 0x00DF},
        {"final sigma", 0x03C2, 0x03A3, 0x03C2},
        {"capital sigma", 0x03A3, 0x03A3, 0x03C3},
        {"Cyrillic de", 0x0434, 0x0414, 0x0434},
        {"dotted capital I", 0x0130, 0x0130, 0x0069},
        {"dotless i", 0x0131, 0x0049, 0x0131},
        {"Kelvin sign", 0x212A, 0x212A, 0x006B},
        {"Deseret long i", 0x10428, 0x10400, 0x10428},
        {"Deseret capital long i", 0x10400, 0x10400, 0x10428},
        {"CJK: no case", 0x4E2D, 0x4E2D, 0x4E2D},
        {"high surrogate", 0xD801, 0xD801, 0xD801},
        {"beyond Unicode", 0x110000, 0x110000, 0x110000},
        {"far beyond Unicode", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PCaseMapping::ToUpper(c.codePoint), c.upper);
        EXPECT_EQ(PCaseMapping::ToLower(c.codePoint), c.lower);
    }
}

// Every simple mapping of the character database, and none leaves the
// plane of its character (positions in UTF-16 units must not move).
TEST(CaseMapping, EveryMappingOfTheCharacterDatabase)
{
    const std::vector<testsupport::UnicodeCaseEntry> entries = testsupport::ReadUnicodeCaseEntries();
    // Fewer than 2000 entries means the data file gave too little to trust the loop below, and the
    // failure message names the path that was read.
    ASSERT_GT(entries.size(), 2000u) << testsupport::UnicodeDataPath();
    for (const testsupport::UnicodeCaseEntry& e : entries) {
        EXPECT_EQ(PCaseMapping::ToUpper(e.codePoint), e.upper) << std::hex << e.codePoint;
        EXPECT_EQ(PCaseMapping::ToLower(e.codePoint), e.lower) << std::hex << e.codePoint;
    }
    for (uint32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        const bool supplementary = codePoint > 0xFFFF;
        // ASSERT rather than EXPECT stops at the first failing code point, instead of reporting up
        // to 1.1 million failures.
        ASSERT_EQ(PCaseMapping::ToUpper(codePoint) > 0xFFFF, supplementary) << std::hex << codePoint;
        ASSERT_EQ(PCaseMapping::ToLower(codePoint) > 0xFFFF, supplementary) << std::hex << codePoint;
    }
}

} // namespace
