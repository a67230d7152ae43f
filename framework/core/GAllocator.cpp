#include "GAllocator.h"

#include "GException.h"
#include "GSignal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define G_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define G_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define G_POISON(p, n) ((void)(p), (void)(n))
#define G_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Free blocks are poisoned under AddressSanitizer so that a use after free
// of a pooled or listed block is reported as it would be for the system's.
// The allocator unpoisons a pool block's link word before it reads it; the
// link word of a listed block is never poisoned.

namespace {

void* ReadLink(void* block)
{
    G_UNPOISON(block, sizeof(void*));
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof next);
}

[[noreturn]] void ForeignBlock(void* p, size_t size)
{
    std::fprintf(stderr, "GAllocator: block %p of %zu bytes was not taken from this allocator\n", p, size);
    std::abort();
}

}  // namespace

// One pool chunk: a 1 MB system block cut into equal blocks.
struct GPoolChunk {
    char* fStart;
    void* fFreeHead;
    size_t fBlockSize;
    uint32_t fFreeCount;
    uint32_t fTotalCount;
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
                chunk = NewChunk();
        }
        void* block = chunk->fFreeHead;
        chunk->fFreeHead = ReadLink(block);
        --chunk->fFreeCount;
        G_UNPOISON(block, fBlockSize);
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
        G_POISON(block, fBlockSize);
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

private:
    GPoolChunk* NewChunk()
    {
        auto* chunk = new GPoolChunk;
        try {
            chunk->fStart = new char[GAllocator::cChunkSize];
        } catch (...) {
            delete chunk;
            throw;
        }
        chunk->fBlockSize = fBlockSize;
        chunk->fTotalCount = static_cast<uint32_t>(GAllocator::cChunkSize / fBlockSize);
        chunk->fFreeCount = chunk->fTotalCount;
        // Thread the blocks in address order, the last pointing to null.
        char* p = chunk->fStart;
        for (uint32_t i = 0; i + 1 < chunk->fTotalCount; ++i, p += fBlockSize)
            WriteLink(p, p + fBlockSize);
        WriteLink(p, nullptr);
        chunk->fFreeHead = chunk->fStart;
        G_POISON(chunk->fStart, GAllocator::cChunkSize);
        chunk->fNext = fChunks;
        fChunks = chunk;
        fCurrent = chunk;
        return chunk;
    }

    static void DeleteChunk(GPoolChunk* chunk)
    {
        G_UNPOISON(chunk->fStart, GAllocator::cChunkSize);
        delete[] chunk->fStart;
        delete chunk;
    }

    size_t fBlockSize;
    GPoolChunk* fChunks = nullptr;
    GPoolChunk* fCurrent = nullptr;
    GPoolChunk* fFreeCache = nullptr;
};

GAllocator* GAllocator::sInstance = nullptr;
char* GAllocator::sReservedBuffer = nullptr;
std::new_handler GAllocator::sOldNewHandler = nullptr;

GAllocator* GAllocator::GetInstance()
{
    // The first allocation happens while static objects are constructed, on
    // one thread; the function-local static keeps it safe all the same.
    static GAllocator* const sProcessAllocator = [] {
        sInstance = new GAllocator;
        return sInstance;
    }();
    return sProcessAllocator;
}

GAllocator::GAllocator()
{
    for (auto& pool : fPools)
        pool = nullptr;
    for (auto& head : fFreeLists)
        head = nullptr;
    for (size_t size = 8; size <= cMaxPooledSize; size += 8)
        fPools[size] = new GFixedSizeAllocator(size);
    if (!sReservedBuffer)
        sReservedBuffer = new char[cReserveSize];
    std::new_handler previous = std::set_new_handler(&GAllocator::NewHandler);
    if (previous != &GAllocator::NewHandler)
        sOldNewHandler = previous;
}

GAllocator::~GAllocator()
{
    ReleaseFreeLists(-1);
    for (auto& pool : fPools) {
        delete pool;
        pool = nullptr;
    }
    // Only the process's allocator owns the handler and the reserve.
    if (sInstance == this) {
        std::set_new_handler(sOldNewHandler);
        sOldNewHandler = nullptr;
        delete[] sReservedBuffer;
        sReservedBuffer = nullptr;
        sInstance = nullptr;
    }
}

void* GAllocator::Alloc(size_t size)
{
    const size_t cls = ClassSize(size);
    GMutexLocker lock(fMutex);
    if (cls <= cMaxPooledSize)
        return fPools[cls]->AllocBlock();
    if (cls <= cMaxListedSize) {
        if (void* block = fFreeLists[cls]) {
            fFreeLists[cls] = ReadLink(block);
            G_UNPOISON(block, cls);
            return block;
        }
        return new char[cls];
    }
    return new char[size];
}

void GAllocator::Free(void* p, size_t size)
{
    if (!p)
        return;
    const size_t cls = ClassSize(size);
    GMutexLocker lock(fMutex);
    if (cls <= cMaxPooledSize) {
        fPools[cls]->FreeBlock(p);
    } else if (cls <= cMaxListedSize) {
        WriteLink(p, fFreeLists[cls]);
        // The link word stays readable: these blocks are reachable only
        // through it, and the leak checker skips poisoned words.
        G_POISON(static_cast<char*>(p) + sizeof(void*), cls - sizeof(void*));
        fFreeLists[cls] = p;
    } else {
        delete[] static_cast<char*>(p);
    }
    CountFree();
}

void GAllocator::CountFree()
{
    const int32_t seen = fFreeCounter;
    fFreeCounter = seen + 1;
    if (seen >= cFullReleaseInterval) {
        fFreeCounter = 0;
        ReleaseFreeLists(-1);
    }
}

uint64_t GAllocator::ReleaseFreeLists(int limit)
{
    GMutexLocker lock(fMutex);
    uint64_t released = 0;
    if (limit == 0)
        return 0;
    const bool limited = limit > 0;
    int left = limit;
    for (size_t cls = cMaxListedSize + 1; cls-- > 0;) {
        while (void* block = fFreeLists[cls]) {
            fFreeLists[cls] = ReadLink(block);
            G_UNPOISON(block, cls);
            delete[] static_cast<char*>(block);
            released += cls;
            if (limited && --left == 0)
                return released;
        }
    }
    for (size_t size = 8; size <= cMaxPooledSize; size += 8)
        released += fPools[size]->ReleaseFreeChunks();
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
    const size_t cls = ClassSize(size);
    if (cls > cMaxPooledSize)
        return 0;
    GMutexLocker lock(fMutex);
    return fPools[cls]->ChunkCount();
}

size_t GAllocator::GetPoolFreeBlockCount(size_t size) const
{
    const size_t cls = ClassSize(size);
    if (cls > cMaxPooledSize)
        return 0;
    GMutexLocker lock(fMutex);
    return fPools[cls]->FreeBlockCount();
}

size_t GAllocator::GetFreeListLength(size_t size) const
{
    const size_t cls = ClassSize(size);
    if (cls <= cMaxPooledSize || cls > cMaxListedSize)
        return 0;
    GMutexLocker lock(fMutex);
    size_t n = 0;
    for (void* block = fFreeLists[cls]; block; block = ReadLink(block))
        ++n;
    return n;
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
