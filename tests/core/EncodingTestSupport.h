// Shared by the encoding tests: the encodings set up as the start-up layer
// does, and byte and unit helpers for tables of conversion cases.
#pragma once

#include "GASCIIEncoding.h"
#include "GMacExpertEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPDFDocEncoding.h"
#include "GStandardEncoding.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace encodingtest {

// Creates the glyph tables and the singletons in the start-up layer's order
// and removes them in its shut-down order.
class EncodingsEnvironment : public ::testing::Environment {
public:
    // GUnicodeEncoding::Initialize runs before any instance is built, and each SetInstance call
    // receives a newly allocated object.
    void SetUp() override
    {
        GUnicodeEncoding::Initialize();
        GASCIIEncoding::SetInstance(new GASCIIEncoding);
        GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
        GPDFDocEncoding::SetInstance(new GPDFDocEncoding);
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GMacExpertEncoding::SetInstance(new GMacExpertEncoding);
        GStandardEncoding::SetInstance(new GStandardEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
        GWinAnsiEncoding::SetInstance(new GWinAnsiEncoding);
    }

    // Each singleton is cleared by passing null, after GUnicodeEncoding::Finalize has run.
    void TearDown() override
    {
        GUnicodeEncoding::Finalize();
        GWinAnsiEncoding::SetInstance(nullptr);
        GUTF8Encoding::SetInstance(nullptr);
        GUnicodeEncoding::SetInstance(nullptr);
        GStandardEncoding::SetInstance(nullptr);
        GPDFDocEncoding::SetInstance(nullptr);
        GMacRomanEncoding::SetInstance(nullptr);
        GMacExpertEncoding::SetInstance(nullptr);
        GASCIIEncoding::SetInstance(nullptr);
    }
};

// Short names keep the case tables readable. Each one returns whatever GetInstance holds at that
// moment, which is null once TearDown has cleared it.
inline const GEncoding* ASCII() { return GASCIIEncoding::GetInstance(); }
inline const GEncoding* MacRoman() { return GMacRomanEncoding::GetInstance(); }
inline const GEncoding* WinAnsi() { return GWinAnsiEncoding::GetInstance(); }
inline const GEncoding* PDFDoc() { return GPDFDocEncoding::GetInstance(); }
inline const GEncoding* Standard() { return GStandardEncoding::GetInstance(); }
inline const GEncoding* MacExpert() { return GMacExpertEncoding::GetInstance(); }
inline const GEncoding* UTF16() { return GUnicodeEncoding::GetInstance(); }
inline const GEncoding* UTF8() { return GUTF8Encoding::GetInstance(); }

using Values = std::vector<int>;

// Each value is cut to one byte, so only 0 to 255 keep their value. For example, 0x141 would
// append 0x41.
inline GBuffer Bytes(const Values& bytes)
{
    GBuffer buffer;
    for (int b : bytes)
        buffer += static_cast<unsigned char>(b);
    return buffer;
}

inline GBuffer Text(const char* text)
{
    return GBuffer(text);
}

// UTF-16 units in machine byte order.
inline GBuffer Units(const Values& units)
{
    GBuffer buffer;
    // Each value is cut to 16 bits, so a code point above 0xFFFF must be given as its two
    // surrogate units. For example, 0x1F600 alone would become 0xF600.
    for (int u : units)
        buffer += static_cast<unsigned short>(u);
    return buffer;
}

// BytesOf is the inverse of Bytes: the buffer's bytes become ints so they compare directly against
// an expected Values table.
inline Values BytesOf(const GBuffer& buffer)
{
    return Values(buffer.GetBytes(), buffer.GetBytes() + buffer.GetLength());
}

inline Values UnitsOf(const GBuffer& buffer)
{
    Values units;
    // An odd trailing byte is dropped: a 5-byte buffer yields two units.
    for (int i = 0; i + 1 < buffer.GetLength(); i += 2) {
        uint16_t u;
        // memcpy reads in machine byte order, matching Units, and needs no alignment of the
        // buffer's bytes.
        std::memcpy(&u, buffer.GetBytes() + i, 2);
        units.push_back(u);
    }
    return units;
}

inline std::string TextOf(const GBuffer& buffer)
{
    // The explicit length keeps embedded zero bytes, which the C-string constructor would cut off.
    return std::string(reinterpret_cast<const char*>(buffer.GetBytes()), size_t(buffer.GetLength()));
}

inline Values CodeOf(const GCharCode& code)
{
    return Values(code.Get(), code.Get() + code.GetLength());
}

// A conversion through the protocol: the target's ConvertFrom.
struct Result {
    GBuffer fOut;
    int fStatus;
};

// The direction is source to target: the target's ConvertFrom receives the source encoding. The
// output buffer is filled even when the status reports a failure, so tests can check both.
inline Result Convert(const GEncoding* target, const GEncoding* source, const GBuffer& src)
{
    Result result;
    result.fStatus = target->ConvertFrom(src, source, result.fOut);
    return result;
}

}  // namespace encodingtest
