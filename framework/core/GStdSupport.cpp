/*
 * Converts between the framework's GBuffer and GString and std::string or std::wstring. Byte
 * copies go through GBuffer. Wide strings are made by decoding UTF-8 with the standard converter,
 * and GString conversions go through GetBuffer or Set with an encoding.
 */
#include "GStdSupport.h"

#include "GStringPool.h"
#include "GUTF8Encoding.h"

#include <climits>
#include <codecvt>
#include <cstring>
#include <locale>
#include <stdexcept>

// The size is checked before the int cast, so an oversized string throws std::length_error instead
// of wrapping to a negative length.
GBuffer GStdSupport::ToGBuffer(const std::string& bytes)
{
    // A buffer's length is an int, and an owned block needs two bytes more.
    if (bytes.size() > size_t(INT_MAX) - 2)
        throw std::length_error("GStdSupport::ToGBuffer: text too long for a buffer");
    return GBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string GStdSupport::ToStdString(const GBuffer& bytes)
{
    // The length comes from the buffer, not a terminator, so zero bytes survive.
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetLength()));
}

std::wstring GStdSupport::ToStdWString(const GBuffer& utf8)
{
    const char* first = reinterpret_cast<const char*>(utf8.GetBytes());
    // Decoding stops at the first zero byte; for example, the bytes a, 0, b give L"a".
    const void* zero = std::memchr(first, 0, size_t(utf8.GetLength()));
    const char* last = zero != nullptr ? static_cast<const char*>(zero) : first + utf8.GetLength();
    // The standard converter is deprecated but still the one that reports
    // malformed bytes as std::range_error.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    std::wstring_convert<std::codecvt_utf8<wchar_t>> converter;
    // from_bytes throws std::range_error on malformed bytes.
    std::wstring result = converter.from_bytes(first, last);
    // It drops a sequence cut short at the end without a word.
    if (converter.converted() != size_t(last - first))
        throw std::range_error("GStdSupport::ToStdWString: incomplete UTF-8 sequence");
    return result;
#pragma GCC diagnostic pop
}

GString GStdSupport::ToGString(const std::string& bytes, const GEncoding* encoding)
{
    GString result;
    ToGString(bytes, encoding, result);
    return result;
}

void GStdSupport::ToGString(const std::string& bytes, const GEncoding* encoding, GString& out)
{
    // keepEncoding is true, so the bytes stay in the given encoding and are not turned into
    // UTF-16.
    out.Set(ToGBuffer(bytes), encoding, true);
}

std::string GStdSupport::ToStdString(const GString& text, const GEncoding* encoding)
{
    GBuffer bytes;
    // The conversion status is not checked: characters the target cannot hold come out however the
    // conversion writes them.
    text.GetBuffer(bytes, encoding);
    return ToStdString(bytes);
}

std::wstring GStdSupport::ToStdWString(const GString& text)
{
    GBuffer utf8;
    text.GetBuffer(utf8, GUTF8Encoding::GetInstance());
    return ToStdWString(utf8);
}

std::string GStdSupport::StringIDToStdString(int id)
{
    return ToStdString(GStringPool::GetString(id), GUTF8Encoding::GetInstance());
}
