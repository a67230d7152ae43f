#include "GStreamSupport.h"

#include "GBuffer.h"
#include "GInStream.h"

#include <algorithm>

int GStreamSupport::GetContent(GInStream& stream, GBuffer& out)
{
    stream.Reset();
    int total = 0;
    GBuffer chunk;
    // A read may legally hand out fewer bytes than asked before the end, so
    // only a read that yields nothing ends the content.
    for (;;) {
        const int result = stream.Read(chunk, cChunkSize);
        const int got = std::min(result, chunk.GetLength());
        if (got <= 0)
            break;
        out.AppendByteArray(chunk.GetBytes(), got);
        total += got;
    }
    stream.Reset();
    return total;
}
