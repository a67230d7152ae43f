// PMacPlatformEncoding: a platform encoding whose conversions CoreFoundation
// strings perform, identified by its CoreFoundation encoding number.
//
// Bytes the system cannot read give status 4 and no output; a conversion
// from UTF-16 ends before the first character the encoding cannot represent
// (status 2, or 4 when nothing was converted). Every CoreFoundation string an
// operation makes is released before it returns, also when an exception
// passes through.
#pragma once

#include "GPlatformEncoding.h"

#include <array>
#include <cstdint>
#include <mutex>

class PMacPlatformEncoding : public GPlatformEncoding {
public:
    using GEncoding::ConvertTo;

    // The encoding with the given CoreFoundation number.
    explicit PMacPlatformEncoding(int encoding);
    // The system's encoding at this moment.
    PMacPlatformEncoding();
    ~PMacPlatformEncoding() override;

    int ConvertTo(const GBuffer& src, const GUnicodeEncoding* target, GBuffer& out) const override;
    int ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const override;
    // "MacPlatformEncoding_TextEncoding" and the encoding number in decimal.
    const GBuffer& GetASCIIDescription() const override;
    // A stray last byte of an odd-length text is kept after the composed
    // units; a text the system cannot take stays as it is.
    GBuffer& EnsureComposedUnicode(GBuffer& utf16, bool compat) const override;
    // 1 for a byte that begins a two-byte character, else 0. The system is
    // asked once, on first use: a lead byte is no character on its own but
    // is one together with some second byte. (None of the encodings used
    // here has characters of more than two bytes.)
    int GetTrailByteCount(unsigned char lead) const override;

    uint32_t GetCFStringEncoding() const { return fEncoding; }

private:
    void FindLeadBytes() const;

    uint32_t fEncoding;
    GBuffer fDescription;
    mutable std::once_flag fLeadBytesFound;
    mutable std::array<bool, 256> fLeadBytes {};
};
