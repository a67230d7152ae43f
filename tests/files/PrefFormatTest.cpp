// The preferences text: its exact bytes, seeded write/read round trips,
// damaged texts, the module's table and temporary layer, and the file module:
// atomic replacement, files that were not read whole, a crash mid-write.
#include "GASCIIEncoding.h"
#include "GDictBufferReader.h"
#include "GDictText.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GPrefFileModule.h"
#include "GPrefMemoryModule.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PUNIXAtomicFile.h"
#include "PUNIXFileIdentity.h"

#include "ChildProcess.h"
#include "EncodingsEnvironment.h"
#include "PathProbes.h"
#include "Sandbox.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using teststreams::Bytes;

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

using Table = std::map<std::string, std::map<std::string, std::u16string>>;

// Returns the UTF-16 encoding singleton; Text, U16 and the writer and reader calls in these tests
// all go through it.
GEncoding* UTF16()
{
    return GUnicodeEncoding::GetInstance();
}

// Returns the UTF-8 encoding singleton, used as the second write-and-read encoding and to turn
// paths and descriptions into std::string.
GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}

// Wraps the string's bytes as a GBuffer with no conversion, so group and key names are raw bytes;
// the non-ASCII names in these tests are UTF-8 because the literals are.
GBuffer Key(const std::string& text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// Builds a GString from the char16_t units taken as bytes, two per unit, and declares them UTF-16,
// so the bytes are in the machine's order; the memory module test reads such a string without a
// mark for that reason.
GString Text(const std::u16string& text)
{
    return GString(
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size() * 2), UTF16());
}

// Asks the string for its UTF-16 bytes and reads them back as char16_t units; the length is
// halved, so an odd trailing byte would be dropped.
std::u16string U16(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(UTF16());
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.GetBytes()), size_t(bytes.GetLength() / 2));
}

// Turns a GBuffer into a std::string byte for byte, the form names take in a Table.
std::string Bytes8(const GBuffer& bytes)
{
    return teststreams::ToString(bytes);
}

// UTF-16 little-endian with the mark, as the files are written.
Bytes FileBytes(const std::u16string& text, bool mark = true)
{
    // The expected file image is built by hand rather than through the encoding classes, so the
    // writer is checked against bytes that do not depend on them.
    Bytes bytes;
    if (mark) {
        bytes.push_back(0xFF);
        bytes.push_back(0xFE);
    }
    // Low byte first for each unit, whatever the host's order: u'A' (0x0041) gives 0x41 0x00, and
    // a character beyond U+FFFF is already two units in the u16string.
    for (char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

Table ToTable(const GPrefModule::GroupTable& table)
{
    // Copies the reader's raw table into std::map, which orders groups and keys by bytes, so
    // comparisons ignore the order in which the reader stored them.
    Table out;
    for (const auto& group : table) {
        auto& dict = out[Bytes8(group.Key())];
        for (const auto& pair : group.Value())
            dict[Bytes8(pair.Key())] = U16(pair.Value());
    }
    return out;
}

// What a module holds, through its public interface.
Table ToTable(const GPrefModule& module)
{
    Table out;
    GTable<GBuffer> groups;
    // Only the public getters are used, so this sees what a caller of the module sees, temporary
    // layer included.
    module.GetGroupNames(groups);
    for (const GBuffer& group : groups) {
        auto& dict = out[Bytes8(group)];
        GTable<GBuffer> keys;
        // This overload fills a list of the group's key names; the value of each is then fetched
        // with Get.
        module.GetGroupPreferences(group, keys);
        for (const GBuffer& key : keys)
            dict[Bytes8(key)] = U16(module.Get(group, key));
    }
    return out;
}

void Fill(GPrefModule& module, const Table& table)
{
    // Sets pairs in the map's byte order of group and key, and each Set marks the module dirty.
    for (const auto& group : table)
        for (const auto& pair : group.second)
            module.Set(Key(group.first), Key(pair.first), Text(pair.second));
}

GBuffer Write(const GPrefModule& module, GEncoding* encoding)
{
    // The module writes into a growable memory buffer; the tests pass either an encoding or
    // nullptr, which writes the same bytes as UTF-16.
    GBuffer bytes;
    GMemoryOutStream out(bytes);
    module.GetPrefsDataToStream(out, encoding);
    return bytes;
}

// fResult is ReadDict's return, fState what the reader says about the text afterwards, fTable what
// it had stored by then.
struct ReadResult {
    bool fResult;
    GDictListReaderBase::TextState fState;
    Table fTable;
};

// Reads through a plain memory stream, or a source that hands out 1 to 3
// bytes at a time.
ReadResult Read(const Bytes& bytes, GEncoding* encoding, bool trickle = false)
{
    // The reader fills this table and is told the begin and end phrases of the whole text.
    GPrefModule::GroupTable table;
    GDictBufferReader<GBuffer, GString> reader(table, GString("#BEGINPREFS"), GString("#ENDPREFS"));
    bool result = false;
    try {
        if (trickle) {
            // The trickling source hands out chunks of one to three bytes, so UTF-16 units and
            // escape pairs get split across reads; results must match the plain read.
            teststreams::TestSource source(bytes, {1, 2, 3});
            result = reader.ReadDict(source, encoding);
        } else {
            // The plain path reads from one memory buffer holding all the bytes at once.
            const GBuffer buffer = teststreams::ToBuffer(bytes);
            GMemoryInStream source(buffer);
            result = reader.ReadDict(source, encoding);
        }
    } catch (const GException& e) {
        // A throw counts as a test failure, but the result is still returned with fResult false
        // and whatever the table held when the reader stopped.
        ADD_FAILURE() << "the reader threw " << e.GetExceptionID();
    }
    // The text state is taken after the read, whether ReadDict returned or threw.
    return {result, reader.GetTextState(), ToTable(table)};
}

// Every line break kind comes back as CR.
std::u16string AsRead(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A CR LF or LF CR pair collapses into one CR, while two like breaks stay two:
        // "a\r\nb\n\nc" becomes "a\rb\r\rc", since the second LF is not followed by a CR.
        if (c == u'\r' || c == u'\n') {
            const char16_t other = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < text.size() && text[i + 1] == other)
                ++i;
            // Only the break itself is rewritten; every other unit, surrogate halves included, is
            // copied as it is.
            out += u'\r';
        } else {
            out += c;
        }
    }
    return out;
}

std::string AsRead(const std::string& text)
{
    // Each char is widened, passed through the wide AsRead and narrowed back; only CR and LF
    // change, so every other byte, non-ASCII ones included, comes out as it went in.
    const std::u16string wide(text.begin(), text.end());
    const std::u16string read = AsRead(wide);
    return std::string(read.begin(), read.end());
}

Table AsRead(const Table& table)
{
    Table out;
    for (const auto& group : table) {
        // Group names, keys and values all pass through the same rule; two names that become equal
        // merge into one map entry, the one visited later overwriting the earlier.
        auto& dict = out[AsRead(group.first)];
        for (const auto& pair : group.second)
            dict[AsRead(pair.first)] = AsRead(pair.second);
    }
    return out;
}

// ---- The written bytes ----

TEST(PrefFormat, WritesTheExactBytesOfTheFormat)
{
    // Each case gives a table, the exact text the writer must produce for it, and a name for the
    // failure message.
    struct Case {
        const char* fName;
        Table fTable;
        std::u16string fText;
    };
    // Every group is followed by a blank line, and an empty table is the begin line, one blank
    // line and the end line. In "escapes" a tab is written \t, each CR, LF, CR LF and LF CR as one
    // \n, a quote and a backslash with a backslash, while the apostrophe and the non-ASCII
    // characters go as they are.
    const Case cases[] = {
        {"empty", {}, u"#BEGINPREFS\r\r#ENDPREFS\r"},
        {"one pair", {{"General", {{"UnitV3", u"pt"}}}},
            u"#BEGINPREFS\r\r\"General\"\r#BEGINDICT\r\"UnitV3\" \"pt\"\r#ENDDICT\r\r#ENDPREFS\r"},
        {"escapes", {{"G\"1", {{"k\\1", u"a\tb\rc\nd\r\ne\n\rf\"g\\h'i\u00e9\U0001F600"}}}},
            u"#BEGINPREFS\r\r\"G\\\"1\"\r#BEGINDICT\r"
            u"\"k\\\\1\" \"a\\tb\\nc\\nd\\ne\\nf\\\"g\\\\h'i\u00e9\U0001F600\"\r#ENDDICT\r\r#ENDPREFS\r"},
        {"empty value and key", {{"G", {{"", u""}}}},
            u"#BEGINPREFS\r\r\"G\"\r#BEGINDICT\r\"\" \"\"\r#ENDDICT\r\r#ENDPREFS\r"},
    };
    for (const Case& c : cases) {
        GPrefMemoryModule module;
        Fill(module, c.fTable);
        // Compared with FileBytes, so the writer must put the mark first and write little-endian
        // units.
        EXPECT_EQ(FileBytes(c.fText), teststreams::ToBytes(Write(module, UTF16()))) << c.fName;
        // A null encoding is the format's own.
        EXPECT_EQ(FileBytes(c.fText), teststreams::ToBytes(Write(module, nullptr))) << c.fName;

        // Read with a null encoding, so the reader must find UTF-16 from the mark; the expected
        // table goes through AsRead because every break in a value reads back as CR.
        const ReadResult read = Read(FileBytes(c.fText), nullptr);
        EXPECT_TRUE(read.fResult) << c.fName;
        EXPECT_EQ(GDictListReaderBase::cTextWhole, read.fState) << c.fName;
        EXPECT_EQ(AsRead(c.fTable), read.fTable) << c.fName;
    }
}

// Names beyond ASCII (an Ostrelet's identifier as a group name) are held as
// UTF-8 bytes and written as their characters, so they come back as the
// same bytes; names written before as ASCII read as they always did.
TEST(PrefFormat, NamesBeyondASCIIKeepTheirCharactersThroughAWriteAndARead)
{
    // The name holds a two-byte UTF-8 sequence; Key keeps it as those bytes.
    const std::string group = "G\xC3\x9CID-1";        // "GÜID-1" in UTF-8
    const std::string key = "Schl\xC3\xBCssel \xE6\x97\xA5";  // "Schlüssel 日"
    const Table table = {{group, {{key, u"true"}}}, {"General", {{"UnitV3", u"pt"}}}};
    GPrefMemoryModule module;
    Fill(module, table);

    // In the file, the characters themselves.
    const std::u16string block
        = u"\"G\u00DCID-1\"\r#BEGINDICT\r\"Schl\u00FCssel \u65E5\" \"true\"\r#ENDDICT\r";
    // The whole text as written in UTF-16, to look for the block in characters rather than bytes.
    const Bytes written = teststreams::ToBytes(Write(module, UTF16()));
    // Skips the two mark bytes and takes the rest as units; find only needs the block to appear
    // somewhere among the groups.
    const std::u16string text(reinterpret_cast<const char16_t*>(written.data() + 2), (written.size() - 2) / 2);
    EXPECT_NE(text.find(block), std::u16string::npos);

    // Each encoding is given to both the writer and the reader, plain and trickled; the table must
    // come back with the names as the same UTF-8 bytes.
    for (GEncoding* encoding : {UTF16(), UTF8()}) {
        const ReadResult read = Read(teststreams::ToBytes(Write(module, encoding)), encoding);
        EXPECT_TRUE(read.fResult);
        EXPECT_EQ(table, read.fTable);
        const ReadResult trickled = Read(teststreams::ToBytes(Write(module, encoding)), encoding, true);
        EXPECT_EQ(table, trickled.fTable);
    }

    // A file written before (the name narrowed to ASCII) reads as before.
    const ReadResult old = Read(
        FileBytes(u"#BEGINPREFS\r\r\"G@@ID-1\"\r#BEGINDICT\r\"IncludeFilePackageChecked\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r"),
        nullptr);
    // The name stays as its ASCII bytes: nothing turns the old narrowed form back into the UTF-8
    // one.
    EXPECT_EQ((Table {{"G@@ID-1", {{"IncludeFilePackageChecked", u"true"}}}}), old.fTable);

    // Bytes that are no UTF-8 (Latin-1) go as ASCII, as they always went.
    GPrefMemoryModule latin;
    // The high byte here is followed by an ASCII letter, which is no valid UTF-8 sequence, so the
    // name cannot be written as its UTF-8 characters.
    latin.Set(Key("G\xDCID"), Key("k"), GString("v"));
    // The expectation comes from the same ASCII conversion the writer is to use, rather than a
    // spelled-out unit, so the test only demands that both agree.
    GString narrowed(Key("G\xDCID"), GASCIIEncoding::GetInstance(), true);
    const Bytes latinText = teststreams::ToBytes(Write(latin, UTF16()));
    const std::u16string latinUnits(
        reinterpret_cast<const char16_t*>(latinText.data() + 2), (latinText.size() - 2) / 2);
    // Looks for the quoted name directly followed by its block opener.
    EXPECT_NE(latinUnits.find(u"\"" + U16(narrowed) + u"\"\r#BEGINDICT"), std::u16string::npos);
}

TEST(PrefFormat, GroupsWithoutKeysAreNotWrittenAndSoGoneAfterAWriteAndARead)
{
    GPrefMemoryModule module;
    module.Set(Key("A"), Key("k"), GString("v"));
    module.Set(Key("B"), Key("k"), GString("v"));
    // Removing the group's only key leaves the group itself in place, as the count of two names
    // shows.
    module.Remove(Key("B"), Key("k"));
    GTable<GBuffer> names;
    module.GetGroupNames(names);
    EXPECT_EQ(2, names.GetCount());

    // The writer skips group B because it holds no keys, so the text has only A and B is gone once
    // read back.
    const GBuffer bytes = Write(module, UTF16());
    EXPECT_EQ(FileBytes(u"#BEGINPREFS\r\r\"A\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDDICT\r\r#ENDPREFS\r"),
        teststreams::ToBytes(bytes));
    EXPECT_EQ((Table {{"A", {{"k", u"v"}}}}), Read(teststreams::ToBytes(bytes), nullptr).fTable);
}

TEST(PrefFormat, OneBlockConvertsToAndFromAString)
{
    GDict<GBuffer, GString> dict;
    dict.Put(Key("Job"), Text(u"a\"b\tc\rd"));
    GString text;
    // ToString writes one block alone: no begin or end phrase of the whole text, no group name
    // and, as the comparison shows, no mark.
    GDictText::ToString(dict, text);
    // The same escapes as the file: the quote and the tab escaped, the CR written as \n.
    EXPECT_EQ(u"#BEGINDICT\r\"Job\" \"a\\\"b\\tc\\nd\"\r#ENDDICT\r", U16(text));

    GDict<GBuffer, GString> back;
    ASSERT_TRUE(GDictText::FromString(back, text));
    ASSERT_EQ(1, back.GetCount());
    // The \n escape reads back as CR, so a value holding a CR comes through unchanged.
    EXPECT_EQ(u"a\"b\tc\rd", U16(*back.GetPtr(Key("Job"))));

    // Text keys stay text.
    GDict<GString, GString> texts;
    // With GString keys the key is text rather than bytes; the lookup below finds it with a
    // freshly built equal string.
    texts.Put(Text(u"k\u00e9y"), GString("v"));
    GDictText::ToString(texts, text);
    GDict<GString, GString> textsBack;
    ASSERT_TRUE(GDictText::FromString(textsBack, text));
    ASSERT_NE(nullptr, textsBack.GetPtr(Text(u"k\u00e9y")));

    // A text without its opening #BEGINDICT is refused.
    EXPECT_FALSE(GDictText::FromString(back, GString("\"k\" \"v\"\r#ENDDICT\r")));
    // So is one whose block is never closed.
    EXPECT_FALSE(GDictText::FromString(back, GString("#BEGINDICT\r\"k\" \"v\"\r")));
}

TEST(PrefFormat, TheMemoryModuleGivesItsTextWithTheMarkAndReadsItBack)
{
    GPrefMemoryModule module;
    const Table table {
        {"General", {{"UnitV3", u"pt"}, {"Name", u"\u65e5\u672c \"x\""}}}, {"Other", {{"a", u""}}}};
    Fill(module, table);
    GString text;
    // GetPrefsData gives the whole text as one GString; its first unit is the mark.
    module.GetPrefsData(text);
    const std::u16string units = U16(text);
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(u'\uFEFF', units[0]);

    // Building a module from such a text reads it in, and the read leaves the module not dirty.
    GPrefMemoryModule back(text);
    EXPECT_EQ(table, ToTable(back));
    EXPECT_FALSE(back.IsDirty());
    // A UTF-16 string without the mark is read in machine order.
    GPrefMemoryModule bare(Text(units.substr(1)));
    EXPECT_EQ(table, ToTable(bare));
    // A text cut inside a key gives an empty table; construction neither throws nor keeps
    // anything.
    GPrefMemoryModule broken(GString("#BEGINPREFS \"A\" #BEGINDICT \"k\""));
    EXPECT_EQ(Table {}, ToTable(broken));
}

// ---- Round trips ----

std::string RandomKey(std::mt19937& random)
{
    // The set holds the characters the writer escapes or the reader treats specially: a quote, a
    // backslash, a tab, an apostrophe and a hash.
    static const char cChars[] = "abcXYZ019 _-.\"\\\t'#";
    std::string key;
    // Lengths run from 0 to 12, so empty keys come up as well.
    const int length = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < length; ++i)
        key += cChars[std::uniform_int_distribution<size_t>(0, sizeof(cChars) - 2)(random)];
    return key;
}

std::u16string RandomValue(std::mt19937& random)
{
    // The pieces cover every kind of line break, a quote and a backslash, text that looks like an
    // escape or like the block's end phrase, and a character beyond U+FFFF made of two units.
    static const std::u16string cPieces[] = {u"a", u"Z", u"7", u" ", u"\t", u"\r", u"\n", u"\r\n", u"\n\r",
        u"\"", u"\\", u"'", u"#ENDDICT", u"\u00e9", u"\u65e5", u"\U0001F600", u"\\n", u"\\q"};
    std::u16string value;
    // Now and then longer than the reader's 1024-byte blocks.
    const int length = std::uniform_int_distribution<int>(0, 10)(random) == 0
        ? std::uniform_int_distribution<int>(400, 1500)(random)
        : std::uniform_int_distribution<int>(0, 20)(random);
    for (int i = 0; i < length; ++i)
        value += cPieces[std::uniform_int_distribution<size_t>(0, std::size(cPieces) - 1)(random)];
    return value;
}

TEST(PrefFormat, RandomTablesComeBackAfterAWriteAndARead)
{
    for (GEncoding* encoding : {UTF16(), UTF8()}) {
        // Fixed seeds make every table reproducible, and the seed is named in each failure.
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::mt19937 random(seed);
            Table table;
            // Zero to six groups, each with one to eight keys, so no group is empty and dropped by
            // the writer; random keys that repeat only merge, leaving at least one.
            const int groups = std::uniform_int_distribution<int>(0, 6)(random);
            for (int g = 0; g < groups; ++g) {
                auto& dict = table[RandomKey(random)];
                const int keys = std::uniform_int_distribution<int>(1, 8)(random);
                for (int k = 0; k < keys; ++k)
                    dict[RandomKey(random)] = RandomValue(random);
            }
            GPrefMemoryModule module;
            Fill(module, table);
            // One write per table, read back both plain and trickled from the same bytes.
            const Bytes bytes = teststreams::ToBytes(Write(module, encoding));
            for (bool trickle : {false, true}) {
                const ReadResult read = Read(bytes, encoding, trickle);
                ASSERT_TRUE(read.fResult) << "seed " << seed << " trickle " << trickle;
                EXPECT_EQ(GDictListReaderBase::cTextWhole, read.fState) << "seed " << seed;
                // Keys are unique once read: two keys that differ only in
                // their kind of line break become one.
                EXPECT_EQ(AsRead(table), read.fTable) << "seed " << seed << " trickle " << trickle;
            }
        }
    }
}

// ---- Damaged and unusual texts ----

TEST(PrefFormat, DamagedTextsKeepWhatCameBeforeTheDamageAndSaySo)
{
    // Three states: whole, damaged after something was read, or empty when there was nothing to
    // read.
    const auto whole = GDictListReaderBase::cTextWhole;
    const auto damaged = GDictListReaderBase::cTextDamaged;
    const auto empty = GDictListReaderBase::cTextEmpty;
    const std::u16string a = u"#BEGINPREFS\r\r\"A\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDDICT\r";
    const Table onlyA {{"A", {{"k", u"v"}}}};
    struct Case {
        const char* fName;
        std::u16string fText;
        bool fResult;
        GDictListReaderBase::TextState fState;
        Table fTable;
    };
    // Cases that return false: no text, only white space, no or a wrong begin phrase, or a stray
    // word after the blocks, which still keeps the groups read before it. A missing end phrase is
    // whole. Every other cut or malformed pair is damaged, keeps the groups before it and loses
    // all after. A lone group name, blank lines and trailing text after a pair or phrase are
    // passed over, and the end phrase also closes an open block.
    const Case cases[] = {
        {"whole", a + u"\r#ENDPREFS\r", true, whole, onlyA},
        {"empty text", u"", false, empty, {}},
        {"white space only", u" \r\r\t", false, empty, {}},
        {"no begin phrase", u"\"A\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDDICT\r#ENDPREFS\r", false, damaged, {}},
        {"wrong begin phrase", u"#BEGINPREF\r\r#ENDPREFS\r", false, damaged, {}},
        {"no end phrase", a, true, whole, onlyA},
        {"cut in a group name", a + u"\r\"B", true, damaged, onlyA},
        {"cut before a block", a + u"\r\"B\"\r", true, damaged, onlyA},
        {"cut in a key", a + u"\r\"B\"\r#BEGINDICT\r\"ke", true, damaged, onlyA},
        {"cut in a value", a + u"\r\"B\"\r#BEGINDICT\r\"k\" \"val", true, damaged, onlyA},
        {"cut after a backslash", a + u"\r\"B\"\r#BEGINDICT\r\"k\" \"v\\", true, damaged, onlyA},
        {"block not closed", a + u"\r\"B\"\r#BEGINDICT\r\"k\" \"v\"\r", true, damaged, onlyA},
        {"key without value", a + u"\r\"B\"\r#BEGINDICT\r\"k\"\r#ENDDICT\r\r#ENDPREFS\r", true, damaged,
            onlyA},
        {"key and value on two lines", a + u"\r\"B\"\r#BEGINDICT\r\"k\"\r\"v\"\r#ENDDICT\r\r#ENDPREFS\r",
            true, damaged, onlyA},
        {"stray word in a block", a + u"\r\"B\"\r#BEGINDICT\rk v\r#ENDDICT\r\r#ENDPREFS\r", true, damaged,
            onlyA},
        {"stray word after the blocks", a + u"\rjunk\r#ENDPREFS\r", false, damaged, onlyA},
        {"groups after a damaged one are lost",
            a
                + u"\r\"B\"\r#BEGINDICT\r\"k\"\r#ENDDICT\r\r\"C\"\r#BEGINDICT\r\"k\" "
                  u"\"v\"\r#ENDDICT\r\r#ENDPREFS\r",
            true, damaged, onlyA},
        {"blank lines between pairs",
            u"#BEGINPREFS\r\"A\"\r#BEGINDICT\r\r\"k\" \"v\"\r\r  \t\r\n\"l\" \"w\"\r\r#ENDDICT\r#ENDPREFS\r",
            true, whole, {{"A", {{"k", u"v"}, {"l", u"w"}}}}},
        {"end phrase closes a block", u"#BEGINPREFS\r\"A\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDPREFS\r", true,
            whole, onlyA},
        {"begin dict on the name's line, text after values and ends",
            u"#BEGINPREFS \"A\" #BEGINDICT \"k\"\t\"v\" trailing \"x\"\r#ENDDICT more\r#ENDPREFS rest", true,
            whole, onlyA},
        {"later group and key win",
            u"#BEGINPREFS\r\"A\"\r#BEGINDICT\r\"k\" \"1\"\r\"k\" \"2\"\r#ENDDICT\r\"A\"\r#BEGINDICT\r\"j\" "
            u"\"3\"\r"
            u"#ENDDICT\r#ENDPREFS\r",
            true, whole, {{"A", {{"j", u"3"}}}}},
        {"escapes on reading",
            u"#BEGINPREFS\r\"A\"\r#BEGINDICT\r\"k\" \"x\\qy\\'z\\n\\t\"\r\"raw\" "
            u"\"a\nb\r\nc\"\r#ENDDICT\r#ENDPREFS\r",
            true, whole, {{"A", {{"k", u"x\\qy'z\r\t"}, {"raw", u"a\rb\rc"}}}}},
        {"a non-ASCII key keeps its character, in UTF-8",
            u"#BEGINPREFS\r\"A\"\r#BEGINDICT\r\"k\u00e9\" \"v\"\r#ENDDICT\r#ENDPREFS\r", true, whole,
            {{"A", {{"k\xC3\xA9", u"v"}}}}},
    };
    // Every case is read plain and trickled, so where the chunks end can change neither the
    // return, nor the state, nor the table.
    for (const Case& c : cases) {
        for (bool trickle : {false, true}) {
            // The null encoding makes the reader take UTF-16 from the mark that FileBytes puts
            // first.
            const ReadResult read = Read(FileBytes(c.fText), nullptr, trickle);
            EXPECT_EQ(c.fResult, read.fResult) << c.fName << " trickle " << trickle;
            EXPECT_EQ(c.fState, read.fState) << c.fName << " trickle " << trickle;
            EXPECT_EQ(c.fTable, read.fTable) << c.fName << " trickle " << trickle;
        }
    }
}

// A line break standing raw between the quotes (a hand-edited file) reads
// as the written escape does, so the first save changes nothing and every
// later save writes the same bytes.
TEST(PrefFormat, ARawLineBreakInQuotesReadsAsTheWrittenEscapeDoes)
{
    struct Case {
        const char* fName;
        std::u16string fBreak;
    };
    // Single breaks, the two pairs, and runs that read as two breaks, such as LF LF or CR LF LF.
    const Case cases[] = {
        {"LF", u"\n"},
        {"CR", u"\r"},
        {"CR LF", u"\r\n"},
        {"LF CR", u"\n\r"},
        {"two LF", u"\n\n"},
        {"CR LF LF", u"\r\n\n"},
    };
    for (const Case& c : cases) {
        const std::u16string& br = c.fBreak;
        // In a group name, a key and a value alike.
        const std::u16string raw = u"#BEGINPREFS\r\"G" + br + u"1\"\r#BEGINDICT\r\"k" + br + u"1\" \"a" + br
            + u"b\"\r\"plain\" \"p" + br + u"\"\r#ENDDICT\r#ENDPREFS\r";
        // The break as it reads back: "\r\n\n" gives two CRs, "\n\r" gives one.
        const std::string brRead = AsRead(std::string(br.begin(), br.end()));
        // Group name, key and both values are expected with their breaks turned to CR.
        const Table expected {{"G" + brRead + "1", {{"k" + brRead + "1", AsRead(u"a" + br + u"b")},
                                                        {"plain", AsRead(u"p" + br)}}}};
        // The same value written with escapes.
        GPrefMemoryModule escaped;
        // The same names and values with the raw breaks, set through the module so that the writer
        // escapes them.
        Fill(escaped, Table {{"G" + std::string(br.begin(), br.end()) + "1",
                                 {{"k" + std::string(br.begin(), br.end()) + "1", u"a" + br + u"b"},
                                     {"plain", u"p" + br}}}});
        const Bytes escapedBytes = teststreams::ToBytes(Write(escaped, UTF16()));

        for (bool trickle : {false, true}) {
            const ReadResult read = Read(FileBytes(raw), nullptr, trickle);
            ASSERT_TRUE(read.fResult) << c.fName;
            EXPECT_EQ(GDictListReaderBase::cTextWhole, read.fState) << c.fName;
            EXPECT_EQ(expected, read.fTable) << c.fName << " trickle " << trickle;
            // The raw text and the escaped one must read into the same table.
            EXPECT_EQ(Read(escapedBytes, nullptr, trickle).fTable, read.fTable) << c.fName;
        }

        // Save, read, save: the same value and the same bytes.
        GPrefMemoryModule first;
        // First save: the table read from the raw text is written through a new module.
        Fill(first, Read(FileBytes(raw), nullptr).fTable);
        const Bytes once = teststreams::ToBytes(Write(first, UTF16()));
        const ReadResult again = Read(once, nullptr);
        EXPECT_EQ(expected, again.fTable) << c.fName;
        GPrefMemoryModule second;
        Fill(second, again.fTable);
        // A second save of what the first one wrote gives the same bytes, so the text settles
        // after one save.
        EXPECT_EQ(once, teststreams::ToBytes(Write(second, UTF16()))) << c.fName;
    }
    // The string form of one block (the job record) reads them alike.
    GDict<GBuffer, GString> dict;
    // A raw LF and a raw CR LF inside the quotes of a single block read as one CR each, as in the
    // file.
    ASSERT_TRUE(GDictText::FromString(dict, Text(u"#BEGINDICT\r\"k\" \"a\nb\r\nc\"\r#ENDDICT\r")));
    EXPECT_EQ(u"a\rb\rc", U16(*dict.GetPtr(Key("k"))));
}

TEST(PrefFormat, TheMarkOrItsAbsenceChoosesTheEncoding)
{
    const std::string text = "#BEGINPREFS\r\"A\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDDICT\r#ENDPREFS\r";
    const Table onlyA {{"A", {{"k", u"v"}}}};
    // Mark FE FF then a zero high byte before each ASCII byte: big-endian UTF-16.
    Bytes bigEndian {0xFE, 0xFF};
    for (char c : text) {
        bigEndian.push_back(0);
        bigEndian.push_back(static_cast<unsigned char>(c));
    }
    // The three-byte UTF-8 mark in front of the ASCII text.
    Bytes utf8 {0xEF, 0xBB, 0xBF};
    utf8.insert(utf8.end(), text.begin(), text.end());
    // No mark at all: the bytes are read as an 8-bit text.
    const Bytes plain(text.begin(), text.end());
    // All four forms must read into the same table with a null encoding, the mark alone deciding
    // how.
    for (const Bytes& bytes : {bigEndian, utf8, plain, FileBytes(std::u16string(text.begin(), text.end()))}) {
        const ReadResult read = Read(bytes, nullptr);
        EXPECT_TRUE(read.fResult);
        EXPECT_EQ(onlyA, read.fTable);
    }
    // Only a mark; an odd last byte.
    EXPECT_EQ(GDictListReaderBase::cTextEmpty, Read(Bytes {0xFF, 0xFE}, nullptr).fState);
    Bytes odd = FileBytes(std::u16string(text.begin(), text.end()));
    // A single byte after the last whole unit leaves half a unit at the end.
    odd.push_back('x');
    // The text stream may refuse the cut unit's whole chunk: what matters is
    // that the text is then not taken for whole.
    const ReadResult oddRead = Read(odd, nullptr);
    // The table is checked only when the reader says the text was whole; any other state is
    // accepted.
    if (oddRead.fState == GDictListReaderBase::cTextWhole) {
        EXPECT_EQ(onlyA, oddRead.fTable);
    }
}

// ---- The module's table ----

TEST(PrefModule, StoresReadsAndRemovesWithTheDirtyFlag)
{
    GPrefMemoryModule module;
    const GBuffer g = Key("G");
    EXPECT_FALSE(module.IsDirty());
    // Get on an absent key returns a reference to the shared empty string, so comparing addresses
    // tells absent from present but empty.
    EXPECT_EQ(&GString::cEmptyString, &module.Get(g, Key("k")));
    EXPECT_FALSE(module.Has(g, Key("k")));

    // Set marks the module dirty even when the value is empty.
    module.Set(g, Key("k"), GString(""));
    EXPECT_TRUE(module.IsDirty());
    EXPECT_TRUE(module.Has(g, Key("k"))); // an empty value is a value
    EXPECT_NE(&GString::cEmptyString, &module.Get(g, Key("k")));
    // Keys are case-sensitive bytes.
    EXPECT_FALSE(module.Has(g, Key("K")));

    // On a memory module a flush only clears the dirty flag; it also marks the state that Refresh
    // goes back to.
    module.FlushPrefs();
    EXPECT_FALSE(module.IsDirty());
    module.Remove(g, Key("absent"));
    // Remove sets the flag whether or not the key existed.
    EXPECT_TRUE(module.IsDirty()); // even when nothing changed
    module.FlushPrefs();
    module.Set(g, Key("k"), GString(""));
    EXPECT_TRUE(module.IsDirty()); // even when the value is the same

    module.Set(g, Key("x"), GString("1"));
    module.Set(Key("H"), Key("y"), GString("2"));
    GPrefModule::GroupDict values;
    values.Put(Key("stale"), GString("s"));
    // Given a dict, GetGroupPreferences clears it first: the stale entry is gone and only k and x
    // remain.
    module.GetGroupPreferences(g, values);
    EXPECT_EQ(2, values.GetCount());
    // An absent group empties the dict rather than leaving it as it was.
    module.GetGroupPreferences(Key("absent"), values);
    EXPECT_EQ(0, values.GetCount());

    // A refresh drops what was not flushed.
    module.Refresh();
    EXPECT_EQ((Table {{"G", {{"k", u""}}}}), ToTable(module));

    // The group goes with all its keys and the module is dirty.
    module.RemoveGroup(g);
    EXPECT_EQ(Table {}, ToTable(module));
    EXPECT_TRUE(module.IsDirty());

    GPrefMemoryModule other;
    other.Set(Key("G"), Key("a"), GString("new"));
    module.Set(Key("G"), Key("a"), GString("old"));
    module.Set(Key("G"), Key("b"), GString("kept"));
    // UpdateWith copies every pair of the other module over this one: a shared key takes the
    // other's value and keys the other lacks stay.
    module.UpdateWith(&other);
    EXPECT_EQ((Table {{"G", {{"a", u"new"}, {"b", u"kept"}}}}), ToTable(module));
}

TEST(PrefModule, TheTemporaryLayerRollsBackUnlessKept)
{
    const GBuffer g = Key("G");
    struct Case {
        const char* fName;
        void (*fRun)(GPrefModule&);
        Table fTable;
        bool fDirty;
    };
    // "rolled back" also undoes a group removal and restores the clean flag; SetIgnoreTemp writes
    // past an open layer so only its own change survives a rollback; an inner keep keeps the
    // change even though the outer layer ends with false; ends with no layer open are ignored and
    // do not disturb the layer opened after them.
    const Case cases[] = {
        {"rolled back",
            [](GPrefModule& m) {
                m.StartUsingTempModule();
                m.Set(Key("G"), Key("k"), GString("temp"));
                m.RemoveGroup(Key("H"));
                m.EndUsingTempModule(false);
            },
            {{"G", {{"k", u"old"}}}, {"H", {{"h", u"1"}}}}, false},
        {"kept",
            [](GPrefModule& m) {
                m.StartUsingTempModule();
                m.Set(Key("G"), Key("k"), GString("temp"));
                m.EndUsingTempModule(true);
            },
            {{"G", {{"k", u"temp"}}}, {"H", {{"h", u"1"}}}}, true},
        {"set ignoring the layer survives",
            [](GPrefModule& m) {
                m.StartUsingTempModule();
                m.SetIgnoreTemp(Key("G"), Key("k"), GString("lasting"));
                m.Set(Key("G"), Key("t"), GString("temp"));
                m.EndUsingTempModule(false);
            },
            {{"G", {{"k", u"lasting"}}}, {"H", {{"h", u"1"}}}}, true},
        {"an inner keep keeps everything",
            [](GPrefModule& m) {
                m.StartUsingTempModule();
                m.StartUsingTempModule();
                m.Set(Key("G"), Key("k"), GString("inner"));
                m.EndUsingTempModule(true);
                m.EndUsingTempModule(false);
            },
            {{"G", {{"k", u"inner"}}}, {"H", {{"h", u"1"}}}}, true},
        {"an unmatched end does nothing, the next layer still rolls back",
            [](GPrefModule& m) {
                m.EndUsingTempModule(false);
                m.EndUsingTempModule(true);
                m.StartUsingTempModule();
                m.Set(Key("G"), Key("k"), GString("temp"));
                m.EndUsingTempModule(false);
            },
            {{"G", {{"k", u"old"}}}, {"H", {{"h", u"1"}}}}, false},
    };
    for (const Case& c : cases) {
        GPrefMemoryModule module;
        // Each case starts from the same two flushed groups with a clean module.
        module.Set(g, Key("k"), GString("old"));
        module.Set(Key("H"), Key("h"), GString("1"));
        module.FlushPrefs();
        c.fRun(module);
        EXPECT_EQ(c.fTable, ToTable(module)) << c.fName;
        EXPECT_EQ(c.fDirty, module.IsDirty()) << c.fName;
        // Whatever the case did, no layer is left open.
        EXPECT_EQ(0, module.GetTempNesting()) << c.fName;
    }
}

// ---- The file module ----

class PrefFileTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // The reporter is a plain function with no context, so its reports go into static vectors
        // that each test starts empty.
        sReports.clear();
        sDescriptions.clear();
        GPrefFileModule::SetProblemReporter(&Record);
    }
    // Unhooked after each test so that later tests do not report into these vectors.
    void TearDown() override { GPrefFileModule::SetProblemReporter(nullptr); }

    // A path inside this test's sandbox folder.
    std::string P(const std::string& name) const { return fSandbox.Path(name); }
    // A native path as a GPathName.
    static GPathName Path(const std::string& native) { return GPathName(native.c_str()); }

    // Both overloads give std::string, so a file on disk and an expected byte image compare
    // directly.
    static std::string Contents(const std::string& path) { return testsupport::ReadFile(path); }
    static std::string Contents(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    static struct stat Stat(const std::string& path)
    {
        // lstat does not follow a link, so a link reports its own mode; the result is zeroed first
        // so a failed call, already reported, yields zeros.
        struct stat info = {};
        EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
        return info;
    }

    // Names in the folder other than those given.
    static std::vector<std::string> Leftovers(
        const std::string& folder, const std::vector<std::string>& expected)
    {
        std::vector<std::string> found;
        // Used to find temporary files or copies a write left behind; a folder that cannot be
        // opened yields an empty list.
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != ".."
                    && std::find(expected.begin(), expected.end(), name) == expected.end())
                    found.push_back(name);
            }
            ::closedir(dir);
        }
        return found;
    }

    static void Record(const GPathName& path, const GException* problem)
    {
        // One line per report: the portable path, a space, then the exception ID, or "damaged"
        // when no exception came with the report.
        sReports.push_back(teststreams::ToString(path.GetPortablePath().GetBuffer(UTF8())) + " "
            + (problem != nullptr ? std::to_string(problem->GetExceptionID()) : "damaged"));
        // The description is kept apart and left empty for damage.
        sDescriptions.push_back(
            problem != nullptr ? teststreams::ToString(problem->GetFullDescription().GetBuffer(UTF8())) : "");
    }
    static std::vector<std::string> sReports;
    static std::vector<std::string> sDescriptions;

    // The exact text written for General/UnitV3 = pt, the table most of these tests use.
    const std::u16string fOneGroup
        = u"#BEGINPREFS\r\r\"General\"\r#BEGINDICT\r\"UnitV3\" \"pt\"\r#ENDDICT\r\r#ENDPREFS\r";
};

std::vector<std::string> PrefFileTest::sReports;
std::vector<std::string> PrefFileTest::sDescriptions;

TEST_F(PrefFileTest, WritesTheFileWithItsFoldersAndReadsItBack)
{
    // Neither folder exists yet; the flush is to create them.
    const std::string file = P("Prefs/Maker/Test.uprefs");
    {
        GPrefFileModule module(Path(file), UTF16());
        // No file was there to read, so there is nothing to keep.
        EXPECT_FALSE(module.IsFileKept()); // no file: nothing to keep
        module.Set(Key("General"), Key("UnitV3"), GString("pt"));
        module.FlushPrefs();
        EXPECT_FALSE(module.IsDirty());
    }
    EXPECT_EQ(Contents(FileBytes(fOneGroup)), Contents(file));
    // umask can only be read by setting it, so it is set to zero and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file is to get 0666 less the umask, the mode a plain creation gives.
    EXPECT_EQ(0666 & ~mask, Stat(file).st_mode & 07777);
    // Nothing but the file itself is left in its folder.
    EXPECT_TRUE(Leftovers(P("Prefs/Maker"), {"Test.uprefs"}).empty());

    // Without an encoding: read by the mark, written in UTF-16.
    GPrefFileModule again(Path(file), nullptr);
    EXPECT_EQ((Table {{"General", {{"UnitV3", u"pt"}}}}), ToTable(again));
    // The table has not changed, so the flag is set by hand to make the flush write.
    again.SetDirty(true);
    again.FlushPrefs();
    EXPECT_EQ(Contents(FileBytes(fOneGroup)), Contents(file));
    EXPECT_TRUE(sReports.empty());
}

// The order of groups and keys is the order they were put in, and a file
// read back and written again keeps the order it had.
TEST_F(PrefFileTest, GroupsAndKeysKeepTheirOrderThroughWritesAndReads)
{
    // Orders a hash table would not keep: a few keys, descending, and many
    // keys shuffled (the table grows while they are read).
    std::vector<std::string> many;
    // Three hundred keys shuffled with a fixed seed, so the order is reproducible and far from
    // sorted.
    for (int i = 0; i < 300; ++i)
        many.push_back("key " + std::to_string(i));
    std::shuffle(many.begin(), many.end(), std::mt19937(7));
    // Zeta comes before Alpha and Alpha's keys run downward, orders a sorted container would
    // change.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Zeta", {"k4", "k1"}},
        {"Alpha", {"k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}},
        {"Many", many},
    };
    // Group names must come back in the order of the cases, and each group's keys in the order
    // listed.
    auto check = [&](const GPrefModule& module, const char* when) {
        SCOPED_TRACE(when);
        GTable<GBuffer> names;
        module.GetGroupNames(names);
        // An ASSERT inside the lambda ends only the lambda; SCOPED_TRACE names which stage failed.
        ASSERT_EQ(names.GetCount(), static_cast<int>(cases.size()));
        for (size_t g = 0; g < cases.size(); ++g) {
            EXPECT_EQ(Bytes8(names[static_cast<int>(g)]), cases[g].first);
            GTable<GBuffer> keys;
            module.GetGroupPreferences(Key(cases[g].first), keys);
            std::vector<std::string> got;
            for (const GBuffer& key : keys)
                got.push_back(Bytes8(key));
            EXPECT_EQ(got, cases[g].second) << cases[g].first;
        }
    };

    // Written by hand, as an editor would: Mac Roman without a mark.
    std::string text = "#BEGINPREFS\r";
    // Every key gets the same value "v"; only order is under test.
    for (const auto& group : cases) {
        text += "\r\"" + group.first + "\"\r#BEGINDICT\r";
        for (const std::string& key : group.second)
            text += "\"" + key + "\" \"v\"\r";
        text += "#ENDDICT\r";
    }
    text += "\r#ENDPREFS\r";
    const std::string file = P("Ordered.prefs");
    ASSERT_TRUE(testsupport::WriteFile(file, text));

    std::string written;
    {
        // A null encoding, as the text has no mark.
        GPrefFileModule module(Path(file), nullptr);
        check(module, "read");
        module.SetDirty(true);
        module.FlushPrefs();
        // The first write of the hand-made text, kept to compare the second write with.
        written = Contents(file);
    }
    {
        GPrefFileModule module(Path(file), nullptr);
        check(module, "written and read again");
        module.SetDirty(true);
        module.FlushPrefs();
        // The second module read the rewritten file, so an unchanged text shows the order survived
        // a write and a read.
        EXPECT_EQ(Contents(file), written) << "a second write changes nothing";
    }
    // Put one by one into an empty module, then written and read.
    const std::string other = P("Built.prefs");
    {
        // A file that does not exist yet, filled key by key.
        GPrefFileModule module(Path(other), UTF16());
        for (const auto& group : cases)
            for (const std::string& key : group.second)
                module.Set(Key(group.first), Key(key), GString("v"));
        check(module, "built");
        module.FlushPrefs();
    }
    GPrefFileModule module(Path(other), nullptr);
    check(module, "built, written and read");
}

TEST_F(PrefFileTest, AFlushWritesOnlyWhenDirtyAndSaveAsAlways)
{
    const std::string file = P("Test.uprefs");
    ASSERT_TRUE(testsupport::WriteFile(file, Contents(FileBytes(fOneGroup))));
    // The inode shows whether the file was replaced or left alone.
    const ino_t before = Stat(file).st_ino;
    GPrefFileModule module(Path(file), UTF16());
    // The module is not dirty, so the flush writes nothing.
    module.FlushPrefs();
    EXPECT_EQ(before, Stat(file).st_ino); // untouched

    // SaveAs writes although the module is not dirty, and the module then names the new file.
    module.SaveAs(Path(P("Other.uprefs")));
    EXPECT_EQ(Contents(FileBytes(fOneGroup)), Contents(P("Other.uprefs")));
    EXPECT_EQ(
        P("Other.uprefs"), teststreams::ToString(module.GetPathName().GetPortablePath().GetBuffer(UTF8())));
}

TEST_F(PrefFileTest, AWriteReplacesTheFileInOneStepKeepingItsModeAndItsLink)
{
    const std::string target = P("real/Test.uprefs");
    const std::string link = P("Test.uprefs");
    // The real file sits in a folder of its own so that a temporary file left beside it would
    // show.
    ASSERT_EQ(0, ::mkdir(P("real").c_str(), 0700));
    ASSERT_TRUE(testsupport::WriteFile(target, Contents(FileBytes(fOneGroup))));
    ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
    ASSERT_EQ(0, ::symlink("real/Test.uprefs", link.c_str()));
    // Taken from the target; a write through the link must replace the target and leave the link
    // in place.
    const ino_t before = Stat(target).st_ino;

    GPrefFileModule module(Path(link), UTF16());
    module.Set(Key("General"), Key("UnitV3"), GString("mm"));
    module.FlushPrefs();

    EXPECT_TRUE(S_ISLNK(Stat(link).st_mode));
    // A changed inode means a new file was renamed over the old one rather than the old one being
    // rewritten.
    EXPECT_NE(before, Stat(target).st_ino); // a new file took the old one's place
    // The new file takes the old one's mode, not the mode a fresh file would get.
    EXPECT_EQ(0640u, Stat(target).st_mode & 07777);
    GPrefFileModule back(Path(target), UTF16());
    EXPECT_EQ((Table {{"General", {{"UnitV3", u"mm"}}}}), ToTable(back));
    EXPECT_TRUE(Leftovers(P("real"), {"Test.uprefs"}).empty());

    // A file made read-only is not replaced (root may write anything).
    if (::geteuid() != 0) {
        ASSERT_EQ(0, ::chmod(target.c_str(), 0440));
        const std::string bytes = Contents(target);
        module.Set(Key("General"), Key("UnitV3"), GString("cm"));
        // The flush throws and the file keeps its bytes.
        EXPECT_THROW(module.FlushPrefs(), GException);
        EXPECT_EQ(bytes, Contents(target));
    }
}

TEST_F(PrefFileTest, AFileWithoutItsEndPhraseReadsFullyAndIsWrittenAsUsual)
{
    const std::string file = P("Test.uprefs");
    ASSERT_TRUE(testsupport::WriteFile(
        file, Contents(FileBytes(u"#BEGINPREFS\r\r\"General\"\r#BEGINDICT\r\"UnitV3\" \"pt\"\r#ENDDICT\r"))));
    GPrefFileModule module(Path(file), UTF16());
    // A file read whole, lacking only its end phrase, is not kept aside and raises no report.
    EXPECT_FALSE(module.IsFileKept());
    EXPECT_TRUE(sReports.empty());
    EXPECT_EQ((Table {{"General", {{"UnitV3", u"pt"}}}}), ToTable(module));

    module.SetDirty(true);
    module.FlushPrefs();
    // The rewrite has the end phrase, as any write does.
    EXPECT_EQ(Contents(FileBytes(fOneGroup)), Contents(file));
    // home, tmp and local are the sandbox's own entries.
    EXPECT_TRUE(Leftovers(fSandbox.Root(), {"Test.uprefs", "home", "tmp", "local"}).empty());
    EXPECT_TRUE(sReports.empty());
}

TEST_F(PrefFileTest, ADamagedFileIsCopiedAsideOnceAndThenWrittenAnew)
{
    const std::u16string a = u"#BEGINPREFS\r\r\"A\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDDICT\r";
    const Table onlyA {{"A", {{"k", u"v"}}}};
    struct Case {
        const char* fName;
        std::u16string fText;
        Table fRead;
    };
    // Damage in a value, pairs broken across lines, a wrong begin phrase (nothing read) and a
    // stray word after the blocks.
    const Case cases[] = {
        {"cut in a value", a + u"\r\"B\"\r#BEGINDICT\r\"k\" \"cut in a value", onlyA},
        {"groups lost after a damaged one",
            a
                + u"\r\"B\"\r#BEGINDICT\r\"k\"\r\"v\"\r#ENDDICT\r\r\"C\"\r#BEGINDICT\r\"k\" "
                  u"\"v\"\r#ENDDICT\r\r#ENDPREFS\r",
            onlyA},
        {"wrong begin phrase", u"#BEGINPREF\r\"A\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDDICT\r#ENDPREFS\r", {}},
        {"stray word", a + u"\rjunk\r#ENDPREFS\r", onlyA},
    };
    const std::string file = P("Test.uprefs");
    const std::string copy = P("Test.uprefs.damaged");
    const std::string outside = P("outside.txt");
    ASSERT_TRUE(testsupport::WriteFile(outside, "not to be touched"));
    // The link is set up only before the first case; later cases find the regular copy an earlier
    // case made and must replace it.
    bool first = true;
    for (const Case& c : cases) {
        sReports.clear();
        const std::string bytes = Contents(FileBytes(c.fText));
        ASSERT_TRUE(testsupport::WriteFile(file, bytes));
        // A mode the copy is to keep.
        ASSERT_EQ(0, ::chmod(file.c_str(), 0600));
        if (first) {
            // A link where the copy goes is replaced, never written through.
            ASSERT_EQ(0, ::symlink(outside.c_str(), copy.c_str()));
            first = false;
        }
        GPrefFileModule module(Path(file), UTF16());
        // A damaged file is kept: the module does not write over it until a copy is made.
        EXPECT_TRUE(module.IsFileKept()) << c.fName;
        EXPECT_EQ(c.fRead, ToTable(module)) << c.fName;
        // The read raises one report, with no exception, hence "damaged".
        EXPECT_EQ(std::vector<std::string> {file + " damaged"}, sReports) << c.fName;
        // The copy goes beside the file, under its name with ".damaged" added.
        EXPECT_EQ(copy, teststreams::ToString(module.GetDamagedCopyPath().GetPortablePath().GetBuffer(UTF8())));

        // The flush keeps the file as it stood beside it, says so, and
        // writes.
        module.Set(Key("New"), Key("k"), GString("v"));
        // The flush copies the file aside, reports that as a second problem, then writes the
        // module's table.
        module.FlushPrefs();
        EXPECT_FALSE(module.IsDirty()) << c.fName;
        EXPECT_FALSE(module.IsFileKept()) << c.fName;
        EXPECT_EQ(bytes, Contents(copy)) << c.fName;
        EXPECT_TRUE(S_ISREG(Stat(copy).st_mode)) << c.fName;
        // The copy is a regular file with the mode the damaged file had, not the link that stood
        // there.
        EXPECT_EQ(0600u, Stat(copy).st_mode & 07777) << c.fName;
        ASSERT_EQ(2u, sReports.size()) << c.fName;
        EXPECT_EQ(file + " 2450", sReports[1]) << c.fName;
        // The description of the copy report names where the copy went.
        EXPECT_NE(std::string::npos, sDescriptions.back().find(copy)) << sDescriptions.back();
        // What was read, plus the key set after the read.
        Table expected = c.fRead;
        expected["New"]["k"] = u"v";
        {
            GPrefFileModule back(Path(file), UTF16());
            EXPECT_FALSE(back.IsFileKept()) << c.fName;
            EXPECT_EQ(expected, ToTable(back)) << c.fName;
        }

        // One copy, not one per flush: later flushes only write.
        const ino_t copied = Stat(copy).st_ino;
        module.Set(Key("New"), Key("k"), GString("w"));
        module.FlushPrefs();
        EXPECT_EQ(copied, Stat(copy).st_ino) << c.fName;
        EXPECT_EQ(bytes, Contents(copy)) << c.fName;
        // No new report: the file was copied once and is no longer kept.
        EXPECT_EQ(2u, sReports.size()) << c.fName;
        // No temporary files and no second copy are left anywhere in the sandbox.
        EXPECT_TRUE(Leftovers(fSandbox.Root(), {"Test.uprefs", "Test.uprefs.damaged", "outside.txt", "home",
                                                   "tmp", "local"})
                        .empty())
            << c.fName;
    }
    // The link at the copy's place was replaced, so the file it pointed to was never written.
    EXPECT_EQ("not to be touched", Contents(outside));

    // Once the file is gone there is nothing left to keep.
    ASSERT_TRUE(testsupport::WriteFile(file, Contents(FileBytes(cases[0].fText))));
    // No copy from the earlier cases, so a copy found later would be from this flush.
    ASSERT_EQ(0, ::unlink(copy.c_str()));
    {
        GPrefFileModule module(Path(file), UTF16());
        ASSERT_TRUE(module.IsFileKept());
        // The kept file is removed before the flush.
        ASSERT_EQ(0, ::unlink(file.c_str()));
        module.Set(Key("New"), Key("k"), GString("v"));
        module.FlushPrefs();
        // The flush finds no file to copy, writes anyway, and stops keeping.
        EXPECT_FALSE(module.IsFileKept());
        EXPECT_FALSE(testsupport::Exists(copy));
    }

    // A refresh that finds the file whole again writes without a copy.
    ASSERT_TRUE(testsupport::WriteFile(file, Contents(FileBytes(cases[0].fText))));
    GPrefFileModule module(Path(file), UTF16());
    ASSERT_TRUE(module.IsFileKept());
    // The file becomes whole again while the module still keeps the damaged version it read.
    ASSERT_TRUE(testsupport::WriteFile(file, Contents(FileBytes(fOneGroup))));
    // Refresh reads the file anew; found whole, it is no longer kept.
    module.Refresh();
    EXPECT_FALSE(module.IsFileKept());
    module.Set(Key("General"), Key("UnitV3"), GString("mm"));
    module.FlushPrefs();
    // The flush writes without copying anything aside.
    EXPECT_FALSE(testsupport::Exists(copy));
    EXPECT_EQ("mm",
        teststreams::ToString(
            GPrefFileModule(Path(file), UTF16()).Get(Key("General"), Key("UnitV3")).GetBuffer(UTF8())));
}

TEST_F(PrefFileTest, AFileAnotherProcessHoldsLockedIsKeptAndNotWrittenOver)
{
    const std::string file = P("Test.uprefs");
    const std::string bytes = Contents(FileBytes(fOneGroup));
    ASSERT_TRUE(testsupport::WriteFile(file, bytes));
    // The helper holds the file locked until it is killed.
    testsupport::ChildProcess child(testsupport::HelperPath("PrefWriterHelper"), {"lock", file});
    ASSERT_TRUE(child.WaitForReady());

    // The read fails with an exception, which goes to the reporter; the constructor itself does
    // not throw.
    GPrefFileModule module(Path(file), UTF16()); // the read fails, the module does not
    EXPECT_TRUE(module.IsFileKept());
    ASSERT_EQ(1u, sReports.size());
    EXPECT_NE(std::string::npos, sReports[0].find(file + " ")) << sReports[0];
    // The report carries an exception ID, not the word for damage.
    EXPECT_EQ(std::string::npos, sReports[0].find("damaged")) << sReports[0];
    module.Set(Key("General"), Key("Other"), GString("x"));
    // Still unreadable: no copy can be made, so nothing is written.
    EXPECT_THROW(module.FlushPrefs(), GException);
    // The change stays pending after the failed flush.
    EXPECT_TRUE(module.IsDirty());
    GPrefFileModule late(Path(file), UTF16());
    // A second module opened while the lock is held is kept as well.
    ASSERT_TRUE(late.IsFileKept());

    child.Kill(SIGTERM);
    child.Wait();
    // The locked file keeps its bytes, and no copy was made.
    EXPECT_EQ(bytes, Contents(file));
    EXPECT_FALSE(testsupport::Exists(file + ".damaged"));

    // Once it can be read, a module that could not read it copies it aside
    // and saves again.
    late.Set(Key("Late"), Key("k"), GString("v"));
    late.FlushPrefs();
    EXPECT_EQ(bytes, Contents(file + ".damaged"));
    // The file now holds only Late, since the table this module read was empty.
    EXPECT_EQ((Table {{"Late", {{"k", u"v"}}}}), ToTable(GPrefFileModule(Path(file), UTF16())));
    ASSERT_TRUE(testsupport::WriteFile(file, bytes));
    // The lock is gone: a refresh reads the file, and the next flush writes.
    module.Refresh();
    EXPECT_FALSE(module.IsFileKept());
    module.Set(Key("General"), Key("Other"), GString("x"));
    module.FlushPrefs();
    EXPECT_EQ((Table {{"General", {{"UnitV3", u"pt"}, {"Other", u"x"}}}}),
        ToTable(GPrefFileModule(Path(file), UTF16())));
}

TEST_F(PrefFileTest, ARelativePathFailsOnlyWhenReadAgain)
{
    // A relative path: construction gives an empty table and does not throw.
    GPrefFileModule module(GPathName("relative/Test.uprefs"), UTF16());
    EXPECT_EQ(Table {}, ToTable(module));
    // Reading again throws.
    EXPECT_THROW(module.Refresh(), GException);
}

TEST_F(PrefFileTest, AWriterKilledMidWriteLeavesTheOldFileOrTheNewOneWhole)
{
    const std::string file = P("Crash.uprefs");
    const int keys = 1000;
    // Checks that the file reads whole with all the keys, every value starting with the same
    // character as k0's, so a file mixing two writes fails; zero accepts any first character.
    auto expectWhole = [&](char16_t expectedMark) {
        GPrefFileModule module(Path(file), UTF16());
        ASSERT_FALSE(module.IsFileKept());
        const Table table = ToTable(module);
        ASSERT_EQ(1u, table.size());
        const auto& group = table.at("G");
        ASSERT_EQ(size_t(keys), group.size());
        const char16_t mark = group.at("k0")[0];
        if (expectedMark != 0) {
            EXPECT_EQ(expectedMark, mark);
        }
        for (const auto& pair : group)
            ASSERT_EQ(mark, pair.second[0]) << pair.first;
    };
    // Killed from outside, wherever the writer happens to be.
    for (int attempt = 0; attempt < 3; ++attempt) {
        testsupport::ChildProcess child(
            testsupport::HelperPath("PrefWriterHelper"), {"write", file, std::to_string(keys)});
        // Generous timeouts, as a thousand keys per write can be slow on a loaded machine.
        ASSERT_TRUE(child.WaitForReady(60000));
        for (int i = 0; i <= attempt; ++i)
            ASSERT_TRUE(child.WaitForLine("WROTE", 60000));
        child.Kill(SIGKILL);
        child.Wait();
        expectWhole(0);
    }
    // Dying with half of the new text written: the old file stays.
    GPrefFileModule before(Path(file), UTF16());
    // The table as it stands before the dying writer starts, to compare with afterwards.
    const Table old = ToTable(before);
    testsupport::ChildProcess child(
        testsupport::HelperPath("PrefWriterHelper"), {"die", file, std::to_string(keys)});
    ASSERT_TRUE(child.WaitForReady(60000));
    // The helper kills itself mid-write; 128 plus the signal number is how the child's death by
    // that signal is reported.
    EXPECT_EQ(128 + SIGKILL, child.Wait(60000));
    // The first character the old values had must still be the one in the file.
    expectWhole(old.at("G").at("k0")[0]);
    EXPECT_EQ(old, ToTable(GPrefFileModule(Path(file), UTF16())));
}

} // namespace

namespace {

// The value of key "k" of group "G", as the writer helper sets it.
std::string HelperValue(const std::string& file)
{
    // Opens the file with a null encoding, so the reader goes by the mark.
    GPrefFileModule module(GPathName(file.c_str()), nullptr);
    return teststreams::ToString(module.Get(GBuffer("G"), GBuffer("k")).GetBuffer(UTF8()));
}

} // namespace

// A writer in a pid namespace of its own (a sandbox that shares the folder)
// has a process id that names no process here, or another one. A second
// writer replacing the same file meanwhile leaves its temporary file alone,
// and both commit; a temporary file whose writer was killed goes with the
// next write.
TEST_F(PrefFileTest, AWriterWhosePidMeansNothingHereKeepsItsTemporaryFile)
{
    // A new pid namespace with its own /proc, killed with unshare; without root the user is mapped
    // to root so ns_last_pid can be written.
    std::vector<std::string> unshare = {"--pid", "--fork", "--kill-child", "--mount-proc"};
    if (::geteuid() != 0)
        unshare.insert(unshare.begin(), "--map-root-user");
    std::string output;
    {
        // The namespace's next process id is chosen through ns_last_pid.
        std::vector<std::string> probe = unshare;
        // Setting ns_last_pid needs that namespace and write access to it; where either is lacking
        // the test is skipped.
        probe.insert(probe.end(), {"/bin/sh", "-c", "echo 300 > /proc/sys/kernel/ns_last_pid"});
        if (testsupport::RunToEnd("/usr/bin/unshare", probe, output) != 0)
            GTEST_SKIP() << "no pid namespace of its own with a chosen process id here: " << output;
    }
    const std::string folder = P("shared");
    const std::string file = folder + "/Shared.uprefs";
    const std::string helper = testsupport::HelperPath("PrefWriterHelper");
    const struct {
        const char* what;
        const char* answer;
    } cases[] = {{"the slow writer commits", "commit"}, {"the slow writer is killed", "die"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A process id that was in use here a moment ago and is free now: it
        // comes round again only after all the others.
        ASSERT_EQ(0, testsupport::RunToEnd("/bin/sh", {"-c", "echo $$"}, output)) << output;
        // The number to be given to the slow writer inside the namespace.
        const long pid = std::stol(output);
        std::vector<std::string> args = unshare;
        // Setting ns_last_pid to one less than pid makes the next process there get pid; $0 is the
        // helper, $1 the pid, $2 the file.
        args.insert(args.end(),
            {"/bin/sh", "-c", "echo $(($1 - 1)) > /proc/sys/kernel/ns_last_pid && \"$0\" hold \"$2\" held", helper,
                std::to_string(pid), file});
        testsupport::ChildProcess slow("/usr/bin/unshare", args);
        std::string line;
        // The slow writer prints WRITING, its pid and its temporary file's path, then waits for an
        // answer.
        ASSERT_TRUE(slow.ReadLine(line, 60000));
        std::istringstream fields(line);
        std::string word;
        long writer = 0;
        std::string temp;
        // The pid is read as a number and the rest of the line, which may hold spaces, as the
        // path.
        fields >> word >> writer;
        std::getline(fields >> std::ws, temp);
        ASSERT_EQ("WRITING", word) << line;
        ASSERT_EQ(pid, writer) << line;
        // kill with signal 0 fails with ESRCH: from here the writer's pid looks like a dead
        // process.
        ASSERT_NE(0, ::kill(pid, 0)) << "the writer's process id names a process here";
        ASSERT_EQ(ESRCH, errno);
        ASSERT_TRUE(testsupport::Exists(temp)) << temp;

        // A second writer commits meanwhile and must leave the slow writer's temporary file where
        // it is.
        ASSERT_EQ(0, testsupport::RunToEnd(helper, {"set", file, "second"}, output)) << output;
        EXPECT_NE(std::string::npos, output.find("COMMITTED")) << output;
        EXPECT_TRUE(testsupport::Exists(temp)) << temp;
        EXPECT_EQ("second", HelperValue(file));

        ASSERT_TRUE(slow.WriteLine(c.answer));
        // Told to commit, the slow writer replaces the file with its own value after the second
        // writer's.
        if (std::string(c.answer) == "commit") {
            ASSERT_TRUE(slow.ReadLine(line, 60000));
            EXPECT_EQ("COMMITTED", line);
            EXPECT_EQ(0, slow.Wait(60000));
            EXPECT_EQ("held", HelperValue(file));
        } else {
            EXPECT_EQ(128 + SIGKILL, slow.Wait(60000));
            // A killed writer leaves its temporary file behind until the next write.
            EXPECT_TRUE(testsupport::Exists(temp)) << temp;
            EXPECT_EQ("second", HelperValue(file));
            // The next write removes the dead writer's temporary file.
            ASSERT_EQ(0, testsupport::RunToEnd(helper, {"set", file, "third"}, output)) << output;
            EXPECT_EQ("third", HelperValue(file));
        }
        // Both cases end with nothing beside the file.
        EXPECT_EQ(std::vector<std::string> {}, Leftovers(folder, {"Shared.uprefs"}));
    }
}

// Two writers replacing the same file over and over: each one's removal of
// stale temporary files meets the other's new temporary file, sometimes in
// the moment between its creation and its lock. A writer whose file was
// taken there makes another; no flush fails, and nothing is left over.
TEST_F(PrefFileTest, TwoWritersOfOneFileNeverTakeEachOthersTemporaryFile)
{
    const std::string folder = P("shared");
    const std::string file = folder + "/Busy.uprefs";
    const int count = 1000;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> writers;
    // Both writers start at once and flush the same file a thousand times each.
    for (int writer = 0; writer < 2; ++writer)
        writers.emplace_back(new testsupport::ChildProcess(
            testsupport::HelperPath("PrefWriterHelper"), {"flush", file, std::to_string(count)}));
    for (const auto& writer : writers) {
        std::string line;
        // Long timeouts, since two thousand replacements of one file can take a while.
        ASSERT_TRUE(writer->ReadLine(line, 300000));
        EXPECT_EQ("FLUSHED " + std::to_string(count), line);
        EXPECT_EQ(0, writer->Wait(60000));
    }
    const std::string value = HelperValue(file);
    // The value must end with the last flush's number from one of the two writers.
    EXPECT_NE(std::string::npos, value.find("." + std::to_string(count - 1))) << value;
    // Neither writer left a temporary file.
    EXPECT_EQ(std::vector<std::string> {}, Leftovers(folder, {"Busy.uprefs"}));
}

// A writer that changes the file as it read it (PUNIXFileIdentity taken
// before the read) writes nothing once another process has put a file in
// its place, whether that process writes as we do or is python3 renaming a
// file of its own over it, and whether the file was there at the read or
// was made only meanwhile: the other process's file stays, the module stays
// dirty, no temporary file is left. Read again, the write goes through.
TEST_F(PrefFileTest, AWriteUnlessReplacedLeavesAFileAnotherProcessPutInPlaceSinceTheRead)
{
    const std::string folder = P("shared");
    const std::string file = folder + "/Unless.uprefs";
    // The script writes the text with Python's utf-16 codec, which puts a mark first, to a file of
    // its own and renames it over the target with os.replace.
    const std::string python = "import os, sys\n"
                               "text = '#BEGINPREFS\\r\\r\"G\"\\r#BEGINDICT\\r\"k\" \"' + sys.argv[2] + '\"\\r"
                               "#ENDDICT\\r\\r#ENDPREFS\\r'\n"
                               "open(sys.argv[1] + '.new', 'wb').write(text.encode('utf-16'))\n"
                               "os.replace(sys.argv[1] + '.new', sys.argv[1])\n";
    const struct {
        const char* what;
        bool there;
        bool byPython;
    } cases[] = {
        {"replaced by another writer of ours", true, false},
        {"replaced by python3", true, true},
        {"made by another writer of ours while missing", false, false},
        {"made by python3 while missing", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(file.c_str());
        // The file is written first only in the cases where it is there at the read.
        if (c.there) {
            GPrefFileModule first(Path(file), nullptr);
            first.Set(GBuffer("G"), GBuffer("k"), GString("first"));
            first.FlushPrefs();
        }
        // The identity is taken before the module reads, so anything put in place after it counts
        // as a replacement.
        PUNIXFileIdentity read;
        ASSERT_TRUE(read.Take(Path(file)));
        // With no file, the identity records that no file was named.
        EXPECT_EQ(c.there, read.NamesFile());
        GPrefFileModule module(Path(file), nullptr);
        module.Set(GBuffer("G"), GBuffer("k"), GString("mine"));

        std::string output;
        if (c.byPython) {
            ASSERT_EQ(0, testsupport::RunToEnd("/usr/bin/python3", {"-c", python, file, "theirs"}, output))
                << output;
        } else {
            ASSERT_EQ(0, testsupport::RunToEnd(testsupport::HelperPath("PrefWriterHelper"), {"set", file, "theirs"},
                             output))
                << output;
        }
        // The file now differs from the identity, so the write is refused.
        EXPECT_FALSE(module.WriteFileUnlessReplaced(read));
        // The refused write leaves the change pending, the other process's value in place, and no
        // temporary file.
        EXPECT_TRUE(module.IsDirty());
        EXPECT_EQ("theirs", HelperValue(file));
        EXPECT_EQ(std::vector<std::string> {}, Leftovers(folder, {"Unless.uprefs"}));

        // Taken again from the new file, the same module's write goes through.
        ASSERT_TRUE(read.Take(Path(file)));
        EXPECT_TRUE(module.WriteFileUnlessReplaced(read));
        EXPECT_FALSE(module.IsDirty());
        EXPECT_EQ("mine", HelperValue(file));
        EXPECT_EQ(std::vector<std::string> {}, Leftovers(folder, {"Unless.uprefs"}));
    }
    EXPECT_TRUE(sReports.empty());
}

// Writers without the file's lock (after their wait for it ran out) add
// keys to one file at the same moment, each write checked against the file
// it read and made again on the file as it is when another one replaced it
// meanwhile: every key of every writer is in the file at the end.
TEST_F(PrefFileTest, WritersThatCheckForReplacementLoseNoKeyOfEachOther)
{
    const std::string folder = P("shared");
    const std::string file = folder + "/Racing.uprefs";
    // Four writers, sixty keys each.
    const int writers = 4;
    const int count = 60;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (int writer = 0; writer < writers; ++writer)
        children.emplace_back(new testsupport::ChildProcess(testsupport::HelperPath("PrefWriterHelper"),
            {"add", file, "w" + std::to_string(writer), std::to_string(count)}));
    // All writers are first ready, then all told to go, so their writes overlap.
    for (const auto& child : children)
        ASSERT_TRUE(child->WaitForReady(60000));
    for (const auto& child : children)
        ASSERT_TRUE(child->WriteLine("go"));
    for (const auto& child : children) {
        std::string line;
        ASSERT_TRUE(child->ReadLine(line, 300000));
        EXPECT_EQ("ADDED " + std::to_string(count), line);
        EXPECT_EQ(0, child->Wait(60000));
    }
    GPrefFileModule module(Path(file), nullptr);
    std::vector<std::string> missing;
    for (int writer = 0; writer < writers; ++writer) {
        for (int i = 0; i < count; ++i) {
            // Keys are named "w<writer>-<number>"; any absent one is listed.
            const std::string key = "w" + std::to_string(writer) + "-" + std::to_string(i);
            if (!module.Has(GBuffer("G"), GBuffer(key.c_str())))
                missing.push_back(key);
        }
    }
    // All 240 keys are in the file.
    EXPECT_EQ(std::vector<std::string> {}, missing);
    EXPECT_EQ(std::vector<std::string> {}, Leftovers(folder, {"Racing.uprefs"}));
}

// The lock that writers checking for replacement hold across the check and
// the rename (the folder's flock, here held by util-linux's flock(1)) is
// held by a process that hangs, one that sleeps, or one that dies holding
// it: each write goes through, the first after one bounded wait at most,
// the later ones without waiting that long again until the lock is had.
TEST_F(PrefFileTest, AWriterHeldUpAtItsRenameWaitsOnceAtMost)
{
    const std::string folder = P("held");
    const std::string file = folder + "/Held.uprefs";
    // The folder must exist for flock to lock it.
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const struct {
        const char* what;
        int signal;
    } holders[] = {{"the holder hangs", SIGSTOP}, {"the holder sleeps", 0}, {"the holder dies holding", SIGKILL}};
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        // flock takes an exclusive lock on the folder and runs a shell that prints READY, then
        // waits for a line.
        testsupport::ChildProcess locker(
            "/usr/bin/flock", {"--exclusive", folder, "/bin/sh", "-c", "echo READY; read line"});
        ASSERT_TRUE(locker.WaitForReady());
        // Zero sends nothing, leaving the holder asleep in its read.
        if (holder.signal != 0)
            locker.Kill(holder.signal);
        // The module is made with the lock already held.
        GPrefFileModule module(Path(file), nullptr);
        // Each write takes the file's identity and sets a value; the write must go through and the
        // file must hold that value.
        const auto write = [&](const std::string& value) {
            PUNIXFileIdentity read;
            EXPECT_TRUE(read.Take(Path(file)));
            module.Set(GBuffer("G"), GBuffer("k"), GString(value.c_str()));
            EXPECT_TRUE(module.WriteFileUnlessReplaced(read));
            EXPECT_EQ(value, HelperValue(file));
        };
        // The first write is allowed at most one bounded wait for the lock.
        write("first");
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i)
            write("later" + std::to_string(i));
        // The three later writes together must take less than one such wait; when the holder was
        // killed the time is not checked.
        if (holder.signal != SIGKILL) {
            EXPECT_LT(std::chrono::steady_clock::now() - begin,
                std::chrono::milliseconds(PUNIXAtomicFile::cCommitLockMilliseconds));
        }
        // The holder is ended, so the lock can be had again.
        locker.Kill(SIGKILL);
        locker.Wait();
        // Had again: the next holder is waited for again.
        write("free");
    }
    // None of these writes raised a report.
    EXPECT_TRUE(sReports.empty());
}
