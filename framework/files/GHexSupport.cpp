#include "GHexSupport.h"

#include "GBuffer.h"
#include "GBufferSupport.h"
#include "GEncoding.h"
#include "GHexDecode.h"
#include "GHexEncode.h"
#include "GMemoryInStream.h"
#include "GStreamSupport.h"

namespace {

// 0-15 for a hex digit, 255 for anything else.
unsigned int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10u;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10u;
    return 255;
}

} // namespace

void GHexSupport::SetToHexBuffer(const GBuffer& data, GBuffer& hex)
{
    GMemoryInStream bytes(data);
    GHexEncode encoder(bytes, false);
    // Collected apart, so that `data` stays intact when it is `hex`.
    GBuffer result;
    GStreamSupport::GetContent(encoder, result);
    hex.Swap(result);
}

void GHexSupport::SetFromHexBuffer(const GBuffer& hex, GBuffer& data)
{
    GMemoryInStream text(hex);
    GHexDecode decoder(text);
    GBuffer result;
    GStreamSupport::GetContent(decoder, result);
    data.Swap(result);
}

void GHexSupport::SetFromHexArray(
    const unsigned char* hex, int size, GBuffer& data, const GEncoding* encoding)
{
    GBuffer result;
    if (hex != nullptr && size >= 2) {
        result.Allocate(size / 2 + 1);
        // The byte before, when it may introduce an escape.
        bool afterBackslash = false;
        int pendingTrail = 0;
        // Pairs only: an odd last character has no partner inside the array.
        for (int i = 0; i + 1 < size; i += 2) {
            const unsigned char byte
                = static_cast<unsigned char>((HexValue(hex[i]) << 4) | HexValue(hex[i + 1]));
            if (pendingTrail > 0) {
                // Part of a multi-byte character: neither escape nor escaped.
                --pendingTrail;
                afterBackslash = false;
                result += byte;
                continue;
            }
            if (afterBackslash && byte == 't') {
                result.GetWritePtr()[result.GetLength() - 1] = '\t';
            } else if (afterBackslash && byte == 'n') {
                result.SetLength(result.GetLength() - 1);
                GBufferSupport::AppendLineEnding(result, false);
            } else {
                result += byte;
            }
            // The decoded value decides, so of two backslashes the second
            // still escapes what follows.
            afterBackslash = GBufferSupport::IsBackSlashCharacter(byte);
            pendingTrail = encoding != nullptr ? encoding->GetTrailByteCount(byte) : 0;
            if (pendingTrail > 0)
                afterBackslash = false;
        }
    }
    data.Swap(result);
}
