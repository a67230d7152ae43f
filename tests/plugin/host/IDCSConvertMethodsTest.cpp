// Host string and path conversions: host strings become framework strings
// unit for unit, framework strings reach the host as text marked not
// translatable, and paths reach it as host file references of the same file,
// whatever the characters and line ends.
#include "GIDCSConvertMethods.h"

#include "GMacRomanEncoding.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Gives a GString the raw bytes of the UTF-16 units, two per unit, in GUnicodeEncoding.
GString Units(const std::u16string& units)
{
    return GString(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int>(units.size() * 2),
        GUnicodeEncoding::GetInstance());
}

// Does the reverse of Units: it reads the text back in GUnicodeEncoding and copies whole two-byte
// units into a u16string.
std::u16string UnitsOf(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUnicodeEncoding::GetInstance());
    std::u16string units(static_cast<size_t>(bytes.GetLength() / 2), u'\0');
    std::memcpy(units.data(), bytes.GetBytes(), units.size() * 2);
    return units;
}

GString FromUTF8(const std::string& utf8)
{
    return GString(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
        GUTF8Encoding::GetInstance());
}

// The line holds 11 units: "Zeile ", ü, a CJK character, a surrogate pair and CR. 20000 lines make
// 220000 units.
std::u16string LongText()
{
    std::u16string text;
    for (int i = 0; i < 20000; ++i)
        text += u"Zeile \u00FC\u65E5\U0001F600\r";
    return text;
}

struct TextCase {
    const char* name;
    std::u16string units;
};

// The zero-unit case gives its length 3 explicitly; built from the literal alone, the string would
// end at the zero.
const TextCase cTextCases[] = {
    {"empty", u""},
    {"ASCII", u"Export to Ostrelet..."},
    {"Latin", u"Gr\u00FC\u00DFe aus K\u00F6ln"},
    {"Japanese", u"\u65E5\u672C\u8A9E\u306E\u6587\u66F8"},
    {"beyond the BMP", u"a\U0001F600b\U00020000"},
    {"decomposed stays decomposed", u"Re\u0301sume\u0301"},
    {"CR LF, CR and LF as they are", u"one\r\ntwo\rthree\nfour\r\n"},
    {"zero unit inside", std::u16string(u"a\0b", 3)},
    {"long", LongText()},
};

class IDCSConvertMethodsTest : public testsupport::SandboxTest {
protected:
    // Every test starts with "Macintosh HD" as the start-up volume, which the classic paths below
    // begin with.
    IDCSConvertMethodsTest() { fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Macintosh HD"); }
};

TEST_F(IDCSConvertMethodsTest, HostTextBecomesAUnicodeStringOfTheSameUnits)
{
    for (const TextCase& c : cTextCases) {
        SCOPED_TRACE(c.name);
        GString out("stale");
        GIDCSConvertMethods::ConvertToGString(PMString(c.units), out);
        EXPECT_EQ(UnitsOf(out), c.units);
        // An empty host string gives an empty GString, which replaces "stale". Non-empty text is
        // Unicode-encoded, at two bytes per unit.
        EXPECT_EQ(out.IsEmpty(), c.units.empty());
        if (!c.units.empty()) {
            EXPECT_EQ(out.GetEncoding(), GUnicodeEncoding::GetInstance());
            EXPECT_EQ(out.GetEncodedBuffer().GetLength(), static_cast<int>(c.units.size() * 2));
        }
    }
}

TEST_F(IDCSConvertMethodsTest, FrameworkTextReachesTheHostUnchangedAndNotTranslatable)
{
    for (const TextCase& c : cTextCases) {
        SCOPED_TRACE(c.name);
        PMString host(u"stale");
        GIDCSConvertMethods::ConvertToPMString(Units(c.units), host);
        EXPECT_EQ(host.GetUTF16(), c.units);
        // Every converted string is marked not translatable, the empty one included.
        EXPECT_FALSE(host.IsTranslatable());

        // And back again.
        GString back;
        // Converting back gives the same units, so the two conversions undo each other for valid
        // text.
        GIDCSConvertMethods::ConvertToGString(host, back);
        EXPECT_EQ(UnitsOf(back), c.units);
    }

    // Text in any of the framework's encodings arrives as its characters.
    PMString host;
    // Text in MacRoman arrives as the characters it encodes, not as its raw bytes.
    GIDCSConvertMethods::ConvertToPMString(GString("K\x8A" "se", GMacRomanEncoding::GetInstance()), host);
    EXPECT_EQ(host.GetUTF16(), u"K\u00E4se");
    GIDCSConvertMethods::ConvertToPMString(GString(), host);
    EXPECT_TRUE(host.IsEmpty());
    EXPECT_FALSE(host.IsTranslatable());
}

TEST_F(IDCSConvertMethodsTest, LoneSurrogateReachesTheFrameworkAsItIsAndTheHostAsReplacements)
{
    // 0xD800 is a high surrogate with no low one after it.
    const std::u16string broken {u'a', char16_t(0xD800), u'b'};
    GString framework;
    GIDCSConvertMethods::ConvertToGString(PMString(broken), framework);
    EXPECT_EQ(UnitsOf(framework), broken);

    // UTF-8 cannot carry it: the host gets replacement characters and the
    // rest of the text.
    PMString host;
    // How many replacement characters appear is not fixed, so only the two ends are checked, with
    // U+FFFD everywhere between.
    GIDCSConvertMethods::ConvertToPMString(framework, host);
    const std::u16string& units = host.GetUTF16();
    ASSERT_GE(units.size(), 3u);
    EXPECT_EQ(units.front(), u'a');
    EXPECT_EQ(units.back(), u'b');
    EXPECT_EQ(units.substr(1, units.size() - 2).find_first_not_of(u'\uFFFD'), std::u16string::npos);
}

TEST_F(IDCSConvertMethodsTest, PathsReachTheHostAsTheSameFile)
{
    // The path has 120 nested folders, each with a blank in its name.
    std::string deep;
    for (int i = 0; i < 120; ++i)
        deep += "/Ordner " + std::to_string(i);
    struct Case {
        const char* name;
        std::string path;
        std::string classic;
    };
    // The POSIX path must stay the same. In the classic path, paths under /Volumes drop that
    // prefix, other paths start with the start-up volume, slashes become colons and a colon in a
    // name becomes a slash.
    const Case cases[] = {
        {"start-up volume", "/Users/me/Report.indd", "Macintosh HD:Users:me:Report.indd"},
        {"other volume", "/Volumes/Data/Jobs/Book.indb", "Data:Jobs:Book.indb"},
        {"non-ASCII names", "/tmp/Pr\xC3\xBC" "fung \xE6\x97\xA5\xE6\x9C\xAC/Bericht \xF0\x9F\x98\x80.pdf",
            "Macintosh HD:tmp:Pr\xC3\xBC" "fung \xE6\x97\xA5\xE6\x9C\xAC:Bericht \xF0\x9F\x98\x80.pdf"},
        {"colon in a name", "/tmp/u/Proof/A:B Folder", "Macintosh HD:tmp:u:Proof:A/B Folder"},
        {"blank and percent", "/tmp/A b%20c #1.pdf", "Macintosh HD:tmp:A b%20c #1.pdf"},
        {"root", "/", "Macintosh HD:"},
        {"deep", deep, "Macintosh HD" + [&deep] {
             // The expected classic form of the deep path swaps every slash for a colon. Its
             // leading slash gives "Macintosh HD:Ordner 0:...".
             std::string classic = deep;
             for (char& ch : classic)
                 ch = ch == '/' ? ':' : ch;
             return classic;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GPathName path(FromUTF8(c.path));
        const IDFile file = GIDCSConvertMethods::ConvertToIDFile(path);
        EXPECT_EQ(file.GetPOSIXPath(), c.path);
        EXPECT_EQ(file.GetClassicPath().GetUTF8String(), c.classic);
    }
    // An empty path gives an empty file reference.
    EXPECT_TRUE(GIDCSConvertMethods::ConvertToIDFile(GPathName()).IsEmpty());
}

TEST_F(IDCSConvertMethodsTest, PathsFollowTheStartUpVolumeSetting)
{
    // The variable is changed after the fixture set it, and the next conversion uses the new
    // volume name.
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Boot Disk");
    const IDFile file = GIDCSConvertMethods::ConvertToIDFile(GPathName("/tmp/Report.pdf"));
    EXPECT_EQ(file.GetPOSIXPath(), "/tmp/Report.pdf");
    EXPECT_EQ(file.GetClassicPath().GetUTF8String(), "Boot Disk:tmp:Report.pdf");
}

} // namespace
