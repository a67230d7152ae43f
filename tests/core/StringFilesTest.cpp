/*
 * Checks how string files are read: the grammar in Mac Roman, UTF-16 of both byte orders and
 * UTF-8, and how byte-order marks and the header's encoding name decide decoding. It also covers
 * malformed, cut and random input that must end without a crash, merging into the string pool,
 * file-name rules and language tags, and reading a folder of files on demand. Encode builds a
 * file's bytes for each FileKind, PieceSource hands them out in short reads, and RecordingReader
 * keeps each header and entry instead of filling the pool, so the parser can be checked alone.
 * StringFilePoolTest and StringFileFolderTest go through GStringFileReader and GStringPoolSupport,
 * with the pool initialized and finalized around each test.
 */
#include "EncodingsEnvironment.h"
#include "GBufferSupport.h"
#include "GException.h"
#include "GInStream.h"
#include "GMacRomanEncoding.h"
#include "GMemoryInStream.h"
#include "GStdSupport.h"
#include "GStringFileReader.h"
#include "GStringFileReaderBase.h"
#include "GStringPool.h"
#include "GLanguageInfo.h"
#include "GLanguageInfoCache.h"
#include "GStringPoolSupport.h"
#include "GStringPoolTable.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Turns a GString into UTF-8 bytes, so results compare as plain std::strings in test messages.
std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

// Wraps the raw bytes, embedded zeros included, with the length narrowed to int.
GBuffer BufferOf(const std::string& bytes)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// How a test file is stored on disk.
enum class FileKind { MacRoman, UTF16LE, UTF16BE, UTF8 };

// This name is written into the header line. Both UTF-16 kinds use "UnicodeEncoding", since their
// marks give the byte order.
const char* EncodingName(FileKind kind)
{
    switch (kind) {
    case FileKind::MacRoman:
        return "MacRomanEncoding";
    case FileKind::UTF8:
        return "UTF8Encoding";
    default:
        return "UnicodeEncoding";
    }
}

// The UTF-8 text stored as a file of that kind: a byte-order mark for the
// Unicode kinds, none for Mac Roman.
GBuffer Encode(const std::string& utf8, FileKind kind)
{
    // The UTF-8 source is decoded once. Mac Roman re-encodes it, so "é" becomes one byte, while
    // UTF-8 keeps the source bytes as they are behind the EF BB BF mark.
    const GString text(BufferOf(utf8), GUTF8Encoding::GetInstance());
    GBuffer out;
    switch (kind) {
    case FileKind::MacRoman:
        text.GetBuffer(out, GMacRomanEncoding::GetInstance());
        return out;
    case FileKind::UTF8:
        out = BufferOf("\xEF\xBB\xBF" + utf8);
        return out;
    case FileKind::UTF16LE:
    case FileKind::UTF16BE: {
        GBuffer units;
        text.GetBuffer(units, GUnicodeEncoding::GetInstance());
        const bool little = kind == FileKind::UTF16LE;
        // The mark is FF FE for little-endian files and FE FF for big-endian ones.
        const unsigned char mark[2] = {static_cast<unsigned char>(little ? 0xFF : 0xFE),
            static_cast<unsigned char>(little ? 0xFE : 0xFF)};
        // Units come in machine order; bring them into the file's order.
        const unsigned short probe = 1;
        // The low byte of 1 comes first in memory only on a little-endian machine. The units are
        // swapped only when the machine's order and the file's order differ.
        const bool machineLittle = *reinterpret_cast<const unsigned char*>(&probe) == 1;
        if (machineLittle != little)
            GBufferSupport::SwapUnicodeBytes(units);
        out.Set(mark, 2);
        out += units;
        return out;
    }
    }
    // Reached only for a value outside the four kinds, and then returns an empty buffer.
    return out;
}

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A source that hands out at most `piece` bytes a read, as a pipe may.
class PieceSource : public GInStream {
public:
    PieceSource(const GBuffer& bytes, int piece)
        : fBytes(bytes)
        , fPiece(piece)
    {
    }
    GInStream* CreateClone() const override { return nullptr; }
    // Each read gives min(n, piece, bytes left) bytes. For example, ten bytes in pieces of 3 come
    // as 3, 3, 3 and 1, and then -1 with an empty buffer. A request for zero bytes also gets -1.
    int Read(GBuffer& out, int n) override
    {
        const int count = std::min({n, fPiece, fBytes.GetLength() - fPosition});
        if (count < 1) {
            out.SetLength(0);
            return -1;
        }
        out.Set(fBytes.GetBytes() + fPosition, count);
        fPosition += count;
        return count;
    }
    // Rewinds to the first byte; the bytes themselves are kept.
    void Reset() override { fPosition = 0; }

private:
    GBuffer fBytes;
    int fPiece;
    int fPosition = 0;
};

// Keeps every entry the parser hands over, by language.
class RecordingReader : public GStringFileReaderBase {
public:
    // The path does not exist; this reader only parses the streams it is given.
    RecordingReader()
        : GStringFileReaderBase(GPathName("/nowhere/Test.lng"))
    {
    }

    void Parse(const GBuffer& bytes)
    {
        GMemoryInStream in(bytes);
        ParseStringStream(in);
    }

    std::map<std::string, std::map<int, std::string>> fTexts;
    std::vector<const GEncoding*> fDeclared;
    int fHeaders = 0;

protected:
    // Runs once per table header and records the encoding that header declared. The declared
    // encoding is null when the name is unknown, as HeaderEncodingDecidesHowTextsAreRead shows.
    void HeaderParsed() override
    {
        ++fHeaders;
        fDeclared.push_back(fEncoding);
    }
    // Texts are kept under the language the base class settled on, so a "French" header lands
    // under "frFR". A later entry with the same id replaces the earlier one.
    void AddString(int id, const GString& text) override { fTexts[UTF8(fLanguage)][id] = UTF8(text); }
};

// ---- The format, in every encoding a file may come in ----

class StringFileFormatTest : public ::testing::TestWithParam<FileKind> { };

// One file that exercises the grammar; @ENC@ is the encoding the file is in.
const char* const cGrammarFile = "Words before any table #ifdef // are ignored\n"
                                 "StringTable enUS @ENC@ the rest of the header line\n"
                                 "String 5, \"a\"   \"second on the line\" // comment\n"
                                 "   \"b\" // continuation\n"
                                 "String Next, \"c\"\r\n"
                                 "// a comment line\n"
                                 "/* a block\n"
                                 "   comment String 99, \"no\" */String 10, \"q\\\"\\\\x\\t\\n\\y\"\n"
                                 "#ifdef WIN\n"
                                 "String 20, \"win\"\n"
                                 "#ifdef EA_OS_MACOSX\n"
                                 "String 21, \"nested\"\n"
                                 "#endif\n"
                                 "#endif trailing words\n"
                                 "#ifndef EA_OS_MACOSX\n"
                                 "String 24, \"not mac\"\n"
                                 "#endif\n"
                                 "#ifndef WIN\n"
                                 "String 22, \"not win\"\n"
                                 "#endif\n"
                                 "#ifdef EA_OS_MACOSX\r"
                                 "String 23, \"mac \xC3\xA9\"\r"
                                 "#endif\r"
                                 "String 40, \"forty\"\n"
                                 "String Next, \"forty-one\"\n"
                                 "String 7,\n"
                                 "\"late\"\n"
                                 "String 30, \"never\"\n"
                                 "EndStringTable\n"
                                 "#ifdef WIN\n"
                                 "StringTable French @ENC@\n"
                                 "String Next, \"un\"\n"
                                 "EndStringTable\n"
                                 "#endif\n"
                                 "StringTable \"Neutral\" @ENC@\n"
                                 "String 1, \"n\"\n"
                                 "#else\n"
                                 "String 2, \"after else\"\n"
                                 "EndStringTable\n"
                                 "StringTable English @ENC@\n"
                                 "String 1234, \"id with comma\"\n"
                                 "String abc \"not a number\"\n"
                                 "x\n"
                                 "String 50, \"after one-letter word\"\n";

TEST_P(StringFileFormatTest, ReadsTheGrammar)
{
    const FileKind kind = GetParam();
    RecordingReader reader;
    reader.Parse(Encode(Replace(cGrammarFile, "@ENC@", EncodingName(kind)), kind));

    // From the grammar file: a quoted string on the next line continues the text ("a" plus "b"),
    // but a second quoted string on the same line is not added. Next follows the last id (5 to 6,
    // 40 to 41). The escape \n gives CR and an unknown escape such as \y stays as written. The
    // #ifdef WIN block and the one nested in it are skipped, as is #ifndef EA_OS_MACOSX. "String
    // 7," with its text on the next line gets an empty text, and entry 30 after it is not
    // recorded. A non-number id reads as 0.
    const std::map<int, std::string> english = {
        {5, "ab"},
        {6, "c"},
        {10, "q\"\\x\t\r\\y"},
        {22, "not win"},
        {23, "mac \xC3\xA9"},
        {40, "forty"},
        {41, "forty-one"},
        {7, ""},
        {1234, "id with comma"},
        {0, "not a number"},
    };
    // After the first table, "English" adds 1234 and 0 to enUS, and the one-letter word "x" ends
    // reading, so 50 never appears. Text before the first header is ignored.
    EXPECT_EQ(reader.fTexts["enUS"], english);
    // The French table is kept although "#ifdef WIN" stands around it outside any table. Its first
    // Next gives 1. In the Neutral table, "#else" drops entry 2.
    EXPECT_EQ(reader.fTexts["frFR"], (std::map<int, std::string> {{1, "un"}}));
    EXPECT_EQ(reader.fTexts["Neutral"], (std::map<int, std::string> {{1, "n"}}));
    EXPECT_EQ(reader.fTexts.size(), 3u);
    EXPECT_EQ(UTF8(reader.GetLanguageID()), "enUS");
    // Four headers: enUS, French, Neutral and English. The reader's language is the first table's,
    // and the first declared encoding is the one the header names.
    ASSERT_EQ(reader.fHeaders, 4);
    EXPECT_EQ(reader.fDeclared[0], GStringPoolSupport::GetEncoding(GBuffer(EncodingName(kind))));
}

// A block comment whose closing word runs on into the next word: the rest
// is read again, so "String" starts an entry.
TEST_P(StringFileFormatTest, TextAfterCommentCloseIsReadAgain)
{
    const FileKind kind = GetParam();
    RecordingReader reader;
    reader.Parse(Encode(Replace("StringTable deDE @ENC@\n"
                                "String 1, \"one\"\n"
                                "/* \xC3\xA4 */String 2, \"two\"\n"
                                "/*\n*/String Next, \"three\"\n"
                                "/**/ String 9, \"opening word is not searched\"\n"
                                "String 10, \"ten\"\n",
                            "@ENC@", EncodingName(kind)),
        kind));
    // The word "/**/" opened a comment that never closes: the table ends.
    EXPECT_EQ(reader.fTexts["deDE"], (std::map<int, std::string> {{1, "one"}, {2, "two"}, {3, "three"}}));
}

// A source that hands out short reads (a pipe, a decorator) still gives
// the whole file.
TEST_P(StringFileFormatTest, ShortReadsOfTheSourceGiveTheWholeFile)
{
    const FileKind kind = GetParam();
    const GBuffer bytes = Encode(Replace("StringTable enUS @ENC@\n"
                                         "String 1, \"one\"\n"
                                         "String Next, \"two \xC3\xA9\"\n"
                                         "String 7, \"seven\"\n"
                                         "EndStringTable\n",
                                     "@ENC@", EncodingName(kind)),
        kind);
    const std::map<int, std::string> expected = {{1, "one"}, {2, "two \xC3\xA9"}, {7, "seven"}};
    // A piece size of 1 splits every mark, every UTF-16 unit and every multibyte UTF-8 character.
    // The parser must still read all three entries and must not throw.
    for (int piece : {7, 3, 1}) {
        SCOPED_TRACE(piece);
        PieceSource source(bytes, piece);
        RecordingReader reader;
        try {
            reader.ParseStringStream(source);
        } catch (const GException& e) {
            // On a throw, the message gives the exception id and how many entries were read before
            // it.
            ADD_FAILURE() << "threw " << e.GetExceptionID() << " after " << reader.fTexts["enUS"].size()
                          << " entries";
        }
        EXPECT_EQ(reader.fTexts["enUS"], expected);
    }
}

// Names each instance after its FileKind, so a failure shows which encoding broke.
INSTANTIATE_TEST_SUITE_P(Encodings, StringFileFormatTest,
    ::testing::Values(FileKind::MacRoman, FileKind::UTF16LE, FileKind::UTF16BE, FileKind::UTF8),
    [](const ::testing::TestParamInfo<FileKind>& info) {
        switch (info.param) {
        case FileKind::MacRoman:
            return std::string("MacRoman");
        case FileKind::UTF16LE:
            return std::string("UTF16LE");
        case FileKind::UTF16BE:
            return std::string("UTF16BE");
        default:
            return std::string("UTF8");
        }
    });

TEST(StringFileReaderTest, HeaderEncodingDecidesHowTextsAreRead)
{
    // No byte-order mark: the header's name decides, from the next
    // character on.
    RecordingReader reader;
    // One file with no mark holds three tables, and each header changes how the bytes after it are
    // read. WinAnsi byte E9 becomes "é", the UTF-8 table keeps "ñ", and the unknown FooEncoding
    // falls back as the comment below says.
    reader.Parse(BufferOf("StringTable frFR WinAnsiEncoding\nString 1, \"caf\xE9\"\nEndStringTable\n"
                          "StringTable esES UTF8Encoding\nString 1, \"a\xC3\xB1o\"\nEndStringTable\n"
                          "StringTable itIT FooEncoding\nString 1, \"\x8E\"\n"));
    EXPECT_EQ(reader.fTexts["frFR"][1], "caf\xC3\xA9");
    EXPECT_EQ(reader.fTexts["esES"][1], "a\xC3\xB1o");
    // An unknown name declares no encoding; the platform's 8-bit encoding
    // (Mac Roman) reads the text.
    EXPECT_EQ(reader.fTexts["itIT"][1], "\xC3\xA9");
    // One declared encoding per header, in file order.
    ASSERT_EQ(reader.fDeclared.size(), 3u);
    EXPECT_EQ(reader.fDeclared[0], GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(reader.fDeclared[1], GUTF8Encoding::GetInstance());
    EXPECT_EQ(reader.fDeclared[2], nullptr);
}

// ---- Malformed files ----

struct MalformedCase {
    const char* name;
    std::string bytes;
    std::map<int, std::string> expected; // the enUS texts
};

// Each case must end without a throw, keeping only the enUS entries listed. An id with no text, or
// an unfinished quote or escape, gives an empty text. An unfinished continuation keeps the part
// before it. An open block comment or conditional hides what follows it. A lone "#" or an unknown
// "/x" word ends reading after entry 1.
TEST(StringFileReaderTest, MalformedFilesEndQuietly)
{
    const std::string header = "StringTable enUS WinAnsiEncoding\n";
    const std::vector<MalformedCase> cases = {
        {"empty", "", {}},
        {"header word only", "StringTable", {}},
        {"header without encoding", "StringTable enUS", {}},
        {"entry word only", header + "String", {}},
        {"id only", header + "String 3,", {{3, ""}}},
        {"open quote at end", header + "String 1, \"abc", {{1, ""}}},
        {"open continuation", header + "String 1, \"a\"\n  \"b", {{1, "a"}}},
        {"escape at end", header + "String 1, \"a\\", {{1, ""}}},
        {"unclosed block comment", header + "String 1, \"a\"\n/* String 2, \"b\"", {{1, "a"}}},
        {"unclosed conditional", header + "#ifdef WIN\nString 1, \"a\"\n#ifdef X\n#endif", {}},
        {"ifdef at end", header + "String 1, \"a\"\n#ifdef", {{1, "a"}}},
        {"lone hash", header + "String 1, \"a\"\n#\nString 2, \"b\"", {{1, "a"}}},
        {"unknown slash word", header + "String 1, \"a\"\n/x\nString 2, \"b\"", {{1, "a"}}},
        {"comment close alone", header + "/*\n*/", {}},
        {"NUL bytes", header + std::string("String 1, \"ab\"\0\0\nString 2, \0\"c\"\nString 3, \"d\"", 45),
            {{1, "ab"}, {2, ""}}},
        {"huge id", header + "String 99999999999999999999, \"x\"", {{static_cast<int>(0xFFFFFFFF), "x"}}},
        {"next after largest id", header + "String 2147483647, \"x\"\nString Next, \"y\"",
            {{2147483647, "x"}, {static_cast<int>(0x80000000u), "y"}}},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReader reader;
        reader.Parse(BufferOf(c.bytes));
        EXPECT_EQ(reader.fTexts["enUS"], c.expected);
    }
}

// The loop only demands that each broken file ends without a crash or throw. After the loop, the
// UTF-8 file cut after the lead byte C3 is checked to give entry 1 with an empty text.
TEST(StringFileReaderTest, BrokenUnicodeFilesEndQuietly)
{
    const GBuffer utf16 = Encode("StringTable enUS UnicodeEncoding\nString 1 \"a\"", FileKind::UTF16LE);
    const std::string unicodeFile(reinterpret_cast<const char*>(utf16.GetBytes()), utf16.GetLength());
    // A big-endian UTF-16 file whose header then names UTF-8.
    const GBuffer switched = Encode("StringTable enUS UTF8Encoding\nString 1 \"a\"", FileKind::UTF16BE);
    const std::vector<std::string> files = {
        // A UTF-16 file with an odd last byte.
        unicodeFile + "X",
        // Only a mark.
        "\xFE\xFF",
        "\xEF\xBB\xBF",
        // UTF-8 cut inside a character, and invalid sequences in words.
        "\xEF\xBB\xBFStringTable enUS UTF8Encoding\nString 1, \"\xC3",
        "\xEF\xBB\xBFStringTable \xFF\xFE enUS UTF8Encoding\nString \xC3\x28 \"\xE2\x82\"\n",
        // A header that switches a UTF-16 file to UTF-8.
        std::string(reinterpret_cast<const char*>(switched.GetBytes()), switched.GetLength()),
    };
    for (const std::string& file : files) {
        RecordingReader reader;
        reader.Parse(BufferOf(file));
    }
    RecordingReader reader;
    reader.Parse(BufferOf(files[3]));
    EXPECT_EQ(reader.fTexts["enUS"], (std::map<int, std::string> {{1, ""}}));
}

// A comment close far into a word longer than the stream can give back:
// reading goes on without the lost part.
TEST(StringFileReaderTest, HugeWordsEndQuietly)
{
    std::string file = "StringTable enUS WinAnsiEncoding\nString 1, \"a\"\n/* */";
    file += std::string(1200000, 'x');
    file += "\nString 2, \"b\"\n";
    RecordingReader reader;
    reader.Parse(BufferOf(file));
    EXPECT_EQ(reader.fTexts["enUS"][1], "a");
}

// Random files made of the grammar's own pieces: none may crash or hang the
// reader (the sanitizers watch the reads).
TEST(StringFileReaderTest, RandomFilesNeverCrash)
{
    const std::vector<std::string> pieces = {"StringTable", " enUS", " UnicodeEncoding", " UTF8Encoding",
        " WinAnsiEncoding", "String", " Next,", " 12,", " \"", "\"", "\\", "\\n", "/*", "*/", "*/String",
        "//", "#ifdef", "#ifndef", "#endif", " WIN", " EA_OS_MACOSX", "\n", "\r", "\r\n", " ", "\t", "x",
        "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "\xC3", std::string(1, '\0'), "EndStringTable"};
    // The fixed seed makes every run build the same 300 files of up to 59 pieces each, so a
    // failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::string file;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            file += pieces[random() % pieces.size()];
        RecordingReader reader;
        reader.Parse(BufferOf(file));
    }
}

// ---- Into the pool ----

class StringFilePoolTest : public ::testing::Test {
protected:
    void SetUp() override { GStringPool::Initialize(); }
    void TearDown() override { GStringPool::Finalize(); }

    // Unlike RecordingReader, GStringFileReader puts every entry into the pool.
    static void ReadIntoPool(const std::string& bytes)
    {
        const GBuffer data = BufferOf(bytes);
        GMemoryInStream in(data);
        GStringFileReader reader(GPathName("/nowhere/Test.lng"));
        reader.ParseStringStream(in);
    }
};

TEST_F(StringFilePoolTest, FileTextsReplaceRegisteredOnesInEveryLanguageOfTheFile)
{
    const GStringPoolDataStruct defaults[] = {{100, "compiled"}, {101, "kept"}};
    // Compiled defaults for enUS that the file's texts are checked against.
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", defaults, 2, false);

    // The "English" table replaces id 100 and leaves 101 alone. A second enUS table in the same
    // file adds 102, so every table of a language applies. Mac Roman byte 8D in the frFR table is
    // "ç".
    ReadIntoPool("StringTable English WinAnsiEncoding\nString 100, \"from file\"\nEndStringTable\n"
                 "StringTable frFR MacRomanEncoding\nString 100, \"fran\x8D"
                 "ais\"\nEndStringTable\n"
                 "StringTable enUS WinAnsiEncoding\nString 102, \"also English\"\nEndStringTable\n");

    EXPECT_EQ(UTF8(GStringPool::GetString(GString("enUS"), 100)), "from file");
    EXPECT_EQ(UTF8(GStringPool::GetString(GString("enUS"), 101)), "kept");
    EXPECT_EQ(UTF8(GStringPool::GetString(GString("enUS"), 102)), "also English");
    EXPECT_EQ(UTF8(GStringPool::GetString(GString("frFR"), 100)),
        "fran\xC3\xA7"
        "ais");
    const GStringPoolTable::Entry* entry = GStringPool::GetTable(GString("frFR"))->FindStringForID(100);
    ASSERT_NE(entry, nullptr);
    // The pool entry keeps the encoding the file's header declared.
    EXPECT_EQ(entry->second, GMacRomanEncoding::GetInstance());
}

// ---- File-name rules and language tags ----

TEST(StringFileNamesTest, IsStringFileFollowsTheNamingRules)
{
    struct Case {
        const char* path;
        const char* prefix;
        int minVersion;
        int maxVersion;
        int versionLength;
        const char* language;
        bool expected;
    };
    // Going by the cases: the file's name and extension match whatever their case, but the prefix
    // argument must match the name exactly. With a version length, that many digits must follow
    // the prefix and lie between min and max, so 11 passes and 13, "xx" or one digit fail. An
    // empty language or prefix accepts any .lng file, a non-ASCII language is refused, and a
    // negative length acts like none.
    const Case cases[] = {
        {"/s/CSP_frFR.lng", "CSP", 0, 0, 0, "frFR", true},
        {"/s/csp_frfr.LNG", "CSP", 0, 0, 0, "frFR", true},
        {"/s/CSP_deDE.lng", "CSP", 0, 0, 0, "frFR", false},
        {"/s/CSP_frFR.txt", "CSP", 0, 0, 0, "frFR", false},
        {"/s/CSP_frFR.lng", "csp", 0, 0, 0, "frFR", false},
        {"/s/CSP11frFR.lng", "CSP", 10, 12, 2, "frFR", true},
        {"/s/CSP13frFR.lng", "CSP", 10, 12, 2, "frFR", false},
        {"/s/CSPxxfrFR.lng", "CSP", 10, 12, 2, "frFR", false},
        {"/s/CSP1frFR.lng", "CSP", 10, 12, 2, "frFR", false},
        {"/s/CSP_frFR.lng", "CSP", 0, 0, 0, "", true},
        {"/s/Anything.lng", "", 0, 0, 0, "", true},
        {"/s/CSP_fr\xC3\xA9.lng", "CSP", 0, 0, 0, "", false},
        {"/s/CSP.lng", "CSP", 0, 0, 0, "frFR", false},
        {"/s/lng", "", 0, 0, 0, "", false},
        {"/s/CSP_frFR.lng", "CSP", 0, 0, -5, "frFR", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const GPathName path(GString(BufferOf(c.path), GUTF8Encoding::GetInstance()));
        EXPECT_EQ(GStringPoolSupport::IsStringFile(path, GString(c.prefix), c.minVersion, c.maxVersion,
                      c.versionLength, GString(c.language)),
            c.expected);
    }
}

TEST(StringFileNamesTest, ToIETF)
{
    // The Chinese codes map to script subtags, not regions, and jaJA maps to ja-JP.
    const std::pair<const char*, const char*> cases[]
        = {{"enUS", "en-US"}, {"zhTW", "zh-Hant"}, {"zhCN", "zh-Hans"}, {"jaJA", "ja-JP"}};
    for (const auto& c : cases)
        EXPECT_EQ(UTF8(GStringPoolSupport::ToIETF(GString(c.first))), c.second) << c.first;
}

// ---- String files in a folder ----

class StringFileFolderTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        GStringPool::Initialize();
        // Each test gets a fresh folder that must not exist yet.
        ASSERT_EQ(::mkdir(fFolder.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        // The remembered string-file folder is dropped before the pool is finalized.
        GStringPoolSupport::Finalize();
        GStringPool::Finalize();
    }

    void Write(const std::string& name, const std::string& utf8, FileKind kind)
    {
        const GBuffer bytes = Encode(Replace(utf8, "@ENC@", EncodingName(kind)), kind);
        ASSERT_TRUE(testsupport::WriteFile(fFolder + "/" + name,
            std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetLength()))));
    }

    GPathName Folder() const { return GPathName(GString(BufferOf(fFolder), GUTF8Encoding::GetInstance())); }

    // Remembers the folder and the "CSP" prefix with no version. Files are read only when a
    // language is asked for.
    void Remember() { GStringPoolSupport::ReadStringFiles(Folder(), GString("CSP"), 0, 0, 0); }

    // Reads from the pool's current language.
    static std::string Text(int id) { return UTF8(GStringPool::GetString(id)); }

    std::string fFolder = fSandbox.Path("Strings");
};

TEST_F(StringFileFolderTest, LanguageIsReadOnFirstRequestWithTheFallbackOrder)
{
    const GStringPoolDataStruct english[] = {{1, "one"}, {2, "two"}, {3, "three"}, {9, "nine"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", english, 4, false);

    Write("CSP_frFR.lng",
        "StringTable French @ENC@\nString 1, \"un\"\nString 2, \"deux\"\nEndStringTable\n"
        "StringTable \"Neutral\" @ENC@\nString 9, \"neutre \xC3\xA9\"\nEndStringTable\n",
        FileKind::UTF8);
    // Later in name order: its text for id 2 wins.
    Write("CSP_frFR_extra.lng", "StringTable frFR @ENC@\nString 2, \"deux bis\"\n", FileKind::UTF16BE);
    Write("CSP_deDE.lng", "StringTable deDE @ENC@\nString 1, \"eins\"\n", FileKind::MacRoman);
    // Not string files of the language: hidden, another extension.
    Write(".CSP_frFR.lng", "StringTable frFR @ENC@\nString 1, \"hidden\"\n", FileKind::UTF16LE);
    Write("CSP_frFR.txt", "StringTable frFR @ENC@\nString 1, \"txt\"\n", FileKind::UTF16LE);

    Remember();
    EXPECT_EQ(GStringPool::GetTable(GString("deDE"))->GetCount(), 0) << "nothing is read at start-up";
    // Removes the empty deDE table that the check above made, so it cannot count as an available
    // language.
    GStringPool::DeleteLanguage(GString("deDE"));

    // Choosing frFR reads its files now. The matching .lng files are applied in name order; the
    // hidden file and the .txt file are skipped.
    ASSERT_TRUE(GStringPool::SetLanguage(GString("frFR")));
    EXPECT_EQ(Text(1), "un");
    EXPECT_EQ(Text(2), "deux bis");
    EXPECT_EQ(Text(3), "three"); // English fills the gaps
    EXPECT_EQ(Text(9), "neutre \xC3\xA9"); // "Neutral" comes before the current language

    // A language's files are looked for once.
    Write("CSP_frFR_late.lng", "StringTable frFR @ENC@\nString 1, \"late\"\n", FileKind::UTF16LE);
    // CSP_frFR_late.lng is never read: frFR's files were already looked for, so its text for 1
    // stays "un".
    GStringPool::SetLanguage(GString("enUS"));
    EXPECT_EQ(Text(1), "one");
    ASSERT_TRUE(GStringPool::SetLanguage(GString("frFR")));
    EXPECT_EQ(Text(1), "un");

    // itIT has neither files nor a table, so the change fails and enUS stays current.
    EXPECT_FALSE(GStringPool::SetLanguage(GString("itIT")));
    EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "enUS");
}

TEST_F(StringFileFolderTest, ReadStringFilesCountsTheFilesRead)
{
    Write("CSP_frFR.lng", "StringTable frFR @ENC@\nString 1, \"un\"\n", FileKind::UTF16LE);
    Write("CSP_frFR_2.lng", "StringTable frFR @ENC@\nString 2, \"deux\"\n", FileKind::UTF16LE);
    Write("CSP_deDE.lng", "StringTable deDE @ENC@\nString 1, \"eins\"\n", FileKind::UTF16LE);
    // Two files belong to frFR; an empty language reads all three. An empty path or a missing
    // folder reads none.
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(Folder(), GString("CSP"), 0, 0, 0, GString("frFR")), 2);
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(Folder(), GString("CSP"), 0, 0, 0, GString()), 3);
    EXPECT_EQ(UTF8(GStringPool::GetString(GString("deDE"), 1)), "eins");
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(GPathName(), GString("CSP"), 0, 0, 0, GString()), 0);
    const GPathName missing(GString(BufferOf(fFolder + "/missing"), GUTF8Encoding::GetInstance()));
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(missing, GString("CSP"), 0, 0, 0, GString()), 0);

    // Nothing remembered: the default read finds no folder.
    EXPECT_EQ(GStringPoolSupport::ReadDefaultStringFile(GString("frFR")), 0);
}

TEST_F(StringFileFolderTest, UnreadableFilePassesItsErrorOut)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    Write("CSP_frFR.lng", "StringTable frFR @ENC@\nString 1, \"un\"\n", FileKind::UTF16LE);
    // With all permissions removed, the failure to read is thrown out of ReadStringFiles instead
    // of being counted. Root is skipped because it reads the file anyway.
    ASSERT_EQ(::chmod((fFolder + "/CSP_frFR.lng").c_str(), 0), 0);
    EXPECT_THROW(
        GStringPoolSupport::ReadStringFiles(Folder(), GString("CSP"), 0, 0, 0, GString("frFR")), GException);
}

TEST_F(StringFileFolderTest, BestLanguageForLocales)
{
    struct Case {
        std::vector<const char*> locales;
        bool found;
        const char* language;
    };
    auto check = [](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Each case builds its locale list afresh. out starts as "unchanged" to show whether a
            // failed match leaves it alone.
            GTable<GString> locales;
            for (const char* locale : c.locales)
                locales.AddItem(GString(locale));
            GString out("unchanged");
            EXPECT_EQ(
                GStringPoolSupport::GetBestMatchingDefaultAvailableLanguageForLocales(locales, out), c.found)
                << (c.locales.empty() ? "none" : c.locales[0]);
            EXPECT_EQ(UTF8(out), c.language);
        }
    };

    Remember();
    // Before any file exists only the compiled English is offered, so en-GB falls back to enUS. An
    // empty locale list fails.
    check({{{"en-GB"}, true, "enUS"}, {{}, false, "unchanged"}});

    Write("CSP_deDE.lng", "StringTable German @ENC@\nString 1, \"eins\"\n", FileKind::MacRoman);
    Write("CSP_frFR.lng", "StringTable frFR @ENC@\nString 1, \"un\"\n", FileKind::UTF16LE);
    Write("CSP_ptBR.lng", "not a string table at all", FileKind::MacRoman);
    GTable<GString> available;
    GStringPoolSupport::GetDefaultAvailableLanguages(available);
    std::vector<std::string> languages;
    for (const GString& language : available)
        languages.push_back(UTF8(language));
    // The languages come from the files' headers ("German" becomes deDE). ptBR has no table, so it
    // is not listed.
    EXPECT_EQ(languages, (std::vector<std::string> {"deDE", "frFR"}));

    // The first locale with a match wins, matching on its language part (fr-CA picks frFR) and
    // ignoring case.
    check({
        {{"fr-CA", "de-DE"}, true, "frFR"},
        {{"de-DE", "fr-FR"}, true, "deDE"},
        {{"FR-fr"}, true, "frFR"},
        {{"it-IT"}, false, "unchanged"},
    });
    // The pool offers them too.
    const GTable<GString>& offered = GStringPool::GetAvailableLanguages();
    EXPECT_GE(offered.FindItem(GString("frFR")), 0);
    EXPECT_GE(offered.FindItem(GString("deDE")), 0);
}

// With the framework's language cache in place, each file's language comes
// from its descriptor there, made once per file.
TEST_F(StringFileFolderTest, AvailableLanguagesComeFromTheLanguageCache)
{
    GLanguageInfoCache::SetInstance(new GLanguageInfoCache);
    Remember();
    Write("CSP_deDE.lng", "StringTable German @ENC@\nString 1, \"eins\"\n", FileKind::MacRoman);
    Write("CSP_frFR.lng", "StringTable frFR @ENC@\nString 1, \"un\"\n", FileKind::UTF16LE);
    for (int round = 0; round < 2; ++round) {
        GTable<GString> available;
        GStringPoolSupport::GetDefaultAvailableLanguages(available);
        std::vector<std::string> languages;
        for (const GString& language : available)
            languages.push_back(UTF8(language));
        EXPECT_EQ(languages, (std::vector<std::string> {"deDE", "frFR"}));
    }
    GLanguageInfoCache* cache = GLanguageInfoCache::GetInstance();
    const auto File = [this](const char* leaf) {
        return GPathName(GString(BufferOf(fFolder + "/" + leaf), GUTF8Encoding::GetInstance()));
    };
    // Listing twice made one descriptor per file, not one per listing. Adding a file that is
    // already known returns its descriptor and the count stays 2.
    EXPECT_EQ(cache->GetCount(), 2);
    const GLanguageInfo* french = cache->AddLanguageInfo(File("CSP_frFR.lng"));
    ASSERT_NE(french, nullptr);
    EXPECT_EQ(UTF8(french->GetLanguageID()), "frFR");
    EXPECT_EQ(cache->GetCount(), 2);
    // Clears the cache instance so later tests run without it.
    GLanguageInfoCache::SetInstance(nullptr);
}

TEST_F(StringFileFolderTest, WildCardFilesAreReadAtOnceForEveryLanguage)
{
    Write("CSP_frFR.lng", "StringTable frFR @ENC@\nString 1, \"un\"\n", FileKind::UTF16LE);
    // With no wildcard file present, the folder and its parameters are only remembered, and
    // GetDefaultStringFileParams returns them until Finalize forgets them.
    GStringPoolSupport::ReadStringFilesAndWildCardFiles(Folder(), GString("CSP"), 0, 0, 0);
    GPathName folder;
    GString prefix;
    int minVersion = -1;
    int maxVersion = -1;
    int versionLength = -1;
    ASSERT_TRUE(GStringPoolSupport::GetDefaultStringFileParams(
        folder, prefix, minVersion, maxVersion, versionLength));
    EXPECT_EQ(folder, Folder());
    EXPECT_EQ(UTF8(prefix), "CSP");
    GStringPoolSupport::Finalize();
    EXPECT_FALSE(GStringPoolSupport::GetDefaultStringFileParams(
        folder, prefix, minVersion, maxVersion, versionLength));

    Write("Wc_all.lng", "StringTable esES @ENC@\nString 1, \"uno\"\n", FileKind::UTF16LE);
    // With "Wc_all.lng" present, every string file is read at once and no parameters are
    // remembered, so both frFR and esES are in the pool without choosing a language.
    GStringPoolSupport::ReadStringFilesAndWildCardFiles(Folder(), GString("CSP"), 0, 0, 0);
    EXPECT_FALSE(GStringPoolSupport::GetDefaultStringFileParams(
        folder, prefix, minVersion, maxVersion, versionLength));
    EXPECT_EQ(UTF8(GStringPool::GetString(GString("frFR"), 1)), "un");
    EXPECT_EQ(UTF8(GStringPool::GetString(GString("esES"), 1)), "uno");
}

} // namespace
