// The string-file writer: the pool's tables written as string files and read
// back by the string-file reader in several languages and encodings, the
// files' names and bytes, the switch file beside the host application, the
// run folder's name, and language codes that would leave the output folder.
#include "GDateTime.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GMacRomanEncoding.h"
#include "GMemoryInStream.h"
#include "GPrefFileModule.h"
#include "GProcessInfo.h"
#include "GShiftJISEncoding.h"
#include "GStringFileReader.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GStringPoolTable.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "PMacXProcessInfo.h"

#include "EncodingsEnvironment.h"
#include "PathProbes.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Text from UTF-8 bytes, kept in `encoding` as a table of that encoding
// would keep it.
GString Text(const char* utf8, const GEncoding* encoding)
{
    // With no encoding the Unicode text is returned as is; otherwise it is rebuilt from its bytes
    // in that encoding, so a comparison sees what a table of that encoding holds rather than the
    // UTF-8 source.
    const GString unicode(utf8, GUTF8Encoding::GetInstance());
    if (encoding == nullptr)
        return unicode;
    return GString(unicode.GetBuffer(encoding), encoding, true);
}

using testsupport::ListFolder;

// One entry to put into the pool: the table's language code, the numeric id, the text as UTF-8,
// and the encoding the table keeps it in (null for none).
struct Record {
    const char* language;
    int id;
    const char* utf8;
    const GEncoding* encoding;
};

// Each test starts from a fresh pool and an empty product prefix. TearDown clears the prefix again
// before finalizing the pool, so a test that sets one, such as "CSP", cannot change the file names
// of later tests.
class StringFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GStringPool::Initialize();
        fOut = fSandbox.Path("out");
        GStringPoolSupport::SetProductPrefix(GString());
    }

    void TearDown() override
    {
        GStringPoolSupport::SetProductPrefix(GString());
        GStringPool::Finalize();
    }

    void Add(const Record& record)
    {
        // GetTable makes the language's table on first use. SetString stores the text under the id
        // together with its encoding, and the writer later groups entries by that encoding.
        GStringPool::GetTable(GString(record.language))
            ->SetString(record.id, Text(record.utf8, record.encoding), record.encoding);
    }

    // Empties the pool, then reads every file of the folder back into it.
    void ReadBack(const std::string& folder)
    {
        // Restarting the pool drops the texts that were added before writing. Without this,
        // GetString would still answer from memory and the read-back would prove nothing about the
        // files.
        GStringPool::Finalize();
        GStringPool::Initialize();
        for (const std::string& name : ListFolder(folder)) {
            const std::string bytes = testsupport::ReadFile(folder + "/" + name);
            const GBuffer buffer(
                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            GMemoryInStream data(buffer);
            // The reader is given the file's path but parses the in-memory copy of its bytes.
            GStringFileReader reader(GPathName(GString((folder + "/" + name).c_str())));
            reader.ParseStringStream(data);
        }
    }

    testsupport::Sandbox fSandbox;
    std::string fOut;
};

const GEncoding* WinAnsi()
{
    return GWinAnsiEncoding::GetInstance();
}
const GEncoding* MacRoman()
{
    return GMacRomanEncoding::GetInstance();
}
const GEncoding* UTF16()
{
    return GUnicodeEncoding::GetInstance();
}
const GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}
const GEncoding* ShiftJIS()
{
    return GShiftJISEncoding::GetInstance();
}

TEST_F(StringFileWriterTest, EveryTextReadsBackInEveryLanguageAndEncoding)
{
    // The records cover escapes (tab, CR, quote, backslash), non-ASCII text in each encoding, two
    // encodings in one language, a negative id, an empty text, and a table with no encoding.
    const Record records[] = {
        {"enUS", 100, "plain", WinAnsi()},
        {"enUS", 101, "caf\xC3\xA9 \xE2\x80\x94 tab\there, line\rend, \"quoted\" back\\slash", WinAnsi()},
        {"enUS", 7, "wide \xE2\x82\xAC", UTF16()},
        {"frFR", 5, "\xC3\xA9t\xC3\xA9 \xC5\x93uvre", MacRoman()},
        {"frFR", -3, "negative id", MacRoman()},
        {"deDE", 1,
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x80\x9Ezitiert\xE2\x80\x9C",
            UTF8()},
        {"jaJA", 2, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", ShiftJIS()},
        {"jaJA", 3, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", UTF16()},
        {"Neutral", 9, "no encoding \xCE\xA9", nullptr},
        {"Neutral", 10, "", nullptr},
    };
    for (const Record& record : records)
        Add(record);
    GStringPoolSupport::WriteStringFiles(GPathName(GString(fOut.c_str())));

    ReadBack(fOut);
    for (const Record& record : records) {
        SCOPED_TRACE(std::string(record.language) + " " + std::to_string(record.id));
        GString text;
        ASSERT_TRUE(GStringPool::GetString(GString(record.language), record.id, text));
        // Every text is compared against its plain Unicode form, so each encoding must survive
        // both the write and the read without loss.
        EXPECT_EQ(text, Text(record.utf8, nullptr));
    }
}

TEST_F(StringFileWriterTest, OneNumberedFilePerLanguageAndEncoding)
{
    GStringPoolSupport::SetProductPrefix(GString("CSP"));
    Add({"enUS", 40, "forty", WinAnsi()});
    Add({"enUS", 5, "five", WinAnsi()});
    Add({"enUS", 6, "six", UTF16()});
    GStringPoolSupport::WriteStringFiles(GPathName(GString(fOut.c_str())));

    const std::vector<std::string> expectedNames
        = {"CSP__StringFile_enUS_0.lng", "CSP__StringFile_enUS_1.lng"};
    // enUS holds texts in two encodings, so it gets two files. The names are the prefix,
    // "__StringFile_", the language, and an index that counts the language's encodings from 0.
    ASSERT_EQ(ListFolder(fOut), expectedNames);
    // Which encoding gets 0 depends on where the encodings lie in memory.
    std::string winAnsi = testsupport::ReadFile(fOut + "/" + expectedNames[0]);
    std::string unicode = testsupport::ReadFile(fOut + "/" + expectedNames[1]);
    // Only the Unicode file starts with the FF FE byte-order mark. If file 0 has it, the two
    // contents are swapped before checking.
    if (winAnsi.compare(0, 2, "\xFF\xFE") == 0)
        std::swap(winAnsi, unicode);

    // The header line is "StringTable", the language and the encoding's name. Entries come sorted
    // by id (5 before 40, although 40 was added first), each as tab, "String", tab, the id and a
    // comma, tab, and the quoted text. Every line ends in CR.
    EXPECT_EQ(winAnsi,
        "StringTable enUS WinAnsiEncoding\r"
        "\tString\t5,\t\"five\"\r"
        "\tString\t40,\t\"forty\"\r"
        "EndStringTable\r");
    std::string expectedUnicode = "\xFF\xFE";
    // The Unicode file has the same layout in little-endian UTF-16: the FF FE mark, then each
    // ASCII character followed by a zero byte.
    for (char c : std::string("StringTable enUS UnicodeEncoding\r\tString\t6,\t\"six\"\rEndStringTable\r"))
        expectedUnicode += std::string {c, '\0'};
    EXPECT_EQ(unicode, expectedUnicode);
}

// The list of available languages is cached once asked for; tables made
// after that are the pool's all the same.
TEST_F(StringFileWriterTest, TablesMadeAfterTheLanguagesWereListedAreWrittenToo)
{
    Add({"enUS", 1, "one", WinAnsi()});
    // Asking for the languages here caches a list that holds only enUS. The frFR and deDE tables
    // added after it must still be written.
    ASSERT_EQ(GStringPool::GetAvailableLanguages().GetCount(), 1);
    Add({"frFR", 2, "deux", WinAnsi()});
    Add({"deDE", 3, "drei", MacRoman()});
    GStringPoolSupport::WriteStringFiles(GPathName(GString(fOut.c_str())));

    EXPECT_EQ(ListFolder(fOut),
        (std::vector<std::string> {
            "__StringFile_deDE_0.lng", "__StringFile_enUS_0.lng", "__StringFile_frFR_0.lng"}));
    ReadBack(fOut);
    EXPECT_EQ(GStringPool::GetString(GString("frFR"), 2), GString("deux"));
    EXPECT_EQ(GStringPool::GetString(GString("deDE"), 3), GString("drei"));
}

TEST_F(StringFileWriterTest, EmptyTablesWriteNoFile)
{
    // GetTable alone makes an empty frFR table. A table with no strings produces no file.
    GStringPool::GetTable(GString("frFR"));
    GStringPoolSupport::WriteStringFiles(GPathName(GString(fOut.c_str())));
    EXPECT_TRUE(ListFolder(fOut).empty());
}

TEST_F(StringFileWriterTest, LanguageCodesNeverLeaveTheFolder)
{
    const struct {
        const char* code;
        bool safe;
    } cases[] = {
        {"enUS", true},
        {"Neutral", true},
        {"../evil", false},
        {"/abs", false},
        {"..", false},
        {".", false},
        {"a/b", false},
        {"a\\b", false},
        {"a b", false},
        {"a\tb", false},
        {"", false},
    };
    // Accepted codes here are plain letters. Codes with either slash, a bare "." or "..", a space
    // or a tab, and the empty code are refused.
    for (const auto& c : cases)
        EXPECT_EQ(GStringPoolSupport::IsSafeLanguageCode(GString(c.code)), c.safe) << c.code;

    // The output is two levels down. A code like "../evil" that escaped would land in "deep", and
    // the last check lists "deep" to see only "out".
    fOut = fSandbox.Path("deep/out");
    Add({"enUS", 1, "kept", WinAnsi()});
    Add({"../evil", 1, "hostile", WinAnsi()});
    Add({"/abs", 1, "hostile", WinAnsi()});
    // The hostile codes must make WriteStringFiles throw cInvalidLanguageID. Reaching the next
    // line means nothing was thrown.
    try {
        GStringPoolSupport::WriteStringFiles(GPathName(GString(fOut.c_str())));
        ADD_FAILURE() << "hostile codes were not reported";
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), GStringPoolSupport::cInvalidLanguageID);
    }
    // The safe language was written all the same; nothing else anywhere.
    EXPECT_EQ(ListFolder(fOut), std::vector<std::string> {"__StringFile_enUS_0.lng"});
    EXPECT_EQ(ListFolder(fSandbox.Path("deep")), std::vector<std::string> {"out"});
}

TEST_F(StringFileWriterTest, RunFolderNameCarriesTheUTCMomentAndProcess)
{
    // The expected name reads "strings from run", the run name, and "UTC_". Then come the first
    // three date fields zero-padded to two, two and four digits, an underscore, the hour and
    // minute as four digits with the seconds dropped, and the process number.
    const GDateTime moment(7, 3, 2026, 9, 5, 59, true);
    EXPECT_EQ(GStringPoolSupport::GetRunFolderName(GString("test"), moment, 4321),
        GString("strings from run test UTC_07032026_0905_4321"));
}

TEST_F(StringFileWriterTest, SortsByEncodingThenId)
{
    using Element = GStringPoolSupport::SortElement;
    // The sort compares encodings by address, so which one is lower is worked out with std::less
    // over the pointers instead of being assumed.
    const GEncoding* low = std::min(WinAnsi(), UTF16(), std::less<const GEncoding*>());
    const GEncoding* high = std::max(WinAnsi(), UTF16(), std::less<const GEncoding*>());
    // A lower encoding sorts first even with the larger id, and the reverse pair is not less.
    EXPECT_TRUE(
        GStringPoolSupport::CompareStringData(Element(low, 9, GString()), Element(high, 1, GString())));
    EXPECT_FALSE(
        GStringPoolSupport::CompareStringData(Element(high, 1, GString()), Element(low, 9, GString())));
    // Within one encoding the smaller id sorts first. An element is not less than an equal one, so
    // the order is strict.
    EXPECT_TRUE(GStringPoolSupport::CompareStringData(Element(low, 1, GString()), Element(low, 2, GString())));
    EXPECT_FALSE(
        GStringPoolSupport::CompareStringData(Element(low, 2, GString()), Element(low, 2, GString())));
}

// ---- The switch file ----

class StringFileSwitchTest : public StringFileWriterTest {
protected:
    void SetUp() override
    {
        StringFileWriterTest::SetUp();
        // The process-info instance installed here is removed again in TearDown. Special path -5
        // is dropped there too, so no host path reaches later tests.
        GProcessInfo::SetInstance(new PMacXProcessInfo);
    }
    void TearDown() override
    {
        GFileSystem::RemoveSpecialPath(-5);
        GProcessInfo::SetInstance(nullptr);
        StringFileWriterTest::TearDown();
    }

    void SetHost(const std::string& relative)
    {
        // Registers the sandbox path as special path -5, which these tests treat as the host
        // application's location.
        GFileSystem::AddSpecialPath(-5, GPathName(GString(fSandbox.Path(relative).c_str())));
    }
};

TEST_F(StringFileSwitchTest, TheSwitchFileLiesBesideTheBundle)
{
    const struct {
        const char* host;
        const char* folder;
    } cases[] = {
        {"Apps/Host.app/Contents/MacOS/Host", "Apps"},
        {"Apps/Host.app", "Apps"},
        {"bin/host", "bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        SetHost(c.host);
        GPathName prefs;
        // With no switch file the answer is false, but prefs is still filled with where the file
        // would be. For a bundle path ("Host.app" or inside it) that is the folder holding the
        // .app; for a plain executable it is the executable's own folder.
        EXPECT_FALSE(GStringPoolSupport::NeedToWriteStringFiles(prefs));
        const std::string expected = fSandbox.Path(c.folder) + "/BrevaneStringFiles.prefs";
        EXPECT_EQ(prefs.GetCrossPlatformString(), GString(expected.c_str()));
        // EEXIST is accepted because the first two cases share the "Apps" folder.
        ASSERT_EQ(::mkdir(fSandbox.Path(c.folder).c_str(), 0755) == 0 || errno == EEXIST, true);
        ASSERT_TRUE(testsupport::WriteFile(expected, ""));
        EXPECT_TRUE(GStringPoolSupport::NeedToWriteStringFiles(prefs));
        ::unlink(expected.c_str());
    }
}

TEST_F(StringFileSwitchTest, ARunWritesBelowTheOutputFolder)
{
    ASSERT_EQ(::mkdir(fSandbox.Path("Apps").c_str(), 0755), 0);
    SetHost("Apps/Host.app/Contents/MacOS/Host");
    Add({"enUS", 1, "one", WinAnsi()});

    // Without the switch file nothing happens.
    GStringPoolSupport::WriteStringFiles(GString("test"));
    // Without the switch file no output folder and no run folder appear.
    EXPECT_EQ(ListFolder(fSandbox.Path("Apps")), std::vector<std::string> {});

    // An empty switch file: the output goes beside it, and it learns where.
    const std::string prefsPath = fSandbox.Path("Apps/BrevaneStringFiles.prefs");
    ASSERT_TRUE(testsupport::WriteFile(prefsPath, ""));
    // With an empty switch file the output goes under "StringFiles" beside it, one folder per run,
    // and the chosen folder is written back under General/OutputFolder.
    GStringPoolSupport::WriteStringFiles(GString("test"));
    {
        // Scoped so this reader of the switch file is gone before the file is changed below.
        GPrefFileModule prefs(GPathName(GString(prefsPath.c_str())), UTF16());
        EXPECT_EQ(
            prefs.Get(GBuffer("General"), GBuffer("OutputFolder")), GString(fSandbox.Path("Apps").c_str()));
    }
    const std::vector<std::string> runs = ListFolder(fSandbox.Path("Apps/StringFiles"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rfind("strings from run test UTC_", 0), 0u) << runs[0];
    // The run folder's name ends with the current process id.
    EXPECT_EQ(runs[0].substr(runs[0].size() - std::to_string(::getpid()).size()), std::to_string(::getpid()));
    EXPECT_EQ(ListFolder(fSandbox.Path("Apps/StringFiles/" + runs[0])),
        std::vector<std::string> {"__StringFile_enUS_0.lng"});

    // A named output folder.
    {
        GPrefFileModule prefs(GPathName(GString(prefsPath.c_str())), UTF16());
        // Naming another OutputFolder moves the next run under that folder's "StringFiles".
        // FlushPrefs saves the value before the block ends.
        prefs.Set(GBuffer("General"), GBuffer("OutputFolder"), GString(fSandbox.Path("elsewhere").c_str()));
        prefs.FlushPrefs();
    }
    GStringPoolSupport::WriteStringFiles(GString("again"));
    EXPECT_EQ(ListFolder(fSandbox.Path("elsewhere/StringFiles")).size(), 1u);
}

} // namespace
