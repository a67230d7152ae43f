// Page ranges as a user types them in the export dialog: page numbers
// counted from 1, single ("5") or as ranges ("2-4", also backwards "4-2"),
// separated by commas, blanks allowed around every number ("2 - 3, 5").
// The host programs read them with this one reader.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

#include <string>
#include <vector>

class PageRangeText {
public:
    // The page numbers in the order the text names them, each within
    // 1..pageCount. False, with no numbers, when the text is empty, an item
    // is empty, not a number or a range of two, or names a page the document
    // lacks.
    static bool Parse(const std::string& utf8, int32 pageCount, std::vector<int32>& numbers);
};

#pragma GCC visibility pop
