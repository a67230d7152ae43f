/*
 * Tests the stream helpers in GStreamSupport: type detection with GetStreamType and
 * StreamIsOfType, the length, content, copy and equality helpers, and the name of each type. The
 * detection cases are built from byte samples by small helpers: big- and little-endian integers,
 * sfnt-style font headers with table directories, and an ICC-style header. Each sample is served
 * by a TestSource, sometimes in trickled pieces. Other tests show that detection starts from byte
 * 0 whatever the caller's position, works on a clone of the source, and leaves the source's own
 * position alone. The name tests need the string pool and GFileType initialised before each test
 * and finalised after it.
 */
#include "GBuffer.h"
#include "GFileType.h"
#include "GMemoryOutStream.h"
#include "GStreamSupport.h"
#include "GString.h"
#include "GStringPool.h"
#include "GUTF8Encoding.h"
#include "GStdSupport.h"
#include "EncodingsEnvironment.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

using teststreams::Bytes;
using teststreams::TestSource;
using teststreams::ToBytes;
using Types = GTypeEnums::Types;

// a is taken by value, so expressions like x + y + z chain without changing their operands.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& text)
{
    return ToBytes(text);
}

Bytes Repeat(unsigned char byte, int count)
{
    return Bytes(static_cast<size_t>(count), byte);
}

// Writes the low `width` bytes of value, most significant first. For example, BigEndian(0x0102, 2)
// gives {0x01, 0x02}, and BigEndian(65535, 2) gives {0xFF, 0xFF}.
Bytes BigEndian(uint32_t value, int width)
{
    Bytes bytes;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    return bytes;
}

// LittleEndian32(40) gives {40, 0, 0, 0}.
Bytes LittleEndian32(uint32_t value)
{
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

// A font file: the 4-byte version, a table directory with one entry per
// tag (offset `offset`, or 100 when 0), then filler up to `length` bytes.
// `count` overrides the directory's table count.
Bytes Sfnt(const std::string& version, const std::vector<std::string>& tags, int length = 0,
    uint32_t offset = 100, int count = -1)
{
    // The header takes 12 bytes: 4 for the version, 2 for the count and 6 zero bytes. Each entry
    // then takes 16: the tag, 4 zero bytes, a 4-byte offset and a length of 16.
    Bytes bytes = Text(version) + BigEndian(count < 0 ? uint32_t(tags.size()) : uint32_t(count), 2)
        + Repeat(0, 6);
    for (const std::string& tag : tags)
        bytes = bytes + Text(tag) + Repeat(0, 4) + BigEndian(offset, 4) + BigEndian(16, 4);
    // Tables({"glyf", "loca"}) gives 8 entries, so the directory is 12 + 8 * 16 = 140 bytes and
    // the default length is 340.
    if (length == 0)
        length = static_cast<int>(bytes.size()) + 200;
    if (static_cast<int>(bytes.size()) < length)
        bytes = bytes + Repeat(0, length - static_cast<int>(bytes.size()));
    // A `length` below the directory size truncates it. With 135 bytes, the last entry loses 5 of
    // its 16 bytes.
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

const std::vector<std::string> cCommonTables = {"cmap", "head", "hhea", "hmtx", "maxp", "post"};

// The extra tags come first, followed by the six common ones.
std::vector<std::string> Tables(std::initializer_list<std::string> extra)
{
    std::vector<std::string> tags(extra);
    tags.insert(tags.end(), cCommonTables.begin(), cCommonTables.end());
    return tags;
}

const std::vector<std::string> cMacTables
    = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"};

// An ICC profile's header: its own length first.
Bytes Profile(int length)
{
    // Profile(128) is the 4-byte length 128 followed by 124 spaces.
    return BigEndian(uint32_t(length), 4) + Repeat(' ', length - 4);
}

struct Case {
    const char* name;
    Bytes bytes;
    Types expected;
};

std::vector<Case> Cases()
{
    const Bytes pfbSegment = {0x80, 0x01, 0x10, 0x00, 0x00, 0x00};
    // The 4 marker bytes, the 4-byte value and 32 zero bytes make 40 bytes, so the text after this
    // prefix starts at byte 40, the same number the value holds.
    const Bytes binaryEPS = Bytes{0xC5, 0xD0, 0xD3, 0xC6} + LittleEndian32(40) + Repeat(0, 32);
    // The rows come in pairs of a match and a near miss. For example, "%PDF" after 1000 blanks is
    // still found, but after 1100 it is not.
    return {
        {"empty", {}, GTypeEnums::cEmpty},
        {"plain text", Text("hello world"), GTypeEnums::cNotImplemented},
        {"pdf", Text("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj"), GTypeEnums::cPDF},
        {"pdf after 1000 blanks", Repeat(' ', 1000) + Text("%PDF-1.4"), GTypeEnums::cPDF},
        {"pdf marker after 1100 blanks", Repeat(' ', 1100) + Text("%PDF-1.4"), GTypeEnums::cNotImplemented},
        {"postscript", Text("%!PS-Adobe-3.0\n%%Title: page\nshowpage\n"), GTypeEnums::cPostScript},
        {"eps", Text("%!PS-Adobe-3.0 EPSF-3.0\r%%BoundingBox: 0 0 1 1\r"), GTypeEnums::cEPS},
        {"eps marker on a later line", Text("%!PS-Adobe-3.0\n%EPSF\n"), GTypeEnums::cPostScript},
        {"eps header line without end", Text("%!PS-Adobe-3.0 EPSF-3.0"), GTypeEnums::cPostScript},
        {"binary eps", binaryEPS + Text("%!PS-Adobe-3.0 EPSF-3.0\n"), GTypeEnums::cEPS},
        {"binary eps pointing past the end",
            Bytes{0xC5, 0xD0, 0xD3, 0xC6} + LittleEndian32(5000) + Text("%!PS-Adobe-3.0 EPSF-3.0\n"),
            GTypeEnums::cPostScript},
        {"jpeg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10} + Text("JFIF"), GTypeEnums::cJPEG},
        {"jpeg with exif marker", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10}, GTypeEnums::cNotImplemented},
        {"jpeg cut short", Bytes{0xFF, 0xD8, 0xFF}, GTypeEnums::cNotImplemented},
        {"gif 87", Text("GIF87a") + Repeat(1, 10), GTypeEnums::cGIF},
        {"gif 89", Text("GIF89a"), GTypeEnums::cGIF},
        {"gif cut short", Text("GIF89"), GTypeEnums::cNotImplemented},
        {"tiff intel", Bytes{0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0}, GTypeEnums::cTIFF},
        {"tiff motorola", Bytes{0x4D, 0x4D, 0x00, 0x2A, 0, 0, 0, 8}, GTypeEnums::cTIFF},
        {"bitmap", Text("BM") + LittleEndian32(30) + Repeat(0, 24), GTypeEnums::cBitmap},
        {"bitmap with wrong size", Text("BM") + LittleEndian32(31) + Repeat(0, 24), GTypeEnums::cNotImplemented},
        {"cmap", Text("%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n"),
            GTypeEnums::cCMap},
        {"cmap marker before the header", Text("Resource-CMap\n%!PS-Adobe-3.0\n"), GTypeEnums::cPostScript},
        {"multiple master", Text("%!PS-AdobeFont-1.0: MyriadMM\n/BlendDesignPositions [[0][1]] def\n"),
            GTypeEnums::cMMType1},
        {"multiple master in segments",
            pfbSegment + Text("%!PS-AdobeFont-1.0: MyriadMM\n/BlendDesignPositions [[0][1]] def\n"),
            GTypeEnums::cMMType1},
        {"type 1 in segments", pfbSegment + Text("%!PS-AdobeFont-1.0: Garamond 001.001\n"),
            GTypeEnums::cWinType1},
        {"type 1 as text", Text("%!PS-AdobeFont-1.0: Garamond 001.001\n"), GTypeEnums::cPSType1},
        {"type 1 other header", Text("%!FontType1-1.0: Garamond\n"), GTypeEnums::cPSType1},
        {"windows registry place holder",
            Text("%!PS-AdobeFont-1.0: X\n%This file serves as a place holder in the Windows font registry\n"),
            GTypeEnums::cPostScript},
        {"truetype", Sfnt(std::string("\0\1\0\0", 4), Tables({"glyf", "loca"})), GTypeEnums::cTrueType},
        {"truetype with cff", Sfnt(std::string("\0\1\0\0", 4), Tables({"glyf", "loca", "CFF "})),
            GTypeEnums::cOpenTypeCFFTrueType},
        {"opentype cff", Sfnt("OTTO", Tables({"CFF ", "name"})), GTypeEnums::cOpenTypeCFF},
        {"opentype cff with glyphs", Sfnt("OTTO", Tables({"CFF ", "glyf", "loca"})),
            GTypeEnums::cOpenTypeCFFTrueType},
        {"opentype with seven tables", Sfnt("OTTO", {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "post"}),
            GTypeEnums::cNotImplemented},
        {"truetype without loca",
            Sfnt(std::string("\0\1\0\0", 4), Tables({"glyf", "name"})), GTypeEnums::cNotImplemented},
        {"truetype with tables past the end", Sfnt(std::string("\0\1\0\0", 4), Tables({"glyf", "loca"}), 0, 900),
            GTypeEnums::cNotImplemented},
        // The count fits the length test, but the data ends inside the last entry.
        {"truetype directory cut short", Sfnt(std::string("\0\1\0\0", 4), Tables({"glyf", "loca"}), 135),
            GTypeEnums::cNotImplemented},
        // A directory longer than the bytes detection reads: its last entries cannot be seen.
        {"truetype directory past the head",
            Sfnt(std::string("\0\1\0\0", 4),
                [] {
                    // 300 filler entries push the needed tags past byte 12 + 300 * 16 = 4812 of
                    // the 6000-byte file.
                    std::vector<std::string> tags(300, "fill");
                    std::vector<std::string> needed = Tables({"glyf", "loca"});
                    tags.insert(tags.end(), needed.begin(), needed.end());
                    return tags;
                }(),
                6000),
            GTypeEnums::cNotImplemented},
        {"truetype with a huge count", Sfnt(std::string("\0\1\0\0", 4), Tables({"glyf", "loca"}), 0, 100, 65535),
            GTypeEnums::cNotImplemented},
        {"collection", Text("ttcf") + BigEndian(0x00010000, 4) + BigEndian(1, 4) + BigEndian(16, 4) + Repeat(0, 8),
            GTypeEnums::cTrueTypeCollection},
        {"collection with offset past the end",
            Text("ttcf") + BigEndian(0x00010000, 4) + BigEndian(900, 4) + Repeat(0, 12), GTypeEnums::cNotImplemented},
        {"type 1 in mac wrapper", Text("typ1") + BigEndian(2, 2) + Repeat(0, 40), GTypeEnums::cType1MacSFNT},
        {"type 1 wrapper without tables", Text("typ1") + BigEndian(0, 2) + Repeat(0, 40),
            GTypeEnums::cNotImplemented},
        {"mac truetype", Sfnt("true", cMacTables), GTypeEnums::cTrueTypeMac},
        {"mac truetype without name", Sfnt("true", {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "post"}),
            GTypeEnums::cNotImplemented},
        {"mac truetype directory cut short", Sfnt("true", cMacTables, 150), GTypeEnums::cNotImplemented},
        {"icc profile", Profile(128), GTypeEnums::cICCProfile},
        {"icc profile too short", Profile(100), GTypeEnums::cNotImplemented},
        {"font metrics", Text("StartFontMetrics 4.1\nFontName Garamond\n"), GTypeEnums::cFontMetrics},
        {"xml", Text("<?xml "), GTypeEnums::cXML},
        {"xml declaration without blank", Text("<?xml\nversion"), GTypeEnums::cNotImplemented},
    };
}

// Pieces in which the sources hand out their bytes: whole, and a trickle
// that never fills a request at once.
const std::vector<std::vector<int>> cPieceSizes = {{}, {1, 3, 1000}};

TEST(StreamTypeTest, GetStreamTypeTellsEachKind)
{
    // Every case must give the same answer whether the source hands out whole requests or
    // trickles.
    for (const Case& c : Cases()) {
        for (const std::vector<int>& pieces : cPieceSizes) {
            SCOPED_TRACE(std::string(c.name) + (pieces.empty() ? "" : " (trickle)"));
            TestSource source(c.bytes, pieces);
            EXPECT_EQ(GStreamSupport::GetStreamType(source), c.expected);
        }
    }
}

TEST(StreamTypeTest, StreamIsOfTypeAnswersForEveryKind)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TestSource source(c.bytes);
        // Values run one past the range of types on each side. Values below 2 or above 21 must
        // answer false, and the detected type must answer true. Other values go unchecked, because
        // some kinds also count as others.
        for (int value = -1; value <= 23; ++value) {
            const Types type = static_cast<Types>(value);
            const bool answer = GStreamSupport::StreamIsOfType(source, type);
            if (value < 2 || value > 21) {
                EXPECT_FALSE(answer) << value;
            } else if (value == c.expected) {
                EXPECT_TRUE(answer) << value;
            }
        }
    }
}

TEST(StreamTypeTest, KindsThatLookLikeOthersAnswerForBoth)
{
    struct Overlap {
        const char* name;
        Bytes bytes;
        Types type;
        bool expected;
    };
    const Bytes segment = {0x80, 0x01, 0x10, 0x00, 0x00, 0x00};
    // Each row asks about a type other than the detected one and states whether it must match as
    // well.
    const std::vector<Overlap> overlaps = {
        {"cmap is postscript too", Text("%!PS-Adobe-3.0 Resource-CMap\n"), GTypeEnums::cPostScript, true},
        {"type 1 is postscript too", Text("%!PS-AdobeFont-1.0: G\n"), GTypeEnums::cPostScript, true},
        {"multiple master in segments is win type 1",
            segment + Text("%!PS-AdobeFont-1.0: M\n/BlendDesignPositions\n"), GTypeEnums::cWinType1, true},
        {"multiple master as text is ps type 1", Text("%!PS-AdobeFont-1.0: M\n/BlendDesignPositions\n"),
            GTypeEnums::cPSType1, true},
        {"segmented type 1 is no ps type 1", segment + Text("%!PS-AdobeFont-1.0: G\n"), GTypeEnums::cPSType1,
            false},
        {"truetype is not opentype cff", Sfnt(std::string("\0\1\0\0", 4), Tables({"glyf", "loca"})),
            GTypeEnums::cOpenTypeCFF, false},
        {"eps is postscript too", Text("%!PS-Adobe-3.0 EPSF-3.0\n"), GTypeEnums::cPostScript, true},
    };
    for (const Overlap& o : overlaps) {
        SCOPED_TRACE(o.name);
        TestSource source(o.bytes);
        EXPECT_EQ(GStreamSupport::StreamIsOfType(source, o.type), o.expected);
    }
}

TEST(StreamTypeTest, DetectionLeavesTheCallersPositionAndReadsFromTheStart)
{
    TestSource source(Text("xx%PDF-1.4 and more"));
    GBuffer out;
    // The caller has read 4 bytes, yet the "%PDF" starting at byte 2 is still found, so detection
    // reads from byte 0.
    ASSERT_EQ(source.Read(out, 4), 4);
    EXPECT_EQ(GStreamSupport::GetStreamType(source), GTypeEnums::cPDF);
    EXPECT_TRUE(GStreamSupport::StreamIsOfType(source, GTypeEnums::cPDF));
    // The caller's next read goes on at byte 4 ("DF-1"). fResets stays 0, so the source itself was
    // never rewound.
    ASSERT_EQ(source.Read(out, 4), 4);
    EXPECT_EQ(teststreams::ToString(out), "DF-1");
    EXPECT_EQ(source.fResets, 0);
}

TEST(StreamTypeTest, AStreamWithoutClonesIsNotRecognised)
{
    int deaths = 0;
    // Without a clone, detection has nothing to read, even for a PDF header.
    TestSource source(Text("%PDF-1.4"), {}, &deaths, false);
    EXPECT_EQ(GStreamSupport::GetStreamType(source), GTypeEnums::cNotImplemented);
    EXPECT_FALSE(GStreamSupport::StreamIsOfType(source, GTypeEnums::cPDF));
}

TEST(StreamTypeTest, DetectionDeletesItsClone)
{
    // Each of the two detection calls creates one clone and destroys it, making 2 deaths. The
    // third comes when source leaves scope.
    int deaths = 0;
    {
        TestSource source(Text("%PDF-1.4"), {}, &deaths);
        GStreamSupport::GetStreamType(source);
        GStreamSupport::StreamIsOfType(source, GTypeEnums::cXML);
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 3);
}

TEST(StreamTypeTest, LengthCountsFromThePositionAndResets)
{
    const Bytes bytes = teststreams::Sequence(250000);
    // The source trickles 7000 bytes at a time. Its length counts from position 10, giving 249990.
    TestSource source(bytes, {7000});
    GBuffer out;
    source.Read(out, 10);
    EXPECT_EQ(GStreamSupport::GetStreamLength(source), 249990);
    // The next read returns bytes 0-2, so after measuring, the stream has been reset to the start.
    source.Read(out, 3);
    EXPECT_EQ(teststreams::ToBytes(out), teststreams::Slice(bytes, 0, 3));

    TestSource empty(Bytes{});
    EXPECT_EQ(GStreamSupport::GetStreamLength(empty), 0);
}

TEST(StreamTypeTest, ContentIsAppendedWhateverPiecesTheSourceHandsOut)
{
    const Bytes bytes = teststreams::Sequence(250000);
    // Two piece patterns are tried: whole requests, and 5000, 102400 and 1 in turn.
    for (const std::vector<int>& pieces : std::vector<std::vector<int>>{{}, {5000, 102400, 1}}) {
        TestSource source(bytes, pieces);
        GBuffer out("ab");
        // GetContent appends after the existing "ab" and answers only the number of bytes it
        // added.
        EXPECT_EQ(GStreamSupport::GetContent(source, out), 250000);
        EXPECT_EQ(teststreams::ToBytes(out), Text("ab") + bytes);
    }
    TestSource empty(Bytes{});
    GBuffer out;
    EXPECT_EQ(GStreamSupport::GetContent(empty, out), 0);
    EXPECT_EQ(out.GetLength(), 0);
}

TEST(StreamTypeTest, CopyStreamCopiesFromThePosition)
{
    const Bytes bytes = teststreams::Sequence(210000);
    TestSource source(bytes, {60000});
    GBuffer skipped;
    source.Read(skipped, 100);
    GBuffer target("x");
    GMemoryOutStream out(target);
    // Copying starts from the caller's position 100, so 209900 bytes are appended after "x".
    EXPECT_EQ(GStreamSupport::CopyStream(source, out), 209900);
    EXPECT_EQ(teststreams::ToBytes(target), Text("x") + teststreams::Slice(bytes, 100, 209900));
}

TEST(StreamTypeTest, StreamsAreEqualComparesBytesNotPieces)
{
    struct Pair {
        const char* name;
        Bytes a;
        std::vector<int> piecesA;
        Bytes b;
        std::vector<int> piecesB;
        bool expected;
    };
    const Bytes big = teststreams::Sequence(300000);
    // Only the final byte of 300000 differs, so equality must read both streams to the end.
    Bytes bigChanged = big;
    bigChanged.back() ^= 1;
    // Sources of different lengths are unequal whichever one is longer. Equal bytes served in
    // different pieces are equal.
    const std::vector<Pair> pairs = {
        {"both empty", {}, {}, {}, {}, true},
        {"empty and not", {}, {}, Text("a"), {}, false},
        {"prefix", Text("abc"), {}, Text("abcd"), {}, false},
        {"longer first", Text("abcd"), {}, Text("abc"), {}, false},
        {"same bytes", Text("abc"), {}, Text("abc"), {}, true},
        {"same bytes in other pieces", big, {1, 70000}, big, {33333}, true},
        {"last byte differs", big, {}, bigChanged, {4096}, false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        TestSource a(p.a, p.piecesA);
        TestSource b(p.b, p.piecesB);
        EXPECT_EQ(GStreamSupport::StreamsAreEqual(a, b), p.expected);
    }
}

class StreamTypeNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The string pool is initialised before GFileType and finalised after it. TearDown also
        // clears the file type implementation so that none is left over for the next test.
        GStringPool::Initialize();
        GFileType::Initialize();
    }
    void TearDown() override
    {
        GFileType::Finalize();
        GFileType::SetFileTypeImp(nullptr);
        GStringPool::Finalize();
    }
};

// Converts a GString to a std::string through the UTF-8 encoding so that it can be compared with
// literals.
std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

TEST_F(StreamTypeNameTest, EveryKindHasItsName)
{
    const std::vector<std::pair<int, const char*>> names = {
        {0, "Not Implemented"},
        {1, "Empty"},
        {2, "Portable Document Format (PDF)"},
        {4, "Extended PostScript"},
        {15, "OpenType CFF TrueType"},
        {18, "TrueType Mac"},
        {19, "ICC Profile"},
        {20, "FontMetrics"},
        {21, "XML"},
    };
    for (const auto& [value, name] : names)
        EXPECT_EQ(UTF8(GStreamSupport::StreamTypeToGString(static_cast<Types>(value))), name) << value;
    // Values out of range return the very same pooled string as entry 7100. The test checks this
    // by comparing addresses.
    for (int value : {-1, 22, 1000})
        EXPECT_EQ(&GStreamSupport::StreamTypeToGString(static_cast<Types>(value)), &GStringPool::GetString(7100))
            << value;
}

} // namespace
