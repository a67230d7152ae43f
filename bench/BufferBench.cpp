// GBuffer against std::string doing the same work: appending many small
// pieces, and searching a 1 MB buffer for a text near its end.
#include "GBuffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Eight pieces of 1 to 8 bytes are taken in turn by index, so every eight appends add 36 bytes; a
// count of 100 gives 12 full cycles plus the first four pieces, 442 bytes in all.
const char* const cPieces[] = {"a", "bc", "def", "ghij", "klmno", "pqrstu", "vwxyz01", "23456789"};
constexpr int cPieceCount = sizeof cPieces / sizeof cPieces[0];

void BM_GBufferAppendPieces(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A fresh buffer each round means every round times growth from empty, just as the
        // std::string side does.
        GBuffer b;
        for (int i = 0; i < count; ++i)
            b += cPieces[i % cPieceCount];
        // Passing the length to DoNotOptimize keeps the compiler from dropping the appends as
        // unused.
        benchmark::DoNotOptimize(b.GetLength());
    }
    // Items are pieces appended, not bytes, so both sides report the same count for the same
    // argument.
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_StdStringAppendPieces(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += cPieces[i % cPieceCount];
        benchmark::DoNotOptimize(s.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_GBufferAppendBytes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        GBuffer b;
        // Bytes run from 'a' to 'z' and repeat, the same sequence the vector and std::string sides
        // append.
        for (int i = 0; i < count; ++i)
            b += static_cast<unsigned char>('a' + i % 26);
        benchmark::DoNotOptimize(b.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_VectorPushBackBytes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<unsigned char> v;
        for (int i = 0; i < count; ++i)
            v.push_back(static_cast<unsigned char>('a' + i % 26));
        benchmark::DoNotOptimize(v.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_VectorPushBackBytes)->Arg(100)->Arg(100000);

void BM_StdStringAppendBytes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>('a' + i % 26);
        benchmark::DoNotOptimize(s.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// 1 MB of a repeating pattern that keeps almost-matches frequent, with the
// needle only at the end.
constexpr int cHaystackSize = 1 << 20;
// The needle is 22 characters long; sizeof cNeedle is 23 because it counts the terminator.
const char cNeedle[] = "needle-in-the-haystack";

std::string MakeHaystack()
{
    std::string s;
    s.reserve(cHaystackSize);
    // The 22-byte pattern holds the needle's first 17 characters and then begins it again, so
    // every repetition starts a partial match; it is appended while size plus 23 stays under 1 <<
    // 20, which stops at 1048564 bytes, and the needle brings the text to 1048586.
    while (s.size() + sizeof cNeedle < cHaystackSize)
        s += "needle-in-the-hay, nee";
    s += cNeedle;
    return s;
}

void BM_GBufferFind(benchmark::State& state)
{
    const std::string text = MakeHaystack();
    const GBuffer haystack(
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    const GBuffer needle(cNeedle);
    // The search starts at offset 0, and the result goes to DoNotOptimize so the call is not
    // discarded.
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.FindSubBuffer(needle, 0, false));
    state.SetBytesProcessed(state.iterations() * cHaystackSize);
}

void BM_StdStringFind(benchmark::State& state)
{
    const std::string haystack = MakeHaystack();
    const std::string needle(cNeedle);
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.find(needle));
    state.SetBytesProcessed(state.iterations() * cHaystackSize);
}

void BM_GBufferFindByte(benchmark::State& state)
{
    // Neither the pattern nor the needle contains '#', so the appended one is the only match and
    // both sides scan the whole text to reach it.
    const std::string text = MakeHaystack() + "#";
    const GBuffer haystack(
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.FindFirstOccurrence(static_cast<unsigned char>('#'), 0));
    state.SetBytesProcessed(state.iterations() * cHaystackSize);
}

void BM_StdStringFindByte(benchmark::State& state)
{
    const std::string haystack = MakeHaystack() + "#";
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.find('#'));
    state.SetBytesProcessed(state.iterations() * cHaystackSize);
}

} // namespace

BENCHMARK(BM_GBufferAppendPieces)->Arg(100)->Arg(100000);
BENCHMARK(BM_StdStringAppendPieces)->Arg(100)->Arg(100000);
BENCHMARK(BM_GBufferAppendBytes)->Arg(100)->Arg(100000);
BENCHMARK(BM_StdStringAppendBytes)->Arg(100)->Arg(100000);
BENCHMARK(BM_GBufferFind);
BENCHMARK(BM_StdStringFind);
BENCHMARK(BM_GBufferFindByte);
BENCHMARK(BM_StdStringFindByte);
