/*
 * Tests GLanguageInfoCache, which parses string files into language descriptors (path, language
 * ID, Roman-script and Japanese-script names) and answers lookups by ID or by name. SetUp starts a
 * fresh string pool and sets the platform language list before any cache is built. TearDown clears
 * the shared instance before finalizing the pool. String files are written on demand by StringFile
 * and fed to a cache through AddLanguageInfo. A cache can also be filled from, and saved to, a
 * cache file set with SetCacheFile. Name lookups follow the script chosen from the language list
 * or set with SetLanguageScript, and fall back to the string pool for IDs without a descriptor.
 */
#include "GDict.h"
#include "GException.h"
#include "GLanguageInfoCache.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GUTF8Encoding.h"
#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Converts to UTF-8 so expectations can be written as plain std::string literals, including the
// escaped Japanese names.
std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

// The reverse of UTF8, used where a Japanese name must be passed into the cache as a GString.
GString FromUTF8(const std::string& text)
{
    return GString(text.c_str(), GUTF8Encoding::GetInstance());
}

// "ドイツ語", "英語", "フランス語"
const char* const cGermanJapanese = "\xE3\x83\x89\xE3\x82\xA4\xE3\x83\x84\xE8\xAA\x9E";
// Only the English file of the round-trip test carries this name.
const char* const cEnglishJapanese = "\xE8\x8B\xB1\xE8\xAA\x9E";

// A sandbox with a fresh string pool, the language list given to the
// platform, and string files written on demand.
class LanguageCacheTest : public testsupport::SandboxTest {
protected:
    // The language list is set before any cache exists, because a cache reads it when constructed
    // to choose its script (see TheScriptIsChosenFromTheUserInterfaceLanguage).
    void SetUp() override
    {
        fSandbox.SetEnv("OSTREL_LANGUAGES", "en-US");
        // A fresh pool per test, so pool data added by one test (AddStringPoolData) cannot answer
        // lookups in the next.
        GStringPool::Initialize();
    }
    void TearDown() override
    {
        // The shared instance is dropped before the pool is finalized; replacing the instance also
        // writes its cache file, as TheCacheFileRoundTrips checks.
        GLanguageInfoCache::SetInstance(nullptr);
        GStringPool::Finalize();
    }

    // A string file of one language; empty names are left out.
    GPathName StringFile(const std::string& name, const std::string& language, const std::string& roman,
        const std::string& japanese)
    {
        // The header gives the language ID and the encoding. Entry 921032 holds the Roman-script
        // name and 921033 the Japanese one, which are the values the tests read back through the
        // descriptor.
        std::string text = "StringTable " + language + " UTF8Encoding\n";
        if (!roman.empty())
            text += "String 921032, \"" + roman + "\"\n";
        if (!japanese.empty())
            text += "String 921033, \"" + japanese + "\"\n";
        // An unrelated entry, so the table holds more than the two name entries and those must be
        // picked out by ID.
        text += "String 1, \"other text\"\nEndStringTable\n";
        const std::string path = fSandbox.Path(name);
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value; a failed write still fails the test, and the later parse then fails as
        // well.
        EXPECT_TRUE(testsupport::WriteFile(path, text));
        return GPathName(path.c_str());
    }

    // Builds a sandbox path without writing anything, for files that must not exist or that the
    // cache itself writes.
    GPathName Path(const std::string& name) { return GPathName(fSandbox.Path(name).c_str()); }
};

// GetLanguageInfoFromFile parses a single file without any cache object, and the descriptor keeps
// the exact path it was given.
TEST_F(LanguageCacheTest, DescriptorsComeFromTheStringFile)
{
    const GPathName german = StringFile("German.lng", "deDE", "German", cGermanJapanese);
    const GLanguageInfo info = GLanguageInfoCache::GetLanguageInfoFromFile(german);
    EXPECT_EQ(info.GetPathName(), german);
    EXPECT_EQ(UTF8(info.GetLanguageID()), "deDE");
    EXPECT_EQ(UTF8(info.GetLanguageNameRomanScript()), "German");
    EXPECT_EQ(UTF8(info.GetLanguageNameJapaneseScript()), cGermanJapanese);

    // A name the file lacks stays empty.
    const GLanguageInfo french
        = GLanguageInfoCache::GetLanguageInfoFromFile(StringFile("French.lng", "frFR", "French", ""));
    EXPECT_EQ(UTF8(french.GetLanguageNameRomanScript()), "French");
    EXPECT_TRUE(french.GetLanguageNameJapaneseScript().IsEmpty());

    // Descriptors are values.
    GLanguageInfo copy = info;
    // copy began as a copy of info, so checking info after this assignment shows the two share no
    // state.
    copy = french;
    EXPECT_EQ(UTF8(copy.GetLanguageID()), "frFR");
    EXPECT_EQ(UTF8(info.GetLanguageID()), "deDE");
}

// The cache keys files by path, ignoring case. The file is rewritten with the Roman name
// "Deutsch", which a second parse would pick up. Yet both the original path and the upper-case one
// return the first descriptor, which still reads "German", and the count stays 1.
TEST_F(LanguageCacheTest, EachFileIsParsedOnceWhateverTheCaseOfItsPath)
{
    GLanguageInfoCache cache;
    const GPathName german = StringFile("German.lng", "deDE", "German", cGermanJapanese);
    const GLanguageInfo* first = cache.AddLanguageInfo(german);
    ASSERT_NE(first, nullptr);

    // A second parse would see the new name.
    StringFile("German.lng", "deDE", "Deutsch", cGermanJapanese);
    EXPECT_EQ(cache.AddLanguageInfo(german), first);
    EXPECT_EQ(cache.AddLanguageInfo(Path("GERMAN.LNG")), first);
    EXPECT_EQ(UTF8(first->GetLanguageNameRomanScript()), "German");
    EXPECT_EQ(cache.GetCount(), 1);
}

// The pointers returned by all 40 adds are kept and must still match GetInfo afterwards, so the
// cache must not move descriptors as it grows.
TEST_F(LanguageCacheTest, DescriptorsKeepTheirPlaceAsTheCacheGrows)
{
    GLanguageInfoCache cache;
    std::vector<const GLanguageInfo*> infos;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Lang" + std::to_string(i) + ".lng";
        infos.push_back(cache.AddLanguageInfo(StringFile(name, "x" + std::to_string(i), "Name", "")));
    }
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(UTF8(infos[static_cast<size_t>(i)]->GetLanguageID()), "x" + std::to_string(i));
        EXPECT_EQ(&cache.GetInfo(i), infos[static_cast<size_t>(i)]);
    }
}

// A missing file makes the parse throw, and no half-built entry is left behind: the count stays 0.
TEST_F(LanguageCacheTest, AStringFileThatCannotBeReadAddsNothing)
{
    GLanguageInfoCache cache;
    EXPECT_ANY_THROW(cache.AddLanguageInfo(Path("missing.lng")));
    EXPECT_EQ(cache.GetCount(), 0);
}

// The script follows the first entry of the list: Japanese when the list starts with ja-JP, Roman
// when another language comes first, even if ja-JP follows. Each temporary cache reads the
// variable when it is constructed.
TEST_F(LanguageCacheTest, TheScriptIsChosenFromTheUserInterfaceLanguage)
{
    fSandbox.SetEnv("OSTREL_LANGUAGES", "ja-JP,en");
    EXPECT_EQ(GLanguageInfoCache().GetLanguageScript(), GLanguageInfoCache::cJapaneseScript);
    fSandbox.SetEnv("OSTREL_LANGUAGES", "de-DE,ja-JP");
    EXPECT_EQ(GLanguageInfoCache().GetLanguageScript(), GLanguageInfoCache::cRomanScript);
}

TEST_F(LanguageCacheTest, NamesAreLookedUpInTheCurrentScript)
{
    GLanguageInfoCache cache;
    cache.AddLanguageInfo(StringFile("German.lng", "deDE", "German", cGermanJapanese));
    cache.AddLanguageInfo(StringFile("French.lng", "frFR", "French", ""));
    const GString romanName("German");
    const GString japaneseName = FromUTF8(cGermanJapanese);

    struct Row {
        GLanguageInfoCache::LanguageScript script;
        const GString& name;
        const char* expectedID;
    };
    // Each row gives the script to switch to, the name to look up, and the ID that both
    // GetLanguageInfoFromName and GetLanguageID must return; an empty ID means no match. A name
    // only matches the names of the current script.
    const std::vector<Row> rows = {
        {GLanguageInfoCache::cRomanScript, romanName, "deDE"},
        {GLanguageInfoCache::cRomanScript, japaneseName, ""},
        {GLanguageInfoCache::cJapaneseScript, japaneseName, "deDE"},
        {GLanguageInfoCache::cJapaneseScript, romanName, ""},
        // French has no Japanese name: an empty text finds nothing.
        {GLanguageInfoCache::cJapaneseScript, GString::cEmptyString, ""},
        {GLanguageInfoCache::cRomanScript, GString::cEmptyString, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(UTF8(row.name) + " in script " + std::to_string(row.script));
        cache.SetLanguageScript(row.script);
        const GLanguageInfo* info = cache.GetLanguageInfoFromName(row.name);
        EXPECT_EQ(info == nullptr ? std::string() : UTF8(info->GetLanguageID()), row.expectedID);
        // Starting from "stale" checks that GetLanguageID clears its output on a miss instead of
        // leaving the old text.
        GString id("stale");
        cache.GetLanguageID(row.name, id);
        EXPECT_EQ(UTF8(id), row.expectedID);
    }

    // GetLanguageName returns false and leaves the output empty in two cases: the descriptor has
    // no name in the current script (French in Japanese), or there is neither a descriptor nor
    // pool data for the ID (itIT).
    GString name("stale");
    cache.SetLanguageScript(GLanguageInfoCache::cRomanScript);
    EXPECT_TRUE(cache.GetLanguageName(GString("deDE"), name));
    EXPECT_EQ(UTF8(name), "German");
    cache.SetLanguageScript(GLanguageInfoCache::cJapaneseScript);
    EXPECT_TRUE(cache.GetLanguageName(GString("deDE"), name));
    EXPECT_EQ(UTF8(name), cGermanJapanese);
    EXPECT_FALSE(cache.GetLanguageName(GString("frFR"), name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(cache.GetLanguageName(GString("itIT"), name));
    EXPECT_TRUE(name.IsEmpty());

    // The script is Japanese at this point, so this shows that the script-specific getters ignore
    // the current script.
    EXPECT_EQ(UTF8(cache.GetLanguageNameRomanScript(GString("frFR"))), "French");
    EXPECT_EQ(UTF8(cache.GetLanguageNameJapaneseScript(GString("deDE"))), cGermanJapanese);
    EXPECT_EQ(cache.GetLanguageInfoFromID(GString("itIT")), nullptr);
}

// There is no descriptor for enUS here, so names come from pool data registered under that
// language, at the same IDs 921032 and 921033 that the string files use.
TEST_F(LanguageCacheTest, NamesWithoutDescriptorComeFromThePool)
{
    const GStringPoolDataStruct english[] = {
        {921032, "English"},
        {921033, ""},
    };
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", english, 1, false);
    GLanguageInfoCache cache;
    cache.SetLanguageScript(GLanguageInfoCache::cRomanScript);

    EXPECT_EQ(UTF8(cache.GetLanguageNameRomanScript(GString("enUS"))), "English");
    EXPECT_TRUE(cache.GetLanguageNameJapaneseScript(GString("enUS")).IsEmpty());
    EXPECT_TRUE(cache.GetLanguageNameRomanScript(GString("itIT")).IsEmpty());

    GString name;
    EXPECT_TRUE(cache.GetLanguageName(GString("enUS"), name));
    EXPECT_EQ(UTF8(name), "English");

    GString id;
    cache.GetLanguageID(GString("English"), id);
    EXPECT_EQ(UTF8(id), "enUS");
    // Lookup of an ID by name is case-sensitive: "english" finds nothing.
    cache.GetLanguageID(GString("english"), id);
    EXPECT_TRUE(id.IsEmpty());
    // English has no Japanese name in the pool: no text stands for it.
    cache.SetLanguageScript(GLanguageInfoCache::cJapaneseScript);
    cache.GetLanguageID(GString::cEmptyString, id);
    EXPECT_TRUE(id.IsEmpty());
    // In the Japanese script, the Roman name stops matching as well.
    cache.GetLanguageID(GString("English"), id);
    EXPECT_TRUE(id.IsEmpty());
}

// The cache file is written when SetInstance replaces the live cache. A new cache reads it back
// through SetCacheFile, with the descriptors in the order they were added and without needing the
// string files.
TEST_F(LanguageCacheTest, TheCacheFileRoundTrips)
{
    const GPathName cacheFile = Path("cache/Languages.cache");
    std::vector<GPathName> files = {
        StringFile("German.lng", "deDE", "German", cGermanJapanese),
        StringFile("English.lng", "enUS", "English", cEnglishJapanese),
        // Quotes in string files are escaped.
        StringFile("with \"quotes\" and blanks.lng", "frFR", "French \\\"fr\\\"", ""),
    };
    {
        auto* cache = new GLanguageInfoCache;
        cache->SetCacheFile(cacheFile);
        for (const GPathName& file : files)
            cache->AddLanguageInfo(file);
        GLanguageInfoCache::SetInstance(cache);
        // Setting the live cache again keeps it.
        GLanguageInfoCache::SetInstance(cache);
        EXPECT_EQ(GLanguageInfoCache::GetInstance(), cache);
        // Replacing it writes its file.
        GLanguageInfoCache::SetInstance(nullptr);
        EXPECT_EQ(GLanguageInfoCache::GetInstance(), nullptr);
    }

    // The file starts with the UTF-16 little-endian byte order mark FF FE, and its lines end in a
    // carriage return (CR followed by a zero high byte) with no line feeds.
    const std::string bytes = testsupport::ReadFile(fSandbox.Path("cache/Languages.cache"));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    EXPECT_NE(bytes.find(std::string("\r\0", 2)), std::string::npos);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);

    // Read without parsing the string files again: they are gone.
    for (const char* name : {"German.lng", "English.lng", "with \"quotes\" and blanks.lng"})
        std::remove(fSandbox.Path(name).c_str());
    // SetCacheFile reads the file at once: the count is already 3 before any AddLanguageInfo call.
    GLanguageInfoCache reread;
    reread.SetCacheFile(cacheFile);
    ASSERT_EQ(reread.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reread.GetInfo(i).GetPathName(), files[static_cast<size_t>(i)]);
        // The paths are also compared through GetCrossPlatformString, so the name with quotes and
        // blanks must come back character for character.
        EXPECT_EQ(UTF8(reread.GetInfo(i).GetPathName().GetCrossPlatformString()),
            UTF8(files[static_cast<size_t>(i)].GetCrossPlatformString()));
    }
    EXPECT_EQ(UTF8(reread.GetInfo(0).GetLanguageID()), "deDE");
    EXPECT_EQ(UTF8(reread.GetInfo(0).GetLanguageNameJapaneseScript()), cGermanJapanese);
    EXPECT_EQ(UTF8(reread.GetInfo(1).GetLanguageNameRomanScript()), "English");
    EXPECT_EQ(UTF8(reread.GetInfo(2).GetLanguageNameRomanScript()), "French \"fr\"");
    EXPECT_TRUE(reread.GetInfo(2).GetLanguageNameJapaneseScript().IsEmpty());
    // The known files are not parsed again.
    EXPECT_EQ(reread.AddLanguageInfo(files[1]), &reread.GetInfo(1));
}

// Each #BEGINDICT to #ENDDICT block holds one descriptor's four keys, in any order. The first
// block lacks LanguageNameJapaneseScript and is skipped. The line that is not a block ends the
// reading, so the itIT block after it is never read. A path in colon form comes back as "/b.lng".
TEST_F(LanguageCacheTest, IncompleteBlocksAreSkippedAndABrokenOneEndsTheReading)
{
    const std::string cacheText = "#BEGINDICT\r"
                                  "\"PathName\" \"Macintosh HD:a.lng\"\r"
                                  "\"LanguageID\" \"deDE\"\r"
                                  "\"LanguageNameRomanScript\" \"German\"\r"
                                  "#ENDDICT\r"
                                  "#BEGINDICT\r"
                                  "\"LanguageNameJapaneseScript\" \"\"\r"
                                  "\"LanguageNameRomanScript\" \"French\"\r"
                                  "\"LanguageID\" \"frFR\"\r"
                                  "\"PathName\" \"Macintosh HD:b.lng\"\r"
                                  "#ENDDICT\r"
                                  "not a block\r"
                                  "#BEGINDICT\r"
                                  "\"PathName\" \"Macintosh HD:c.lng\"\r"
                                  "\"LanguageID\" \"itIT\"\r"
                                  "\"LanguageNameRomanScript\" \"Italian\"\r"
                                  "\"LanguageNameJapaneseScript\" \"\"\r"
                                  "#ENDDICT\r";
    ASSERT_TRUE(testsupport::WriteFile(fSandbox.Path("old.cache"), cacheText));
    GLanguageInfoCache cache;
    cache.SetCacheFile(Path("old.cache"));
    ASSERT_EQ(cache.GetCount(), 1);
    EXPECT_EQ(UTF8(cache.GetInfo(0).GetLanguageID()), "frFR");
    EXPECT_EQ(UTF8(cache.GetInfo(0).GetPathName().GetCrossPlatformString()), "/b.lng");

    // Read twice, the blocks are listed twice.
    cache.ReadCacheFile();
    EXPECT_EQ(cache.GetCount(), 2);

    GDict<GString, GString> params;
    params.Put(GString("PathName"), GString("Macintosh HD:d.lng"));
    params.Put(GString("LanguageID"), GString("esES"));
    params.Put(GString("LanguageNameRomanScript"), GString("Spanish"));
    // AddInfoFromParams takes the same keys as a block and also needs all four. The first call
    // lacks the Japanese name and adds nothing; the second call, with an empty Japanese name, adds
    // esES.
    cache.AddInfoFromParams(params);
    EXPECT_EQ(cache.GetCount(), 2);
    params.Put(GString("LanguageNameJapaneseScript"), GString(""));
    cache.AddInfoFromParams(params);
    EXPECT_EQ(cache.GetCount(), 3);
}

// Pointing the cache at a file that does not exist reads nothing and keeps the entry already
// added. An empty path then unsets the cache file, so destroying the cache writes no file.
TEST_F(LanguageCacheTest, NoCacheFileMeansNothingIsReadOrWritten)
{
    {
        GLanguageInfoCache cache;
        cache.AddLanguageInfo(StringFile("German.lng", "deDE", "German", ""));
        cache.SetCacheFile(Path("absent.cache"));
        EXPECT_EQ(cache.GetCount(), 1);
        cache.SetCacheFile(GPathName());
    }
    EXPECT_TRUE(testsupport::ReadFile(fSandbox.Path("absent.cache")).empty());
}

// WriteCache throws when the folder of the cache file is a plain file. SetInstance(nullptr) must
// still finish without throwing, and the plain file keeps its content.
TEST_F(LanguageCacheTest, ACacheFileThatCannotBeWrittenStaysOutOfTheShutDown)
{
    ASSERT_TRUE(testsupport::WriteFile(fSandbox.Path("plain"), "x"));
    auto* cache = new GLanguageInfoCache;
    cache->AddLanguageInfo(StringFile("German.lng", "deDE", "German", ""));
    // Its folder is a file.
    cache->SetCacheFile(Path("plain/Languages.cache"));
    EXPECT_ANY_THROW(cache->WriteCache());
    GLanguageInfoCache::SetInstance(cache);
    EXPECT_NO_THROW(GLanguageInfoCache::SetInstance(nullptr));
    EXPECT_EQ(testsupport::ReadFile(fSandbox.Path("plain")), "x");
}

// Only absolute cache paths are accepted; a relative path makes SetCacheFile throw.
TEST_F(LanguageCacheTest, ARelativeCacheFileIsRefused)
{
    GLanguageInfoCache cache;
    EXPECT_ANY_THROW(cache.SetCacheFile(GPathName("relative/Languages.cache")));
}

} // namespace
