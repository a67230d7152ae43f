// Helpers for the converters that write their output through a pointer:
// the output is reserved for the most bytes the input can give, written in
// one pass and then cut to what was written.
#pragma once

#include "GBuffer.h"
#include "GException.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace GEncodingOutput {

// Empties `out`, makes room for `capacity` bytes and returns where to write
// them (null for a capacity of 0).
inline unsigned char* Begin(GBuffer& out, int64_t capacity)
{
    // Only a buffer that holds bytes is shortened: shortening an empty one
    // would give it a small block that the Allocate below throws away.
    if (out.GetLength() > 0)
        out.SetLength(0);
    if (capacity <= 0)
        return nullptr;
    if (capacity > INT_MAX - 2)
        throw GMemoryException();
    out.Allocate(static_cast<int>(capacity));
    return out.GetWritePtr();
}

// Sets the length to the bytes written from `start` on (Begin has left it
// at 0 when there was no room to write).
inline void End(GBuffer& out, const unsigned char* start, const unsigned char* end)
{
    if (start != nullptr)
        out.SetLength(static_cast<int>(end - start));
}

inline void PutUnit(unsigned char*& p, uint16_t unit)
{
    std::memcpy(p, &unit, 2);
    p += 2;
}

inline uint16_t GetUnit(const unsigned char* p)
{
    uint16_t unit;
    std::memcpy(&unit, p, 2);
    return unit;
}

}  // namespace GEncodingOutput
