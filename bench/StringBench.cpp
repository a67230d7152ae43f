// GString comparison, hashing, search, appending and setting from UTF-8,
// beside std::u16string (and QString where it has the same operation) doing
// the same work on the same texts.
//
// The platform encoding is installed as the product installs it, so texts
// that need composing go through the platform normaliser.
#include "GASCIIEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPlatformEncodingFactory.h"

#include <QString>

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
        GPlatformEncodingFactory::SetInstance(new PMacPlatformEncodingFactory);
    }
};

void SetUpEncodings()
{
    static Encodings sEncodings;
}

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
        SetUpEncodings();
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

// Not like for like: our side holds the texts in four encodings and
// compares across them, the peer is given every text as UTF-16 already.
void BM_GStringCompare(benchmark::State& state)
{
    const Data& data = Shared();
    state.SetLabel("mixed encodings vs peer given UTF-16");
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

// The same texts, every one held as UTF-16 on our side.
void BM_GStringCompareSameEncoding(benchmark::State& state)
{
    const Data& data = Shared();
    std::vector<GString> strings;
    for (const std::u16string& text : data.texts)
        strings.emplace_back(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size() * 2),
            GUnicodeEncoding::GetInstance(), true);
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i + 1 < cCount; ++i) {
            equal += strings[i] == strings[i + 1];
            less += strings[i] < strings[i + 1];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * (cCount - 1));
}
BENCHMARK(BM_GStringCompareSameEncoding);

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

// Not like for like: mixed encodings on our side (hashed through their
// UTF-16 form), UTF-16 and another hash function on the peer's.
void BM_GStringHash(benchmark::State& state)
{
    const Data& data = Shared();
    state.SetLabel("mixed encodings, other hash vs peer given UTF-16");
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
// Not like for like: the peer searches text that is UTF-16 already.
void BM_GStringFindFirstUse(benchmark::State& state)
{
    const Data& data = Shared();
    state.SetLabel("converts mixed encodings vs peer given UTF-16");
    // The copies of one round are replaced (and the old ones destroyed) while
    // the clock stands, as the other side makes no copies.
    std::vector<GString> fresh;
    for (auto _ : state) {
        state.PauseTiming();
        fresh = data.strings;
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
    state.SetLabel("mixed encodings (converted once) vs peer given UTF-16");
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

// ---- Text of one encoding against UTF-16 text ----

// Path-like ASCII texts of 20 to 60 characters.
const std::vector<std::string>& PathTexts()
{
    static const std::vector<std::string> sTexts = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < cCount; ++i) {
            std::string text = "/Users/someone/Documents/Jobs/";
            for (int k = 0; k < (i % 5) * 4; ++k)
                text += static_cast<char>('a' + (i * 7 + k) % 26);
            texts.push_back(text + "/file.pdf");
        }
        return texts;
    }();
    return sTexts;
}

// Pieces of 1 to 8 characters, all ASCII, as code makes them from C strings
// in the system encoding (Mac Roman).
const std::vector<std::string>& ShortPieceTexts()
{
    static const std::vector<std::string> sTexts = [] {
        std::vector<std::string> texts;
        const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789 -_./:";
        for (int i = 0; i < 100000; ++i) {
            std::string piece;
            for (int k = 0; k <= i % 8; ++k)
                piece += letters[static_cast<size_t>(i * 13 + k * 7) % letters.size()];
            texts.push_back(piece);
        }
        return texts;
    }();
    return sTexts;
}

// The first 10,000 texts in a single-byte encoding, each beside the same
// text as UTF-16 (every third one differing in its last character); the peer
// is given both as UTF-16.
struct Pairs {
    std::vector<GString> narrow;
    std::vector<GString> wide;
    std::vector<std::u16string> narrowTexts;
    std::vector<std::u16string> wideTexts;

    Pairs(const std::vector<std::string>& texts, const GEncoding* encoding)
    {
        for (int i = 0; i < cCount; ++i) {
            const std::string& text = texts[static_cast<size_t>(i)];
            std::u16string units(text.begin(), text.end());
            if (i % 3 == 0)
                units.back() = u'g';
            narrow.emplace_back(text.c_str(), encoding, true);
            wide.emplace_back(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int>(units.size() * 2),
                GUnicodeEncoding::GetInstance(), true);
            narrowTexts.emplace_back(text.begin(), text.end());
            wideTexts.push_back(units);
        }
    }
};

const Pairs& ASCIIPathPairs()
{
    SetUpEncodings();
    static const Pairs sPairs(PathTexts(), GASCIIEncoding::GetInstance());
    return sPairs;
}

const Pairs& SystemPathPairs()
{
    SetUpEncodings();
    static const Pairs sPairs(PathTexts(), GMacRomanEncoding::GetInstance());
    return sPairs;
}

const Pairs& SystemPiecePairs()
{
    SetUpEncodings();
    static const Pairs sPairs(ShortPieceTexts(), GMacRomanEncoding::GetInstance());
    return sPairs;
}

// `==` and `<` of every pair, GString or std::u16string alike.
template <typename Text>
void CompareEachPair(benchmark::State& state, const std::vector<Text>& narrow, const std::vector<Text>& wide)
{
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i < cCount; ++i) {
            equal += narrow[i] == wide[i];
            less += narrow[i] < wide[i];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}

void BM_GStringCompareASCIIWithUTF16(benchmark::State& state)
{
    CompareEachPair(state, ASCIIPathPairs().narrow, ASCIIPathPairs().wide);
}
BENCHMARK(BM_GStringCompareASCIIWithUTF16);

// The peer of the ASCII and the system-encoding paths alike.
void BM_U16StringCompareASCIIWithUTF16(benchmark::State& state)
{
    CompareEachPair(state, ASCIIPathPairs().narrowTexts, ASCIIPathPairs().wideTexts);
}
BENCHMARK(BM_U16StringCompareASCIIWithUTF16);

void BM_GStringCompareSystemWithUTF16(benchmark::State& state)
{
    CompareEachPair(state, SystemPathPairs().narrow, SystemPathPairs().wide);
}
BENCHMARK(BM_GStringCompareSystemWithUTF16);

// Our side holds each piece as the bytes GString(const char*, system
// encoding) keeps and widens them while comparing; the peer holds the piece
// as UTF-16, which is what a caller of std::u16string holds for the same
// literal (u"..."), so it widens nothing.
void BM_GStringCompareSystemPiecesWithUTF16(benchmark::State& state)
{
    state.SetLabel("system bytes vs UTF-16; peer given UTF-16 both sides");
    CompareEachPair(state, SystemPiecePairs().narrow, SystemPiecePairs().wide);
}
BENCHMARK(BM_GStringCompareSystemPiecesWithUTF16);

void BM_U16StringCompareSystemPiecesWithUTF16(benchmark::State& state)
{
    CompareEachPair(state, SystemPiecePairs().narrowTexts, SystemPiecePairs().wideTexts);
}
BENCHMARK(BM_U16StringCompareSystemPiecesWithUTF16);

// ---- Appending pieces ----

// Short ASCII pieces ("item-0; " .. "item-9999; "), made before timing.
const std::vector<std::string>& PieceTexts()
{
    static const std::vector<std::string> sTexts = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < 100000; ++i)
            texts.push_back("item-" + std::to_string(i % 10000) + "; ");
        return texts;
    }();
    return sTexts;
}

const std::u16string cStart = u"Pieces: \u00E9t\u00E9 ";

// Each round starts from a short UTF-16 text and appends the first n pieces;
// both sides are given the pieces before the clock runs. Ours are GStrings
// in `encoding`.
void AppendPiecesToGString(benchmark::State& state, const std::vector<std::string>& texts, const GEncoding* encoding)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<GString> pieces;
    for (int i = 0; i < n; ++i)
        pieces.emplace_back(texts[static_cast<size_t>(i)].c_str(), encoding, true);
    const GString start(reinterpret_cast<const unsigned char*>(cStart.data()), static_cast<int>(cStart.size() * 2),
        GUnicodeEncoding::GetInstance(), true);
    for (auto _ : state) {
        GString text(start);
        for (const GString& piece : pieces)
            text += piece;
        benchmark::DoNotOptimize(text.GetEncodedBuffer().GetLength());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The peer's pieces are the bytes, widened unit by unit on append.
void AppendPiecesToU16String(benchmark::State& state, const std::vector<std::string>& texts)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> pieces(texts.begin(), texts.begin() + n);
    for (auto _ : state) {
        std::u16string text(cStart);
        for (const std::string& piece : pieces)
            text.append(piece.begin(), piece.end());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_GStringAppendSystemPiecesToUTF16(benchmark::State& state)
{
    SetUpEncodings();
    AppendPiecesToGString(state, ShortPieceTexts(), GMacRomanEncoding::GetInstance());
}
BENCHMARK(BM_GStringAppendSystemPiecesToUTF16)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_U16StringAppendSystemPieces(benchmark::State& state)
{
    AppendPiecesToU16String(state, ShortPieceTexts());
}
BENCHMARK(BM_U16StringAppendSystemPieces)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_GStringAppendASCIIToUTF16(benchmark::State& state)
{
    SetUpEncodings();
    AppendPiecesToGString(state, PieceTexts(), GASCIIEncoding::GetInstance());
}
BENCHMARK(BM_GStringAppendASCIIToUTF16)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_U16StringAppendASCII(benchmark::State& state)
{
    AppendPiecesToU16String(state, PieceTexts());
}
BENCHMARK(BM_U16StringAppendASCII)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_QStringAppendLatin1(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> pieces(PieceTexts().begin(), PieceTexts().begin() + n);
    const QString start = QString::fromStdU16String(cStart);
    for (auto _ : state) {
        QString text(start);
        for (const std::string& piece : pieces)
            text.append(QLatin1String(piece.data(), static_cast<int>(piece.size())));
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QStringAppendLatin1)->Arg(1000)->Arg(10000)->Arg(100000);

// Both sides already UTF-16: appending is copying units.
void BM_GStringAppendSameEncoding(benchmark::State& state)
{
    SetUpEncodings();
    const int n = static_cast<int>(state.range(0));
    std::vector<GString> pieces;
    for (int i = 0; i < n; ++i) {
        const std::u16string wide(PieceTexts()[i].begin(), PieceTexts()[i].end());
        pieces.emplace_back(reinterpret_cast<const unsigned char*>(wide.data()), static_cast<int>(wide.size() * 2),
            GUnicodeEncoding::GetInstance(), true);
    }
    const GString start(reinterpret_cast<const unsigned char*>(cStart.data()), static_cast<int>(cStart.size() * 2),
        GUnicodeEncoding::GetInstance(), true);
    for (auto _ : state) {
        GString text(start);
        for (const GString& piece : pieces)
            text += piece;
        benchmark::DoNotOptimize(text.GetEncodedBuffer().GetLength());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GStringAppendSameEncoding)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_U16StringAppendSameEncoding(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::u16string> pieces;
    for (int i = 0; i < n; ++i)
        pieces.emplace_back(PieceTexts()[i].begin(), PieceTexts()[i].end());
    for (auto _ : state) {
        std::u16string text(cStart);
        for (const std::u16string& piece : pieces)
            text += piece;
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_U16StringAppendSameEncoding)->Arg(1000)->Arg(10000)->Arg(100000);

// ---- Short UTF-8 texts into strings ----

// 10,000 texts of 40 bytes each, most ASCII, some with 2-, 3- or 4-byte
// sequences.
const std::vector<std::string>& ShortUTF8Texts()
{
    static const std::vector<std::string> sTexts = [] {
        const char* const tails[] = {"", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
        std::vector<std::string> texts;
        for (int i = 0; i < cCount; ++i) {
            std::string text = tails[i % 4];
            while (text.size() < 40)
                text += static_cast<char>('a' + (i + text.size()) % 26);
            texts.push_back(text);
        }
        return texts;
    }();
    return sTexts;
}

void BM_GStringFromUTF8(benchmark::State& state)
{
    SetUpEncodings();
    const std::vector<std::string>& texts = ShortUTF8Texts();
    const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
    for (auto _ : state) {
        int64_t units = 0;
        for (const std::string& text : texts) {
            GString s;
            s.Set(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), utf8, false);
            units += s.GetEncodedBuffer().GetLength();
        }
        benchmark::DoNotOptimize(units);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_GStringFromUTF8);

void BM_QStringFromUTF8(benchmark::State& state)
{
    const std::vector<std::string>& texts = ShortUTF8Texts();
    for (auto _ : state) {
        int64_t units = 0;
        for (const std::string& text : texts) {
            const QString s = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
            units += s.size() * 2;
        }
        benchmark::DoNotOptimize(units);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_QStringFromUTF8);

} // namespace
