#include <Foundation/NSPropertyList.h>

#include "BinaryPropertyListCheck.h"
#include "XmlPropertyListCheck.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

struct CharFree {
    void operator()(char* text) const { std::free(text); }
};
using Text = std::unique_ptr<char, CharFree>;

// Whether libplist may read the list. Its readers cannot be stopped once
// they run, so the bounds on what they would build are checked first. In
// the XML form no byte may be a NUL: no XML document holds one, and
// libplist keeps one in a string but cuts a key short at it.
bool MayBeRead(const std::string& data)
{
    if (plist_is_binary(data.data(), static_cast<uint32_t>(data.size())))
        return BinaryPropertyListCheck(data).Passes();
    return data.find('\0') == std::string::npos && XmlPropertyListCheck(data).Passes();
}

} // namespace

NSPropertyListReadStatus NSPropertyListReadTopLevelStrings(
    const std::string& data, std::map<std::string, std::string>& out)
{
    out.clear();
    if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max())
        return NSPropertyListReadStatus::Malformed;
    // Also before any key is taken from the tree: libplist's getter of
    // keys aborts on one holding a NUL.
    if (!MayBeRead(data))
        return NSPropertyListReadStatus::Malformed;
    plist_t parsed = nullptr;
    // Binary or XML, told by the first bytes.
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &parsed);
    const Plist root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return NSPropertyListReadStatus::Malformed;

    std::map<std::string, std::string> entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root.get(), &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), iterator, &key, &value);
        const Text keyText(key);
        if (!value)
            break;
        if (!keyText || plist_get_node_type(value) != PLIST_STRING)
            continue;
        // Read with its length: libplist's plain getter aborts on a text
        // holding a NUL, which cannot stand for a string.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(value, &length);
        if (!text)
            continue;
        if (std::memchr(text, '\0', static_cast<size_t>(length)) != nullptr) {
            std::free(iterator);
            return NSPropertyListReadStatus::Malformed;
        }
        entries[keyText.get()] = std::string(text, static_cast<size_t>(length));
    }
    std::free(iterator);
    out.swap(entries);
    return NSPropertyListReadStatus::Read;
}
