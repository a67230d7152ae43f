// GAllocator against the system's operator new/delete: allocate+free pairs
// of one size, alone and with four threads, side by side in one binary.
#include "GAllocator.h"

#include <benchmark/benchmark.h>

#include <new>

namespace {

void BM_GAllocator(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    GAllocator* allocator = GAllocator::GetInstance();
    for (auto _ : state) {
        void* p = allocator->Alloc(size);
        benchmark::DoNotOptimize(p);
        allocator->Free(p, size);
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
    GAllocator* a = GAllocator::GetInstance();
    Churn(state, [a](size_t n) { return a->Alloc(n); }, [a](void* p, size_t n) { a->Free(p, n); });
}

void BM_OperatorNewWindow(benchmark::State& state)
{
    Churn(state, [](size_t n) { return ::operator new(n); }, [](void* p, size_t n) { ::operator delete(p, n); });
}

#define SIZES Arg(16)->Arg(64)->Arg(128)->Arg(512)->Arg(2048)

BENCHMARK(BM_GAllocator)->SIZES;
BENCHMARK(BM_OperatorNew)->SIZES;
BENCHMARK(BM_GAllocator)->SIZES->Threads(4);
BENCHMARK(BM_OperatorNew)->SIZES->Threads(4);
BENCHMARK(BM_GAllocatorWindow)->SIZES;
BENCHMARK(BM_OperatorNewWindow)->SIZES;
BENCHMARK(BM_GAllocatorWindow)->SIZES->Threads(4);
BENCHMARK(BM_OperatorNewWindow)->SIZES->Threads(4);

}  // namespace
