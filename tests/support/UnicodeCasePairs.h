// The simple case mappings of the Unicode character database, read from
// Debian's unicode-data (/usr/share/unicode/UnicodeData.txt): every
// character with a one-character upper-case or lower-case form.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct UnicodeCaseEntry {
    uint32_t codePoint;
    uint32_t upper; // the code point itself when it has no upper-case form
    uint32_t lower; // likewise
};

inline const char* UnicodeDataPath()
{
    return "/usr/share/unicode/UnicodeData.txt";
}

// Empty when the file cannot be read.
inline std::vector<UnicodeCaseEntry> ReadUnicodeCaseEntries()
{
    std::vector<UnicodeCaseEntry> entries;
    std::ifstream file(UnicodeDataPath());
    std::string line;
    while (std::getline(file, line)) {
        // Fields 0 (code point), 12 (upper case) and 13 (lower case).
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, ';'))
            fields.push_back(field);
        if (fields.size() < 13)
            continue;
        const std::string upper = fields[12];
        const std::string lower = fields.size() > 13 ? fields[13] : std::string();
        if (upper.empty() && lower.empty())
            continue;
        const uint32_t codePoint = static_cast<uint32_t>(std::stoul(fields[0], nullptr, 16));
        entries.push_back(
            {codePoint, upper.empty() ? codePoint : static_cast<uint32_t>(std::stoul(upper, nullptr, 16)),
                lower.empty() ? codePoint : static_cast<uint32_t>(std::stoul(lower, nullptr, 16))});
    }
    return entries;
}

// A code point as UTF-16 units.
inline std::u16string UnitsOf(uint32_t codePoint)
{
    if (codePoint < 0x10000)
        return std::u16string(1, static_cast<char16_t>(codePoint));
    const uint32_t offset = codePoint - 0x10000;
    return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

} // namespace testsupport
