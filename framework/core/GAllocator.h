// The process-wide small-object allocator.
//
// Blocks of 1 to 128 bytes come from 16 pools of equal-size blocks carved
// from 1 MB chunks; 129 to 2048 bytes are kept on exact-size free lists for
// reuse; larger blocks go straight to the system. A block is always given
// back with the size it was taken with. Memory returns to the system in idle
// time, on every 10,000,001st free (threads add their frees to the count in
// batches, so with several threads it comes a little later), when memory runs
// out, and when the framework shuts down; never on the ordinary path.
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
struct GCentralBin;
struct GThreadCache;

class GAllocator {
public:
    static constexpr size_t cMaxPooledSize = 128;
    static constexpr size_t cMaxListedSize = 2048;
    static constexpr size_t cChunkSize = 1048576;
    static constexpr size_t cReserveSize = 10485760;
    static constexpr int32_t cFullReleaseInterval = 10000000;

    // The one instance, created on first use; it is never destroyed.
    static GAllocator* GetInstance()
    {
        GAllocator* instance = sInstance.load(std::memory_order_acquire);
        return instance ? instance : CreateInstance();
    }

    // Tests and tools may make instances of their own. Every instance makes
    // sure the new handler and the reserve are in place; only the process's
    // instance takes them away again when it is destroyed. No thread may use
    // an instance while it is destroyed.
    GAllocator();
    ~GAllocator();
    GAllocator(const GAllocator&) = delete;
    GAllocator& operator=(const GAllocator&) = delete;

    // Each thread keeps a few free blocks of every size class up to 2048
    // bytes for itself, so that taking and giving back blocks needs no lock;
    // it trades them with the shared pools and lists in batches, and gives
    // them all back when it ends.
    void* Alloc(size_t size);
    // `size` must be the one given to Alloc for `p`. A null pointer is ignored.
    void Free(void* p, size_t size);
    // A block of `newSize` bytes that holds the first bytes of the block `p`
    // of `oldSize` (as many as both have); `p` is given back. Large blocks
    // grow in place where the system can, sparing the copy.
    void* Resize(void* p, size_t oldSize, size_t newSize);

    // Gives free memory back to the system; returns the bytes released.
    // `limit` is -1 for no limit, else the most free-listed blocks to release
    // (largest first); fully free pool chunks go only when the lists ran dry.
    // The calling thread's own free blocks are included; after a release
    // without limit, other threads give theirs back at their next exchange.
    uint64_t ReleaseFreeLists(int limit);

    // The idle-time share of work: releases up to 1000 free-listed blocks.
    void DoIdleTime();

    // Set by whoever freed memory on the memory-exhausted signal, so that the
    // new handler lets the failed request try again.
    void SetMoreMemoryFree(bool value);
    bool GetMoreMemoryFree() const { return fMoreMemoryFree.load(std::memory_order_relaxed); }

    // The process's new handler while an allocator is installed.
    static void NewHandler();

    // Inspection, for diagnostics and tests. Free blocks held by threads
    // count as free; the free counter includes the calling thread's frees
    // (other threads add theirs in batches).
    size_t GetPoolChunkCount(size_t size) const;
    size_t GetPoolFreeBlockCount(size_t size) const;
    size_t GetFreeListLength(size_t size) const;
    int32_t GetFreeCounter() const;
    static bool HasReserve() { return sReservedBuffer != nullptr; }

private:
    friend struct GAllocatorTestAccess;
    friend struct GThreadCacheReaper;

    static GAllocator* CreateInstance();

    void* AllocSlow(size_t size);
    static void* AllocLarge(size_t size);
    void FreeSlow(void* p, size_t size);
    GThreadCache* BindCache();
    void AttachCache(GThreadCache& cache);
    void DetachCache(GThreadCache& cache);
    void FlushCache(GThreadCache& cache);
    void* Refill(GThreadCache* cache, size_t bin);
    void Spill(GThreadCache& cache, size_t bin);
    size_t TakeFromCentral(size_t bin, size_t want, void** head, void** tail);
    void GiveToCentral(size_t bin, void* head, size_t count);
    void CountFrees(GThreadCache& cache);
    void CountOneFree();
    void SetFreeCounter(int32_t value);
    void CheckFree(void* p, size_t size);

    mutable GMutex fMutex; // the release, the flag and the list of caches
    GCentralBin* fBins;    // by class size / 8: pools up to 128, lists above
    GThreadCache* fCaches = nullptr;
    std::atomic<bool> fMoreMemoryFree{false};
    std::atomic<int32_t> fFreeCounter{0};
    std::atomic<uint32_t> fTrimEpoch{0};

    static std::atomic<GAllocator*> sInstance;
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
