// GStdSupport: conversions between the framework's buffers and strings and
// the standard library's narrow and wide strings.
//
// Byte conversions keep every byte, zero bytes included. Wide strings hold
// code points (wchar_t is 32 bits here). Failures are the standard
// library's: std::range_error for bytes that are not UTF-8, std::length_error
// for a text too long for the target.
#pragma once

#include "GBuffer.h"
#include "GString.h"

#include <string>

class GEncoding;

class GStdSupport {
public:
    GStdSupport() = delete;

    static GBuffer ToGBuffer(const std::string& bytes);
    static std::string ToStdString(const GBuffer& bytes);
    // The bytes up to the first zero byte, decoded as UTF-8.
    static std::wstring ToStdWString(const GBuffer& utf8);

    // The bytes as text in `encoding`, kept in that encoding.
    static GString ToGString(const std::string& bytes, const GEncoding* encoding);
    static void ToGString(const std::string& bytes, const GEncoding* encoding, GString& out);
    // The text converted to `encoding`.
    static std::string ToStdString(const GString& text, const GEncoding* encoding);
    // The text's UTF-8 form, decoded.
    static std::wstring ToStdWString(const GString& text);

    // The string pool's text of the id (with the pool's fallback), as UTF-8;
    // empty when no table has it.
    static std::string StringIDToStdString(int id);
};
