// The string bridge beside Qt's own conversion, on 64 KiB of text: a
// framework string to a QString and back (composed), against
// QString::fromUtf8 and toUtf8 on the same text as UTF-8 bytes. Each side
// starts from the text in its own form, made before the timing, and ends with
// the text in that form again.
//
// Both sides allocate blocks of about 128 KiB every round. With the C
// library's default thresholds, a side that holds more than the trim
// threshold at once has its heap top returned to the system at the end of
// every round and faulted in again at the next, so the timing measures the
// kernel's page faults and flips from one side to the other with the sizes.
// A host's heap is warm; the heap here is kept so for both sides alike.
#include "GQStringSupport.h"

#include "GASCIIEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPlatformEncodingFactory.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t cTextSize = 64 * 1024;

const bool sWarmHeap = [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
}();

// The encodings, and the platform's, which composes text.
void SetUpEncodings()
{
    static const bool done = [] {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GASCIIEncoding::SetInstance(new GASCIIEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
        GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
        GPlatformEncodingFactory::SetInstance(new PMacPlatformEncodingFactory);
        return true;
    }();
    (void)done;
}

std::string Repeated(const std::string& sample)
{
    std::string all;
    while (all.size() + sample.size() <= cTextSize)
        all += sample;
    return all;
}

const std::string& ASCIIText()
{
    static const std::string text = Repeated(
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.\n");
    return text;
}

// Mostly ASCII prose with accented Latin, Greek, CJK and the odd emoji, all
// composed.
const std::string& MixedText()
{
    static const std::string text = Repeated(
        "The quick brown fox jumps over the lazy dog. "
        "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65, na\xC3\xAFve fa\xC3\xA7\x61\x64\x65. "
        "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0 "
        "\xE2\x82\xAC 12,50 \xE2\x80\x94 \xF0\x9F\x98\x80 ok.\n");
    return text;
}

// The framework string as the bridge meets it: UTF-16, as made from Qt text
// or by any character operation.
GString FrameworkString(const std::string& utf8)
{
    SetUpEncodings();
    GString text(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
        GUTF8Encoding::GetInstance());
    text.EnsureUnicode();
    return text;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s: the round trip changed the text\n", what);
        std::abort();
    }
}

void Bridge(benchmark::State& state, const std::string& utf8)
{
    const GString original = FrameworkString(utf8);
    Check(GQStringSupport::ToGString(GQStringSupport::ToQString(original), true) == original, "bridge");
    for (auto _ : state) {
        const QString text = GQStringSupport::ToQString(original);
        const GString back = GQStringSupport::ToGString(text, true);
        benchmark::DoNotOptimize(back.GetEncodedBuffer().GetBytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(utf8.size()));
}

void QtUTF8(benchmark::State& state, const std::string& utf8)
{
    const QByteArray original(utf8.data(), static_cast<int>(utf8.size()));
    Check(QString::fromUtf8(original).toUtf8() == original, "Qt");
    for (auto _ : state) {
        const QString text = QString::fromUtf8(original);
        const QByteArray back = text.toUtf8();
        benchmark::DoNotOptimize(back.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(utf8.size()));
}

void BM_BridgeRoundTripASCII(benchmark::State& state)
{
    Bridge(state, ASCIIText());
}
void BM_QtUTF8RoundTripASCII(benchmark::State& state)
{
    QtUTF8(state, ASCIIText());
}
void BM_BridgeRoundTripMixed(benchmark::State& state)
{
    Bridge(state, MixedText());
}
void BM_QtUTF8RoundTripMixed(benchmark::State& state)
{
    QtUTF8(state, MixedText());
}

BENCHMARK(BM_BridgeRoundTripASCII);
BENCHMARK(BM_QtUTF8RoundTripASCII);
BENCHMARK(BM_BridgeRoundTripMixed);
BENCHMARK(BM_QtUTF8RoundTripMixed);

}  // namespace
