#include "GHexSupport.h"

#include "GBuffer.h"
#include "GBufferSupport.h"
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

void GHexSupport::SetFromHexArray(const unsigned char* hex, int size, GBuffer& data)
{
    GBuffer result;
    if (hex != nullptr && size >= 2) {
        result.Allocate(size / 2 + 1);
        unsigned char previous = 0;
        // Pairs only: an odd last character has no partner inside the array.
        for (int i = 0; i + 1 < size; i += 2) {
            const unsigned char byte
                = static_cast<unsigned char>((HexValue(hex[i]) << 4) | HexValue(hex[i + 1]));
            const bool escaped = i > 0 && GBufferSupport::IsBackSlashCharacter(previous);
            if (escaped && byte == 't') {
                result.GetWritePtr()[result.GetLength() - 1] = '\t';
            } else if (escaped && byte == 'n') {
                result.SetLength(result.GetLength() - 1);
                GBufferSupport::AppendLineEnding(result, false);
            } else {
                result += byte;
            }
            previous = byte;
        }
    }
    data.Swap(result);
}
