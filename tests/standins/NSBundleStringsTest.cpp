// Localised texts of bundles: the strings file format and the choice of the
// user's language.
#include <Foundation/NSBundleStrings.h>

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(StringsFile, ReadsTheTextFormOfADictionary)
{
    const std::string text = "/* a comment */\n"
                             "\"Quoted\" = \"Say \\\"hi\\\"\\n\\tthere\\\\\";\n"
                             "// a line comment\n"
                             "Word = other_word;\n"
                             "\"Unicode\" = \"\\U00e9 \\u20AC \\UD83D\\UDE00 \\101\";\n"
                             "\"Self\";\n"
                             "\"UTF-8\" = \"Grüße\";\n"
                             "\"Twice\" = \"first\"; \"Twice\" = \"second\";\n";
    std::map<std::string, std::string> entries;
    ASSERT_TRUE(NSStringsFileRead(text, entries));
    EXPECT_EQ(entries["Quoted"], "Say \"hi\"\n\tthere\\");
    EXPECT_EQ(entries["Word"], "other_word");
    // The two halves of the surrogate pair join into one four-byte character, and octal \101 gives
    // "A".
    EXPECT_EQ(entries["Unicode"], "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 A");
    EXPECT_EQ(entries["Self"], "Self");
    EXPECT_EQ(entries["UTF-8"], "Grüße");
    EXPECT_EQ(entries["Twice"], "second");

    // UTF-16 with a byte-order mark, either order.
    const std::string little("\xFF\xFE\"\0k\0\"\0=\0\"\0\xE9\0\"\0;\0", 18);
    ASSERT_TRUE(NSStringsFileRead(little, entries));
    EXPECT_EQ(entries["k"], "\xC3\xA9");
    const std::string big("\xFE\xFF\0\"\0k\0\"\0=\0\"\0v\0\"\0;", 18);
    ASSERT_TRUE(NSStringsFileRead(big, entries));
    EXPECT_EQ(entries["k"], "v");

    // A UTF-8 byte-order mark and braces around the entries.
    ASSERT_TRUE(NSStringsFileRead("\xEF\xBB\xBF{ \"a\" = \"b\"; }", entries));
    EXPECT_EQ(entries["a"], "b");
}

TEST(StringsFile, RefusesWhatIsNotOfItsForm)
{
    const char* const damaged[] = {
        "\"a\" = \"b\"",           // no ";"
        "\"a\" = \"b;",            // the text never ends
        "\"a\" = ;",               // no value
        "/* never closed",
        "\"a\" = \"\\UD83D\";",    // half a surrogate pair
        "\"a\" = \"\\0\";",        // NUL
        "\"a\" = \"\\U12G4\";",
        "{ \"a\" = \"b\";",        // brace never closed
        "\"a\" = \"\xC3\";",       // not UTF-8
        "= \"b\";",
    };
    for (const char* text : damaged) {
        // The map starts with an entry to show that a failed read leaves it empty, neither partly
        // filled nor unchanged.
        std::map<std::string, std::string> entries {{"old", "entry"}};
        EXPECT_FALSE(NSStringsFileRead(text, entries)) << text;
        EXPECT_TRUE(entries.empty()) << text;
    }
    std::map<std::string, std::string> entries;
    // Five bytes leave the UTF-16 text with an odd unit, which is refused.
    EXPECT_FALSE(NSStringsFileRead(std::string("\xFF\xFE\"\0", 5), entries)) << "odd UTF-16";
}

class BundleStringsTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // The bundle has English, German and French tables with French as the development region;
        // only English has OnlyEnglish, and only German has the Other table.
        fBundlePath = fSandbox.Path("Pane.bundle");
        testsupport::MakeFolders(fBundlePath + "/Contents/Resources/en.lproj");
        testsupport::MakeFolders(fBundlePath + "/Contents/Resources/de.lproj");
        testsupport::MakeFolders(fBundlePath + "/Contents/Resources/fr.lproj");
        testsupport::WriteFile(fBundlePath + "/Contents/Info.plist",
            testsupport::InfoPlist({{"CFBundleDevelopmentRegion", "fr"}}));
        Write("en", "Localizable", "\"Title\" = \"Choose\"; \"OnlyEnglish\" = \"yes\";");
        Write("de", "Localizable", "\"Title\" = \"Wählen\";");
        Write("fr", "Localizable", "\"Title\" = \"Choisir\";");
        Write("de", "Other", "\"Title\" = \"Andere\";");
    }

    void Write(const std::string& language, const std::string& table, const std::string& text)
    {
        testsupport::WriteFile(
            fBundlePath + "/Contents/Resources/" + language + ".lproj/" + table + ".strings", text);
    }

    // Opens the bundle afresh on each call, so settings and files changed earlier in a case take
    // effect; an empty table means the Localizable table.
    std::string Text(const std::string& key, const std::optional<std::string>& value = std::nullopt,
        const std::string& table = "")
    {
        const std::optional<NSBundle> bundle = NSBundle::bundleWithPath(fBundlePath);
        EXPECT_TRUE(bundle);
        return bundle ? NSBundleLocalizedString(*bundle, key, value, table) : std::string();
    }

    std::string fBundlePath;
};

TEST_F(BundleStringsTest, TakesTheFirstPreferredLanguageTheBundleHas)
{
    // The first preferred language with an .lproj folder is used, and de-DE finds de; with none
    // matching, or none set, the development region is used.
    const std::pair<const char*, const char*> cases[] = {
        {"de-DE,en", "Wählen"},
        {"ja,en", "Choose"},
        {"it", "Choisir"}, // the development region
        {"", "Choisir"},
    };
    for (const auto& [languages, expected] : cases) {
        fSandbox.SetEnv("OSTREL_LANGUAGES", languages);
        EXPECT_EQ(Text("Title"), expected) << languages;
    }
}

TEST_F(BundleStringsTest, AMissingTextFallsBackToTheValueOrTheKey)
{
    fSandbox.SetEnv("OSTREL_LANGUAGES", "de");
    EXPECT_EQ(Text("Title", std::nullopt, "Other"), "Andere");
    // A key the chosen language lacks is not taken from another language.
    EXPECT_EQ(Text("OnlyEnglish"), "OnlyEnglish");
    EXPECT_EQ(Text("Missing", std::string("Default")), "Default");
    // An empty default counts as none, so the key comes back.
    EXPECT_EQ(Text("Missing", std::string("")), "Missing");
    EXPECT_EQ(Text("Title", std::nullopt, "NoSuchTable"), "Title");
    // A table name that climbs out of the .lproj folder is not read.
    EXPECT_EQ(Text("Title", std::nullopt, "../de.lproj/Other"), "Title");
    // A damaged table gives no texts.
    Write("de", "Localizable", "\"Title\" = ");
    EXPECT_EQ(Text("Title"), "Title");
}

} // namespace
