/*
 * Checks the static tables of GEncodingTables against fixed facts: row counts, end rows, spot
 * values, sort order, and uniqueness of names and codes. The Unicode glyph-name table holds the
 * sorted glyph-list rows first and then, from cGlyphListRowCount on, dingbat rows in pairs.
 * Expand, Bytes and IsNumberedDingbatName build expected sets and classify names. GlyphListValues
 * maps each glyph-list name to its value. ByteTablesFollowTheLatinColumns joins that map with
 * every Latin row to predict each of the 256 entries of the MacRoman, WinAnsi and PDFDoc byte
 * tables.
 */
#include "GEncodingTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

using T = GEncodingTables;
using Ranges = std::initializer_list<std::pair<uint16_t, uint16_t>>;

// Turns inclusive ranges into a set, e.g. {0x2460, 0x2469} gives ten values. The counter is
// unsigned rather than uint16_t, so a range ending at 0xFFFF still stops when v reaches 0x10000.
std::set<uint16_t> Expand(Ranges ranges)
{
    std::set<uint16_t> values;
    for (auto [first, last] : ranges)
        for (unsigned v = first; v <= last; ++v)
            values.insert(uint16_t(v));
    return values;
}

// "a" followed by the decimal text of a number, as the Zapf Dingbats glyph
// names are ("a1", "a202"; not "a01" or "aacute"); such names are never
// preferred over another name of the same value.
bool IsNumberedDingbatName(const std::string& name)
{
    // A lone "a" or a name not starting with 'a' cannot be a numbered name.
    if (name.size() < 2 || name[0] != 'a')
        return false;
    char* end = nullptr;
    // strtol reads the digits after the 'a' and leaves end on the first character it did not use.
    long n = std::strtol(name.c_str() + 1, &end, 10);
    // The whole rest must be used, which rejects "aacute". Printing the number back must also give
    // the same text, so "a01" fails because 1 prints as "1".
    return *end == '\0' && std::to_string(n) == name.substr(1);
}

// Only the glyph-list rows are read, not the dingbat pairs after them. A name that appeared twice
// would keep its last value, though GlyphNameRows checks that names are unique.
std::map<std::string, uint16_t> GlyphListValues()
{
    std::map<std::string, uint16_t> values;
    for (size_t i = 0; i < T::cGlyphListRowCount; ++i)
        values[T::sUnicodeGlyphNames[i].fName] = T::sUnicodeGlyphNames[i].fUnicode;
    return values;
}

// Later tests index these tables by the counts, so the counts and array sizes are pinned here
// first.
TEST(EncodingTablesTest, CountsAndEndRows)
{
    EXPECT_EQ(T::cLatinAnnexRowCount, 229u);
    EXPECT_EQ(T::cLatinGlyphNameCount, 231u);
    EXPECT_EQ(T::cMacExpertGlyphNameCount, 165u);
    EXPECT_EQ(T::cGlyphListRowCount, 4200u);
    EXPECT_EQ(T::cUnicodeGlyphNameCount, 4574u);
    EXPECT_EQ(T::cUnicodeCompatCharCount, 365u);

    // The Latin and MacExpert arrays have exactly the counted rows. The Unicode glyph-name and
    // compatibility arrays each have one extra end row; ASSERT stops the test there, since the
    // checks after it read that row.
    EXPECT_EQ(std::size(T::sLatinGlyphNames), T::cLatinGlyphNameCount);
    EXPECT_EQ(std::size(T::sMacExpertGlyphNames), T::cMacExpertGlyphNameCount);
    ASSERT_EQ(std::size(T::sUnicodeGlyphNames), T::cUnicodeGlyphNameCount + 1);
    ASSERT_EQ(std::size(T::sUnicodeCompatChars), T::cUnicodeCompatCharCount + 1);

    // Readers that walk to the end row must stop exactly after the counted rows.
    EXPECT_EQ(T::sUnicodeGlyphNames[T::cUnicodeGlyphNameCount].fName, nullptr);
    EXPECT_EQ(T::sUnicodeGlyphNames[T::cUnicodeGlyphNameCount].fUnicode, 0);
    // Every counted row has a non-empty name, so a null name marks only the end row.
    for (size_t i = 0; i < T::cUnicodeGlyphNameCount; ++i)
        ASSERT_TRUE(T::sUnicodeGlyphNames[i].fName && *T::sUnicodeGlyphNames[i].fName) << "row " << i;
    EXPECT_EQ(T::sUnicodeCompatChars[T::cUnicodeCompatCharCount].fCharacter, 0);
    EXPECT_EQ(T::sUnicodeCompatChars[T::cUnicodeCompatCharCount].fCompatCharacter, 0);
    // A zero character appears only in the end row, so a reader scanning for it stops exactly at
    // the count.
    for (size_t i = 0; i < T::cUnicodeCompatCharCount; ++i)
        ASSERT_NE(T::sUnicodeCompatChars[i].fCharacter, 0) << "pair " << i;
}

// The first 229 rows are the sorted annex. Rows 229 and 230 repeat the names hyphen and space to
// give them a second byte: WinAnsi 0xAD for hyphen, and MacRoman 0xCA plus WinAnsi 0xA0 for space.
// A zero code means the glyph has no byte in that encoding.
TEST(EncodingTablesTest, LatinRows)
{
    struct Case {
        size_t fIndex;
        GLatinGlyphRow fRow;
    };
    const Case cases[] = {
        {0, {65, 65, 65, 65, "A"}},
        {228, {48, 48, 48, 48, "zero"}},
        {229, {0, 0, 0xAD, 0, "hyphen"}},
        {230, {0, 0xCA, 0xA0, 0, "space"}},
    };
    for (const Case& c : cases) {
        const GLatinGlyphRow& row = T::sLatinGlyphNames[c.fIndex];
        SCOPED_TRACE(c.fIndex);
        EXPECT_STREQ(row.fName, c.fRow.fName);
        EXPECT_EQ(row.fStandardCode, c.fRow.fStandardCode);
        EXPECT_EQ(row.fMacRomanCode, c.fRow.fMacRomanCode);
        EXPECT_EQ(row.fWinAnsiCode, c.fRow.fWinAnsiCode);
        EXPECT_EQ(row.fPDFDocCode, c.fRow.fPDFDocCode);
    }

    // The annex rows are in byte order of name (so also unique); the two note
    // rows repeat names but take no code another row has.
    for (size_t i = 1; i < T::cLatinAnnexRowCount; ++i)
        EXPECT_LT(std::strcmp(T::sLatinGlyphNames[i - 1].fName, T::sLatinGlyphNames[i].fName), 0) << i;
    // Pointers to members let one loop check each encoding's column in turn, across all 231 rows
    // including the two note rows.
    uint8_t GLatinGlyphRow::*const columns[] = {&GLatinGlyphRow::fStandardCode,
        &GLatinGlyphRow::fMacRomanCode, &GLatinGlyphRow::fWinAnsiCode, &GLatinGlyphRow::fPDFDocCode};
    for (auto column : columns) {
        std::set<uint8_t> seen;
        for (const GLatinGlyphRow& row : T::sLatinGlyphNames)
            if (row.*column != 0) {
                EXPECT_TRUE(seen.insert(row.*column).second)
                    << row.fName << " repeats code " << int(row.*column);
            }
    }
}

// The first and last rows bound the table. Every code is non-zero and appears once, and names rise
// strictly in strcmp order, so a binary search by name is possible.
TEST(EncodingTablesTest, MacExpertRowsSortedByNameWithUniqueCodes)
{
    EXPECT_EQ(T::sMacExpertGlyphNames[0].fCode, 190);
    EXPECT_STREQ(T::sMacExpertGlyphNames[0].fName, "AEsmall");
    EXPECT_EQ(T::sMacExpertGlyphNames[T::cMacExpertGlyphNameCount - 1].fCode, 226);
    EXPECT_STREQ(T::sMacExpertGlyphNames[T::cMacExpertGlyphNameCount - 1].fName, "zerosuperior");

    std::set<uint8_t> codes;
    for (size_t i = 0; i < T::cMacExpertGlyphNameCount; ++i) {
        const GByteGlyphRow& row = T::sMacExpertGlyphNames[i];
        EXPECT_NE(row.fCode, 0) << row.fName;
        EXPECT_TRUE(codes.insert(row.fCode).second) << row.fName;
        if (i > 0) {
            EXPECT_LT(std::strcmp(T::sMacExpertGlyphNames[i - 1].fName, row.fName), 0) << row.fName;
        }
    }
}

// The cases straddle the border at row 4200, where the glyph list ends. From there each dingbat is
// a character-name row followed by its numbered "a" name with the same value.
TEST(EncodingTablesTest, GlyphNameRows)
{
    struct Case {
        size_t fIndex;
        uint16_t fUnicode;
        const char* fName;
    };
    const Case cases[] = {
        {0, 0x0041, "A"},
        {4199, 0x30BA, "zukatakana"},
        {4200, 0x2701, "UPPER BLADE SCISSORS"},
        {4201, 0x2701, "a1"},
        {4572, 0x27BE, "OPEN-OUTLINED RIGHTWARDS ARROW"},
        {4573, 0x27BE, "a191"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fIndex);
        EXPECT_EQ(T::sUnicodeGlyphNames[c.fIndex].fUnicode, c.fUnicode);
        EXPECT_STREQ(T::sUnicodeGlyphNames[c.fIndex].fName, c.fName);
    }

    // Names are unique over the whole table, dingbat rows included. The map built here is reused
    // for the look-ups below.
    std::map<std::string, uint16_t> byName;
    for (size_t i = 0; i < T::cUnicodeGlyphNameCount; ++i)
        EXPECT_TRUE(byName.emplace(T::sUnicodeGlyphNames[i].fName, T::sUnicodeGlyphNames[i].fUnicode).second)
            << "repeated name " << T::sUnicodeGlyphNames[i].fName;
    // Only the glyph-list part is sorted; the dingbat pairs after it follow their own order.
    for (size_t i = 1; i < T::cGlyphListRowCount; ++i)
        EXPECT_LT(std::strcmp(T::sUnicodeGlyphNames[i - 1].fName, T::sUnicodeGlyphNames[i].fName), 0) << i;

    // Several names may share a value: nbspace and nonbreakingspace both give U+00A0.
    const std::pair<const char*, uint16_t> named[] = {
        {"Euro", 0x20AC},
        {"nbspace", 0x00A0},
        {"nonbreakingspace", 0x00A0},
        {"ffi", 0xFB03},
        {"fraction", 0x2044},
        {"minus", 0x2212},
        {"arrowright", 0x2192},
        {"H18533", 0x25CF},
        {"BLACK SCISSORS", 0x2702},
    };
    for (auto [name, value] : named) {
        auto it = byName.find(name);
        ASSERT_NE(it, byName.end()) << name;
        EXPECT_EQ(it->second, value) << name;
    }
    // Entries of more than one code point, and name forms resolved at run
    // time, have no row.
    for (const char* name : {"dalethatafpatah", "f_f_i", "uni0041", "one.oldstyle", "a89"})
        EXPECT_EQ(byName.count(name), 0u) << name;
}

// The 374 rows from 4200 to 4574 form 187 pairs. Each pair shares a value, and only the second row
// has a numbered name.
TEST(EncodingTablesTest, DingbatRowsPairCharacterNameThenNumberedName)
{
    std::set<uint16_t> values;
    for (size_t i = T::cGlyphListRowCount; i < T::cUnicodeGlyphNameCount; i += 2) {
        const GUnicodeGlyphRow& character = T::sUnicodeGlyphNames[i];
        const GUnicodeGlyphRow& glyph = T::sUnicodeGlyphNames[i + 1];
        EXPECT_EQ(character.fUnicode, glyph.fUnicode) << glyph.fName;
        EXPECT_FALSE(IsNumberedDingbatName(character.fName)) << character.fName;
        EXPECT_TRUE(IsNumberedDingbatName(glyph.fName)) << glyph.fName;
        // No value appears in two pairs.
        EXPECT_TRUE(values.insert(glyph.fUnicode).second) << glyph.fName;
    }
    EXPECT_EQ(values,
        Expand({{0x2192, 0x2192}, {0x2194, 0x2195}, {0x2460, 0x2469}, {0x25A0, 0x25A0}, {0x25B2, 0x25B2},
            {0x25BC, 0x25BC}, {0x25C6, 0x25C6}, {0x25CF, 0x25CF}, {0x25D7, 0x25D7}, {0x2605, 0x2605},
            {0x260E, 0x260E}, {0x261B, 0x261B}, {0x261E, 0x261E}, {0x2660, 0x2660}, {0x2663, 0x2663},
            {0x2665, 0x2666}, {0x2701, 0x2704}, {0x2706, 0x2709}, {0x270C, 0x2727}, {0x2729, 0x274B},
            {0x274D, 0x274D}, {0x274F, 0x2752}, {0x2756, 0x2756}, {0x2758, 0x275E}, {0x2761, 0x2767},
            {0x2776, 0x2794}, {0x2798, 0x27AF}, {0x27B1, 0x27BE}}));

    // Which of two glyph-list names is preferred is decided by length alone,
    // which holds only while no glyph-list name looks like a dingbat's.
    for (size_t i = 0; i < T::cGlyphListRowCount; ++i)
        EXPECT_FALSE(IsNumberedDingbatName(T::sUnicodeGlyphNames[i].fName)) << T::sUnicodeGlyphNames[i].fName;
}

// The last two pairs (soft hyphen to hyphen, no-break space to space) lie outside the sorted run.
// Their characters must still not repeat any other pair's.
TEST(EncodingTablesTest, CompatibilityPairs)
{
    const size_t n = T::cUnicodeCompatCharCount;
    EXPECT_EQ(T::sUnicodeCompatChars[n - 2].fCharacter, 0x00AD);
    EXPECT_EQ(T::sUnicodeCompatChars[n - 2].fCompatCharacter, 0x002D);
    EXPECT_EQ(T::sUnicodeCompatChars[n - 1].fCharacter, 0x00A0);
    EXPECT_EQ(T::sUnicodeCompatChars[n - 1].fCompatCharacter, 0x0020);

    std::map<uint16_t, uint16_t> pairs;
    std::set<uint16_t> decomposed;
    // emplace fails on a repeated character over all n pairs. The ascending order and the expected
    // set cover only the first n - 2.
    for (size_t i = 0; i < n; ++i) {
        const GCompatCharPair& pair = T::sUnicodeCompatChars[i];
        EXPECT_TRUE(pairs.emplace(pair.fCharacter, pair.fCompatCharacter).second)
            << std::hex << pair.fCharacter;
        if (i < n - 2) {
            decomposed.insert(pair.fCharacter);
            if (i > 0) {
                EXPECT_LT(T::sUnicodeCompatChars[i - 1].fCharacter, pair.fCharacter) << i;
            }
        }
    }
    EXPECT_EQ(decomposed,
        Expand({{0x00B5, 0x00B5}, {0x017F, 0x017F}, {0x03D0, 0x03D2}, {0x03D5, 0x03D6}, {0x03F0, 0x03F2},
            {0x03F4, 0x03F5}, {0x03F9, 0x03F9}, {0x2002, 0x2006}, {0x2008, 0x200A}, {0x2024, 0x2024},
            {0x205F, 0x205F}, {0x2107, 0x2107}, {0x2135, 0x2138}, {0x2160, 0x2160}, {0x2164, 0x2164},
            {0x2169, 0x2169}, {0x216C, 0x2170}, {0x2174, 0x2174}, {0x2179, 0x2179}, {0x217C, 0x217F},
            {0x2E9F, 0x2E9F}, {0x2EF3, 0x2EF3}, {0x2F00, 0x2FD5}, {0x3036, 0x3036}, {0x3038, 0x303A},
            {0x3131, 0x318E}, {0xFE49, 0xFE4F}}));

    // operator[] on a missing character inserts 0, which then fails the comparison, so a missing
    // pair is reported too.
    const std::pair<uint16_t, uint16_t> spots[] = {
        {0x00B5, 0x03BC},
        {0x017F, 0x0073},
        {0x2002, 0x0020},
        {0x2164, 0x0056},
        {0x2F00, 0x4E00},
        {0x3131, 0x1100},
        {0xFE4F, 0x005F},
    };
    for (auto [character, compat] : spots)
        EXPECT_EQ(pairs[character], compat) << std::hex << character;
    // Roman numeral four decomposes to two letters, so it has no pair.
    EXPECT_EQ(pairs.count(0x2163), 0u);
}

// Binds one encoding's 256-entry byte-to-Unicode table to the Latin column that gives each glyph
// its byte in that encoding.
struct ByteTable {
    const char* fName;
    const uint16_t* fTable;
    uint8_t GLatinGlyphRow::*fColumn;
    // Bytes whose entry does not come from the glyph the column puts there.
    std::set<uint8_t> fExceptions;
};

// Returns the listed bytes plus the inclusive range first..last. The defaults 1..0 form an empty
// range, leaving only the list. The counter is unsigned, so last = 0xFF still ends.
std::set<uint8_t> Bytes(std::initializer_list<uint8_t> bytes, uint8_t first = 1, uint8_t last = 0)
{
    std::set<uint8_t> all(bytes);
    for (unsigned b = first; b <= last; ++b)
        all.insert(uint8_t(b));
    return all;
}

// Exceptions are the bytes whose entry no Latin row explains: MacRoman controls 0x01–0x1F and 0x7F
// mapping to themselves, WinAnsi tab, line feed, return and the bytes mapped to the bullet, and
// PDFDoc 0x87 and 0x8A, which read as division and hyphen (see ByteTableEntries).
const ByteTable cByteTables[] = {
    {"MacRoman", T::sMacRomanToUnicode, &GLatinGlyphRow::fMacRomanCode, Bytes({0x7F}, 0x01, 0x1F)},
    {"WinAnsi", T::sWinAnsiToUnicode, &GLatinGlyphRow::fWinAnsiCode,
        Bytes({0x09, 0x0A, 0x0D, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})},
    {"PDFDoc", T::sPDFDocToUnicode, &GLatinGlyphRow::fPDFDocCode, Bytes({0x09, 0x0A, 0x0D, 0x87, 0x8A})},
};

// A non-zero, non-exception byte b in a row must map to that row's glyph-list value. For example,
// the hyphen note row's WinAnsi 0xAD must map to the value of "hyphen", U+002D. Every byte neither
// named nor excepted must map to 0.
TEST(EncodingTablesTest, ByteTablesFollowTheLatinColumns)
{
    const std::map<std::string, uint16_t> values = GlyphListValues();
    for (const ByteTable& table : cByteTables) {
        SCOPED_TRACE(table.fName);
        std::set<uint8_t> named;
        for (const GLatinGlyphRow& row : T::sLatinGlyphNames) {
            uint8_t b = row.*table.fColumn;
            // Exception bytes are skipped in both loops, so their entries are checked only by
            // ByteTableEntries.
            if (b == 0 || table.fExceptions.count(b))
                continue;
            named.insert(b);
            auto it = values.find(row.fName);
            ASSERT_NE(it, values.end()) << row.fName;
            EXPECT_EQ(table.fTable[b], it->second) << row.fName << " at " << int(b);
        }
        for (unsigned b = 0; b < 256; ++b)
            if (!named.count(uint8_t(b)) && !table.fExceptions.count(uint8_t(b))) {
                EXPECT_EQ(table.fTable[b], 0) << "byte " << b;
            }
    }
}

TEST(EncodingTablesTest, ByteTableEntries)
{
    struct Case {
        const uint16_t* fTable;
        uint8_t fByte;
        uint16_t fUnicode;
    };
    const Case cases[] = {
        {T::sMacRomanToUnicode, 0x00, 0},
        {T::sMacRomanToUnicode, 0x01, 0x0001},
        {T::sMacRomanToUnicode, 0x0D, 0x000D},
        {T::sMacRomanToUnicode, 0x7F, 0x007F},
        {T::sMacRomanToUnicode, 0x8E, 0x00E9},
        {T::sMacRomanToUnicode, 0xAD, 0},
        {T::sMacRomanToUnicode, 0xCA, 0x0020},
        {T::sMacRomanToUnicode, 0xDB, 0x00A4},
        {T::sWinAnsiToUnicode, 0x00, 0},
        {T::sWinAnsiToUnicode, 0x01, 0},
        {T::sWinAnsiToUnicode, 0x09, 0x0009},
        {T::sWinAnsiToUnicode, 0x0B, 0},
        {T::sWinAnsiToUnicode, 0x7F, 0x2022},
        {T::sWinAnsiToUnicode, 0x80, 0x20AC},
        {T::sWinAnsiToUnicode, 0x81, 0x2022},
        {T::sWinAnsiToUnicode, 0x95, 0x2022},
        {T::sWinAnsiToUnicode, 0x9D, 0x2022},
        {T::sWinAnsiToUnicode, 0xA0, 0x0020},
        {T::sWinAnsiToUnicode, 0xAD, 0x002D},
        {T::sWinAnsiToUnicode, 0xFF, 0x00FF},
        {T::sPDFDocToUnicode, 0x0A, 0x000A},
        {T::sPDFDocToUnicode, 0x18, 0x02D8},
        {T::sPDFDocToUnicode, 0x7F, 0},
        {T::sPDFDocToUnicode, 0x87, 0x00F7},
        {T::sPDFDocToUnicode, 0x8A, 0x002D},
        {T::sPDFDocToUnicode, 0xA0, 0x20AC},
        {T::sPDFDocToUnicode, 0xAD, 0},
        {T::sPDFDocToUnicode, 0xF7, 0x00F7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fTable[c.fByte], c.fUnicode) << std::hex << "byte 0x" << int(c.fByte);

    // ASCII gives a character for 0x07 through 0x7F only. NUL to 0x06 and every byte from 0x80 up
    // have none, which is why those bytes become '@' in EncodingTest.
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(T::sASCIIToUnicode[b], uint16_t(b >= 0x07 && b <= 0x7F ? b : 0)) << "byte " << b;
}

} // namespace
