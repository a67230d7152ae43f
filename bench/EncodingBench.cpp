// The converters against ICU's on 1 MB of text: UTF-8 to UTF-16 and back on
// mostly ASCII prose and on text made mostly of 2-, 3- and 4-byte UTF-8
// sequences, and MacRoman to UTF-16. Both sides make a fresh output in every
// round, as a caller converting a text into a new buffer does.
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

// Every generated text stays at or below this many bytes, because the builders append a whole
// repetition only while it still fits.
constexpr size_t cTextSize = 1 << 20;

void SetUpEncodings()
{
    // The static's initializer runs once per process, so the instances are installed a single time
    // however many benchmarks call this; Initialize runs before any instance is set, and every
    // Ours benchmark and text builder calls this before using GetInstance.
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
    // The text is built on the first call, outside any timed loop, from whole copies of the
    // sample, so it ends at a sample boundary and no multi-byte sequence is cut.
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

// Greek, Cyrillic, accented Latin, CJK, symbols and emoji with little ASCII
// between them.
const GBuffer& NonASCIIUTF8()
{
    static const GBuffer text = [] {
        const std::string sample =
            "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
            "\xC3\xA9\xC3\xA8\xC3\xBC\xC3\xB1 "
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0 "
            "\xE2\x82\xAC\xE2\x80\x94\xE2\x84\xA2 "
            "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xF0\x9D\x84\x9E\n";
        std::string all;
        while (all.size() + sample.size() <= cTextSize)
            all += sample;
        return GBuffer(reinterpret_cast<const unsigned char*>(all.data()), int(all.size()));
    }();
    return text;
}

using TextMaker = const GBuffer& (*)();

// The UTF-16 form of a UTF-8 text, made once per text.
const GBuffer& AsUTF16(TextMaker utf8Text)
{
    static GBuffer mixed;
    static GBuffer nonASCII;
    // The cache is chosen by comparing function pointers: NonASCIIUTF8 gets its own buffer and any
    // other maker shares the mixed one.
    GBuffer& units = utf8Text == &NonASCIIUTF8 ? nonASCII : mixed;
    // An empty buffer marks a conversion not yet done, so the first caller for each text pays for
    // it and later calls return the stored result.
    if (units.IsEmpty()) {
        SetUpEncodings();
        GUnicodeEncoding::GetInstance()->ConvertFrom(utf8Text(), GUTF8Encoding::GetInstance(), units);
    }
    return units;
}

// Every MacRoman byte that has a character, ASCII three times as often.
const GBuffer& MacRomanText()
{
    // Each byte from 0x20 up is converted alone and kept only when ConvertTo returns 1, the status
    // MacRomanToUTF16_Ours requires; bytes below 0x80 are pushed three times, so the 96 bytes from
    // 0x20 to 0x7F take 288 places in the pattern.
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
    // A failed open aborts the run, so no ICU benchmark starts without its converter; each caller
    // closes the converter with ucnv_close after its loop.
    if (U_FAILURE(error)) {
        std::fprintf(stderr, "ucnv_open(%s): %s\n", name, u_errorName(error));
        std::abort();
    }
    return converter;
}

void UTF8ToUTF16_Ours(benchmark::State& state, TextMaker text)
{
    SetUpEncodings();
    const GBuffer& src = text();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
    int length = 0;
    for (auto _ : state) {
        GBuffer out;
        const int status = unicode->ConvertFrom(src, utf8, out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.GetBytes());
        // Only the last round's length is kept, and it is checked once the loop is over.
        length = out.GetLength();
    }
    // AsUTF16 is called after timing ends, so building the reference UTF-16 text never counts
    // here; a mismatch marks the run with an error rather than stopping the program.
    if (length != AsUTF16(text).GetLength())
        state.SkipWithError("wrong output length");
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void UTF8ToUTF16_ICU(benchmark::State& state, TextMaker text)
{
    const GBuffer& src = text();
    UConverter* converter = OpenConverter("UTF-8");
    int32_t length = 0;
    for (auto _ : state) {
        // Each UTF-8 byte yields at most one UTF-16 unit (a 4-byte sequence gives two), so the
        // source's byte count bounds the units; the extra element leaves room for a terminator.
        std::vector<UChar> out(size_t(src.GetLength()) + 1);
        UErrorCode error = U_ZERO_ERROR;
        length = ucnv_toUChars(converter, out.data(), int32_t(out.size()),
                               reinterpret_cast<const char*>(src.GetBytes()), src.GetLength(), &error);
        benchmark::DoNotOptimize(out.data());
    }
    // ICU counts UChars while our buffer's length is in bytes, two per unit, hence the doubling.
    if (length * 2 != AsUTF16(text).GetLength())
        state.SkipWithError("wrong output length");
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void UTF16ToUTF8_Ours(benchmark::State& state, TextMaker text)
{
    SetUpEncodings();
    // The UTF-16 source comes from the cache and is built, if it does not exist yet, before the
    // timed loop starts; the maker is used again only for the final check.
    const GBuffer& src = AsUTF16(text);
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
    for (auto _ : state) {
        GBuffer out;
        const int status = utf8->ConvertFrom(src, unicode, out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.GetBytes());
    }
    // Checked once more after the clock stops.
    GBuffer check;
    utf8->ConvertFrom(src, unicode, check);
    // This is a round trip: converting back must give exactly the UTF-8 bytes the text started as.
    if (check != text())
        state.SkipWithError("wrong output");
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void UTF16ToUTF8_ICU(benchmark::State& state, TextMaker text)
{
    const GBuffer& src = AsUTF16(text);
    UConverter* converter = OpenConverter("UTF-8");
    int32_t length = 0;
    for (auto _ : state) {
        // A UTF-16 unit, two bytes here, becomes at most three UTF-8 bytes, and a surrogate pair
        // of four bytes becomes four, so twice the source's byte count plus a terminator is enough
        // room.
        std::vector<char> out(size_t(src.GetLength()) * 2 + 1);
        UErrorCode error = U_ZERO_ERROR;
        // ICU takes the source length in UChars, so the byte length is halved.
        length = ucnv_fromUChars(converter, out.data(), int32_t(out.size()),
                                 reinterpret_cast<const UChar*>(src.GetBytes()), src.GetLength() / 2, &error);
        benchmark::DoNotOptimize(out.data());
    }
    if (length != text().GetLength())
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
    int status = 0;
    int length = 0;
    for (auto _ : state) {
        GBuffer out;
        status = unicode->ConvertFrom(src, macRoman, out);
        benchmark::DoNotOptimize(out.GetBytes());
        length = out.GetLength();
    }
    // Each MacRoman byte gives one UTF-16 unit, so a 1000-byte source must give 2000 bytes out,
    // and the status must be 1.
    if (status != 1 || length != 2 * src.GetLength())
        state.SkipWithError("inexact conversion");
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

void MacRomanToUTF16_ICU(benchmark::State& state)
{
    const GBuffer& src = MacRomanText();
    UConverter* converter = OpenConverter("macintosh");
    int32_t length = 0;
    for (auto _ : state) {
        std::vector<UChar> out(size_t(src.GetLength()) + 1);
        UErrorCode error = U_ZERO_ERROR;
        length = ucnv_toUChars(converter, out.data(), int32_t(out.size()),
                               reinterpret_cast<const char*>(src.GetBytes()), src.GetLength(), &error);
        benchmark::DoNotOptimize(out.data());
    }
    // ICU's count is in UChars here, one per source byte, so there is no doubling.
    if (length != src.GetLength())
        state.SkipWithError("wrong output length");
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * src.GetLength());
}

// The maker pointer reaches the function as its extra argument, and AsUTF16 picks its cache by
// comparing that pointer with &NonASCIIUTF8, so these registrations must pass the functions
// themselves.
BENCHMARK_CAPTURE(UTF8ToUTF16_Ours, MostlyASCII, &MixedUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UTF8ToUTF16_ICU, MostlyASCII, &MixedUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UTF8ToUTF16_Ours, NonASCII, &NonASCIIUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UTF8ToUTF16_ICU, NonASCII, &NonASCIIUTF8)->Unit(benchmark::kMicrosecond);
// The UTF-16 to UTF-8 runs also take the UTF-8 maker: the source is derived from it through
// AsUTF16, and it serves as the expected output.
BENCHMARK_CAPTURE(UTF16ToUTF8_Ours, MostlyASCII, &MixedUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UTF16ToUTF8_ICU, MostlyASCII, &MixedUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UTF16ToUTF8_Ours, NonASCII, &NonASCIIUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UTF16ToUTF8_ICU, NonASCII, &NonASCIIUTF8)->Unit(benchmark::kMicrosecond);
BENCHMARK(MacRomanToUTF16_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(MacRomanToUTF16_ICU)->Unit(benchmark::kMicrosecond);

}  // namespace
