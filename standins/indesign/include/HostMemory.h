// The host's memory functions, through which plug-in factories allocate the
// objects they make.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

class HostMemory {
public:
    // Throws std::bad_alloc when the memory is not there.
    static void* Allocate(size_t size);
    // Null is allowed.
    static void Free(void* block);
    // The blocks allocated and not yet freed.
    static int32 GetLiveBlockCount();
};

#pragma GCC visibility pop
