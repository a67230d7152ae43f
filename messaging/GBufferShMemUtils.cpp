/*
 * Writes and reads length-prefixed byte strings, using GBinaryShMemUtils for the 32-bit length and
 * the segment's own calls for the bytes. Each path remembers the cursor and restores it before
 * rethrowing any exception, including one from the nested length read or write.
 */
#include "GBufferShMemUtils.h"

#include "GBinaryShMemUtils.h"

#include <cstdint>

void GBufferShMemUtils::Write(GSharedMemoryBase<PUNIXSharedMemory>& segment, const GBuffer& bytes)
{
    const int start = segment.GetPosition();
    const int32_t length = bytes.GetLength();
    try {
        // Both parts are checked first, so that a string that does not fit
        // leaves no length word behind it.
        if (GBinaryShMemUtils::BytesLeft(segment) < int64_t(sizeof length) + length)
            throw GSimpleException(GBinaryShMemUtils::cNoSpaceException);
        GBinaryShMemUtils::Write(segment, length);
        if (segment.Write(bytes) < length)
            throw GSimpleException(GBinaryShMemUtils::cWriteException);
    } catch (...) {
        segment.SetPosition(start);
        throw;
    }
}

void GBufferShMemUtils::Read(GSharedMemoryBase<PUNIXSharedMemory>& segment, GBuffer& bytes)
{
    const int start = segment.GetPosition();
    try {
        int32_t length = 0;
        GBinaryShMemUtils::Read(segment, length);
        // A negative length is refused before the size check, where it would otherwise pass as
        // fitting.
        if (length < 0)
            throw GSimpleException(GBinaryShMemUtils::cReadException);
        if (GBinaryShMemUtils::BytesLeft(segment) < length)
            throw GSimpleException(GBinaryShMemUtils::cNoDataException);
        // The length was checked against the bytes left, so a short read here means the segment
        // itself failed.
        if (segment.Read(bytes, length) < length)
            throw GSimpleException(GBinaryShMemUtils::cReadException);
    } catch (...) {
        segment.SetPosition(start);
        throw;
    }
}
