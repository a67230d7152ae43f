// The converters against ICU's on 1 MB of mixed text: UTF-8 to UTF-16 and
// back, and MacRoman to UTF-16. Both sides reuse their output storage, as a
// caller converting many texts would.
#include "GMacRomanEncoding.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t cTextSize = 1 << 20;

void SetUpEncodings()
{
    static const bool done = [] {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
        GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
        return true;
    }();
    (void)done;
}

// Mostly ASCII prose with accented Latin, Greek, CJK and the odd emoji.
const GBuffer& MixedUTF8()
{
    static const GBuffer text = [] {
        const std::string sample =
            "The quick brown fox jumps over the lazy dog. "
            "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65, na\xC3\xAFve fa\xC3\xA7\x61\x64\x65. "
            "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0 "
            "\xE2\x82\xAC 12,50 \xE2\x80\x94 \xF0\x9F\x98\x80 ok.\n";
        std::string all;
        while (all.size() + sample.size() <= cTextSize)
            all += sample;
        return GBuffer(reinterpret_cast<const unsigned char*>(all.data()), int(all.size()));
    }();
    return text;
}

const GBuffer& MixedUTF16()
{
    static const GBuffer units = [] {
        SetUpEncodings();
        GBuffer out;
        GUnicodeEncoding::GetInstance()->ConvertFrom(MixedUTF8(), GUTF8Encoding::GetInstance(), out);
        return out;
    }();
    return units;
}

// Every MacRoman byte that has a character, ASCII three times as often.
const GBuffer& MacRomanText()
{
    static const GBuffer text = [] {
        SetUpEncodings();
        std::vector<unsigned char> bytes;
        for (int b = 0x20; b < 0x100; ++b) {
            GBuffer one;
            one += static_cast<unsigned char>(b);
            GBuffer utf16;
            if (GMacRomanEncoding::GetInstance()->ConvertTo(one, GUnicodeEncoding::GetInstance(), utf16) != 1)
                continue;
            bytes.push_back(static_cast<unsigned char>(b));
            if (b < 0x80) {
                bytes.push_back(static_cast<unsigned char>(b));
                bytes.push_back(static_cast<unsigned char>(b));
            }
        }
        GBuffer all;
        while (all.GetLength() + int(bytes.size()) <= int(cTextSize))
            all.AppendByteArray(bytes.data(), int(bytes.size()));
        return all;
    }();
    return text;
}

UConverter* OpenConverter(const char* name)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &error);
    if (U_FAILURE(error)) {
        std::fprintf(stderr, "ucnv_open(%s): %s\n", name, u_errorName(error));
        std::abort();
    }
    return converter;
}

void UTF8ToUTF16_Ours(benchmark::State& state)
{
    SetUpEncodings();
    const GBuffer& src = MixedUTF8();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
    GBuffer out;
    for (auto _ : state) {
        const int status = unicode->ConvertFrom(src, utf8, out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.GetBytes());
    }
    if (out.GetLength() != MixedUTF16().GetLength())
        state.SkipWithError("wrong output length");
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void UTF8ToUTF16_ICU(benchmark::State& state)
{
    const GBuffer& src = MixedUTF8();
    UConverter* converter = OpenConverter("UTF-8");
    std::vector<UChar> out(size_t(src.GetLength()) + 1);
    int32_t length = 0;
    for (auto _ : state) {
        UErrorCode error = U_ZERO_ERROR;
        length = ucnv_toUChars(converter, out.data(), int32_t(out.size()),
                               reinterpret_cast<const char*>(src.GetBytes()), src.GetLength(), &error);
        benchmark::DoNotOptimize(out.data());
    }
    if (length * 2 != MixedUTF16().GetLength())
        state.SkipWithError("wrong output length");
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void UTF16ToUTF8_Ours(benchmark::State& state)
{
    SetUpEncodings();
    const GBuffer& src = MixedUTF16();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
    GBuffer out;
    for (auto _ : state) {
        const int status = utf8->ConvertFrom(src, unicode, out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.GetBytes());
    }
    if (out != MixedUTF8())
        state.SkipWithError("wrong output");
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void UTF16ToUTF8_ICU(benchmark::State& state)
{
    const GBuffer& src = MixedUTF16();
    UConverter* converter = OpenConverter("UTF-8");
    std::vector<char> out(size_t(src.GetLength()) * 2 + 1);
    int32_t length = 0;
    for (auto _ : state) {
        UErrorCode error = U_ZERO_ERROR;
        length = ucnv_fromUChars(converter, out.data(), int32_t(out.size()),
                                 reinterpret_cast<const UChar*>(src.GetBytes()), src.GetLength() / 2, &error);
        benchmark::DoNotOptimize(out.data());
    }
    if (length != MixedUTF8().GetLength())
        state.SkipWithError("wrong output length");
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void MacRomanToUTF16_Ours(benchmark::State& state)
{
    SetUpEncodings();
    const GBuffer& src = MacRomanText();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    const GMacRomanEncoding* macRoman = GMacRomanEncoding::GetInstance();
    GBuffer out;
    int status = 0;
    for (auto _ : state) {
        status = unicode->ConvertFrom(src, macRoman, out);
        benchmark::DoNotOptimize(out.GetBytes());
    }
    if (status != 1 || out.GetLength() != 2 * src.GetLength())
        state.SkipWithError("inexact conversion");
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void MacRomanToUTF16_ICU(benchmark::State& state)
{
    const GBuffer& src = MacRomanText();
    UConverter* converter = OpenConverter("macintosh");
    std::vector<UChar> out(size_t(src.GetLength()) + 1);
    int32_t length = 0;
    for (auto _ : state) {
        UErrorCode error = U_ZERO_ERROR;
        length = ucnv_toUChars(converter, out.data(), int32_t(out.size()),
                               reinterpret_cast<const char*>(src.GetBytes()), src.GetLength(), &error);
        benchmark::DoNotOptimize(out.data());
    }
    if (length != src.GetLength())
        state.SkipWithError("wrong output length");
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

BENCHMARK(UTF8ToUTF16_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(UTF8ToUTF16_ICU)->Unit(benchmark::kMicrosecond);
BENCHMARK(UTF16ToUTF8_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(UTF16ToUTF8_ICU)->Unit(benchmark::kMicrosecond);
BENCHMARK(MacRomanToUTF16_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(MacRomanToUTF16_ICU)->Unit(benchmark::kMicrosecond);

}  // namespace
