/*
 * Walks an XML property list's text with one cursor, fAt, deciding at each '<' whether it begins a
 * declaration, a comment, a container tag or a value element, and counts what libplist would build
 * from it. Passes drives the loop and Markup chooses the kind. Tag keeps the stack of open arrays
 * and dictionaries in fOpen, and Text passes over a value's contents up to its closing tag. Made
 * and Key count objects and key pairs against the bounds and fail once one is exceeded. Every step
 * leaves fAt just past what it consumed, and the object keeps only a reference to the text, which
 * must outlive it.
 */
#include "XmlPropertyListCheck.h"

#include "PropertyListBounds.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Where libplist ends the name of a tag.
const char cNameEnds[] = " \r\n\t<>";
// The spaces that may stand between a closing tag's name and its '>'.
const char cSpace[] = " \r\n\t";

// The elements whose text libplist reads up to their closing tag.
const char* const cValueNames[] = {"key", "string", "data", "date", "integer", "real", "true", "false"};

// strchr would find the set's terminator for a NUL byte, so NUL is never counted as a member.
bool IsOneOf(char c, const char* set)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

} // namespace

XmlPropertyListCheck::XmlPropertyListCheck(const std::string& data)
    : fData(data)
{
}

bool XmlPropertyListCheck::Passes()
{
    // All counts are reset, so the same text can be checked again.
    fAt = 0;
    fOpen.clear();
    fObjects = 0;
    fKeyPairs = 0;
    for (;;) {
        // Text between tags stops libplist; going on counts no less.
        fAt = fData.find('<', fAt);
        // Reaching the end of the text after the last markup ends the check with a pass.
        if (fAt == std::string::npos)
            return true;
        if (!Markup())
            return false;
    }
}

bool XmlPropertyListCheck::Markup()
{
    if (StartsWith("<?")) {
        fAt += 2;
        // A processing instruction runs to "?>" outside quotes, so a quoted "?>" does not end it.
        return SkipPastUnquoted("?>");
    }
    if (StartsWith("<!--")) {
        fAt += 4;
        return SkipPast("-->");
    }
    if (StartsWith("<!DOCTYPE")) {
        fAt += 9;
        if (!SkipToUnquotedOneOf("[>"))
            return false;
        // A document type with an internal subset ends at "]>", and one without it ends at its
        // first unquoted '>'.
        return SkipPastUnquoted(fData[fAt] == '[' ? "]>" : ">");
    }
    // libplist knows no other declaration.
    if (StartsWith("<!"))
        return false;
    return Tag();
}

bool XmlPropertyListCheck::Tag()
{
    // fAt steps over '<'; the name runs up to a space, a line break, a tab, '<' or '>'.
    const size_t nameAt = ++fAt;
    while (fAt < fData.size() && !IsOneOf(fData[fAt], cNameEnds))
        ++fAt;
    std::string name = fData.substr(nameAt, fAt - nameAt);
    // Attributes, quoted values among them, are passed over; a '<' before the tag's '>' refuses
    // it.
    if (fAt < fData.size() && fData[fAt] != '>' && !SkipToUnquotedOneOf("<>"))
        return false;
    if (fAt >= fData.size() || fData[fAt] != '>')
        return false;
    // A '/' before '>' makes the element empty. Written with no space, as "<dict/>", the name read
    // is "dict/", and it becomes "dict".
    const bool empty = fData[fAt - 1] == '/';
    if (empty && !name.empty() && name.back() == '/')
        name.pop_back();
    ++fAt;
    // The plist element makes no object, so it is not counted.
    if (name == "plist" || name == "/plist")
        return true;
    if (name == "array" || name == "dict")
        return Opened(name == "dict", empty);
    if (name == "/array" || name == "/dict") {
        // A closing tag must match the kind of the innermost open container; one with nothing open
        // is refused.
        if (fOpen.empty() || fOpen.back().fDictionary != (name == "/dict"))
            return false;
        fOpen.pop_back();
        return true;
    }
    for (const char* value : cValueNames) {
        if (name == value) {
            // Each value element is one object, and a key also adds its key pairs; an empty one
            // such as "<true/>" has no text to pass over.
            if (!Made() || (name == "key" && !Key()))
                return false;
            return empty || Text(name);
        }
    }
    // An element libplist does not know, or a closing tag out of place.
    return false;
}

bool XmlPropertyListCheck::Text(const std::string& name)
{
    for (;;) {
        // A value's text may hold CDATA sections and comments; any other markup before the closing
        // tag is refused.
        fAt = fData.find('<', fAt);
        if (fAt == std::string::npos)
            return false;
        if (StartsWith("<![CDATA[")) {
            fAt += 9;
            if (!SkipPast("]]>"))
                return false;
        } else if (StartsWith("<!--")) {
            fAt += 4;
            if (!SkipPast("-->"))
                return false;
        } else if (StartsWith("</")) {
            const size_t nameAt = fAt + 2;
            fAt = nameAt;
            while (fAt < fData.size() && !IsOneOf(fData[fAt], cNameEnds))
                ++fAt;
            // The closing name must be the opening one; for example, "</key>" after "<string>" is
            // refused, while "</string >" passes.
            if (fData.compare(nameAt, fAt - nameAt, name) != 0)
                return false;
            while (fAt < fData.size() && IsOneOf(fData[fAt], cSpace))
                ++fAt;
            if (fAt >= fData.size() || fData[fAt] != '>')
                return false;
            ++fAt;
            return true;
        } else {
            // No element lies inside a value.
            return false;
        }
    }
}

bool XmlPropertyListCheck::Opened(bool dictionary, bool empty)
{
    // An empty one nests as deep as one with contents.
    if (!Made() || fOpen.size() + 1 > nsplist::cMaxNesting)
        return false;
    if (!empty) {
        Container container;
        container.fDictionary = dictionary;
        fOpen.push_back(container);
    }
    return true;
}

bool XmlPropertyListCheck::Made()
{
    // The count rises even on the call that fails, so object number 65537 is the first refused.
    return ++fObjects <= nsplist::cMaxObjects;
}

bool XmlPropertyListCheck::Key()
{
    // Keys outside a dictionary are counted as objects only, with no pairs.
    if (fOpen.empty() || !fOpen.back().fDictionary)
        return true;
    // The key with n keys before it in its dictionary adds n pairs, so k keys add k(k-1)/2. For
    // example, 4096 keys add 8,386,560 of the 8,388,608 allowed.
    fKeyPairs += fOpen.back().fKeys++;
    return fKeyPairs <= nsplist::cMaxKeyPairs;
}

bool XmlPropertyListCheck::StartsWith(const char* text) const
{
    // A text running past the end of the data simply does not match.
    return fData.compare(fAt, std::strlen(text), text) == 0;
}

bool XmlPropertyListCheck::SkipPast(const char* text)
{
    const size_t found = fData.find(text, fAt);
    if (found == std::string::npos)
        return false;
    fAt = found + std::strlen(text);
    return true;
}

bool XmlPropertyListCheck::SkipToUnquotedOneOf(const char* stops)
{
    while (fAt < fData.size() && !IsOneOf(fData[fAt], stops)) {
        // SkipQuoted stops on the closing quote, and the increment steps past it.
        if (fData[fAt] == '"' && !SkipQuoted())
            return false;
        ++fAt;
    }
    // True only when a stop character was reached before the end.
    return fAt < fData.size();
}

bool XmlPropertyListCheck::SkipPastUnquoted(const char* text)
{
    while (fAt < fData.size() && !StartsWith(text)) {
        if (fData[fAt] == '"' && !SkipQuoted())
            return false;
        ++fAt;
    }
    if (fAt >= fData.size())
        return false;
    fAt += std::strlen(text);
    return true;
}

bool XmlPropertyListCheck::SkipQuoted()
{
    // fAt stands on the opening quote, so the search starts after it; on success fAt is left on
    // the closing quote.
    const size_t close = fData.find('"', fAt + 1);
    if (close == std::string::npos)
        return false;
    const auto inside = fData.begin() + static_cast<std::ptrdiff_t>(fAt);
    const auto end = fData.begin() + static_cast<std::ptrdiff_t>(close);
    if (std::find_if(inside, end, [](char c) { return c == '<' || c == '>'; }) != end)
        return false;
    fAt = close;
    return true;
}
