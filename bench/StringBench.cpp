// GString comparison, hashing and search on 10,000 texts in mixed encodings
// (ASCII, kept UTF-8, kept MacRoman, UTF-16), beside std::u16string doing the
// same work on the same texts.
//
// No platform encoding is installed, so composition leaves the text as it is:
// the figures show conversion and comparison, not the normaliser.
#include "GASCIIEncoding.h"
#include "GMacRomanEncoding.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int cCount = 10000;

struct Encodings {
    Encodings()
    {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GASCIIEncoding::SetInstance(new GASCIIEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
        GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
    }
};

// Path-like texts of 20 to 60 characters; every fourth holds an e acute.
std::u16string MakeText(int i)
{
    std::u16string text = u"/Users/someone/Documents/Jobs/";
    for (int k = 0; k < (i % 5) * 4; ++k)
        text += static_cast<char16_t>(u'a' + (i * 7 + k) % 26);
    if (i % 4 == 0)
        text += u"\u00E9t\u00E9";
    text += u"/file-" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".pdf";
    return text;
}

GString InEncoding(const std::u16string& text, int i)
{
    const GString utf16(reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size() * 2), GUnicodeEncoding::GetInstance(), true);
    switch (i % 4) {
    case 0:
        return utf16;
    case 1:
        return GString(utf16.GetBuffer(GUTF8Encoding::GetInstance()), GUTF8Encoding::GetInstance(), true);
    case 2:
        return GString(
            utf16.GetBuffer(GMacRomanEncoding::GetInstance()), GMacRomanEncoding::GetInstance(), true);
    default:
        // Only every fourth text, held as UTF-16, has the accent.
        return GString(utf16.GetBuffer(GASCIIEncoding::GetInstance()), GASCIIEncoding::GetInstance(), true);
    }
}

struct Data {
    std::vector<std::u16string> texts;
    std::vector<GString> strings;
    GString needle;
    std::u16string needleText = u"/file-7";

    Data()
    {
        static Encodings sEncodings;
        for (int i = 0; i < cCount; ++i) {
            texts.push_back(MakeText(i));
            strings.push_back(InEncoding(texts.back(), i));
        }
        needle = GString(needleText.c_str());
    }
};

Data& Shared()
{
    static Data sData;
    return sData;
}

void BM_GStringCompare(benchmark::State& state)
{
    const Data& data = Shared();
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i + 1 < cCount; ++i) {
            equal += data.strings[i] == data.strings[i + 1];
            less += data.strings[i] < data.strings[i + 1];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * (cCount - 1));
}
BENCHMARK(BM_GStringCompare);

void BM_U16StringCompare(benchmark::State& state)
{
    const Data& data = Shared();
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i + 1 < cCount; ++i) {
            equal += data.texts[i] == data.texts[i + 1];
            less += data.texts[i] < data.texts[i + 1];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * (cCount - 1));
}
BENCHMARK(BM_U16StringCompare);

void BM_GStringHash(benchmark::State& state)
{
    const Data& data = Shared();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const GString& s : data.strings)
            sum += s.GetHash();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_GStringHash);

void BM_U16StringHash(benchmark::State& state)
{
    const Data& data = Shared();
    const std::hash<std::u16string> hash;
    for (auto _ : state) {
        size_t sum = 0;
        for (const std::u16string& s : data.texts)
            sum += hash(s);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_U16StringHash);

// Each round works on fresh copies in their own encodings, so every search
// pays for the conversion to UTF-16.
void BM_GStringFindFirstUse(benchmark::State& state)
{
    const Data& data = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<GString> fresh(data.strings);
        state.ResumeTiming();
        int found = 0;
        for (const GString& s : fresh)
            found += s.Find(data.needle) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_GStringFindFirstUse);

// Once searched, a string keeps its UTF-16 form: later searches convert nothing.
void BM_GStringFind(benchmark::State& state)
{
    std::vector<GString> strings(Shared().strings);
    const GString& needle = Shared().needle;
    for (auto _ : state) {
        int found = 0;
        for (const GString& s : strings)
            found += s.Find(needle) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_GStringFind);

void BM_U16StringFind(benchmark::State& state)
{
    const Data& data = Shared();
    for (auto _ : state) {
        int found = 0;
        for (const std::u16string& s : data.texts)
            found += s.find(data.needleText) != std::u16string::npos;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_U16StringFind);

} // namespace
