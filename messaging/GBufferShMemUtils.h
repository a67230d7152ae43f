// GBufferShMemUtils: length-prefixed byte strings at the cursor of a shared
// segment: a native 32-bit length followed by the bytes, with no padding or
// terminator.
//
// When an exception leaves, the cursor is back where it was.
#pragma once

#include "GBuffer.h"
#include "GSharedMemoryBase.h"
#include "PUNIXSharedMemory.h"

class GBufferShMemUtils {
public:
    GBufferShMemUtils() = delete;

    // 40160, with nothing written, when the length and the bytes do not
    // both fit after the cursor; 40164 when a write comes back short.
    static void Write(GSharedMemoryBase<PUNIXSharedMemory>& segment, const GBuffer& bytes);
    // 40161 when the length or the bytes it announces are not there; 40163
    // for a read that comes back short or a negative length.
    static void Read(GSharedMemoryBase<PUNIXSharedMemory>& segment, GBuffer& bytes);
};
