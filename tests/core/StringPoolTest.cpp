/*
 * Exercises the global string pool, where numbered texts are registered as per-language tables
 * through GStringPoolSupport::AddStringPoolData and then read back through the GStringPool
 * lookups. The fixture calls GStringPool::Initialize before each test and Finalize after it, so
 * every test starts from a pool that knows only English and Neutral. Registration goes through the
 * static Register helper, which defaults to WinAnsi, non-hex tables. The helpers turn pool results
 * into UTF-8 or raw byte strings so that expectations can be plain literals. Cases cover lookup
 * fallback, language switching and forcing, id numbering with -1, hex tables, encoding names,
 * deletion and teardown.
 */
#include "GASCIIEncoding.h"
#include "GException.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GShiftJISEncoding.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GStringPoolTable.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "PMacPlatformEncodingFactory.h"
#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

// Copies the bytes unchanged; used where a test checks the stored encoded form or the UTF-8
// language code rather than the decoded text.
std::string Bytes(const GBuffer& bytes)
{
    return GStdSupport::ToStdString(bytes);
}

// A language code as other callers pass it: ASCII text, not the WinAnsi
// bytes the tables were registered with.
GString Code(const char* code)
{
    return GString(code);
}

// Keeps the table's order, so comparing available languages also checks that tables are listed in
// order of creation.
std::vector<std::string> UTF8s(const GTable<GString>& texts)
{
    std::vector<std::string> result;
    for (const GString& text : texts)
        result.push_back(UTF8(text));
    return result;
}

// A fresh pool for every test, registered the way the layers do it.
class StringPoolTest : public ::testing::Test {
protected:
    // Each test gets a pool holding only the default tables; Finalize in TearDown drops everything
    // a test registered or switched.
    void SetUp() override { GStringPool::Initialize(); }
    void TearDown() override { GStringPool::Finalize(); }

    // The entries vector is taken by value so that callers can pass brace lists; its size is
    // narrowed to the int count the support call takes.
    static void Register(const GBuffer& language, std::vector<GStringPoolDataStruct> entries,
        const char* encoding = "WinAnsiEncoding", bool hex = false)
    {
        GStringPoolSupport::AddStringPoolData(
            language, encoding, entries.data(), static_cast<int>(entries.size()), hex);
    }

    // Uses the out-parameter form because it tells a missing id apart from a registered empty
    // text; GetString(id) alone returns empty in both cases.
    static bool Has(int id)
    {
        GString out;
        return GStringPool::GetString(id, out);
    }
};

TEST_F(StringPoolTest, FreshPoolHasEnglishCurrentAndNoTexts)
{
    // A missing id returns the shared empty string itself, so the test compares addresses rather
    // than contents.
    EXPECT_EQ(&GStringPool::GetString(5), &GString::cEmptyString);
    // Pre-filling the out string with "stale" shows that a failed lookup clears it instead of
    // leaving the old text.
    GString out("stale");
    EXPECT_FALSE(GStringPool::GetString(5, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "enUS");
    EXPECT_EQ(Bytes(GStringPool::GetLanguageUTF8()), "enUS");
    EXPECT_EQ(UTF8s(GStringPool::GetAvailableLanguages()), std::vector<std::string> {"enUS"});
    // The Neutral table exists from the start although nothing was registered for it.
    EXPECT_NE(GStringPool::GetStringPoolTable(GStringPool::cNeutral), nullptr);
}

TEST_F(StringPoolTest, LookupFallsBackFromNeutralToCurrentToEnglish)
{
    // English holds 7 to 9, French holds 7, an empty 8 and 10, and Neutral holds only 9, so each
    // case below can tell which table answered.
    Register("enUS", {{7, "seven"}, {8, "eight"}, {9, "nine"}});
    Register("frFR", {{7, "sept"}, {8, ""}, {10, "dix"}});
    Register("Neutral", {{9, "IX"}});

    struct Case {
        const char* current;
        int id;
        bool found;
        const char* expected;
    };
    // Neutral is consulted first, so id 9 gives "IX" under every language. Id 10 is found only
    // while French is current. German has no table, so SetLanguage leaves English current and the
    // German rows give English texts.
    const Case cases[] = {
        {"frFR", 7, true, "sept"},
        // An empty translation still wins over the English text.
        {"frFR", 8, true, ""},
        {"frFR", 9, true, "IX"},
        {"frFR", 10, true, "dix"},
        {"frFR", 11, false, ""},
        // No German table: English throughout.
        {"deDE", 7, true, "seven"},
        {"deDE", 8, true, "eight"},
        {"deDE", 9, true, "IX"},
        // Another language's text is no fallback.
        {"enUS", 10, false, ""},
        {"enUS", 9, true, "IX"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the language and id of the case.
        SCOPED_TRACE(std::string(c.current) + " " + std::to_string(c.id));
        // The return value is ignored here; a failed switch to deDE still leaves enUS current, and
        // the expectations rely on that.
        GStringPool::SetLanguage(Code(c.current));
        EXPECT_EQ(UTF8(GStringPool::GetString(c.id)), c.expected);
        GString out("stale");
        EXPECT_EQ(GStringPool::GetString(c.id, out), c.found);
        EXPECT_EQ(UTF8(out), c.expected);
    }
}

// A lookup in one language takes the English text of an id that language
// lacks, whichever owner registered it; "Neutral" plays no part there.
TEST_F(StringPoolTest, ALanguageThatLacksAnIdGivesItsEnglishText)
{
    // Two owners' English tables, a translation of only part of each.
    Register("enUS", {{100, "Pages"}, {101, "Page Box:"}});
    // A second enUS registration adds to the existing English table instead of replacing it, so
    // ids 100, 101, 200 and 201 are all English.
    Register("enUS", {{200, "Plug-in Error: %1"}, {201, "No current document"}});
    // German translates only 101 and 200 and adds an empty 202, so 100 and 201 must come from
    // English.
    Register("deDE", {{101, "Seitenformat:"}, {200, "Plug-in-Fehler: %1"}, {202, ""}});
    Register("Neutral", {{300, "neutral"}});

    struct Case {
        const char* language;
        int id;
        bool found;
        const char* expected;
    };
    // Example: deDE 100 is absent from German, so the English "Pages" is returned with true. Id
    // 300 exists only in Neutral, and GetStringOrEnglish does not consult Neutral, so it fails. Id
    // 999 is in no table.
    const Case cases[] = {
        {"deDE", 101, true, "Seitenformat:"},
        {"deDE", 200, true, "Plug-in-Fehler: %1"},
        {"deDE", 100, true, "Pages"},
        {"deDE", 201, true, "No current document"},
        // An empty translation is still the language's text.
        {"deDE", 202, true, ""},
        // A language without any table: English throughout.
        {"jaJA", 100, true, "Pages"},
        {"enUS", 201, true, "No current document"},
        {"deDE", 300, false, ""},
        {"deDE", 999, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.id));
        GString out("stale");
        EXPECT_EQ(GStringPool::GetStringOrEnglish(Code(c.language), c.id, out), c.found);
        EXPECT_EQ(UTF8(out), c.expected);
    }
    // The lookup in the language alone is unchanged.
    GString out;
    // The plain per-language lookup still fails for 100 in German, so the English fallback belongs
    // to GetStringOrEnglish alone.
    EXPECT_FALSE(GStringPool::GetString(Code("deDE"), 100, out));
}

TEST_F(StringPoolTest, SwitchingLanguagesKeepsCodeBytesAndTableInStep)
{
    Register("enUS", {{1, "one"}, {2, "two"}});
    Register("frFR", {{1, "un"}});

    // The code is a UTF-16 literal, yet it finds the table registered with WinAnsi bytes, so
    // language codes are compared as text.
    EXPECT_TRUE(GStringPool::SetLanguage(GString(u"frFR")));
    EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "frFR");
    EXPECT_EQ(Bytes(GStringPool::GetLanguageUTF8()), "frFR");
    EXPECT_EQ(UTF8(GStringPool::GetString(1)), "un");
    // Id 2 has no French text, so the current-language lookup falls through to English "two".
    EXPECT_EQ(UTF8(GStringPool::GetString(2)), "two");

    // A language without texts: English becomes current, also when asked again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(GStringPool::SetLanguage(Code("deDE")));
        EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "enUS");
        EXPECT_EQ(Bytes(GStringPool::GetLanguageUTF8()), "enUS");
        EXPECT_EQ(UTF8(GStringPool::GetString(1)), "one");
    }
    // The failed switch to deDE did not create a table for it.
    EXPECT_EQ(GStringPool::GetStringPoolTable(Code("deDE")), nullptr);

    // Asking one language never falls back.
    GString out("stale");
    EXPECT_TRUE(GStringPool::GetString(Code("frFR"), 1, out));
    EXPECT_EQ(UTF8(out), "un");
    // Id 2 exists only in English; asking French directly fails and empties the out string.
    EXPECT_FALSE(GStringPool::GetString(Code("frFR"), 2, out));
    EXPECT_TRUE(out.IsEmpty());
    // The reference form returns the shared empty string when the language has no table.
    EXPECT_EQ(&GStringPool::GetString(Code("deDE"), 1), &GString::cEmptyString);
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("enUS"), 2)), "two");
}

TEST_F(StringPoolTest, LanguageForcerRestoresThePreviousLanguage)
{
    Register("enUS", {{1, "one"}});
    Register("frFR", {{1, "un"}});
    GStringPool::SetLanguage(Code("frFR"));
    {
        // The forcer switches the current language for its scope. WasForced is true because French
        // was current and English differs from it.
        GStringPool::TempLanguageForcer forcer(Code("enUS"));
        EXPECT_TRUE(forcer.WasForced());
        EXPECT_EQ(UTF8(GStringPool::GetString(1)), "one");
        {
            // A missing language forces English, which is current already.
            GStringPool::TempLanguageForcer inner(Code("itIT"));
            // itIT has no table, so English is forced instead; English is already current, so
            // nothing counts as forced.
            EXPECT_FALSE(inner.WasForced());
            EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "enUS");
        }
        // Leaving the inner scope restores enUS, which was current when the inner forcer was made.
        EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "enUS");
    }
    // The outer forcer's destruction brings back frFR, and with it the UTF-8 code and the French
    // lookups.
    EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "frFR");
    EXPECT_EQ(Bytes(GStringPool::GetLanguageUTF8()), "frFR");
    EXPECT_EQ(UTF8(GStringPool::GetString(1)), "un");
}

TEST_F(StringPoolTest, MinusOneCountsOnFromThePreviousId)
{
    // A -1 id is the previous id plus one, giving 100, 101, 102, then 200, 201, then the explicit
    // 104. French starts with -1 and has no previous id, so it gets 0 and then 1.
    Register("enUS", {{100, "a"}, {-1, "b"}, {-1, "c"}, {200, "d"}, {-1, "e"}, {104, "f"}});
    Register("frFR", {{-1, "zero"}, {-1, "one"}});

    for (int id : {100, 101, 102, 200, 201, 104})
        EXPECT_TRUE(Has(id)) << id;
    // -1 itself never becomes an id. 0 exists only in French, which is not current and is no
    // fallback. 103 is the gap, and 202 was never assigned.
    for (int id : {-1, 0, 103, 202})
        EXPECT_FALSE(Has(id)) << id;
    EXPECT_EQ(UTF8(GStringPool::GetString(201)), "e");
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("frFR"), 0)), "zero");
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("frFR"), 1)), "one");

    // Lists stop at the first gap.
    EXPECT_EQ(UTF8s(GStringPool::GetStringList(100)), (std::vector<std::string> {"a", "b", "c"}));
    // Starting at a missing id gives an empty list.
    EXPECT_TRUE(GStringPool::GetStringList(103).IsEmpty());
    GTable<GString> list;
    list.AddItem(GString("stale"));
    // The out-parameter form replaces the table's contents instead of appending to "stale".
    GStringPool::GetStringList(200, list);
    EXPECT_EQ(UTF8s(list), (std::vector<std::string> {"d", "e"}));
}

TEST_F(StringPoolTest, RegistrationNeverReplacesATextButStringsCanBeSet)
{
    // A duplicate id keeps its first text, both within one call and across calls.
    Register("enUS", {{5, "first"}, {5, "second"}});
    Register("enUS", {{5, "third"}, {6, "six"}});
    EXPECT_EQ(UTF8(GStringPool::GetString(5)), "first");
    EXPECT_EQ(UTF8(GStringPool::GetString(6)), "six");

    // A translation set later replaces the default.
    GStringPoolTable* english = GStringPool::GetTable(Code("enUS"));
    // SetString replaces the text and records the given encoding with it, unlike registration.
    english->SetString(5, GString("file"), GASCIIEncoding::GetInstance());
    EXPECT_EQ(UTF8(GStringPool::GetString(5)), "file");
    // Each entry pairs the text with its encoding; after SetString the pair holds ASCII.
    EXPECT_EQ(english->FindStringForID(5)->second, GASCIIEncoding::GetInstance());

    GDict<int, GString> all;
    all.Put(99, GString("stale"));
    // GetAllStrings empties the dictionary first, so 99 is gone, and then fills in ids 5 and 6.
    english->GetAllStrings(all);
    EXPECT_EQ(all.GetCount(), 2);
    EXPECT_FALSE(all.Contains(99));
    EXPECT_EQ(UTF8(*all.GetPtr(6)), "six");
}

TEST_F(StringPoolTest, TextsKeepTheirEncodingAndGetPlatformLineEnds)
{
    // 0x80 is the euro sign in WinAnsi and Ä in Mac Roman.
    Register("enUS", {{1, "\x80 5"}, {2, "a\nb\r\nc"}});
    // The same byte is registered under MacRomanEncoding, so only the table's encoding decides the
    // character.
    Register("deDE", {{1, "\x80"}}, "MacRomanEncoding");

    // Both the entry's recorded encoding and the stored text's own encoding are the table's, and
    // the bytes are kept as registered.
    const GStringPoolTable::Entry* entry = GStringPool::GetTable(Code("enUS"))->FindStringForID(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->second, GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(entry->first.GetEncoding(), GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(Bytes(entry->first.GetEncodedBuffer()), "\x80 5");
    EXPECT_EQ(UTF8(entry->first), "\u20AC 5");
    // In a non-hex text both the LF and the CR LF pair are stored as a single CR.
    EXPECT_EQ(Bytes(GStringPool::GetString(2).GetEncodedBuffer()), "a\rb\rc");
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("deDE"), 1)), "\u00C4");
}

// Writes each byte as two lower-case digits, so bytes 41 0A become "410a". The buffer of 3 holds
// two digits and the terminator.
std::string Hex(const void* bytes, size_t length)
{
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<const unsigned char*>(bytes)[i]);
        hex += digits;
    }
    return hex;
}

TEST_F(StringPoolTest, HexTablesAreDecoded)
{
    // With hex true, each pair of digits in either case is one byte before decoding in the table's
    // encoding. The -1 ids number the entries 1 to 6.
    Register("enUS",
        {
            {1, "48656C6c6f"},
            // Backslash-n and backslash-t in the decoded bytes.
            {-1, "415c6e425c7443"},
            // A dangling digit is dropped.
            {-1, "41424"},
            {-1, ""},
            {-1, nullptr},
            // Line ends are not touched in hex texts.
            {-1, "410a42"},
        },
        "WinAnsiEncoding", true);
    EXPECT_EQ(UTF8(GStringPool::GetString(1)), "Hello");
    // The decoded backslash-n becomes CR and backslash-t becomes a tab.
    EXPECT_EQ(UTF8(GStringPool::GetString(2)), "A\rB\tC");
    EXPECT_EQ(UTF8(GStringPool::GetString(3)), "AB");
    // An empty string and a null pointer both still register their ids, 4 and 5, with empty texts.
    EXPECT_TRUE(Has(4));
    EXPECT_TRUE(GStringPool::GetString(4).IsEmpty());
    EXPECT_TRUE(Has(5));
    // A raw 0a byte from hex stays LF, unlike the plain-text table above.
    EXPECT_EQ(UTF8(GStringPool::GetString(6)), "A\nB");

    // Texts that plain C strings cannot hold: UTF-16 in machine byte order
    // (the language code too is read as UTF-16), and UTF-8.
    const std::u16string wide = u"Gr\u00FC\u00DFe \u65E5\u672C";
    // The hex holds the UTF-16 units as they lie in memory, size times two bytes.
    const std::string wideHex = Hex(wide.data(), wide.size() * 2);
    const std::u16string japanese = u"jaJA";
    // The language code is passed as the 8 bytes of UTF-16 "jaJA", and the ASCII Code("jaJA")
    // lookup finds it, so the code is read in the table's encoding.
    Register(GBuffer(reinterpret_cast<const unsigned char*>(japanese.data()), 8), {{1, wideHex.c_str()}},
        "UnicodeEncoding", true);
    Register("frFR", {{1, "c3a974c3a9"}}, "UTF8Encoding", true);
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("jaJA"), 1)), "Gr\u00FC\u00DFe \u65E5\u672C");
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("frFR"), 1)), "\u00E9t\u00E9");

    // The table's encoding decides what is an escape: Shift-JIS "表" is
    // 95 5C, and its 5C is no backslash; in UTF-8 "À" is C3 80.
    Register("jaJP", {{1, "955c74"}, {2, "955c5c6e"}}, "ShiftJISEncoding", true);
    Register("deDE", {{1, "c38074"}}, "UTF8Encoding", true);
    // In Shift-JIS the 5c that ends the first character is not an escape, so the "t" stays a
    // letter. In entry 2 the separate 5c 5c 6e... reads as character, then backslash-n, which
    // becomes CR.
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("jaJP"), 1)), "\u8868t");
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("jaJP"), 2)), "\u8868\r");
    // The 80 byte belongs to the UTF-8 character, so the following "t" is not taken as an escape
    // letter.
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("deDE"), 1)), "\u00C0t");
}

TEST_F(StringPoolTest, UnknownEncodingRejectsTheWholeTable)
{
    const GStringPoolDataStruct entries[] = {{1, "one"}, {2, "two"}};
    // Each name differs from a known one by case, by abbreviation or by another spelling, or is
    // empty or null, and every one is expected to throw.
    for (const char* name : {"winansiencoding", "WinAnsi", "", "UTF-8", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        // Both an existing table (enUS) and a new language are tried, so the rejection happens
        // before any table is touched or created.
        for (const char* language : {"enUS", "itIT"}) {
            try {
                GStringPoolSupport::AddStringPoolData(GBuffer(language), name, entries, 2, false);
                // Reached only when AddStringPoolData returned without throwing.
                ADD_FAILURE() << "no exception";
            } catch (const GSimpleException& e) {
                EXPECT_EQ(e.GetExceptionID(), GStringPoolSupport::cUnknownEncodingID);
            }
        }
    }
    // No entry from the rejected calls is visible, itIT cannot be selected, and the language list
    // still holds only English.
    EXPECT_FALSE(Has(1));
    EXPECT_FALSE(Has(2));
    EXPECT_FALSE(GStringPool::SetLanguage(Code("itIT")));
    EXPECT_EQ(UTF8s(GStringPool::GetAvailableLanguages()), std::vector<std::string> {"enUS"});
}

TEST_F(StringPoolTest, ShiftJISNeedsTheInstalledPlatformEncoding)
{
    // 0x93FA 0x967B: two Shift-JIS characters.
    Register("jaJA", {{1, "\x93\xFA\x96\x7B"}}, "ShiftJISEncoding");
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("jaJA"), 1)), "\u65E5\u672C");

    // Without a platform encoding factory, a Shift-JIS registration throws; the factory is
    // installed again at once so later code still has one.
    GPlatformEncodingFactory::SetInstance(nullptr);
    EXPECT_THROW(Register("jaJA", {{2, "x"}}, "ShiftJISEncoding"), GSimpleException);
    GPlatformEncodingFactory::SetInstance(new PMacPlatformEncodingFactory);
    GString out;
    // The rejected registration left no id 2 in the Japanese table.
    EXPECT_FALSE(GStringPool::GetString(Code("jaJA"), 2, out));
}

// A plain test without the pool fixture, since GetEncoding only maps a name to an encoding
// instance.
TEST(StringPoolSupportTest, EncodingNamesMatchExactly)
{
    struct Case {
        const char* name;
        const GEncoding* expected;
    };
    const Case cases[] = {
        {"WinAnsiEncoding", GWinAnsiEncoding::GetInstance()},
        {"MacRomanEncoding", GMacRomanEncoding::GetInstance()},
        {"UnicodeEncoding", GUnicodeEncoding::GetInstance()},
        {"ShiftJISEncoding", GShiftJISEncoding::GetInstance()},
        {"UTF8Encoding", GUTF8Encoding::GetInstance()},
        {"utf8encoding", nullptr},
        {"UTF8ENCODING", nullptr},
        {"UTF8Encoding ", nullptr},
        {"ASCIIEncoding", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The match is exact: a lower-case or upper-case name, a trailing space, the ASCII name
        // and the empty name all give null.
        EXPECT_EQ(GStringPoolSupport::GetEncoding(GBuffer(c.name)), c.expected);
    }
    EXPECT_NE(GShiftJISEncoding::GetInstance(), nullptr);
}

TEST_F(StringPoolTest, NeutralIsNoLanguage)
{
    // Registering Neutral creates no language, while an empty frFR registration does create one,
    // and a later frFR call reuses it.
    Register("Neutral", {{1, "N"}});
    Register("frFR", {});
    Register("deDE", {{1, "D"}});
    Register("frFR", {{2, "F"}});
    // Tables in order of creation, each once, an empty one included.
    EXPECT_EQ(
        UTF8s(GStringPool::GetAvailableLanguages()), (std::vector<std::string> {"enUS", "frFR", "deDE"}));
    // The count agrees with the list: English, French and German, with Neutral excluded.
    EXPECT_EQ(GStringPool::GetNumAvailableLanguages(), 3);
    // Neutral can still be asked for directly by its code.
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("Neutral"), 1)), "N");
}

TEST_F(StringPoolTest, DeletingLanguages)
{
    Register("enUS", {{1, "one"}});
    Register("Neutral", {{2, "N"}});
    Register("frFR", {{1, "un"}});
    Register("deDE", {{1, "eins"}});
    GStringPool::SetLanguage(Code("frFR"));

    // Deleting English or Neutral is ignored: both still answer below, and French stays current.
    GStringPool::DeleteLanguage(Code("enUS"));
    GStringPool::DeleteLanguage(GStringPool::cNeutral);
    EXPECT_EQ(UTF8(GStringPool::GetString(Code("enUS"), 1)), "one");
    EXPECT_EQ(UTF8(GStringPool::GetString(2)), "N");
    EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "frFR");

    // The current language: English takes over before the table goes.
    GStringPool::DeleteLanguage(Code("frFR"));
    EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "enUS");
    EXPECT_EQ(Bytes(GStringPool::GetLanguageUTF8()), "enUS");
    EXPECT_EQ(UTF8(GStringPool::GetString(1)), "one");
    // French's table is gone after English took over as current.
    EXPECT_EQ(GStringPool::GetStringPoolTable(Code("frFR")), nullptr);

    GStringPool::DeleteLanguage(Code("deDE"));
    EXPECT_EQ(UTF8s(GStringPool::GetAvailableLanguages()), std::vector<std::string> {"enUS"});

    // A language can be registered again after it was deleted.
    Register("deDE", {{1, "neu"}});
    EXPECT_TRUE(GStringPool::SetLanguage(Code("deDE")));
    EXPECT_EQ(UTF8(GStringPool::GetString(1)), "neu");
}

TEST_F(StringPoolTest, FinalizeForgetsEverything)
{
    Register("enUS", {{1, "one"}});
    Register("Neutral", {{2, "N"}});
    Register("frFR", {{1, "un"}});
    GStringPool::SetLanguage(Code("frFR"));
    // The switch to deDE fails and leaves English current; the count is 2, English and French.
    GStringPool::SetLanguage(Code("deDE"));
    EXPECT_EQ(GStringPool::GetNumAvailableLanguages(), 2);

    // Finalize empties the current language, its UTF-8 code and even the cEnglish constant, and
    // lookups then give empty texts.
    GStringPool::Finalize();
    EXPECT_TRUE(GStringPool::GetLanguage().IsEmpty());
    EXPECT_TRUE(GStringPool::GetLanguageUTF8().IsEmpty());
    EXPECT_TRUE(GStringPool::cEnglish.IsEmpty());
    EXPECT_TRUE(GStringPool::GetString(1).IsEmpty());

    GStringPool::Initialize();
    // A second start without a stop changes nothing.
    GStringPool::Initialize();
    // Texts registered before Finalize do not come back after the new start.
    EXPECT_FALSE(Has(1));
    EXPECT_FALSE(Has(2));
    EXPECT_EQ(UTF8(GStringPool::GetLanguage()), "enUS");
    EXPECT_EQ(UTF8s(GStringPool::GetAvailableLanguages()), std::vector<std::string> {"enUS"});
    // Initialize sets cNeutral again, and the Neutral table is usable, as the next registration
    // shows.
    EXPECT_EQ(UTF8(GStringPool::cNeutral), "Neutral");
    Register("Neutral", {{2, "N2"}});
    EXPECT_EQ(UTF8(GStringPool::GetString(2)), "N2");
}

TEST_F(StringPoolTest, PreferredLanguageComesFromTheUserSettings)
{
    // The sandbox supplies the environment variable the preferred-language lookup reads.
    testsupport::Sandbox sandbox;
    GTable<GString> candidates;
    candidates.AddItem(Code("enUS"));
    candidates.AddItem(GString(u"frFR"));
    GString out;
    // fr-CA has no exact candidate, yet frFR is chosen over en-US, the second preference.
    sandbox.SetEnv("OSTREL_LANGUAGES", "fr-CA,en-US");
    GStringPool::GetPreferredLanguage(candidates, out);
    EXPECT_EQ(UTF8(out), "frFR");
    // pt-BR matches no candidate, and the result is enUS.
    sandbox.SetEnv("OSTREL_LANGUAGES", "pt-BR");
    GStringPool::GetPreferredLanguage(candidates, out);
    EXPECT_EQ(UTF8(out), "enUS");
}

TEST_F(StringPoolTest, StringIDToStdStringGivesUTF8)
{
    Register("enUS", {{1, "\x80"}, {2, "caf\xE9"}});
    Register("Neutral", {{2, "N"}});
    // The WinAnsi 0x80 comes out as the three UTF-8 bytes of the euro sign. Id 2 resolves from
    // Neutral before English, and a missing id gives an empty std::string.
    EXPECT_EQ(GStdSupport::StringIDToStdString(1), "\xE2\x82\xAC");
    EXPECT_EQ(GStdSupport::StringIDToStdString(2), "N");
    EXPECT_EQ(GStdSupport::StringIDToStdString(3), "");
}

} // namespace
