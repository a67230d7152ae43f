// Property lists of the Foundation stand-in, as far as bundles read them: the
// text values at the top level of a property list whose root is a
// dictionary, in XML or in binary form (read by libplist).
#pragma once

#include <map>
#include <string>

enum class NSPropertyListReadStatus {
    Read,
    // Not a well-formed property list of either form, no dictionary at the
    // top, or a key or string anywhere in the list (nested ones too) holding
    // a NUL byte; in the XML form, a NUL byte anywhere, as no XML document
    // holds one. Also, refused before it is read, a list beyond what the
    // reader may build: arrays and dictionaries nested more than 512 deep;
    // more than 2^16 objects or, in the binary form, 2^24 bytes of texts
    // and data, a shared object counted again for each reference to it; a
    // reference cycle; more than 2^23 pairs of keys within the
    // dictionaries of an XML list; and a quoted value inside XML markup
    // holding '<' or '>', where XML readers part ways.
    Malformed,
};

// Fills `out` with the top-level keys whose values are strings; other values
// (numbers, dates, nested dictionaries and arrays) are left out. `out` is
// empty unless Read.
NSPropertyListReadStatus NSPropertyListReadTopLevelStrings(
    const std::string& data, std::map<std::string, std::string>& out);
