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

// ---- An ASCII string against a UTF-16 one ----

// Pairs of ASCII texts of 20 to 60 characters: one side ASCII, the other the
// same text (every third pair differing in its last character) as UTF-16.
struct ASCIIPairs {
    std::vector<GString> ascii;
    std::vector<GString> utf16;
    std::vector<std::u16string> asciiTexts;
    std::vector<std::u16string> utf16Texts;

    ASCIIPairs()
    {
        SetUpEncodings();
        for (int i = 0; i < cCount; ++i) {
            std::string text = "/Users/someone/Documents/Jobs/";
            for (int k = 0; k < (i % 5) * 4; ++k)
                text += static_cast<char>('a' + (i * 7 + k) % 26);
            text += "/file.pdf";
            std::u16string wide(text.begin(), text.end());
            if (i % 3 == 0)
                wide.back() = u'g';
            ascii.emplace_back(text.c_str(), GASCIIEncoding::GetInstance(), true);
            utf16.emplace_back(reinterpret_cast<const unsigned char*>(wide.data()), static_cast<int>(wide.size() * 2),
                GUnicodeEncoding::GetInstance(), true);
            asciiTexts.emplace_back(text.begin(), text.end());
            utf16Texts.push_back(wide);
        }
    }
};

const ASCIIPairs& SharedPairs()
{
    static ASCIIPairs sPairs;
    return sPairs;
}

void BM_GStringCompareASCIIWithUTF16(benchmark::State& state)
{
    const ASCIIPairs& pairs = SharedPairs();
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i < cCount; ++i) {
            equal += pairs.ascii[i] == pairs.utf16[i];
            less += pairs.ascii[i] < pairs.utf16[i];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_GStringCompareASCIIWithUTF16);

void BM_U16StringCompareASCIIWithUTF16(benchmark::State& state)
{
    const ASCIIPairs& pairs = SharedPairs();
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i < cCount; ++i) {
            equal += pairs.asciiTexts[i] == pairs.utf16Texts[i];
            less += pairs.asciiTexts[i] < pairs.utf16Texts[i];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_U16StringCompareASCIIWithUTF16);

// ---- Text of the system encoding made of ASCII characters ----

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

const std::u16string cSystemStart = u"Pieces: \u00E9t\u00E9 ";

// Each round starts from a short UTF-16 text and appends the first n pieces;
// both sides are given the pieces before the clock runs.
void BM_GStringAppendSystemPiecesToUTF16(benchmark::State& state)
{
    SetUpEncodings();
    const int n = static_cast<int>(state.range(0));
    std::vector<GString> pieces;
    for (int i = 0; i < n; ++i)
        pieces.emplace_back(ShortPieceTexts()[i].c_str(), GMacRomanEncoding::GetInstance(), true);
    const GString start(reinterpret_cast<const unsigned char*>(cSystemStart.data()), static_cast<int>(cSystemStart.size() * 2),
        GUnicodeEncoding::GetInstance(), true);
    for (auto _ : state) {
        GString text(start);
        for (const GString& piece : pieces)
            text += piece;
        benchmark::DoNotOptimize(text.GetEncodedBuffer().GetLength());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GStringAppendSystemPiecesToUTF16)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_U16StringAppendSystemPieces(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> pieces(ShortPieceTexts().begin(), ShortPieceTexts().begin() + n);
    for (auto _ : state) {
        std::u16string text(cSystemStart);
        for (const std::string& piece : pieces)
            text.append(piece.begin(), piece.end());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_U16StringAppendSystemPieces)->Arg(1000)->Arg(10000)->Arg(100000);

// The pairs of the ASCII comparison, the narrow side in Mac Roman.
void BM_GStringCompareSystemWithUTF16(benchmark::State& state)
{
    const ASCIIPairs& pairs = SharedPairs();
    std::vector<GString> system;
    for (const GString& ascii : pairs.ascii)
        system.emplace_back(ascii.GetEncodedBuffer(), GMacRomanEncoding::GetInstance(), true);
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i < cCount; ++i) {
            equal += system[i] == pairs.utf16[i];
            less += system[i] < pairs.utf16[i];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_GStringCompareSystemWithUTF16);

// The short system-encoding pieces against UTF-16 texts of the same
// characters (every third pair differing in its last character), as code
// compares names it made from C strings with names read as UTF-16.
struct ShortPiecePairs {
    std::vector<GString> system;
    std::vector<GString> utf16;
    std::vector<std::u16string> systemTexts;
    std::vector<std::u16string> utf16Texts;

    ShortPiecePairs()
    {
        SetUpEncodings();
        for (int i = 0; i < cCount; ++i) {
            const std::string& text = ShortPieceTexts()[i];
            std::u16string wide(text.begin(), text.end());
            if (i % 3 == 0)
                wide.back() = u'g';
            system.emplace_back(text.c_str(), GMacRomanEncoding::GetInstance(), true);
            utf16.emplace_back(reinterpret_cast<const unsigned char*>(wide.data()), static_cast<int>(wide.size() * 2),
                GUnicodeEncoding::GetInstance(), true);
            systemTexts.emplace_back(text.begin(), text.end());
            utf16Texts.push_back(wide);
        }
    }
};

const ShortPiecePairs& SharedShortPiecePairs()
{
    static ShortPiecePairs sPairs;
    return sPairs;
}

void BM_GStringCompareSystemPiecesWithUTF16(benchmark::State& state)
{
    const ShortPiecePairs& pairs = SharedShortPiecePairs();
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i < cCount; ++i) {
            equal += pairs.system[i] == pairs.utf16[i];
            less += pairs.system[i] < pairs.utf16[i];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
}
BENCHMARK(BM_GStringCompareSystemPiecesWithUTF16);

void BM_U16StringCompareSystemPiecesWithUTF16(benchmark::State& state)
{
    const ShortPiecePairs& pairs = SharedShortPiecePairs();
    for (auto _ : state) {
        int equal = 0;
        int less = 0;
        for (int i = 0; i < cCount; ++i) {
            equal += pairs.systemTexts[i] == pairs.utf16Texts[i];
            less += pairs.systemTexts[i] < pairs.utf16Texts[i];
        }
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * cCount);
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

// Each round starts from a short UTF-16 text and appends the first n pieces.
void BM_GStringAppendASCIIToUTF16(benchmark::State& state)
{
    SetUpEncodings();
    const int n = static_cast<int>(state.range(0));
    std::vector<GString> pieces;
    for (int i = 0; i < n; ++i)
        pieces.emplace_back(PieceTexts()[i].c_str(), GASCIIEncoding::GetInstance(), true);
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
BENCHMARK(BM_GStringAppendASCIIToUTF16)->Arg(1000)->Arg(10000)->Arg(100000);

// The ASCII pieces widened unit by unit on append.
void BM_U16StringAppendASCII(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> pieces(PieceTexts().begin(), PieceTexts().begin() + n);
    for (auto _ : state) {
        std::u16string text(cStart);
        for (const std::string& piece : pieces)
            text.append(piece.begin(), piece.end());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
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
