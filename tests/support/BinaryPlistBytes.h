// Binary property lists ("bplist00") written byte by byte, for tests that
// need texts no ordinary writer puts there (a NUL inside a key or a
// string): strings stored as ASCII or as UTF-16, dictionaries and arrays.
// Objects are added bottom-up; each call returns the object's number, by
// which later dictionaries and arrays refer to it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class BinaryPlistBytes {
public:
    // A string of one-byte characters (marker 0x5).
    size_t Ascii(const std::string& bytes)
    {
        std::string object = Marker(0x5, bytes.size());
        return Add(object + bytes);
    }

    // A string of UTF-16 code units, stored big-endian (marker 0x6).
    size_t Utf16(const std::u16string& units)
    {
        std::string object = Marker(0x6, units.size());
        for (char16_t unit : units) {
            object += static_cast<char>(unit >> 8);
            object += static_cast<char>(unit & 0xFF);
        }
        return Add(object);
    }

    // A text given in UTF-8, stored as a writer of the platform stores it:
    // as one-byte characters when all are ASCII, else as UTF-16.
    size_t Text(const std::string& utf8)
    {
        std::u16string units;
        bool ascii = true;
        for (size_t at = 0; at < utf8.size();) {
            const unsigned char lead = static_cast<unsigned char>(utf8[at]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (int more = 1; more < length && at + more < utf8.size(); ++more)
                code = code << 6 | (static_cast<unsigned char>(utf8[at + more]) & 0x3F);
            at += length;
            ascii = ascii && length == 1;
            if (code >= 0x10000) {
                units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                units += static_cast<char16_t>(code);
            }
        }
        return ascii ? Ascii(utf8) : Utf16(units);
    }

    size_t Dict(const std::vector<std::pair<size_t, size_t>>& entries)
    {
        std::string object = Marker(0xD, entries.size());
        for (const auto& entry : entries)
            object += Ref(entry.first);
        for (const auto& entry : entries)
            object += Ref(entry.second);
        return Add(object);
    }

    size_t Array(const std::vector<size_t>& items)
    {
        std::string object = Marker(0xA, items.size());
        for (size_t item : items)
            object += Ref(item);
        return Add(object);
    }

    // The whole list with `top` as its root: header, objects, offset table
    // (two-byte offsets) and trailer.
    std::string Bytes(size_t top) const
    {
        std::string out = "bplist00";
        std::vector<size_t> offsets;
        for (const std::string& object : fObjects) {
            offsets.push_back(out.size());
            out += object;
        }
        const size_t table = out.size();
        for (size_t offset : offsets)
            out += BigEndian(offset, 2);
        out += std::string(6, '\0');
        out += '\x02'; // offset size
        out += '\x01'; // object reference size
        out += BigEndian(fObjects.size(), 8);
        out += BigEndian(top, 8);
        out += BigEndian(table, 8);
        return out;
    }

private:
    static std::string BigEndian(uint64_t value, int size)
    {
        std::string out;
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            out += static_cast<char>((value >> shift) & 0xFF);
        return out;
    }

    // The type in the high half; a count from 15 follows as an integer object.
    static std::string Marker(int type, size_t count)
    {
        if (count < 15)
            return std::string(1, static_cast<char>(type << 4 | static_cast<int>(count)));
        std::string out(1, static_cast<char>(type << 4 | 0xF));
        return count < 256 ? out + '\x10' + BigEndian(count, 1) : out + '\x11' + BigEndian(count, 2);
    }

    // One-byte references: up to 256 objects.
    static std::string Ref(size_t object) { return BigEndian(object, 1); }

    size_t Add(const std::string& object)
    {
        fObjects.push_back(object);
        return fObjects.size() - 1;
    }

    std::vector<std::string> fObjects;
};

} // namespace testsupport
