// The process-wide small-object allocator.
//
// Blocks of 1 to 128 bytes come from 16 pools of equal-size blocks carved
// from 1 MB chunks; 129 to 2048 bytes are kept on exact-size free lists for
// reuse; larger blocks go straight to the system. A block is always given
// back with the size it was taken with. Memory returns to the system in idle
// time, on every 10,000,001st free, when memory runs out, and when the
// framework shuts down; never on the ordinary path.
//
// The allocator also installs the process's new handler, which frees a 10 MB
// reserve, releases the free lists and, when nothing could be freed, throws
// GMemoryException.
#pragma once

#include "GMutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class GFixedSizeAllocator;

class GAllocator {
public:
    static constexpr size_t cMaxPooledSize = 128;
    static constexpr size_t cMaxListedSize = 2048;
    static constexpr size_t cChunkSize = 1048576;
    static constexpr size_t cReserveSize = 10485760;
    static constexpr int32_t cFullReleaseInterval = 10000000;

    // The one instance, created on first use; it is never destroyed.
    static GAllocator* GetInstance();

    // Tests and tools may make instances of their own. Every instance makes
    // sure the new handler and the reserve are in place; only the process's
    // instance takes them away again when it is destroyed.
    GAllocator();
    ~GAllocator();
    GAllocator(const GAllocator&) = delete;
    GAllocator& operator=(const GAllocator&) = delete;

    void* Alloc(size_t size);
    // `size` must be the one given to Alloc for `p`. A null pointer is ignored.
    void Free(void* p, size_t size);

    // Gives free memory back to the system; returns the bytes released.
    // `limit` is -1 for no limit, else the most free-listed blocks to release
    // (largest first); fully free pool chunks go only when the lists ran dry.
    uint64_t ReleaseFreeLists(int limit);

    // The idle-time share of work: releases up to 1000 free-listed blocks.
    void DoIdleTime();

    // Set by whoever freed memory on the memory-exhausted signal, so that the
    // new handler lets the failed request try again.
    void SetMoreMemoryFree(bool value);
    bool GetMoreMemoryFree() const { return fMoreMemoryFree.load(std::memory_order_relaxed); }

    // The process's new handler while an allocator is installed.
    static void NewHandler();

    // Inspection, for diagnostics and tests.
    size_t GetPoolChunkCount(size_t size) const;
    size_t GetPoolFreeBlockCount(size_t size) const;
    size_t GetFreeListLength(size_t size) const;
    int32_t GetFreeCounter() const { return fFreeCounter; }
    static bool HasReserve() { return sReservedBuffer != nullptr; }

private:
    friend struct GAllocatorTestAccess;

    static size_t ClassSize(size_t size) { return size == 0 ? 8 : (size + 7) & ~size_t(7); }
    void CountFree();

    mutable GMutex fMutex;
    GFixedSizeAllocator* fPools[cMaxPooledSize + 1];
    void* fFreeLists[cMaxListedSize + 1];
    std::atomic<bool> fMoreMemoryFree{false};
    int32_t fFreeCounter = 0;

    static GAllocator* sInstance;
    static char* sReservedBuffer;
    static std::new_handler sOldNewHandler;
};

// Routes a class's new and delete through the allocator. Because delete
// passes the size, such an object is deleted through its most-derived type or
// a virtual destructor.
class GFastAllocatable {
public:
    static void* operator new(size_t size) { return GAllocator::GetInstance()->Alloc(size); }
    static void operator delete(void* p, size_t size) { GAllocator::GetInstance()->Free(p, size); }
};
