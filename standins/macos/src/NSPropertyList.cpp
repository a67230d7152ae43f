#include <Foundation/NSPropertyList.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>

namespace {

using Tree = boost::property_tree::ptree;

const char cBinaryMagic[] = "bplist";
// The XML reader keeps attributes under this name; they carry nothing here.
const char cAttributes[] = "<xmlattr>";

bool HasChildElements(const Tree& node)
{
    for (const Tree::value_type& child : node) {
        if (child.first != cAttributes)
            return true;
    }
    return false;
}

// The one element below `node`, attributes aside; null when there is none or
// more than one.
const Tree::value_type* OnlyChild(const Tree& node)
{
    const Tree::value_type* found = nullptr;
    for (const Tree::value_type& child : node) {
        if (child.first == cAttributes)
            continue;
        if (found)
            return nullptr;
        found = &child;
    }
    return found;
}

bool ReadDictionary(const Tree& dictionary, std::map<std::string, std::string>& out)
{
    const std::string* key = nullptr;
    for (const Tree::value_type& child : dictionary) {
        if (child.first == cAttributes)
            continue;
        if (!key) {
            // Keys and values alternate, a key first.
            if (child.first != "key" || HasChildElements(child.second))
                return false;
            key = &child.second.data();
            continue;
        }
        if (child.first == "key")
            return false;
        if (child.first == "string") {
            if (HasChildElements(child.second))
                return false;
            out[*key] = child.second.data();
        }
        key = nullptr;
    }
    // A key without its value.
    return key == nullptr;
}

} // namespace

NSPropertyListReadStatus NSPropertyListReadTopLevelStrings(
    const std::string& data, std::map<std::string, std::string>& out)
{
    out.clear();
    if (data.compare(0, sizeof cBinaryMagic - 1, cBinaryMagic) == 0)
        return NSPropertyListReadStatus::BinaryNotRead;
    Tree document;
    try {
        std::istringstream in(data);
        // Whitespace inside a string is part of the value: not trimmed.
        boost::property_tree::read_xml(in, document, boost::property_tree::xml_parser::no_comments);
    } catch (const boost::property_tree::ptree_error&) {
        return NSPropertyListReadStatus::Malformed;
    }
    const Tree::value_type* plist = OnlyChild(document);
    if (!plist || plist->first != "plist")
        return NSPropertyListReadStatus::Malformed;
    const Tree::value_type* top = OnlyChild(plist->second);
    if (!top || top->first != "dict")
        return NSPropertyListReadStatus::Malformed;
    if (!ReadDictionary(top->second, out)) {
        out.clear();
        return NSPropertyListReadStatus::Malformed;
    }
    return NSPropertyListReadStatus::Read;
}
