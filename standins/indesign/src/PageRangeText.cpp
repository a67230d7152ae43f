/*
 * Turns text such as "1-3, 5" into 1-based page numbers for a document with pageCount pages. Items
 * are separated by commas, and each item is one number or a range written with a hyphen. Parsing
 * is all or nothing.
 */
#include "PageRangeText.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A page number at `at`, blanks around it skipped; digits only.
bool ReadNumber(const std::string& text, size_t& at, size_t end, int32 pageCount, int32& number)
{
    while (at < end && IsBlank(text[at]))
        ++at;
    const size_t first = at;
    long value = 0;
    while (at < end && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        // The bound is checked after each digit, so a number above pageCount fails as soon as it
        // grows too large.
        if (value > pageCount)
            return false;
        ++at;
    }
    // Fails if there are no digits at all or if the number is 0. Blanks after the number are
    // skipped so that the caller sees the next hyphen, comma, or end.
    if (at == first || value < 1)
        return false;
    while (at < end && IsBlank(text[at]))
        ++at;
    number = static_cast<int32>(value);
    return true;
}

} // namespace

bool PageRangeText::Parse(const std::string& utf8, int32 pageCount, std::vector<int32>& numbers)
{
    std::vector<int32> read;
    size_t start = 0;
    // Using <= means an empty text or a trailing comma yields one empty item. ReadNumber rejects
    // it, so "" and "1," both fail.
    while (start <= utf8.size()) {
        size_t end = utf8.find(',', start);
        if (end == std::string::npos)
            end = utf8.size();
        size_t at = start;
        int32 first = 0;
        if (!ReadNumber(utf8, at, end, pageCount, first))
            return false;
        int32 last = first;
        if (at < end && utf8[at] == '-') {
            ++at;
            if (!ReadNumber(utf8, at, end, pageCount, last))
                return false;
        }
        // Anything left over in the item fails it, for example "1 2" or "1-2-3".
        if (at != end)
            return false;
        // A reversed range counts down: with 5 pages, "3-1" yields 3, 2, 1. Duplicates across
        // items are kept, so "2,2" yields 2, 2.
        const int32 step = first <= last ? 1 : -1;
        for (int32 page = first;; page += step) {
            read.push_back(page);
            if (page == last)
                break;
        }
        start = end + 1;
    }
    // Results are appended only after every item parses, so on failure numbers is left as it was.
    numbers.insert(numbers.end(), read.begin(), read.end());
    return true;
}
