/*
 * Allocates through malloc and counts live blocks atomically, so leaks show. A zero-size request
 * takes one byte, and a failed allocation throws bad_alloc.
 */
#include "HostMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int32> sLiveBlocks {0};

} // namespace

void* HostMemory::Allocate(size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    ++sLiveBlocks;
    return block;
}

void HostMemory::Free(void* block)
{
    if (!block)
        return;
    std::free(block);
    --sLiveBlocks;
}

int32 HostMemory::GetLiveBlockCount()
{
    return sLiveBlocks.load();
}
