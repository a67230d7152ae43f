// Property lists of the Foundation stand-in, as far as bundles read them: the
// text values at the top level of an XML property list whose root is a
// dictionary.
//
// A property list in binary form is not read; the answer says so, rather
// than passing the bytes to the XML reader.
#pragma once

#include <map>
#include <string>

enum class NSPropertyListReadStatus {
    Read,
    // Binary form ("bplist00" and its relatives).
    BinaryNotRead,
    // Not well-formed XML, or no property list with a dictionary at the top.
    Malformed,
};

// Fills `out` with the top-level keys whose values are strings, entities and
// character references decoded; other values (numbers, dates, nested
// dictionaries and arrays) are left out. `out` is empty unless Read.
NSPropertyListReadStatus NSPropertyListReadTopLevelStrings(
    const std::string& data, std::map<std::string, std::string>& out);
