// Small helpers of the tests: strings from UTF-8 text and back.
#pragma once

#include "GBuffer.h"
#include "GString.h"
#include "GTable.h"
#include "GUTF8Encoding.h"

#include <string>
#include <vector>

namespace testsupport {

// Wraps the bytes as UTF-8 without checking them; the length is narrowed to int.
inline GString Utf8(const std::string& text)
{
    return GString(
        GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())),
        GUTF8Encoding::GetInstance());
}

// Re-encodes as UTF-8 and copies exactly GetLength bytes, so embedded zero bytes survive.
inline std::string Text(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// One std::string per item, in the table's iteration order.
inline std::vector<std::string> Texts(const GTable<GString>& table)
{
    std::vector<std::string> out;
    for (const GString& item : table)
        out.push_back(Text(item));
    return out;
}

} // namespace testsupport
