/*
 * Turns the bytes of a source stream into lower-case hex text on demand. Read fetches about half
 * as many source bytes as characters asked for, writes two digits per byte, and keeps a low digit
 * cut off by an odd request in fPendingDigit for the next call. Once a source read comes up short,
 * the marker is written if enabled and later reads return -1. Clone and Reset carry over or clear
 * that state together.
 */
#include "GHexEncode.h"

#include "GBuffer.h"
#include "GException.h"

#include <algorithm>

namespace {

const char cHexDigits[] = "0123456789abcdef";

GInStream* RequireSource(GInStream* source)
{
    if (source == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return source;
}

} // namespace

GHexEncode::GHexEncode(GInStream& source, bool endMarker)
    : fSource(&source, false)
    , fPendingDigit(0)
    , fEnded(false)
    , fEndMarker(endMarker)
{
}

GHexEncode::GHexEncode(GInStream* source, bool endMarker)
    : fSource(RequireSource(source), true)
    , fPendingDigit(0)
    , fEnded(false)
    , fEndMarker(endMarker)
{
}

GHexEncode::~GHexEncode() = default;

GInStream* GHexEncode::CreateClone() const
{
    GInStream* sourceClone = fSource->CreateClone();
    if (sourceClone == nullptr)
        return nullptr;
    GHexEncode* clone = new GHexEncode(sourceClone, fEndMarker);
    // The clone copies the waiting digit and the end flag, so it goes on at the same character.
    clone->fPendingDigit = fPendingDigit;
    clone->fEnded = fEnded;
    return clone;
}

void GHexEncode::Reset()
{
    fSource->Reset();
    fPendingDigit = 0;
    fEnded = false;
}

int GHexEncode::Read(GBuffer& out, int n)
{
    out.SetLength(0);
    if (fEnded)
        return -1;

    // A waiting digit is always an ASCII character, never the byte 0, so 0 can mark that none
    // waits.
    const int pending = fPendingDigit != 0 ? 1 : 0;
    // Source bytes needed for the request: ceil((n - pending) / 2).
    const int fetch = n - pending < 1 ? 0 : static_cast<int>((static_cast<long long>(n) - pending + 1) / 2);

    // A source may hand out fewer bytes than asked before its end; only a
    // read that yields nothing means the end.
    GBuffer bytes;
    int got = 0;
    if (fetch > 0) {
        GBuffer chunk;
        while (got < fetch) {
            const int count = fSource->Read(chunk, fetch - got);
            const int usable = std::min({count, chunk.GetLength(), fetch - got});
            if (usable <= 0)
                break;
            // When the first read covers the whole fetch, swapping saves a copy.
            if (got == 0 && usable == fetch)
                bytes.Swap(chunk);
            else
                bytes.AppendByteArray(chunk.GetBytes(), usable);
            got += usable;
        }
    }
    const bool shortRead = got < fetch;

    // For example, n = 5 with nothing waiting gives fetch = 3; three bytes give six digits, five
    // are delivered, and the sixth waits in fPendingDigit.
    const long long available = pending + 2LL * got;
    const int deliver = static_cast<int>(std::min<long long>(available, std::max(n, 0)));
    // Room for the marker too; by the arithmetic above it fits within n.
    out.SetLength(deliver + 1);
    unsigned char* p = out.GetWritePtr();
    int written = 0;
    if (pending != 0 && written < deliver) {
        p[written++] = fPendingDigit;
        fPendingDigit = 0;
    }
    const unsigned char* source = bytes.GetBytes();
    for (int i = 0; written < deliver; ++i) {
        const unsigned char byte = source[i];
        p[written++] = static_cast<unsigned char>(cHexDigits[byte >> 4]);
        const unsigned char low = static_cast<unsigned char>(cHexDigits[byte & 0x0F]);
        if (written < deliver)
            p[written++] = low;
        else
            fPendingDigit = low;
    }
    // Only a short read ends the data, so a source that fills every fetch exactly ends on the next
    // call.
    if (shortRead) {
        if (fEndMarker)
            p[written++] = cEndMarker;
        fEnded = true;
    }
    out.SetLength(written);

    // Returns 0 when fewer than 1 character was asked for before the end.
    if (written == 0)
        return fEnded ? -1 : 0;
    return written;
}
