// Text streams: encoding detection, the tokenising primitives over sources
// that deliver whole buffers, 1 to 3 bytes at a time or through a block
// decorator, the writer's bytes, quoted-string and text round trips, a source
// that cannot take bytes back, and the text form of string tables.
#include "GASCIIEncoding.h"
#include "GBin2TextStream.h"
#include "GBufferSupport.h"
#include "GBufferedInStreamDecorator.h"
#include "GException.h"
#include "GMacRomanEncoding.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GShiftJISEncoding.h"
#include "GTableText.h"
#include "GText2BinStream.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPlatformEncodingFactory.h"

#include "TestStreams.h"
#include "EncodingsEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using teststreams::Bytes;
using teststreams::ToBuffer;
using teststreams::ToBytes;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Each encoding is reached through a function rather than a stored pointer, so tables can hold it
// and fetch the instance only when a case runs, not during static initialisation.
GEncoding* UTF16()
{
    return GUnicodeEncoding::GetInstance();
}
GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}
// The system encoding: Mac Roman in the sandbox.
GEncoding* System()
{
    return GPlatformEncoding::GetInstance();
}
// A null encoding in the tables means none is given, which asks the reader to look for a mark and
// otherwise fall back to the system encoding.
GEncoding* None()
{
    return nullptr;
}

GString FromUTF8(const std::string& text)
{
    return GString(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), UTF8(), false);
}

// Turns any GString back into UTF-8 bytes in a std::string, so every expectation compares plain
// UTF-8 text whatever encoding the stream used.
std::string ToUTF8(const GString& text)
{
    return teststreams::ToString(text.GetBuffer(UTF8()));
}

// Expects an exact conversion, so a test text that the encoding cannot hold fails here, with the
// text in the message, rather than later as a puzzling byte mismatch.
Bytes Encoded(const std::string& utf8, GEncoding* encoding)
{
    GBuffer out;
    EXPECT_EQ(FromUTF8(utf8).GetBuffer(out, encoding), GEncoding::cConversionExact) << utf8;
    return ToBytes(out);
}

// Takes the left side by value, so both operands stay untouched and the joined copy is returned.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Swaps bytes 0 and 1, 2 and 3, and so on; an odd last byte stays where it is. It turns the
// little-endian UTF-16 from Encoded into big-endian to follow an FE FF mark.
Bytes SwapPairs(Bytes bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Hands out 1, 2, 3, 1, ... bytes per read and takes back any number.
class TrickleStream : public GBufferedInStream {
public:
    explicit TrickleStream(Bytes bytes)
        : fBytes(std::move(bytes))
    {
    }
    TrickleStream(const TrickleStream&) = default;

    GInStream* CreateClone() const override { return new TrickleStream(*this); }
    // The piece size cycles 1, 2, 3 by the number of calls, not by the bytes handed out, and the
    // count is the smallest of the request, the piece and what remains. For example, the fourth
    // call with n = 100 gives 1 byte. Calls at the end still advance the cycle.
    int Read(GBuffer& out, int n) override
    {
        const int piece = 1 + fReads++ % 3;
        const int count = std::min({n, piece, int(fBytes.size()) - fPosition});
        if (count < 1) {
            out.SetLength(0);
            return -1;
        }
        out.Set(fBytes.data() + fPosition, count);
        fPosition += count;
        return count;
    }
    // Rewinds only the position; the piece cycle and any roll-back mark are kept.
    void Reset() override { fPosition = 0; }
    // Moves back at most n bytes and never before the start, returning the count moved; a negative
    // n moves nothing and returns 0.
    int Unread(int n) override
    {
        const int moved = std::max(0, std::min(n, fPosition));
        fPosition -= moved;
        return moved;
    }
    void SetRollBackPoint() override { fMark = fPosition; }
    // Returns how many bytes were rolled back, or -1 when no point was set. The mark is cleared in
    // both cases, so a second RollBack without a new SetRollBackPoint returns -1.
    int RollBack() override
    {
        const int moved = fMark < 0 ? -1 : fPosition - fMark;
        if (fMark >= 0)
            fPosition = fMark;
        fMark = -1;
        return moved;
    }

private:
    Bytes fBytes;
    int fPosition = 0;
    // -1 means no roll-back point is set.
    int fMark = -1;
    int fReads = 0;
};

// Reads whole requests but takes back at most `limit` bytes.
class ForgetfulStream : public GBufferedInStream {
public:
    // With limit 0 no byte can ever be taken back; with limit 1 only a single byte can.
    ForgetfulStream(Bytes bytes, int limit)
        : fBytes(std::move(bytes))
        , fLimit(limit)
    {
    }

    // Never clonable.
    GInStream* CreateClone() const override { return nullptr; }
    int Read(GBuffer& out, int n) override
    {
        const int count = std::min(n, int(fBytes.size()) - fPosition);
        if (count < 1) {
            out.SetLength(0);
            return -1;
        }
        out.Set(fBytes.data() + fPosition, count);
        fPosition += count;
        return count;
    }
    void Reset() override { fPosition = 0; }
    // The cap at fLimit makes Unread return less than asked, which the tests below expect the text
    // reader to report with a GException.
    int Unread(int n) override
    {
        const int moved = std::max(0, std::min({n, fPosition, fLimit}));
        fPosition -= moved;
        return moved;
    }
    // Roll-back is not supported at all: RollBack always returns -1.
    void SetRollBackPoint() override { }
    int RollBack() override { return -1; }

    // Public so a test can see how far the reader has read.
    int fPosition = 0;

private:
    Bytes fBytes;
    int fLimit;
};

enum class SourceKind { Memory, Trickle, Decorator };

// Gives the labels for SCOPED_TRACE and the parameterised test names; the empty string is reached
// only for a value outside the three kinds.
const char* Name(SourceKind kind)
{
    switch (kind) {
    case SourceKind::Memory:
        return "Memory";
    case SourceKind::Trickle:
        return "Trickle";
    case SourceKind::Decorator:
        return "Decorator";
    }
    return "";
}

// Every kind is owned by the text stream that gets it.
GBufferedInStream* MakeSource(SourceKind kind, const Bytes& bytes)
{
    // Each call builds a new source over its own copy of the bytes, so two text streams over the
    // same case never share a read position.
    switch (kind) {
    case SourceKind::Memory:
        return new GMemoryInStream(new GBuffer(ToBuffer(bytes)));
    case SourceKind::Trickle:
        return new TrickleStream(bytes);
    case SourceKind::Decorator:
        // A file-like source read in blocks large enough for the readers.
        return new GBufferedInStreamDecorator(new teststreams::TestSource(bytes), 512);
    }
    return nullptr;
}

// The list every source loop and the parameter grid iterate over.
const SourceKind cAllSources[] = {SourceKind::Memory, SourceKind::Trickle, SourceKind::Decorator};

// ---- Detection ----

struct DetectionCase {
    const char* fName;
    Bytes fBytes;
    // The encoding passed to the constructor; None asks for detection.
    GEncoding* (*fGiven)();
    // What GetEncoding must report after construction.
    GEncoding* (*fExpected)();
    // The raw bytes left after construction.
    Bytes fRest;
    // The first line, "!" when there is none.
    std::string fFirstLine;
};

// Each case runs over every source twice on fresh streams: once to check the detected encoding and
// the raw bytes left, read back in requests of 100, and once to read the first line. An empty
// fFirstLine skips the line check.
TEST(TextReader, DetectsTheEncodingAndConsumesOnlyAMark)
{
    // The two cases where an 8-bit encoding is given show that naming one turns off mark
    // detection, so the mark bytes stay as text. The case with only two of the three UTF-8 mark
    // bytes shows that detection puts back a mark that proves incomplete.
    const DetectionCase cases[] = {
        {"UTF-16 little-endian mark", {0xFF, 0xFE, 0x61, 0x00}, None, UTF16, {0x61, 0x00}, "a"},
        {"UTF-16 big-endian mark", {0xFE, 0xFF, 0x00, 0x61}, None, UTF16, {0x00, 0x61}, "a"},
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 0x61}, None, UTF8, {0x61}, "a"},
        {"no mark", {0x61, 0x62}, None, System, {0x61, 0x62}, "ab"},
        {"empty", {}, None, System, {}, "!"},
        {"one byte", {0xFF}, None, System, {0xFF}, "\xCB\x87"},
        {"part of a UTF-8 mark", {0xEF, 0xBB, 0x0D}, None, System, {0xEF, 0xBB, 0x0D}, "\xC3\x94\xC2\xAA"},
        {"UTF-8 given, mark", {0xEF, 0xBB, 0xBF, 0x61}, UTF8, UTF8, {0x61}, "a"},
        {"UTF-8 given, no mark", {0x61, 0x62}, UTF8, UTF8, {0x61, 0x62}, "ab"},
        {"UTF-16 given, no mark", {0x61, 0x00}, UTF16, UTF16, {0x61, 0x00}, "a"},
        {"UTF-16 given, big-endian mark", {0xFE, 0xFF, 0x00, 0x61}, UTF16, UTF16, {0x00, 0x61}, "a"},
        {"8-bit given, UTF-8 mark", {0xEF, 0xBB, 0xBF, 0x61}, System, System, {0xEF, 0xBB, 0xBF, 0x61},
            "\xC3\x94\xC2\xAA\xC3\xB8"
            "a"},
        {"8-bit given, UTF-16 mark", {0xFF, 0xFE, 0x61, 0x00}, System, System, {0xFF, 0xFE, 0x61, 0x00}, ""},
    };
    for (const DetectionCase& c : cases) {
        for (SourceKind kind : cAllSources) {
            SCOPED_TRACE(std::string(c.fName) + " over " + Name(kind));
            {
                // The inner scope destroys this stream before the second one is built over a new
                // source.
                GBin2TextStream text(MakeSource(kind, c.fBytes), c.fGiven());
                EXPECT_EQ(text.GetEncoding(), c.fExpected());
                // The text stream is itself a GInStream, so ReadAll sees the raw bytes after
                // whatever the constructor consumed.
                EXPECT_EQ(teststreams::ReadAll(text, 100), c.fRest);
            }
            if (c.fFirstLine.empty())
                continue;
            GBin2TextStream text(MakeSource(kind, c.fBytes), c.fGiven());
            GString line;
            const bool read = text.ReadLine(line);
            // A failed ReadLine gets a "!" prefix, so "!" alone means no line and empty text.
            EXPECT_EQ(read ? ToUTF8(line) : "!" + ToUTF8(line), c.fFirstLine);
        }
    }
}

// A position of 0 shows that the constructor read nothing when an 8-bit encoding was named; with
// limit 0, any byte it had read would also have been impossible to put back.
TEST(TextReader, AnEightBitEncodingReadsNothingAtConstruction)
{
    ForgetfulStream source({0xFF, 0xFE, 0x61, 0x00}, 0);
    GBin2TextStream text(source, System());
    EXPECT_EQ(source.fPosition, 0);
}

// "head" and a CR in the system encoding are followed by an FF FE mark and UTF-16 text. After the
// first line, SetEncoding(nullptr) must find the mark at the current position and switch to
// two-byte characters. The trickle source hands the mark over in small reads.
TEST(TextReader, SettingAnotherEncodingLooksForAMarkAtTheCurrentPosition)
{
    const Bytes bytes = Encoded("head\r", System()) + Bytes {0xFF, 0xFE} + Encoded("t\xC3\xA9te", UTF16());
    GBin2TextStream text(MakeSource(SourceKind::Trickle, bytes), System());
    GString line;
    ASSERT_TRUE(text.ReadLine(line));
    EXPECT_EQ(ToUTF8(line), "head");
    text.SetEncoding(nullptr);
    EXPECT_EQ(text.GetEncoding(), UTF16());
    EXPECT_EQ(text.GetCharacterWidth(), 2);
    ASSERT_TRUE(text.ReadLine(line));
    EXPECT_EQ(ToUTF8(line), "t\xC3\xA9te");
}

// ---- The primitives, in every form and over every source ----

using Log = std::vector<std::string>;

void Note(Log& log, bool result, const GString& text)
{
    // A false result is logged with a "!" before whatever text the call left behind, so failures
    // that still fill the string are visible.
    log.push_back((result ? "" : "!") + ToUTF8(text));
}

// fText is UTF-8; each Form encodes it, fRun drives the primitives and logs their results, and the
// log must equal fExpected.
struct Script {
    const char* fName;
    std::string fText;
    std::function<void(GBin2TextStream&, Log&)> fRun;
    Log fExpected;
};

void Repeat(int times, const std::function<void()>& step)
{
    for (int i = 0; i < times; ++i)
        step();
}

// After the opening quote at offset 0, a255 puts the backslash at offset 256 and b255 puts the
// closing quote there; c254 puts the backslash at 255 and the escaped quote at 256. These are byte
// offsets in one-byte forms, and the script names call these spots chunk ends.
std::vector<Script> Scripts()
{
    const std::string a255(255, 'a');
    const std::string b255(255, 'b');
    const std::string c254(254, 'c');
    // 300 characters: 600 bytes in UTF-8 or UTF-16.
    std::string longLine;
    for (int i = 0; i < 300; ++i)
        longLine += "\xC3\xA9";
    return {
        {"words", "  key \t v\xC3\xA4lue\r",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                // ReadString skips the leading blanks and the tab between words, stops at
                // whitespace, and fails with empty text at the final CR and end.
                Repeat(3, [&] { Note(log, t.ReadString(s), s); });
            },
            {"key", "v\xC3\xA4lue", "!"}},
        {"lines", "a\r\nb\n\rc",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                // CR LF counts as one break, but LF followed by CR counts as two, giving the empty
                // line; the last line has no break and still succeeds before the end gives "!".
                Repeat(5, [&] { Note(log, t.ReadLine(s), s); });
            },
            {"a", "b", "", "c", "!"}},
        {"terminator",
            "abc;d\xC3\xA9"
            "f",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                // The terminator is left in the stream, as the following Read(1) shows by
                // returning ";".
                Note(log, t.ReadTillTerminator(GString(";"), s), s);
                Note(log, t.Read(1, s) == 1, s);
                Note(log, t.ReadLine(s), s);
                Note(log, t.ReadLine(s), s);
            },
            {"abc", ";",
                "d\xC3\xA9"
                "f",
                "!"}},
        {"quoted", "\"x\\qy\"\"a\\nb\" \"c\"",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Note(log, t.ReadQuotedString(s), s);
                Note(log, t.ReadQuotedString(s), s);
                // A blank before the quote: nothing is consumed.
                Note(log, t.ReadQuotedString(s), s);
                // Returns the count skipped: the one blank before the third quoted string.
                log.push_back(std::to_string(t.SkipWhitespace(false)));
                Note(log, t.ReadQuotedString(s), s);
                Note(log, t.ReadQuotedString(s), s);
            },
            {"x\\qy", "a\rb", "!", "1", "c", "!"}},
        {"escapes", "\"\\t\\\\\\\"\\'\\z\\\t\"",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Note(log, t.ReadQuotedString(s), s);
            },
            {"\t\\\"'\\z\\\t"}},
        {"unterminated", "\"abc",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                // An unterminated string returns false but still leaves its text, "abc", in s.
                Note(log, t.ReadQuotedString(s), s);
                Note(log, t.ReadLine(s), s);
            },
            {"!abc", "!"}},
        {"backslash last", "\"ab\\",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Note(log, t.ReadQuotedString(s), s);
            },
            {"!ab\\"}},
        {"after the closing quote", "\"q\"rest of line\rnext",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Note(log, t.ReadQuotedString(s), s);
                Repeat(3, [&] { Note(log, t.ReadLine(s), s); });
            },
            {"q", "rest of line", "next", "!"}},
        {"skip characters", "xyxxyz!",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                // x and y are each in the set, so the run xyxxy gives 5 and stops at z.
                log.push_back(std::to_string(t.SkipChars(GString("xy"))));
                Note(log, t.Read(2, s) == 2, s);
                // At the end Read does not return 2 and leaves s as it was, so the log shows
                // "!z!".
                Note(log, t.Read(2, s) == 2, s);
            },
            {"5", "z!", "!z!"}},
        {"long blank run", std::string(45, ' ') + "\t\r\n  word",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                // 45 spaces plus the tab give 46; with false the skip stops at the CR.
                log.push_back(std::to_string(t.SkipWhitespace(false)));
                // With true the line break counts too: CR, LF and two spaces give 4.
                log.push_back(std::to_string(t.SkipWhitespace(true)));
                Note(log, t.ReadString(s), s);
            },
            {"46", "4", "word"}},
        {"escape across a chunk end", "\"" + a255 + "\\tb\"tail",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Note(log, t.ReadQuotedString(s), s);
                Note(log, t.ReadLine(s), s);
            },
            {a255 + "\tb", "tail"}},
        {"quote at a chunk end", "\"" + b255 + "\"tail",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Note(log, t.ReadQuotedString(s), s);
                Note(log, t.ReadLine(s), s);
            },
            {b255, "tail"}},
        {"escaped quote at a chunk end", "\"" + c254 + "\\\"d\"",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Note(log, t.ReadQuotedString(s), s);
            },
            {c254 + "\"d"}},
        {"long line", longLine + "\rend",
            [](GBin2TextStream& t, Log& log) {
                GString s;
                Repeat(3, [&] { Note(log, t.ReadLine(s), s); });
            },
            {longLine, "end", "!"}},
    };
}

// fEncode turns a script's UTF-8 text into the bytes of the form; fGiven is the encoding handed to
// the reader.
struct Form {
    const char* fName;
    std::function<Bytes(const std::string&)> fEncode;
    GEncoding* (*fGiven)();
};

const Form cForms[] = {
    {"system encoding, detected", [](const std::string& t) { return Encoded(t, System()); }, None},
    {"UTF-8 with mark, detected",
        [](const std::string& t) {
            return Bytes {0xEF, 0xBB, 0xBF} + Encoded(t, UTF8());
        },
        None},
    {"UTF-8 given", [](const std::string& t) { return Encoded(t, UTF8()); }, UTF8},
    {"UTF-16 with FF FE, detected",
        [](const std::string& t) {
            return Bytes {0xFF, 0xFE} + Encoded(t, UTF16());
        },
        None},
    {"UTF-16 with FE FF, detected",
        [](const std::string& t) {
            // The FE FF mark announces big-endian, so the little-endian units from Encoded are
            // swapped to match.
            return Bytes {0xFE, 0xFF} + SwapPairs(Encoded(t, UTF16()));
        },
        None},
    {"UTF-16 given", [](const std::string& t) { return Encoded(t, UTF16()); }, UTF16},
};

// The first parameter indexes cForms and the second picks the source: 6 forms times 3 sources give
// 18 instances.
class TextPrimitives : public ::testing::TestWithParam<std::tuple<int, SourceKind>> { };

TEST_P(TextPrimitives, GiveTheSameTokensInEveryFormOverEverySource)
{
    const Form& form = cForms[std::get<0>(GetParam())];
    const SourceKind kind = std::get<1>(GetParam());
    for (const Script& script : Scripts()) {
        SCOPED_TRACE(script.fName);
        // Every script gets a fresh stream over a fresh source, so no state carries from one
        // script to the next.
        GBin2TextStream text(MakeSource(kind, form.fEncode(script.fText)), form.fGiven());
        Log log;
        script.fRun(text, log);
        EXPECT_EQ(log, script.fExpected);
    }
}

INSTANTIATE_TEST_SUITE_P(AllForms, TextPrimitives,
    ::testing::Combine(::testing::Range(0, int(std::size(cForms))), ::testing::ValuesIn(cAllSources)),
    [](const ::testing::TestParamInfo<TextPrimitives::ParamType>& info) {
        // Characters other than letters and digits become underscores to form a valid test name;
        // for example, "UTF-8 given" with Memory gives "UTF_8_given_Memory".
        std::string name
            = std::string(cForms[std::get<0>(info.param)].fName) + "_" + Name(std::get<1>(info.param));
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(TextReader, AnOddLastByteOfUTF16IsDropped)
{
    for (SourceKind kind : cAllSources) {
        SCOPED_TRACE(Name(kind));
        // After the mark come two bytes for "a" and one lone byte, so only one two-byte character
        // can be formed.
        GBin2TextStream text(MakeSource(kind, {0xFF, 0xFE, 0x61, 0x00, 0x62}), nullptr);
        GString s;
        EXPECT_EQ(text.Read(5, s), 1);
        EXPECT_EQ(ToUTF8(s), "a");
        // The second Read hits the end, returns -1 and leaves s unchanged.
        EXPECT_EQ(text.Read(5, s), -1);
        EXPECT_EQ(ToUTF8(s), "a");
    }
}

// The dropped byte must not shift what is read after a skip that looked at
// the end of the data.
TEST(TextReader, AnOddLastByteOfUTF16DoesNotShiftTheTextBeforeIt)
{
    for (SourceKind kind : cAllSources) {
        SCOPED_TRACE(Name(kind));
        // After the FF FE mark come 16 bytes, that is 8 UTF-16 units, then one odd byte. If that
        // byte shifted the alignment, the second quoted string would be read at an odd offset and
        // come out wrong.
        GBin2TextStream text(MakeSource(kind,
                                 {0xFF, 0xFE, '"', 0, 'a', 0, '"', 0, ' ', 0, ' ', 0, '"', 0, 'b', 0, '"', 0, 0x63}),
            nullptr);
        GString s;
        ASSERT_TRUE(text.ReadQuotedString(s));
        EXPECT_EQ(ToUTF8(s), "a");
        text.SkipWhitespace(true);
        ASSERT_TRUE(text.ReadQuotedString(s));
        EXPECT_EQ(ToUTF8(s), "b");
    }
}

TEST(TextReader, InvalidTextGivesAnEmptyWordButAResult)
{
    // The first line holds a byte pair that is not valid UTF-8.
    GBin2TextStream text(MakeSource(SourceKind::Memory, {0x61, 0xC3, 0x28, 0x0D, 0x62}), UTF8());
    GString s;
    // The line still counts as read, with empty text, and its CR is consumed, so the next line
    // comes back whole.
    EXPECT_TRUE(text.ReadLine(s));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(text.ReadLine(s));
    EXPECT_EQ(ToUTF8(s), "b");
}

// ---- A source that cannot take bytes back ----

TEST(TextReader, ReportsBytesItCannotGiveBack)
{
    const Bytes bytes = ToBytes(std::string("key value\rnext line\r"));
    // Each of these primitives reads past what it returns and must put the extra back. With limit
    // 0 that cannot happen, so each is expected to throw rather than drop bytes.
    const std::pair<const char*, std::function<void(GBin2TextStream&)>> primitives[] = {
        {"ReadString",
            [](GBin2TextStream& t) {
                GString s;
                t.ReadString(s);
            }},
        {"ReadLine",
            [](GBin2TextStream& t) {
                GString s;
                t.ReadLine(s);
            }},
        {"ReadTillTerminator",
            [](GBin2TextStream& t) {
                GString s;
                t.ReadTillTerminator(GString(" "), s);
            }},
        {"ReadQuotedString",
            [](GBin2TextStream& t) {
                GString s;
                t.ReadQuotedString(s);
            }},
        {"SkipChars", [](GBin2TextStream& t) { t.SkipChars(GString("k")); }},
    };
    for (const auto& primitive : primitives) {
        SCOPED_TRACE(primitive.first);
        // A fresh source for each primitive, since one that threw may have been left at any
        // position.
        ForgetfulStream source(bytes, 0);
        GBin2TextStream text(source, System());
        EXPECT_THROW(primitive.second(text), GException);
    }

    // Detection puts back what is not a mark.
    ForgetfulStream source(bytes, 1);
    // Detection reads bytes to look for a mark; "key" is none, and putting back more than one byte
    // exceeds the limit of 1.
    EXPECT_THROW(GBin2TextStream(source, nullptr), GException);

    // A decorator whose blocks are too small to reach back over a chunk.
    GBufferedInStreamDecorator small(new teststreams::TestSource(bytes + Bytes(300, 'x')), 16);
    // The source holds 20 bytes of text and then 300 'x' bytes, and the decorator reads it in
    // 16-byte blocks.
    GBin2TextStream text(small, System());
    GString s;
    EXPECT_THROW(text.ReadLine(s), GException);
}

// ---- The writer ----

struct CountingOut : public GOutStream {
    // The counters live in the caller, so they can still be checked after the stream is destroyed;
    // fDeaths must not be null, since the destructor increments through it unconditionally.
    CountingOut(Bytes* bytes, int* flushes, int* deaths)
        : fBytes(bytes)
        , fFlushes(flushes)
        , fDeaths(deaths)
    {
    }
    ~CountingOut() override { ++*fDeaths; }
    int Write(const GBuffer& data) override
    {
        const Bytes more = ToBytes(data);
        fBytes->insert(fBytes->end(), more.begin(), more.end());
        // Always reports the whole buffer as written.
        return data.GetLength();
    }
    void Flush() override { ++*fFlushes; }
    Bytes* fBytes;
    int* fFlushes;
    int* fDeaths;
};

// Only UTF-16 output starts with the FF FE mark, WriteEOL writes a lone CR in every encoding, and
// a null encoding gives the same bytes as the system encoding.
TEST(TextWriter, WritesTheMarkOnlyForUTF16AndCRLineEnds)
{
    struct Case {
        const char* fName;
        GEncoding* (*fEncoding)();
        Bytes fExpected;
    };
    const Case cases[] = {
        {"UTF-16", UTF16, {0xFF, 0xFE, 0x0D, 0x00, 0x61, 0x00, 0xE9, 0x00, 0x5A, 0x00, 0x0D, 0x00}},
        {"UTF-8", UTF8, {0x0D, 0x61, 0xC3, 0xA9, 0x5A, 0x0D}},
        {"system encoding", System, {0x0D, 0x61, 0x8E, 0x5A, 0x0D}},
        {"null: the system encoding", None, {0x0D, 0x61, 0x8E, 0x5A, 0x0D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        GBuffer bytes;
        GMemoryOutStream memory(bytes);
        GText2BinStream text(memory, c.fEncoding());
        text.WriteEOL();
        text.Write(FromUTF8("a\xC3\xA9"));
        text.Write("Z");
        text.WriteEOL();
        EXPECT_EQ(ToBytes(bytes), c.fExpected);
    }
}

// The writer is given a heap target: leaving the scope must destroy that target exactly once and
// never flush it, while the written "x" is already there.
TEST(TextWriter, OwnsItsTargetWithoutFlushingIt)
{
    Bytes bytes;
    int flushes = 0;
    int deaths = 0;
    {
        GText2BinStream text(new CountingOut(&bytes, &flushes, &deaths), UTF8());
        text.Write("x");
    }
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(bytes, ToBytes(std::string("x")));
}

// The writer turns tab into \t and the CR LF pair into a single \n, and escapes the quote and
// backslash; the reader gives back a CR for \n, so "\r\n" returns as "\r".
TEST(TextWriter, QuotesAsTheReaderUnquotes)
{
    GBuffer bytes;
    {
        GMemoryOutStream memory(bytes);
        GText2BinStream text(memory, UTF8());
        text.WriteQuotedString(FromUTF8("a\tb\r\nc\"d\\e"));
    }
    EXPECT_EQ(teststreams::ToString(bytes), "\"a\\tb\\nc\\\"d\\\\e\"");
    GBin2TextStream text(MakeSource(SourceKind::Trickle, ToBytes(bytes)), UTF8());
    GString s;
    EXPECT_TRUE(text.ReadQuotedString(s));
    EXPECT_EQ(ToUTF8(s), "a\tb\rc\"d\\e");
}

// ---- Multi-byte 8-bit text ----

GEncoding* ShiftJIS()
{
    return GShiftJISEncoding::GetInstance();
}

// The second byte of a Shift-JIS character may be 0x5C, the backslash ("表"
// is 95 5C, "ソ" 83 5C): it belongs to its character and escapes nothing.
TEST(TextReader, QuotedShiftJISStepsOverSecondBytes)
{
    // With the opening quote at offset 0, a255 puts the lead byte 0x95 at offset 256 and its trail
    // 0x5C at 257.
    const std::string a255(255, 'a');
    struct Case {
        const char* fName;
        Bytes fBytes;
        bool fClosed;
        std::string fText; // UTF-8
    } const cases[] = {
        {"character ending in 5C", {0x22, 0x95, 0x5C, 0x22, 0x78}, true, "\u8868"},
        {"then an escaped quote", {0x22, 0x95, 0x5C, 0x5C, 0x22, 0x22, 0x78}, true, "\u8868\""},
        {"then the letter n", {0x22, 0x95, 0x5C, 0x6E, 0x22, 0x78}, true, "\u8868n"},
        {"then an escaped TAB", {0x22, 0x83, 0x5C, 0x5C, 0x74, 0x22, 0x78}, true, "\u30BD\t"},
        {"after an unknown escape", {0x22, 0x5C, 0x95, 0x5C, 0x22, 0x78}, true, "\\\u8868"},
        {"two in a row", {0x22, 0x95, 0x5C, 0x83, 0x5C, 0x22, 0x78}, true, "\u8868\u30BD"},
        {"half-width katakana stand alone", {0x22, 0xB1, 0x5C, 0x6E, 0x22, 0x78}, true, "\uFF71\r"},
        {"lead byte at the end of a chunk", Bytes {0x22} + ToBytes(a255) + Bytes {0x95, 0x5C, 0x22, 0x78},
            true, a255 + "\u8868"},
        {"no closing quote", {0x22, 0x95, 0x5C, 0x22}, false, "\u8868"},
    };
    for (const Case& c : cases) {
        for (SourceKind kind : cAllSources) {
            SCOPED_TRACE(std::string(c.fName) + " over " + Name(kind));
            Bytes bytes = c.fBytes;
            // Dropping the last byte removes the closing quote; the text read so far must still be
            // returned.
            if (!c.fClosed)
                bytes.pop_back();
            GBin2TextStream text(MakeSource(kind, bytes), ShiftJIS());
            GString s;
            EXPECT_EQ(text.ReadQuotedString(s), c.fClosed);
            EXPECT_EQ(ToUTF8(s), c.fText);
            if (c.fClosed) {
                GBuffer rest;
                // Exactly the one byte after the closing quote is left as raw bytes, showing the
                // quote was consumed and nothing beyond it.
                EXPECT_EQ(text.Read(rest, 8), 1);
                EXPECT_EQ(ToBytes(rest), Bytes {0x78});
            }
        }
    }

    // A quote is never a second byte: after a lead byte without its trail
    // it still closes the string.
    GBin2TextStream text(MakeSource(SourceKind::Memory, {0x22, 0x41, 0x95, 0x22, 0x78}), ShiftJIS());
    GString s;
    EXPECT_TRUE(text.ReadQuotedString(s));
    GBuffer rest;
    EXPECT_EQ(text.Read(rest, 8), 1);
    EXPECT_EQ(ToBytes(rest), Bytes {0x78});
}

TEST(TextRoundTrip, ShiftJISQuotedStringsComeBack)
{
    const std::vector<std::string> texts = {"\u8868", "\u30BD", "\u5341\u80FD\u4E88", "\u8868\"", "\u8868\\",
        "\u8868n", "\u8868t", "\\\u8868", "\u8868\r\u8868\t", "\u69CB\u308F\u306A\u3044", "a\uFF71\\n", ""};
    GBuffer bytes;
    {
        GMemoryOutStream memory(bytes);
        GText2BinStream text(memory, ShiftJIS());
        for (const std::string& t : texts) {
            text.WriteQuotedString(FromUTF8(t));
            text.Write(" ");
        }
    }
    // The writer escapes characters, never the second byte of one.
    const Bytes written = ToBytes(bytes);
    ASSERT_GE(written.size(), 5u);
    // The first string, 95 5C, is written with its 0x5C untouched and then closed and followed by
    // the space.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 5), (Bytes {0x22, 0x95, 0x5C, 0x22, 0x20}));
    for (SourceKind kind : cAllSources) {
        SCOPED_TRACE(Name(kind));
        GBin2TextStream text(MakeSource(kind, written), ShiftJIS());
        GString s;
        for (const std::string& t : texts) {
            SCOPED_TRACE(t);
            ASSERT_TRUE(text.ReadQuotedString(s));
            EXPECT_EQ(ToUTF8(s), t);
            // Each string is followed by exactly the one space written after it.
            EXPECT_EQ(text.SkipWhitespace(false), 1);
        }
        // After the last string nothing is left, so the read fails.
        EXPECT_FALSE(text.ReadQuotedString(s));
    }
}

// An encoding that cuts a text before a character it lacks keeps the
// closing quote, so the texts after it are still found.
TEST(TextWriter, AQuotedTextCutShortKeepsItsClosingQuote)
{
    // Mac Roman lacks the zero-width space and Shift-JIS lacks hangul, so each first text is
    // written only up to that character; the expected bytes still close the quote before the space
    // and the "c".
    struct Case {
        const char* fName;
        GEncoding* (*fEncoding)();
        std::string fText;
        Bytes fExpected;
    } const cases[] = {
        {"zero-width space in Mac Roman", System, "a\u200Bb", {0x22, 0x61, 0x22, 0x20, 0x22, 0x63, 0x22}},
        {"hangul in Shift-JIS", ShiftJIS, "\u8868\uAC00", {0x22, 0x95, 0x5C, 0x22, 0x20, 0x22, 0x63, 0x22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        GBuffer bytes;
        {
            GMemoryOutStream memory(bytes);
            GText2BinStream text(memory, c.fEncoding());
            text.WriteQuotedString(FromUTF8(c.fText));
            text.Write(" ");
            text.WriteQuotedString(FromUTF8("c"));
        }
        EXPECT_EQ(ToBytes(bytes), c.fExpected);
        GBin2TextStream text(MakeSource(SourceKind::Memory, ToBytes(bytes)), c.fEncoding());
        GString s;
        EXPECT_TRUE(text.ReadQuotedString(s));
        EXPECT_EQ(text.SkipWhitespace(false), 1);
        EXPECT_TRUE(text.ReadQuotedString(s));
        EXPECT_EQ(ToUTF8(s), "c");
    }
}

// ---- Round trips ----

// Every line break kind (CR, LF, CR LF, LF CR) as one CR.
std::u16string WithPlatformLineEnds(const std::u16string& text)
{
    // Two break characters are merged only when they differ, so CR LF and LF CR each become one
    // CR, while CR CR stays two. For example, "a\n\nb" becomes "a\r\rb".
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += u'\r';
            if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Passes the code units as bytes, twice the unit count, in the host's byte order.
GString FromUnits(const std::u16string& units)
{
    return GString(
        reinterpret_cast<const unsigned char*>(units.data()), int(units.size() * 2), UTF16(), false);
}

// The fixed seed yields the same 200 texts on every run; each has 0 to 12 pieces mixing line
// breaks, quotes, backslashes, letters that follow escapes and "#ENDTABLE".
std::vector<std::u16string> RandomTexts(int count)
{
    const std::u16string pieces[] = {u"a", u"\u00E9", u"\t", u"\r", u"\n", u"\r\n", u"\n\r", u"\"", u"\\",
        u"'", u" ", u"n", u"t", u"\u00FC", u"#ENDTABLE"};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    std::vector<std::u16string> texts;
    for (int i = 0; i < count; ++i) {
        std::u16string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        texts.push_back(text);
    }
    return texts;
}

TEST(TextRoundTrip, QuotedStringsAndLinesComeBackOverATrickle)
{
    const std::vector<std::u16string> texts = RandomTexts(200);
    // For each encoding every text is written as a quoted string, then a space and a tab, then a
    // numbered line and a break.
    for (GEncoding* (*encoding)() : {UTF16, UTF8, System}) {
        SCOPED_TRACE(ToUTF8(GString(encoding()->GetASCIIDescription(), GASCIIEncoding::GetInstance())));
        GBuffer bytes;
        {
            GMemoryOutStream memory(bytes);
            GText2BinStream text(memory, encoding());
            for (size_t i = 0; i < texts.size(); ++i) {
                text.WriteQuotedString(FromUnits(texts[i]));
                text.Write(" \t");
                text.Write(FromUTF8("line " + std::to_string(i) + " \xC3\xBC"));
                text.WriteEOL();
            }
        }
        // Only UTF-16 output may begin with FF FE.
        const bool utf16 = encoding() == UTF16();
        ASSERT_GE(bytes.GetLength(), 2);
        EXPECT_EQ(bytes.GetBytes()[0] == 0xFF && bytes.GetBytes()[1] == 0xFE, utf16);

        // The reader finds the mark itself; UTF-8 has none, so it is named.
        GBin2TextStream text(
            MakeSource(SourceKind::Trickle, ToBytes(bytes)), encoding() == UTF8() ? UTF8() : nullptr);
        EXPECT_EQ(text.GetEncoding(), encoding());
        GString s;
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(text.ReadQuotedString(s));
            // The reader returns every kind of break inside a quoted string as one CR, so the
            // expected text is mapped the same way.
            EXPECT_EQ(ToUTF8(s), ToUTF8(FromUnits(WithPlatformLineEnds(texts[i]))));
            // The space and the tab written after each string.
            EXPECT_EQ(text.SkipWhitespace(false), 2);
            ASSERT_TRUE(text.ReadLine(s));
            EXPECT_EQ(ToUTF8(s), "line " + std::to_string(i) + " \xC3\xBC");
        }
        EXPECT_FALSE(text.ReadQuotedString(s));
        EXPECT_FALSE(text.ReadLine(s));
    }
}

// ---- The text form of string tables ----

GTable<GString> TableOf(const std::vector<std::string>& items)
{
    GTable<GString> table;
    for (const std::string& item : items)
        table.AddItem(FromUTF8(item));
    return table;
}

std::vector<std::string> ItemsOf(const GTable<GString>& table)
{
    std::vector<std::string> items;
    for (const GString& item : table)
        items.push_back(ToUTF8(item));
    return items;
}

TEST(TableText, IsWrittenInUTF16WithTheMarkAndCRLineEnds)
{
    GBuffer bytes;
    {
        GMemoryOutStream memory(bytes);
        GText2BinStream text(memory, UTF16());
        // The table is written as "#BEGINTABLE", one quoted item per line, then "#ENDTABLE", each
        // line ended by CR.
        GTableText::WriteTo(TableOf({"a", "b\"c"}), text);
    }
    EXPECT_EQ(ToBytes(bytes),
        Bytes({0xFF, 0xFE}) + Encoded("#BEGINTABLE\r\"a\"\r\"b\\\"c\"\r#ENDTABLE\r", UTF16()));
}

TEST(TableText, ComesBackThroughStringsAndThroughEveryEncoding)
{
    // The item "#ENDTABLE" is quoted, so it must not end the table; the items at 8 and 9 return
    // with their breaks as one CR.
    std::vector<std::string> items = {"", "plain", "tab\there", "quote\"s", "back\\slash",
        "\xC3\xA9 \xC3\xBC", "#ENDTABLE", "  leading blank", "line\r\nbreak", "lf\nbreak"};
    std::vector<std::string> expected = items;
    expected[8] = "line\rbreak";
    expected[9] = "lf\rbreak";

    GString text;
    GTableText::ToString(TableOf(items), text);
    // The table starts with "old", and the expected list shows that FromString replaces rather
    // than appends.
    GTable<GString> table = TableOf({"old"});
    EXPECT_TRUE(GTableText::FromString(table, text));
    EXPECT_EQ(ItemsOf(table), expected);

    for (GEncoding* (*encoding)() : {UTF16, UTF8, System}) {
        GBuffer bytes;
        {
            GMemoryOutStream memory(bytes);
            GText2BinStream writer(memory, encoding());
            GTableText::WriteTo(TableOf(items), writer);
        }
        GBin2TextStream reader(MakeSource(SourceKind::Trickle, ToBytes(bytes)), encoding());
        table.RemoveAll();
        EXPECT_TRUE(GTableText::ReadFrom(table, reader));
        EXPECT_EQ(ItemsOf(table), expected);
    }
}

TEST(TableText, MalformedTextsKeepTheItemsBeforeTheFaultAndSaySo)
{
    struct Case {
        const char* fName;
        std::string fText;
        std::vector<std::string> fItems;
        bool fWhole;
    };
    // Blanks and other line ends around the header and items, text after an item's closing quote,
    // and a missing final break are all accepted. Any other fault keeps the items read before it
    // and returns false, and even empty input removes "old".
    const Case cases[] = {
        {"empty", "", {}, false},
        {"no table", "#BEGINDICT\r#ENDDICT\r", {}, false},
        {"no items", "#BEGINTABLE\r#ENDTABLE\r", {}, true},
        {"other line ends and blanks", "  \r\n#BEGINTABLE  \r\n\r\n \t\"a\" trailing\r\n\"b\"\n#ENDTABLE",
            {"a", "b"}, true},
        {"no end", "#BEGINTABLE\r\"a\"\r", {"a"}, false},
        {"wrong end", "#BEGINTABLE\r\"a\"\r#ENDDICT\r", {"a"}, false},
        {"unterminated item", "#BEGINTABLE\r\"a\"\r\"b\r#ENDTABLE\r", {"a"}, false},
        {"a line that is not an item", "#BEGINTABLE\r\"a\"\rjunk\r\"b\"\r#ENDTABLE\r", {"a"}, false},
        {"a blank line between items", "#BEGINTABLE\r\"a\"\r\r\"b\"\r#ENDTABLE\r", {"a"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        GTable<GString> table = TableOf({"old"});
        EXPECT_EQ(GTableText::FromString(table, FromUTF8(c.fText)), c.fWhole);
        EXPECT_EQ(ItemsOf(table), c.fItems);

        table = TableOf({"old"});
        // The same text as raw bytes with no encoding named, so detection falls back to the system
        // encoding and must give the same result as FromString.
        GBin2TextStream reader(MakeSource(SourceKind::Trickle, ToBytes(c.fText)), nullptr);
        EXPECT_EQ(GTableText::ReadFrom(table, reader), c.fWhole);
        EXPECT_EQ(ItemsOf(table), c.fItems);
    }
}

} // namespace
