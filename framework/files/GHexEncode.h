// GHexEncode: an input stream of the lower-case hex digits of its source's
// bytes, high nibble first, optionally followed by the end marker '>'.
//
// A caller that asks for an odd number of characters gets exactly that many:
// the low digit of a split byte waits for the next read. At the end of the
// source the waiting digit and the marker come in the same read, so neither
// is ever lost. Read returns 0 for a request of fewer than 1 character while
// the data has not ended.
#pragma once

#include "GAutoPtr.h"
#include "GInStream.h"

class GHexEncode : public GInStream {
public:
    static constexpr unsigned char cEndMarker = '>';

    GHexEncode(GInStream& source, bool endMarker);
    // Owns the source; throws a GException for a null pointer.
    GHexEncode(GInStream* source, bool endMarker);
    GHexEncode(const GHexEncode&) = delete;
    ~GHexEncode() override;

    // Null when the source cannot be cloned.
    GInStream* CreateClone() const override;
    int Read(GBuffer& out, int n) override;
    void Reset() override;

private:
    GAutoPtr<GInStream> fSource;
    // The low digit of a source byte not yet delivered, 0 when none.
    unsigned char fPendingDigit;
    bool fEnded;
    bool fEndMarker;
};
