// GHexDecode: an input stream that reads hex text and yields its bytes.
//
// Digits may be upper or lower case, white space between them is skipped,
// and '>' ends the data (a lone digit before it counts as its high nibble).
// Without the marker, an odd digit at the end is dropped. Any other
// character throws GSimpleException(cInvalidDataID); the bytes decoded in
// that read are lost with it.
#pragma once

#include "GAutoPtr.h"
#include "GInStream.h"

#include <cstdint>

class GHexDecode : public GInStream {
public:
    // "Invalid data to decode".
    static constexpr int32_t cInvalidDataID = 2452;

    explicit GHexDecode(GInStream& source);
    // Owns the source; throws a GException for a null pointer.
    explicit GHexDecode(GInStream* source);
    GHexDecode(const GHexDecode&) = delete;
    ~GHexDecode() override;

    // Null when the source cannot be cloned.
    GInStream* CreateClone() const override;
    // Returns the bytes delivered; 0 for a request of fewer than 1 byte while
    // the data has not ended.
    int Read(GBuffer& out, int n) override;
    void Reset() override;

    static bool IsValidByte(unsigned char c);
    // high * 16 + low; a character that is no hex digit counts as 0.
    static unsigned char DecodeBytes(unsigned char high, unsigned char low);

private:
    GAutoPtr<GInStream> fSource;
    bool fAtEnd;
};
