// The markup of an XML property list read as libplist reads it, before it
// does: the arrays and dictionaries it would open, the objects it would
// make and the keys it would look up must stay within the bounds of
// PropertyListBounds.h. libplist's XML reader keeps its own stack of open
// containers, but the tree it hands back, or drops at an error, is freed
// recursively, and it compares each key with the keys before it that share
// its hash.
//
// Where libplist would stop at an error the check may go on or refuse:
// either way what it counted is at least what libplist built. It refuses
// only what libplist refuses too, and a quoted value inside a tag, a
// processing instruction or a document type that holds '<' or '>', which
// no property list needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XmlPropertyListCheck {
public:
    explicit XmlPropertyListCheck(const std::string& data);

    // True when the list stays within the bounds; false when it does not,
    // or when libplist would refuse it at once.
    bool Passes();

private:
    struct Container {
        bool fDictionary = false;
        uint64_t fKeys = 0;
    };

    bool Markup();
    bool Tag();
    // The text of a string, key or other value up to its closing tag.
    bool Text(const std::string& name);
    bool Opened(bool dictionary, bool empty);
    bool Made();
    bool Key();

    bool StartsWith(const char* text) const;
    // Moves past the next `text`; false at the end.
    bool SkipPast(const char* text);
    // Within markup libplist passes over text in double quotes. These move
    // to the next of `stops`, or past the next `text`, outside quotes; false
    // at the end, in an unclosed quote, or at a quote holding '<' or '>'.
    bool SkipToUnquotedOneOf(const char* stops);
    bool SkipPastUnquoted(const char* text);
    // From the opening quote to the closing one.
    bool SkipQuoted();

    const std::string& fData;
    size_t fAt = 0;
    std::vector<Container> fOpen;
    uint64_t fObjects = 0;
    uint64_t fKeyPairs = 0;
};
