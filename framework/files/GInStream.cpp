#include "GInStream.h"

#include "GBuffer.h"

#include <algorithm>

GInStream::~GInStream() = default;

long long GInStream::Skip(long long n)
{
    long long total = 0;
    // One scratch buffer for every step; its storage goes with it, also on
    // an exception from the read.
    GBuffer scratch;
    while (n > 0) {
        scratch.SetLength(0);
        const int got = Read(scratch, static_cast<int>(std::min<long long>(n, cSkipChunkSize)));
        if (got <= 0)
            break;
        n -= got;
        total += got;
    }
    return total;
}
