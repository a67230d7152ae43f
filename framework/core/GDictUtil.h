// Helpers shared by every GDict instantiation.
#pragma once

#include <cstdint>

class GString;

class GDictUtil {
public:
    GDictUtil() = delete;

    // The slot count to use for about `n` entries: 7 below 6 entries, else the
    // first prime of the table above 4n/3; beyond the table, the last prime
    // doubled until it is large enough. The result never exceeds
    // cMaxAllocation, which is returned for every larger request.
    static int GetAllocation(int n);

    // The platform line end in ASCII, for the dictionary text writers: CR
    // when the platform needs it, then LF when it needs that (the line-end
    // flags of GBufferSupport).
    static GString GetEOLString();

    // The largest doubling of the last prime that fits in an int.
    static constexpr int cMaxAllocation = 5613217 * 256;
};
