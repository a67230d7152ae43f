// Helpers shared by every GDict instantiation.
#pragma once

#include <cstdint>

class GDictUtil {
public:
    GDictUtil() = delete;

    // The slot count to use for about `n` entries: 7 below 6 entries, else the
    // first prime of the table above 4n/3; beyond the table, the last prime
    // doubled until it is large enough. The result never exceeds
    // cMaxAllocation, which is returned for every larger request.
    static int GetAllocation(int n);

    // The largest doubling of the last prime that fits in an int.
    static constexpr int cMaxAllocation = 5613217 * 256;
};
