// GAllocator beside its peers, each pair doing the same work in one binary:
//  - mixed sizes 8..2048 against tcmalloc, one thread and four;
//  - fixed sizes against the system's operator new/delete (glibc), as
//    allocate+free pairs and as a window of live blocks, one thread and four.
//
// tcmalloc would take over malloc and operator new for the whole process if
// it were linked the usual way. The build names the C and C++ runtimes ahead
// of libtcmalloc_minimal, so their malloc and operator new come first in the
// lookup order and stay glibc's; tcmalloc is reached only through its own
// entry points (tc_malloc, tc_free_sized). A probe at start-up asks tcmalloc
// whether it owns a block from operator new and stops the run if it does.
#include "GAllocator.h"

#include <benchmark/benchmark.h>
#include <gperftools/malloc_extension_c.h>
#include <gperftools/tcmalloc.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

const bool sOperatorNewIsGlibc = [] {
    void* p = ::operator new(64);
    const bool tcmallocOwnsIt = MallocExtension_GetOwnership(p) == MallocExtension_kOwned;
    ::operator delete(p);
    if (tcmallocOwnsIt) {
        std::fprintf(stderr, "tcmalloc has replaced operator new; the comparison would be void\n");
        std::abort();
    }
    return true;
}();

// ---------------------------------------------------------------------------
// Mixed sizes: one million operations per iteration, each freeing the oldest
// block of a window and taking a new one of the next size in a sequence that
// is generated once, outside the timed region, and shared by both sides.

constexpr size_t cMixedOperations = 1000000;
constexpr size_t cMixedWindow = 1024;

const std::vector<size_t>& MixedSizes()
{
    static const std::vector<size_t> sizes = [] {
        std::mt19937 random(20261214);
        std::uniform_int_distribution<size_t> size(8, 2048);
        std::vector<size_t> v(cMixedOperations);
        for (auto& s : v)
            s = size(random);
        return v;
    }();
    return sizes;
}

template <class AllocFn, class FreeFn>
void Mixed(benchmark::State& state, AllocFn alloc, FreeFn release)
{
    const std::vector<size_t>& sizes = MixedSizes();
    // Threads start at different places of the sequence.
    const size_t offset = size_t(state.thread_index()) * 7919;
    std::vector<void*> live(cMixedWindow, nullptr);
    std::vector<size_t> liveSize(cMixedWindow, 0);
    for (auto _ : state) {
        for (size_t i = 0; i < cMixedOperations; ++i) {
            const size_t slot = i % cMixedWindow;
            if (live[slot])
                release(live[slot], liveSize[slot]);
            const size_t size = sizes[(i + offset) % cMixedOperations];
            live[slot] = alloc(size);
            liveSize[slot] = size;
            benchmark::DoNotOptimize(live[slot]);
        }
    }
    for (size_t slot = 0; slot < cMixedWindow; ++slot)
        if (live[slot])
            release(live[slot], liveSize[slot]);
    state.SetItemsProcessed(int64_t(state.iterations() * cMixedOperations));
}

void BM_MixedGAllocator(benchmark::State& state)
{
    Mixed(
        state, [](size_t n) { return GAllocator::GetInstance()->Alloc(n); },
        [](void* p, size_t n) { GAllocator::GetInstance()->Free(p, n); });
}

void BM_MixedTcmalloc(benchmark::State& state)
{
    Mixed(
        state, [](size_t n) { return tc_malloc(n); }, [](void* p, size_t n) { tc_free_sized(p, n); });
}

BENCHMARK(BM_MixedGAllocator)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixedTcmalloc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixedGAllocator)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(4);
BENCHMARK(BM_MixedTcmalloc)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(4);

// ---------------------------------------------------------------------------
// Fixed sizes against glibc's operator new.

void BM_GAllocator(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = GAllocator::GetInstance()->Alloc(size);
        benchmark::DoNotOptimize(p);
        GAllocator::GetInstance()->Free(p, size);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OperatorNew(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = ::operator new(size);
        benchmark::DoNotOptimize(p);
        ::operator delete(p, size);
    }
    state.SetItemsProcessed(state.iterations());
}

// A window of live blocks, so that the allocators cannot hand the same block
// back and forth.
template <class AllocFn, class FreeFn>
void Churn(benchmark::State& state, AllocFn alloc, FreeFn release)
{
    const auto size = static_cast<size_t>(state.range(0));
    constexpr int cWindow = 64;
    void* live[cWindow] = {};
    int next = 0;
    for (auto _ : state) {
        if (live[next])
            release(live[next], size);
        live[next] = alloc(size);
        benchmark::DoNotOptimize(live[next]);
        next = (next + 1) % cWindow;
    }
    for (void* p : live)
        if (p)
            release(p, size);
    state.SetItemsProcessed(state.iterations());
}

void BM_GAllocatorWindow(benchmark::State& state)
{
    Churn(
        state, [](size_t n) { return GAllocator::GetInstance()->Alloc(n); },
        [](void* p, size_t n) { GAllocator::GetInstance()->Free(p, n); });
}

void BM_OperatorNewWindow(benchmark::State& state)
{
    Churn(state, [](size_t n) { return ::operator new(n); }, [](void* p, size_t n) { ::operator delete(p, n); });
}

#define SIZES Arg(16)->Arg(64)->Arg(128)->Arg(512)->Arg(2048)

BENCHMARK(BM_GAllocator)->SIZES;
BENCHMARK(BM_OperatorNew)->SIZES;
BENCHMARK(BM_GAllocator)->SIZES->Threads(4)->UseRealTime();
BENCHMARK(BM_OperatorNew)->SIZES->Threads(4)->UseRealTime();
BENCHMARK(BM_GAllocatorWindow)->SIZES;
BENCHMARK(BM_OperatorNewWindow)->SIZES;
BENCHMARK(BM_GAllocatorWindow)->SIZES->Threads(4)->UseRealTime();
BENCHMARK(BM_OperatorNewWindow)->SIZES->Threads(4)->UseRealTime();

}  // namespace
