#include <Foundation/NSPropertyList.h>

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

struct CharFree {
    void operator()(char* text) const { std::free(text); }
};
using Text = std::unique_ptr<char, CharFree>;

// The binary form: "bplist00", the objects, a table of their offsets and a
// trailer of 32 bytes (sizes of offsets and references, the number of
// objects, the top object, where the table starts).
const uint64_t cBinaryHeaderSize = 8;
const uint64_t cTrailerSize = 32;
const int cTypeAscii = 0x5;
const int cTypeUtf16 = 0x6;
const int cTypeArray = 0xA;
const int cTypeSet = 0xC;
const int cTypeDict = 0xD;
const int cTypeInteger = 0x1;

// The texts of a binary list as written, before libplist reads them: it cuts
// one-byte strings and keys short at a NUL, and keeps the NUL of a UTF-16
// one, where its getter of keys aborts.
class BinaryTexts {
public:
    explicit BinaryTexts(const std::string& data)
        : fData(data)
    {
    }

    // True when no string reachable from the top object, key or value,
    // holds a NUL; false too when the objects cannot be followed.
    bool FreeOfNul()
    {
        const uint64_t size = fData.size();
        if (size < cBinaryHeaderSize + cTrailerSize)
            return false;
        fEnd = size - cTrailerSize;
        fOffsetSize = Byte(fEnd + 6);
        fRefSize = Byte(fEnd + 7);
        uint64_t objects = 0;
        uint64_t top = 0;
        if (fOffsetSize < 1 || fOffsetSize > 8 || fRefSize < 1 || fRefSize > 8
            || !BigEndian(fEnd + 8, 8, objects) || !BigEndian(fEnd + 16, 8, top)
            || !BigEndian(fEnd + 24, 8, fTable))
            return false;
        if (fTable < cBinaryHeaderSize || fTable > fEnd || objects > (fEnd - fTable) / fOffsetSize
            || top >= objects)
            return false;
        // Each object is looked at once, however often it is referred to.
        std::vector<bool> seen(static_cast<size_t>(objects), false);
        std::vector<uint64_t> pending {top};
        seen[static_cast<size_t>(top)] = true;
        while (!pending.empty()) {
            const uint64_t object = pending.back();
            pending.pop_back();
            uint64_t at = 0;
            if (!BigEndian(fTable + object * fOffsetSize, fOffsetSize, at) || at < cBinaryHeaderSize
                || at >= fEnd)
                return false;
            const int type = Byte(at) >> 4;
            if (type != cTypeAscii && type != cTypeUtf16 && type != cTypeArray && type != cTypeSet
                && type != cTypeDict)
                continue;
            uint64_t count = 0;
            if (!Count(at, count))
                return false;
            if (type == cTypeAscii) {
                if (count > fEnd - at || std::memchr(fData.data() + at, '\0', static_cast<size_t>(count)))
                    return false;
                continue;
            }
            if (type == cTypeUtf16) {
                if (count > (fEnd - at) / 2)
                    return false;
                for (uint64_t unit = 0; unit < count; ++unit) {
                    if (Byte(at + 2 * unit) == 0 && Byte(at + 2 * unit + 1) == 0)
                        return false;
                }
                continue;
            }
            // A dictionary refers to its keys, then to its values.
            const uint64_t refs = type == cTypeDict ? 2 : 1;
            if (count > (fEnd - at) / (refs * fRefSize))
                return false;
            for (uint64_t index = 0; index < refs * count; ++index) {
                uint64_t ref = 0;
                if (!BigEndian(at + index * fRefSize, fRefSize, ref) || ref >= objects)
                    return false;
                if (!seen[static_cast<size_t>(ref)]) {
                    seen[static_cast<size_t>(ref)] = true;
                    pending.push_back(ref);
                }
            }
        }
        return true;
    }

private:
    int Byte(uint64_t at) const { return static_cast<unsigned char>(fData[static_cast<size_t>(at)]); }

    // The integer of `length` bytes at `at`, within the objects and table.
    bool BigEndian(uint64_t at, uint64_t length, uint64_t& value) const
    {
        if (at > fData.size() || length > fData.size() - at)
            return false;
        value = 0;
        for (uint64_t index = 0; index < length; ++index)
            value = value << 8 | static_cast<uint64_t>(Byte(at + index));
        return true;
    }

    // The count in the marker at `at`, or in the integer after it when the
    // marker holds 15; `at` is left after them.
    bool Count(uint64_t& at, uint64_t& count) const
    {
        count = static_cast<uint64_t>(Byte(at) & 0xF);
        ++at;
        if (count != 0xF)
            return true;
        if (at >= fEnd || Byte(at) >> 4 != cTypeInteger || (Byte(at) & 0xF) > 3)
            return false;
        const uint64_t length = uint64_t(1) << (Byte(at) & 0xF);
        ++at;
        if (length > fEnd - at || !BigEndian(at, length, count))
            return false;
        at += length;
        return true;
    }

    const std::string& fData;
    uint64_t fEnd = 0;
    uint64_t fTable = 0;
    uint64_t fOffsetSize = 0;
    uint64_t fRefSize = 0;
};

// No key or string of the list holds a NUL. In the XML form no byte may be
// one: no XML document holds a NUL, and libplist keeps one in a string but
// cuts a key short at it.
bool TextsFreeOfNul(const std::string& data)
{
    if (plist_is_binary(data.data(), static_cast<uint32_t>(data.size())))
        return BinaryTexts(data).FreeOfNul();
    return data.find('\0') == std::string::npos;
}

} // namespace

NSPropertyListReadStatus NSPropertyListReadTopLevelStrings(
    const std::string& data, std::map<std::string, std::string>& out)
{
    out.clear();
    if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max())
        return NSPropertyListReadStatus::Malformed;
    plist_t parsed = nullptr;
    // Binary or XML, told by the first bytes.
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &parsed);
    const Plist root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return NSPropertyListReadStatus::Malformed;
    // Before any key is taken from the tree: libplist's getter of keys
    // aborts on one holding a NUL.
    if (!TextsFreeOfNul(data))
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
