// Host strings: text in UTF-8 and in the system encoding becomes UTF-16
// units (each ill-formed part of UTF-8 becomes one U+FFFD, nothing valid is
// dropped), units come back as UTF-8, and translatable strings are
// translated by the host once.
#include "HostServices.h"
#include "PMString.h"
#include "RecordingHost.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Table-driven tests build PMString values from UTF-8 bytes, UTF-16 units and system-encoded
// bytes, and compare the converted forms; a last test checks translation against a RecordingHost
// installed with SetHostServices. The UTF-8 cases expect maximal-subpart replacement: a valid but
// cut prefix gives one U+FFFD, while each byte that cannot start or continue a well-formed
// sequence gives its own. The system-encoding test sets OSTREL_SYSTEM_ENCODING through a Sandbox,
// so strings that depend on it must be built after it is set. The host is detached again at the
// end of the translation test.
struct Case {
    const char* name;
    std::string bytes;
    std::u16string units;
};

TEST(PMStringTest, UTF8TextBecomesItsUnitsAndBadBytesBecomeReplacements)
{
    // The last rows show how ill-formed bytes split: the C0 lead, the surrogate lead ED with A0,
    // and F4 with 90 are rejected at their second byte, so every byte becomes its own U+FFFD,
    // while a cut valid prefix such as E6 97 collapses into one.
    const Case cases[] = {
        {"ASCII", "Export to Ostrelet...", u"Export to Ostrelet..."},
        {"empty", "", u""},
        {"Latin", "Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        {"beyond the BMP", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        {"leading ZWNBSP is text", "\xEF\xBB\xBFx", u"\uFEFFx"},
        {"zero byte inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"line ends", "a\r\nb\rc\n", u"a\r\nb\rc\n"},
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"cut sequence at the end", "a\xE6\x97", u"a\uFFFD"},
        {"cut astral sequence before ASCII", "\xF0\x9F\x98z", u"\uFFFDz"},
        {"lead byte before ASCII", "\xC3(", u"\uFFFD("},
        {"two lone continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD"},
        {"bytes never used", "\xFE\xFFx", u"\uFFFD\uFFFDx"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length is passed explicitly, so the zero-byte case keeps all three bytes instead of
        // stopping at the NUL.
        const PMString text(c.bytes.data(), static_cast<int32>(c.bytes.size()), PMString::kEncodingUTF8);
        EXPECT_EQ(text.GetUTF16(), c.units);
        EXPECT_EQ(text.UTF16Length(), static_cast<int32>(c.units.size()));
        // The unit buffer must hold a terminating zero one unit past the text, and this holds for
        // empty text too.
        EXPECT_EQ(text.GetUTF16Buffer()[c.units.size()], u'\0');
    }
}

TEST(PMStringTest, UnitsComeBackAsUTF8WithLoneSurrogatesReplaced)
{
    // Unpaired or reversed surrogates have no UTF-8 form, so each lone unit is expected as the
    // bytes EF BF BD of U+FFFD, while a valid pair like the emoji becomes one four-byte sequence.
    const Case cases[] = {
        {"ASCII", "Pages", u"Pages"},
        {"Latin", "Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        {"beyond the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"zero unit inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"empty", "", u""},
        {"lone high surrogate", "a\xEF\xBF\xBDz", std::u16string(u"a\xD800z")},
        {"lone low surrogate at the end", "a\xEF\xBF\xBD", std::u16string(u"a\xDC00")},
        {"reversed pair", "\xEF\xBF\xBD\xEF\xBF\xBD", std::u16string(u"\xDC00\xD800")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PMString text(c.units);
        EXPECT_EQ(text.GetUTF8String(), c.bytes);
    }
}

TEST(PMStringTest, SystemEncodedTextFollowsThePlatformSetting)
{
    testsupport::Sandbox sandbox;
    // Mac Roman: 0x8A is a-umlaut, 0xA5 the bullet.
    EXPECT_EQ(PMString("K\x8Ase \xA5").GetUTF16(), u"K\u00E4se \u2022");
    // Plain ASCII decodes the same under any system setting.
    EXPECT_EQ(PMString("OK").GetUTF16(), u"OK");
    // A null pointer, a zero length and an encoding value outside the enum all give empty text
    // rather than failing.
    EXPECT_TRUE(PMString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(PMString("abc", 0, PMString::kEncodingSystem).IsEmpty());
    EXPECT_TRUE(PMString("abc", 3, static_cast<PMString::PlatformEncoding>(7)).IsEmpty());

    // Windows Latin 1: 0x8A is S-caron.
    sandbox.SetEnv("OSTREL_SYSTEM_ENCODING", "0x0500");
    // Strings built after the variable changes use the new setting, so the byte 0x8A now maps to a
    // different character.
    EXPECT_EQ(PMString("\x8A").GetUTF16(), u"\u0160");
}

TEST(PMStringTest, TranslatableStringIsTranslatedOnceByTheHost)
{
    RecordingHost host;
    host.fTranslations[PMString("$$$/Menu/File")] = PMString("Datei");
    SetHostServices(&host);

    PMString key("$$$/Menu/File");
    EXPECT_TRUE(key.IsTranslatable());
    // Translating replaces the text with the host's entry and clears the translatable flag.
    key.Translate();
    EXPECT_EQ(key, PMString("Datei"));
    EXPECT_FALSE(key.IsTranslatable());
    // This second call must not reach the host because the flag is already cleared; the call log
    // below has only one entry for the key.
    key.Translate();

    // Text that is shown as it is does not reach the host's tables.
    PMString shown("Export to Ostrelet...");
    shown.SetTranslatable(false);
    shown.Translate();
    EXPECT_EQ(shown, PMString("Export to Ostrelet..."));

    PMString unknown("Unknown");
    // A key the host has no entry for keeps its text, but it still counts as one host call.
    unknown.Translate();
    EXPECT_EQ(unknown, PMString("Unknown"));

    EXPECT_EQ(host.GetCalls("TranslateString"),
        (std::vector<std::string> {"TranslateString(\"$$$/Menu/File\")", "TranslateString(\"Unknown\")"}));
    SetHostServices(nullptr);
}

} // namespace
