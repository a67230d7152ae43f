// PRandom: bytes from the operating system's random source.
//
// For seeds that must differ from one process to the next (identifiers that
// other processes may also be making); the C library's rand() is the same
// sequence in every process that never seeds it.
#pragma once

#include <cstddef>

class PRandom {
public:
    PRandom() = delete;

    // Fills `count` bytes. True when they came from the system's random
    // source; false when it could not be read, in which case the bytes are
    // still filled, from the clocks, the process id and a counter mixed
    // together, so that they differ between processes and between calls.
    static bool GetRandomBytes(void* bytes, size_t count);
};
