// Page ranges as typed in the export dialog, read by both host programs.
#include "PageRangeText.h"

#include <gtest/gtest.h>

namespace {

// Checks PageRangeText::Parse against a table of typed page lists, each paired with the document's
// page count. Accepted text yields 1-based page numbers in the typed order, with descending ranges
// counted down and repeats kept; spaces and tabs around numbers and separators are allowed. Every
// rejected case expects the output to stay empty: numbers outside 1..pageCount, misplaced
// separators, signs, overflowing digits, other separators and a zero-page document.
TEST(PageRangeTextTest, ReadsPagesAndRangesWithinTheDocument)
{
    struct Case {
        const char* text;
        int32 pageCount;
        bool read;
        std::vector<int32> numbers;
    };
    const Case cases[] = {
        {"1", 1, true, {1}},
        {"2-3,5", 5, true, {2, 3, 5}},
        {" 2 - 3 , 5 ", 5, true, {2, 3, 5}},
        {"\t4\t", 5, true, {4}},
        {"4-2", 5, true, {4, 3, 2}},
        {"3-3", 5, true, {3}},
        {"1,1", 2, true, {1, 1}},
        {"1-12", 12, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"", 5, false, {}},
        {" ", 5, false, {}},
        {"7", 5, false, {}},
        {"0", 5, false, {}},
        {"2-6", 5, false, {}},
        {"1,", 5, false, {}},
        {",1", 5, false, {}},
        {"1,,2", 5, false, {}},
        {"1-2-3", 5, false, {}},
        {"-2", 5, false, {}},
        {"2-", 5, false, {}},
        {"+2", 5, false, {}},
        {"2a", 5, false, {}},
        {"1 2", 5, false, {}},
        {"99999999999999999999", 5, false, {}},
        {"2;3", 5, false, {}},
        {"\xD9\xA2", 5, false, {}}, // an Arabic-Indic two is no page number here
        {"1", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" of " + std::to_string(c.pageCount));
        std::vector<int32> numbers;
        // numbers starts empty each round, so a false result must also leave nothing appended.
        EXPECT_EQ(PageRangeText::Parse(c.text, c.pageCount, numbers), c.read);
        EXPECT_EQ(numbers, c.numbers);
    }
}

} // namespace
