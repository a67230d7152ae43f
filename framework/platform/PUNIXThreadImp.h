// Thread identity on POSIX.
#pragma once

#include <cstdint>

class PUNIXThreadImp {
public:
    // The calling thread's kernel thread id: 32 bits and unique among the
    // live threads of the machine (pthread_self narrowed to 32 bits is not).
    static int32_t GetCurrentThreadId();
};
