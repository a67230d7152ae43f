#include "GAllocator.h"

#include "GException.h"
#include "GSignal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define G_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(G_ASAN)
#define G_ASAN 1
#endif

#if G_ASAN
#include <sanitizer/asan_interface.h>
// The sanitizer's allocator queries (GCC ships no header for them).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

// Under AddressSanitizer a block handed out is addressable for exactly the
// size asked for, and a free block is poisoned, so that overruns within the
// class size and uses after free are reported as they would be for the
// system's blocks. A free-listed block keeps its link word readable: it is
// reachable only through it, and the leak checker skips poisoned words.

namespace {

void Poison(void* p, size_t n)
{
#if G_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

void Unpoison(void* p, size_t n)
{
#if G_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

// Link words are read and written without changing whether they are poisoned.
void* ReadLink(void* block)
{
    void* next;
#if G_ASAN
    if (__asan_region_is_poisoned(block, sizeof next)) {
        Unpoison(block, sizeof next);
        std::memcpy(&next, block, sizeof next);
        Poison(block, sizeof next);
        return next;
    }
#endif
    std::memcpy(&next, block, sizeof next);
    return next;
}

void WriteLink(void* block, void* next)
{
#if G_ASAN
    if (__asan_region_is_poisoned(block, sizeof next)) {
        Unpoison(block, sizeof next);
        std::memcpy(block, &next, sizeof next);
        Poison(block, sizeof next);
        return;
    }
#endif
    std::memcpy(block, &next, sizeof next);
}

// A block goes to its user addressable for `size` bytes only.
void HandOut(void* block, size_t classSize, size_t size)
{
    Poison(block, classSize);
    Unpoison(block, size);
}

// A block coming back is poisoned whole, but for a listed block's link word.
void TakeBack(void* block, size_t classSize)
{
    Poison(block, classSize);
    if (classSize > GAllocator::cMaxPooledSize)
        Unpoison(block, sizeof(void*));
}

[[noreturn]] void ForeignBlock(void* p, size_t size)
{
    std::fprintf(stderr, "GAllocator: block %p of %zu bytes was not taken from this allocator\n", p, size);
    std::abort();
}

constexpr size_t cBinCount = GAllocator::cMaxListedSize / 8 + 1;
constexpr size_t cMaxPooledBin = GAllocator::cMaxPooledSize / 8;

// Requests of 0 bytes are served as 8.
inline size_t BinOf(size_t size)
{
    return size == 0 ? 1 : (size + 7) >> 3;
}

// How many blocks a thread takes from or gives to the shared bins at once:
// about 8 KB, 4 to 128 blocks. A thread keeps at most twice as many.
constexpr uint32_t BatchOf(size_t bin)
{
    const size_t n = 8192 / (bin * 8);
    return uint32_t(n < 4 ? 4 : n > 128 ? 128 : n);
}

// Frees are added to the shared counter at most this many at a time.
constexpr uint32_t cMaxPendingFrees = 256;

}  // namespace

// One pool chunk: a 1 MB system block cut into equal blocks. Blocks never
// handed out yet are taken in address order from fUsedCount on; only blocks
// given back are threaded on the free list, so that a new chunk's pages are
// touched only as its blocks are used.
struct GPoolChunk {
    char* fStart;
    void* fFreeHead;
    size_t fBlockSize;
    uint32_t fFreeCount; // listed plus never handed out
    uint32_t fTotalCount;
    uint32_t fUsedCount; // blocks handed out at least once
    GPoolChunk* fNext;

    bool Holds(const void* p) const
    {
        auto a = reinterpret_cast<uintptr_t>(p);
        auto s = reinterpret_cast<uintptr_t>(fStart);
        return a >= s && a < s + GAllocator::cChunkSize;
    }
};

// A pool of equal-size blocks.
class GFixedSizeAllocator {
public:
    explicit GFixedSizeAllocator(size_t blockSize)
        : fBlockSize(blockSize)
    {
    }

    ~GFixedSizeAllocator()
    {
        while (fChunks) {
            GPoolChunk* next = fChunks->fNext;
            DeleteChunk(fChunks);
            fChunks = next;
        }
    }

    // A block from the current chunk, else from the first chunk that has
    // one; null when every chunk is in use (a new one is made by the caller
    // outside the lock, since making it may run the new handler).
    void* AllocBlock()
    {
        GPoolChunk* chunk = fCurrent;
        if (!chunk || chunk->fFreeCount == 0) {
            chunk = nullptr;
            for (GPoolChunk* c = fChunks; c; c = c->fNext) {
                fCurrent = c;
                if (c->fFreeCount > 0) {
                    chunk = c;
                    break;
                }
            }
            if (!chunk)
                return nullptr;
        }
        void* block = chunk->fFreeHead;
        if (block) {
            chunk->fFreeHead = ReadLink(block);
        } else {
            block = chunk->fStart + size_t(chunk->fUsedCount) * fBlockSize;
            ++chunk->fUsedCount;
        }
        --chunk->fFreeCount;
        return block;
    }

    void FreeBlock(void* block)
    {
        GPoolChunk* chunk = fFreeCache;
        if (!chunk || !chunk->Holds(block)) {
            chunk = nullptr;
            for (GPoolChunk* c = fChunks; c; c = c->fNext) {
                fFreeCache = c;
                if (c->Holds(block)) {
                    chunk = c;
                    break;
                }
            }
            if (!chunk)
                ForeignBlock(block, fBlockSize);
        }
        WriteLink(block, chunk->fFreeHead);
        chunk->fFreeHead = block;
        ++chunk->fFreeCount;
    }

    uint64_t ReleaseFreeChunks()
    {
        uint64_t released = 0;
        GPoolChunk** link = &fChunks;
        while (*link) {
            GPoolChunk* chunk = *link;
            if (chunk->fFreeCount == chunk->fTotalCount) {
                *link = chunk->fNext;
                DeleteChunk(chunk);
                released += GAllocator::cChunkSize;
                fCurrent = nullptr;
                fFreeCache = nullptr;
            } else {
                link = &chunk->fNext;
            }
        }
        return released;
    }

    // A new chunk, all its blocks unused; not yet in a pool.
    static GPoolChunk* MakeChunk(size_t blockSize)
    {
        auto* chunk = new GPoolChunk;
        try {
            chunk->fStart = new char[GAllocator::cChunkSize];
        } catch (...) {
            delete chunk;
            throw;
        }
        chunk->fBlockSize = blockSize;
        chunk->fTotalCount = static_cast<uint32_t>(GAllocator::cChunkSize / blockSize);
        chunk->fFreeCount = chunk->fTotalCount;
        chunk->fUsedCount = 0;
        chunk->fFreeHead = nullptr;
        chunk->fNext = nullptr;
        Poison(chunk->fStart, GAllocator::cChunkSize);
        return chunk;
    }

    void AddChunk(GPoolChunk* chunk)
    {
        chunk->fNext = fChunks;
        fChunks = chunk;
        fCurrent = chunk;
    }

    bool IsBlockStart(const void* p) const
    {
        for (GPoolChunk* c = fChunks; c; c = c->fNext) {
            if (c->Holds(p)) {
                const size_t offset = size_t(static_cast<const char*>(p) - c->fStart);
                return offset % fBlockSize == 0 && offset / fBlockSize < c->fUsedCount;
            }
        }
        return false;
    }

    size_t ChunkCount() const
    {
        size_t n = 0;
        for (GPoolChunk* c = fChunks; c; c = c->fNext)
            ++n;
        return n;
    }

    size_t FreeBlockCount() const
    {
        size_t n = 0;
        for (GPoolChunk* c = fChunks; c; c = c->fNext)
            n += c->fFreeCount;
        return n;
    }

    size_t BlockSize() const { return fBlockSize; }

private:
    static void DeleteChunk(GPoolChunk* chunk)
    {
        Unpoison(chunk->fStart, GAllocator::cChunkSize);
        delete[] chunk->fStart;
        delete chunk;
    }

    size_t fBlockSize;
    GPoolChunk* fChunks = nullptr;
    GPoolChunk* fCurrent = nullptr;
    GPoolChunk* fFreeCache = nullptr;
};

// The shared state of one size class: a pool up to 128 bytes, a free list
// above. Each has a lock of its own, so that threads meet only when they
// trade blocks of the same class at the same time.
struct alignas(64) GCentralBin {
    std::mutex fLock;
    GFixedSizeAllocator* fPool = nullptr;
    void* fHead = nullptr;
    size_t fCount = 0;
};

// The free blocks a thread keeps of one size class (a last in, first out list).
struct GCacheBin {
    void* fHead = nullptr;
    std::atomic<uint32_t> fCount{0}; // also read by inspection on other threads
    uint32_t fLimit = 0;
};

// One thread's blocks, for one allocator at a time.
struct GThreadCache {
    GThreadCache()
    {
        for (size_t bin = 1; bin < cBinCount; ++bin)
            fBins[bin].fLimit = 2 * BatchOf(bin);
    }

    std::atomic<GAllocator*> fOwner{nullptr};
    uint32_t fPendingFrees = 0; // frees not yet added to the owner's counter
    uint32_t fFreeBudget = 1;   // pending frees that make the next addition
    uint32_t fTrimEpoch = 0;
    GThreadCache* fPrev = nullptr; // in the owner's list of caches
    GThreadCache* fNext = nullptr;
    GCacheBin fBins[cBinCount];
};

namespace {

// Plain values, so that the fast path reads them without a guard; initial-exec
// spares the plug-in module a call to find its thread-local block on every
// allocation (two words fit the space the loader keeps for modules).
__attribute__((tls_model("initial-exec"))) thread_local GThreadCache* tCache = nullptr;
// Set once the thread's cache was given back at thread exit; from then on the
// thread uses the shared bins directly.
__attribute__((tls_model("initial-exec"))) thread_local bool tCacheGone = false;

uint32_t FreeBudget(int32_t counter)
{
    // The free that reads cFullReleaseInterval must be the last of a batch.
    const int64_t untilRelease = int64_t(GAllocator::cFullReleaseInterval) - counter + 1;
    if (untilRelease < 1)
        return 1;
    return untilRelease < cMaxPendingFrees ? uint32_t(untilRelease) : cMaxPendingFrees;
}

}  // namespace

// Gives a thread's cache back when the thread ends. The process's allocator
// is never destroyed, so the owner is still there however late this runs.
struct GThreadCacheReaper {
    bool fArmed = false;
    ~GThreadCacheReaper()
    {
        tCacheGone = true;
        GThreadCache* cache = tCache;
        if (!cache)
            return;
        if (GAllocator* owner = cache->fOwner.load(std::memory_order_acquire))
            owner->DetachCache(*cache);
        tCache = nullptr;
        delete cache;
    }
};

namespace {
thread_local GThreadCacheReaper tReaper;
}

std::atomic<GAllocator*> GAllocator::sInstance{nullptr};
char* GAllocator::sReservedBuffer = nullptr;
std::new_handler GAllocator::sOldNewHandler = nullptr;

GAllocator* GAllocator::CreateInstance()
{
    // The first allocation happens while static objects are constructed, on
    // one thread; the function-local static keeps it safe all the same.
    static GAllocator* const sProcessAllocator = [] {
        auto* allocator = new GAllocator;
        sInstance.store(allocator, std::memory_order_release);
        return allocator;
    }();
    return sProcessAllocator;
}

GAllocator::GAllocator()
    : fBins(new GCentralBin[cBinCount])
{
    for (size_t bin = 1; bin <= cMaxPooledBin; ++bin)
        fBins[bin].fPool = new GFixedSizeAllocator(bin * 8);
    if (!sReservedBuffer)
        sReservedBuffer = new char[cReserveSize];
    std::new_handler previous = std::set_new_handler(&GAllocator::NewHandler);
    if (previous != &GAllocator::NewHandler)
        sOldNewHandler = previous;
}

GAllocator::~GAllocator()
{
    {
        GMutexLocker lock(fMutex);
        while (fCaches)
            DetachCache(*fCaches);
    }
    ReleaseFreeLists(-1);
    for (size_t bin = 1; bin <= cMaxPooledBin; ++bin)
        delete fBins[bin].fPool;
    delete[] fBins;
    // Only the process's allocator owns the handler and the reserve.
    if (sInstance.load() == this) {
        std::set_new_handler(sOldNewHandler);
        sOldNewHandler = nullptr;
        delete[] sReservedBuffer;
        sReservedBuffer = nullptr;
        sInstance.store(nullptr);
    }
}

void* GAllocator::Alloc(size_t size)
{
    if (size <= cMaxListedSize) {
        GThreadCache* cache = tCache;
        if (cache && cache->fOwner.load(std::memory_order_relaxed) == this) {
            const size_t bin = BinOf(size);
            GCacheBin& b = cache->fBins[bin];
            if (void* block = b.fHead) {
                b.fHead = ReadLink(block);
                b.fCount.store(b.fCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
                HandOut(block, bin * 8, size);
                return block;
            }
        }
    }
    return AllocSlow(size);
}

void GAllocator::Free(void* p, size_t size)
{
    if (!p)
        return;
    CheckFree(p, size);
    if (size <= cMaxListedSize) {
        GThreadCache* cache = tCache;
        if (cache && cache->fOwner.load(std::memory_order_relaxed) == this) {
            const size_t bin = BinOf(size);
            GCacheBin& b = cache->fBins[bin];
            const uint32_t count = b.fCount.load(std::memory_order_relaxed);
            if (count < b.fLimit) {
                TakeBack(p, bin * 8);
                WriteLink(p, b.fHead);
                b.fHead = p;
                b.fCount.store(count + 1, std::memory_order_relaxed);
                if (++cache->fPendingFrees >= cache->fFreeBudget)
                    CountFrees(*cache);
                return;
            }
        }
    }
    FreeSlow(p, size);
}

void* GAllocator::AllocSlow(size_t size)
{
    if (size > cMaxListedSize) {
        // No block can be that large; the class size would wrap around.
        if (size > size_t(PTRDIFF_MAX))
            throw GMemoryException();
        return AllocLarge(size);
    }
    const size_t bin = BinOf(size);
    // Without a cache (the thread is ending) one block is taken at a time.
    void* block = Refill(BindCache(), bin);
    HandOut(block, bin * 8, size);
    return block;
}

void GAllocator::FreeSlow(void* p, size_t size)
{
    if (size > cMaxListedSize) {
        std::free(p);
        CountOneFree();
        return;
    }
    const size_t bin = BinOf(size);
    TakeBack(p, bin * 8);
    if (GThreadCache* cache = BindCache()) {
        GCacheBin& b = cache->fBins[bin];
        if (b.fCount.load(std::memory_order_relaxed) >= b.fLimit)
            Spill(*cache, bin);
        WriteLink(p, b.fHead);
        b.fHead = p;
        b.fCount.store(b.fCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    } else {
        WriteLink(p, nullptr);
        GiveToCentral(bin, p, 1);
    }
    CountOneFree();
}

// Large blocks come from the C library, so that they can be resized; when it
// has no memory, the new handler runs as it would for operator new.
void* GAllocator::AllocLarge(size_t size)
{
    for (;;) {
        if (void* block = std::malloc(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* GAllocator::Resize(void* p, size_t oldSize, size_t newSize)
{
    if (p == nullptr)
        return Alloc(newSize);
    if (oldSize > cMaxListedSize && newSize > cMaxListedSize) {
        if (newSize > size_t(PTRDIFF_MAX))
            throw GMemoryException();
        CheckFree(p, oldSize);
        for (;;) {
            // On failure the block stays as it was.
            if (void* block = std::realloc(p, newSize)) {
                CountOneFree();
                return block;
            }
            std::new_handler handler = std::get_new_handler();
            if (!handler)
                throw std::bad_alloc();
            handler();
        }
    }
    void* block = Alloc(newSize);
    std::memcpy(block, p, oldSize < newSize ? oldSize : newSize);
    Free(p, oldSize);
    return block;
}

GThreadCache* GAllocator::BindCache()
{
    GThreadCache* cache = tCache;
    if (!cache) {
        if (tCacheGone)
            return nullptr;
        cache = new GThreadCache;
        tCache = cache;
        tReaper.fArmed = true;
    }
    GAllocator* owner = cache->fOwner.load(std::memory_order_acquire);
    if (owner != this) {
        if (owner)
            owner->DetachCache(*cache);
        AttachCache(*cache);
    }
    if (cache->fTrimEpoch != fTrimEpoch.load(std::memory_order_relaxed)) {
        // A full release ran since this thread last traded with the bins.
        FlushCache(*cache);
        cache->fTrimEpoch = fTrimEpoch.load(std::memory_order_relaxed);
    }
    return cache;
}

void GAllocator::AttachCache(GThreadCache& cache)
{
    GMutexLocker lock(fMutex);
    cache.fPrev = nullptr;
    cache.fNext = fCaches;
    if (fCaches)
        fCaches->fPrev = &cache;
    fCaches = &cache;
    cache.fPendingFrees = 0;
    cache.fFreeBudget = FreeBudget(fFreeCounter.load());
    cache.fTrimEpoch = fTrimEpoch.load();
    cache.fOwner.store(this, std::memory_order_release);
}

void GAllocator::DetachCache(GThreadCache& cache)
{
    GMutexLocker lock(fMutex);
    FlushCache(cache);
    fFreeCounter.fetch_add(int32_t(cache.fPendingFrees));
    cache.fPendingFrees = 0;
    if (cache.fPrev)
        cache.fPrev->fNext = cache.fNext;
    else
        fCaches = cache.fNext;
    if (cache.fNext)
        cache.fNext->fPrev = cache.fPrev;
    cache.fPrev = cache.fNext = nullptr;
    cache.fOwner.store(nullptr, std::memory_order_release);
}

void GAllocator::FlushCache(GThreadCache& cache)
{
    for (size_t bin = 1; bin < cBinCount; ++bin) {
        GCacheBin& b = cache.fBins[bin];
        const uint32_t count = b.fCount.load(std::memory_order_relaxed);
        if (count == 0)
            continue;
        void* head = b.fHead;
        b.fHead = nullptr;
        b.fCount.store(0, std::memory_order_relaxed);
        GiveToCentral(bin, head, count);
    }
}

// Called with the thread's bin empty (or no cache): takes a batch from the shared bin (or
// the system) and returns its first block.
void* GAllocator::Refill(GThreadCache* cache, size_t bin)
{
    const size_t want = cache ? BatchOf(bin) : 1;
    void* head = nullptr;
    void* tail = nullptr;
    size_t got = TakeFromCentral(bin, want, &head, &tail);
    if (got == 0) {
        if (bin > cMaxPooledBin)
            return new char[bin * 8]; // the list is empty: a new system block
        // Every chunk of the pool is in use. The chunk is made outside the
        // lock: making it may run the new handler, which takes the locks.
        GPoolChunk* chunk = GFixedSizeAllocator::MakeChunk(bin * 8);
        {
            std::lock_guard<std::mutex> lock(fBins[bin].fLock);
            fBins[bin].fPool->AddChunk(chunk);
        }
        got = TakeFromCentral(bin, want, &head, &tail);
        if (got == 0)
            ForeignBlock(nullptr, bin * 8); // a new chunk always has blocks
    }
    void* block = head;
    if (got > 1) {
        // The rest goes in front of whatever the thread holds by now (the
        // new handler may have run receivers that use this thread's cache).
        GCacheBin& b = cache->fBins[bin];
        WriteLink(tail, b.fHead);
        b.fHead = ReadLink(head);
        b.fCount.store(b.fCount.load(std::memory_order_relaxed) + uint32_t(got - 1), std::memory_order_relaxed);
    }
    return block;
}

// Called with the thread's bin full: the older half goes to the shared bin.
void GAllocator::Spill(GThreadCache& cache, size_t bin)
{
    GCacheBin& b = cache.fBins[bin];
    const uint32_t count = b.fCount.load(std::memory_order_relaxed);
    const uint32_t keep = count / 2;
    void* moved;
    if (keep == 0) {
        moved = b.fHead;
        b.fHead = nullptr;
    } else {
        void* last = b.fHead;
        for (uint32_t i = 1; i < keep; ++i)
            last = ReadLink(last);
        moved = ReadLink(last);
        WriteLink(last, nullptr);
    }
    b.fCount.store(keep, std::memory_order_relaxed);
    GiveToCentral(bin, moved, count - keep);
}

size_t GAllocator::TakeFromCentral(size_t bin, size_t want, void** head, void** tail)
{
    GCentralBin& central = fBins[bin];
    std::lock_guard<std::mutex> lock(central.fLock);
    size_t got = 0;
    if (central.fPool) {
        void* last = nullptr;
        while (got < want) {
            void* block = central.fPool->AllocBlock();
            if (!block)
                break;
            if (last)
                WriteLink(last, block);
            else
                *head = block;
            last = block;
            ++got;
        }
        if (last) {
            WriteLink(last, nullptr);
            *tail = last;
        }
        return got;
    }
    void* block = central.fHead;
    if (!block)
        return 0;
    *head = block;
    void* last = block;
    got = 1;
    while (got < want) {
        void* next = ReadLink(last);
        if (!next)
            break;
        last = next;
        ++got;
    }
    central.fHead = ReadLink(last);
    central.fCount -= got;
    WriteLink(last, nullptr);
    *tail = last;
    return got;
}

void GAllocator::GiveToCentral(size_t bin, void* head, size_t count)
{
    GCentralBin& central = fBins[bin];
    if (central.fPool) {
        std::lock_guard<std::mutex> lock(central.fLock);
        for (void* block = head; block;) {
            void* next = ReadLink(block);
            central.fPool->FreeBlock(block);
            block = next;
        }
        return;
    }
    // The list keeps its order in front of the shared one, so that the block
    // given back last is still taken first.
    void* tail = head;
    for (size_t i = 1; i < count; ++i)
        tail = ReadLink(tail);
    std::lock_guard<std::mutex> lock(central.fLock);
    WriteLink(tail, central.fHead);
    central.fHead = head;
    central.fCount += count;
}

void GAllocator::CountFrees(GThreadCache& cache)
{
    const uint32_t n = cache.fPendingFrees;
    cache.fPendingFrees = 0;
    const int32_t seen = fFreeCounter.fetch_add(int32_t(n));
    // The frees of the batch read seen, seen + 1, ..., seen + n - 1.
    if (n > 0 && int64_t(seen) + n - 1 >= cFullReleaseInterval) {
        fFreeCounter.store(0);
        ReleaseFreeLists(-1);
    }
    cache.fFreeBudget = FreeBudget(fFreeCounter.load(std::memory_order_relaxed));
}

void GAllocator::CountOneFree()
{
    GThreadCache* cache = tCache;
    if (cache && cache->fOwner.load(std::memory_order_relaxed) == this) {
        if (++cache->fPendingFrees >= cache->fFreeBudget)
            CountFrees(*cache);
        return;
    }
    if (fFreeCounter.fetch_add(1) >= cFullReleaseInterval) {
        fFreeCounter.store(0);
        ReleaseFreeLists(-1);
    }
}

void GAllocator::SetFreeCounter(int32_t value)
{
    GMutexLocker lock(fMutex);
    fFreeCounter.store(value);
    GThreadCache* cache = tCache;
    if (cache && cache->fOwner.load(std::memory_order_relaxed) == this) {
        cache->fPendingFrees = 0;
        cache->fFreeBudget = FreeBudget(value);
    }
}

int32_t GAllocator::GetFreeCounter() const
{
    int32_t counter = fFreeCounter.load();
    GThreadCache* cache = tCache;
    if (cache && cache->fOwner.load(std::memory_order_relaxed) == this)
        counter += int32_t(cache->fPendingFrees);
    return counter;
}

uint64_t GAllocator::ReleaseFreeLists(int limit)
{
    GMutexLocker lock(fMutex);
    uint64_t released = 0;
    if (limit == 0)
        return 0;
    // The calling thread's free blocks can go too; other threads give theirs
    // back at their next trade once a full release has run.
    GThreadCache* cache = tCache;
    if (cache && cache->fOwner.load(std::memory_order_relaxed) == this)
        FlushCache(*cache);
    if (limit < 0)
        fTrimEpoch.fetch_add(1);
    const bool limited = limit > 0;
    int left = limit;
    for (size_t bin = cBinCount; bin-- > cMaxPooledBin + 1;) {
        GCentralBin& central = fBins[bin];
        std::lock_guard<std::mutex> binLock(central.fLock);
        while (void* block = central.fHead) {
            central.fHead = ReadLink(block);
            --central.fCount;
            Unpoison(block, bin * 8);
            delete[] static_cast<char*>(block);
            released += bin * 8;
            if (limited && --left == 0)
                return released;
        }
    }
    for (size_t bin = 1; bin <= cMaxPooledBin; ++bin) {
        std::lock_guard<std::mutex> binLock(fBins[bin].fLock);
        released += fBins[bin].fPool->ReleaseFreeChunks();
    }
    return released;
}

void GAllocator::DoIdleTime()
{
    GMutexLocker lock(fMutex);
    ReleaseFreeLists(1000);
}

void GAllocator::SetMoreMemoryFree(bool value)
{
    GMutexLocker lock(fMutex);
    fMoreMemoryFree.store(value, std::memory_order_relaxed);
}

size_t GAllocator::GetPoolChunkCount(size_t size) const
{
    const size_t bin = BinOf(size);
    if (bin > cMaxPooledBin)
        return 0;
    std::lock_guard<std::mutex> lock(fBins[bin].fLock);
    return fBins[bin].fPool->ChunkCount();
}

size_t GAllocator::GetPoolFreeBlockCount(size_t size) const
{
    const size_t bin = BinOf(size);
    if (bin > cMaxPooledBin)
        return 0;
    GMutexLocker lock(fMutex);
    size_t n = 0;
    for (GThreadCache* c = fCaches; c; c = c->fNext)
        n += c->fBins[bin].fCount.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> binLock(fBins[bin].fLock);
    return n + fBins[bin].fPool->FreeBlockCount();
}

size_t GAllocator::GetFreeListLength(size_t size) const
{
    if (size > cMaxListedSize)
        return 0;
    const size_t bin = BinOf(size);
    if (bin <= cMaxPooledBin)
        return 0;
    GMutexLocker lock(fMutex);
    size_t n = 0;
    for (GThreadCache* c = fCaches; c; c = c->fNext)
        n += c->fBins[bin].fCount.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> binLock(fBins[bin].fLock);
    return n + fBins[bin].fCount;
}

// In the sanitizer build a block must come back at its start and with the
// size it was taken with: a wrong size would put it in another class, or make
// the next user of the block reach past its end.
void GAllocator::CheckFree(void* p, size_t size)
{
#if G_ASAN
    const char* fault = nullptr;
    const auto* bytes = static_cast<const char*>(p);
    if (size > cMaxListedSize) {
        if (!__sanitizer_get_ownership(p) || __sanitizer_get_allocated_size(p) != size)
            fault = "not a block of that size";
    } else {
        const size_t bin = BinOf(size);
        const size_t classSize = bin * 8;
        if (bin <= cMaxPooledBin) {
            std::lock_guard<std::mutex> lock(fBins[bin].fLock);
            if (!fBins[bin].fPool->IsBlockStart(p))
                fault = "not the start of a block of that size";
        } else if (!__sanitizer_get_ownership(p) || __sanitizer_get_allocated_size(p) != classSize) {
            fault = "not the start of a block of that size";
        }
        // A live block is addressable for exactly the size it was taken with.
        if (!fault && (__asan_region_is_poisoned(const_cast<char*>(bytes), size) ||
                       (size < classSize && !__asan_address_is_poisoned(bytes + size))))
            fault = "freed with another size than it was taken with, or freed twice";
    }
    if (fault) {
        std::fprintf(stderr, "GAllocator: bad free of %p with size %zu: %s\n", p, size, fault);
        __sanitizer_print_stack_trace();
        std::abort();
    }
#else
    (void)p;
    (void)size;
#endif
}

void GAllocator::NewHandler()
{
    // A failure inside the handler itself (the handler runs further up the
    // stack) ends at once; every way out gives the depth its 1 back.
    static std::atomic<int> sDepth{1};
    if (sDepth.fetch_sub(1) <= 0) {
        sDepth.fetch_add(1);
        throw GMemoryException();
    }
    struct DepthRestorer {
        ~DepthRestorer() { sDepth.fetch_add(1); }
    } restorer;

    GAllocator* allocator = GetInstance();
    if (sReservedBuffer) {
        delete[] sReservedBuffer;
        sReservedBuffer = nullptr;
    }
    allocator->SetMoreMemoryFree(false);

    // Receivers free what they can and say so with SetMoreMemoryFree(true).
    GSignal<GEmptyMessage>::GetSignal(cLowMemorySignalID)->Send(GEmptyMessage());

    allocator->ReleaseFreeLists(-1);

    bool oldHandlerReturned = false;
    if (sOldNewHandler) {
        try {
            sOldNewHandler();
            oldHandlerReturned = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!oldHandlerReturned && !allocator->GetMoreMemoryFree())
        throw GMemoryException();

    sReservedBuffer = new (std::nothrow) char[cReserveSize];
}
