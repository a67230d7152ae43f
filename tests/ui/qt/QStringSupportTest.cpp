// The string bridge: framework text of every encoding reaches Qt with LF line
// ends and comes back in composed UTF-16; zero units and bytes are kept or cut
// where each direction says; nil and empty names stay apart; paths, tables and
// texts of the string pool cross too.
#include "GQStringSupport.h"

#include "GASCIIEncoding.h"
#include "GMacExpertEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPDFDocEncoding.h"
#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GShiftJISEncoding.h"
#include "GStandardEncoding.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"

#include "EncodingsEnvironment.h"
#include "QtTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qttest::B;
using qttest::Q;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Wraps the string's bytes as a UTF-8 GString. The length is passed explicitly, so embedded zero
// bytes count and no terminator is added.
GString FromUTF8(const std::string& utf8)
{
    return GString(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
        GUTF8Encoding::GetInstance());
}

// Builds a UTF-16 GString from units passed by value. Its byte length is twice the unit count, so
// a zero unit inside the string is kept, as in "ab\0c\rd".
GString Units(std::u16string units)
{
    return GString(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int>(units.size() * 2),
        GUnicodeEncoding::GetInstance());
}

// Reads the encoded bytes back as native-order UTF-16 units. An odd trailing byte is dropped by
// the halving. Bytes of any other encoding would be reinterpreted, not converted.
std::u16string UnitsOf(const GString& text)
{
    const GBuffer& bytes = text.GetEncodedBuffer();
    std::u16string units(static_cast<size_t>(bytes.GetLength() / 2), u'\0');
    std::memcpy(units.data(), bytes.GetBytes(), units.size() * 2);
    return units;
}

// Copies every unit of the QString, zero units included, so it can be compared unit for unit with
// the GString overload.
std::u16string UnitsOf(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// Copies by length, not up to a terminator, so zero bytes and CR stay in the result.
std::string BytesOf(const GBuffer& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// Length comes from the std::string, so a literal built with an explicit size, like ("ab\0\rc",
// 5), keeps the bytes after the zero.
GBuffer Buffer(const std::string& bytes)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// ---- Framework text to Qt and back ----

TEST(QStringSupportTest, TextOfEveryEncodingCrossesBothWays)
{
    // bytes are the text as stored in the encoding; utf8 is what Qt must show for them.
    struct Case {
        const char* name;
        const GEncoding* encoding;
        std::string bytes;
        const char* utf8;
    };
    // The Shift-JIS, GBK and system encodings come from the platform factory, so it must exist
    // before the table is built.
    GPlatformEncodingFactory* platforms = GPlatformEncodingFactory::GetInstance();
    ASSERT_NE(platforms, nullptr);
    // Includes a surrogate pair for U+1F600. The case's bytes are the raw native-order memory of
    // these units.
    const std::u16string utf16 = u"Zo\u00EB \u65E5\u672C \U0001F600";
    const Case cases[] = {
        {"ASCII", GASCIIEncoding::GetInstance(), "plain ASCII ~", "plain ASCII ~"},
        {"UTF-8", GUTF8Encoding::GetInstance(), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
            "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"UTF-16", GUnicodeEncoding::GetInstance(),
            std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2),
            "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        // 0xDB is the currency sign in the PDF's Mac Roman table.
        {"Mac Roman", GMacRomanEncoding::GetInstance(), "caf\x8E \x87 \xDB", "caf\xC3\xA9 \xC3\xA1 \xC2\xA4"},
        {"WinAnsi", GWinAnsiEncoding::GetInstance(), "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"PDFDoc", GPDFDocEncoding::GetInstance(), "caf\xE9 \xA0", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"Standard", GStandardEncoding::GetInstance(), "\x60Hi\x27 \xE1", "\xE2\x80\x98Hi\xE2\x80\x99 \xC3\x86"},
        // Old-style figures live in the private use area of the glyph list.
        {"MacExpert", GMacExpertEncoding::GetInstance(), "1\x2F,", "\xEF\x9C\xB1\xE2\x81\x84,"},
        {"Shift-JIS", platforms->GetShiftJISEncoding(), "\x82\xA0\x88\x9F ~\\", "\xE3\x81\x82\xE4\xBA\x9C ~\\"},
        {"GBK", platforms->GetPRCEncoding(), "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"system", platforms->GetPlatformEncoding(), "\x8E\x8A", "\xC3\xA9\xC3\xA4"},
    };
    // Each GString keeps its own encoding, checked below, so ToQString must convert. The text
    // brought back is UTF-16, yet it must compare equal to the original in another encoding and
    // give the same QString again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.encoding, nullptr);
        // Kept in its own encoding: the bridge converts it.
        const GString original(Buffer(c.bytes), c.encoding, true);
        ASSERT_EQ(original.GetEncoding(), c.encoding);
        const QString text = GQStringSupport::ToQString(original);
        EXPECT_EQ(text, QString::fromUtf8(c.utf8));

        // true asks for composition. These texts are already composed, so the units come back
        // unchanged.
        const GString back = GQStringSupport::ToGString(text, true);
        EXPECT_EQ(back.GetEncoding(), GUnicodeEncoding::GetInstance());
        EXPECT_TRUE(back == original);
        EXPECT_EQ(GQStringSupport::ToQString(back), text);
    }
}

// Each CR becomes one LF, and a CR LF pair becomes one LF. For example, "\r\r\n\n" gives LF for
// the lone CR, LF for the pair, then the last LF. LF followed by CR is not a pair: "a\n\rb" gives
// two LFs.
TEST(QStringSupportTest, LineEndsReachQtAsLFAndDoNotComeBack)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\r\nb\rc", "a\nb\nc"},
        {"\r", "\n"},
        {"\r\r\n\n", "\n\n\n"},
        {"a\n\rb", "a\n\nb"},
        {"end\r", "end\n"},
        {"none", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // ASCII as stored bytes, UTF-8 converted, UTF-16 read where it lies.
        const GString ascii(c.in);
        const GString utf16 = FromUTF8(c.in);
        EXPECT_EQ(GQStringSupport::ToQString(ascii), QString::fromUtf8(c.out));
        EXPECT_EQ(GQStringSupport::ToQString(utf16), QString::fromUtf8(c.out));
        EXPECT_EQ(GQStringSupport::ToQString(Buffer(c.in)), QString::fromUtf8(c.out));
        // Going back to the framework keeps the LFs. The CR of the input is not restored.
        EXPECT_EQ(UnitsOf(GQStringSupport::ToGString(GQStringSupport::ToQString(utf16), true)),
            UnitsOf(QString::fromUtf8(c.out)));
    }

    // The caller's bytes keep their CR.
    const GBuffer bytes = Buffer("x\r\ny");
    // The result is discarded. Only the argument must stay untouched.
    GQStringSupport::ToQString(bytes);
    EXPECT_EQ(BytesOf(bytes), "x\r\ny");
}

// With true, the units are brought to their composed form. In "reordered marks", the dot below
// (class 220) moves before the acute (class 230), composes with a into U+1EA1, and the acute stays
// separate.
TEST(QStringSupportTest, QtTextComesBackComposedWhenAsked)
{
    const std::u16string longPrefix(150, u'a');
    const struct {
        const char* name;
        std::u16string in;
        std::u16string composed;
    } cases[] = {
        {"decomposed e acute", u"e\u0301", u"\u00E9"},
        {"already composed", u"\u00E9t\u00E9", u"\u00E9t\u00E9"},
        {"Hangul jamo", u"\u1100\u1161", u"\uAC00"},
        {"reordered marks", u"a\u0301\u0323", u"\u1EA1\u0301"},
        // Past the first blocks the bridge looks at.
        {"mark after a long run", longPrefix + u"e\u0301", longPrefix + u"\u00E9"},
        {"Latin-1 only", longPrefix + u"\u00E9\u00FF", longPrefix + u"\u00E9\u00FF"},
        {"empty", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built from units with an explicit length, so the empty case yields an empty string and
        // nothing is cut.
        const QString text = QString::fromUtf16(c.in.data(), static_cast<int>(c.in.size()));
        EXPECT_EQ(UnitsOf(GQStringSupport::ToGString(text, true)), c.composed);
        // Without composition every unit stays as it was.
        EXPECT_EQ(UnitsOf(GQStringSupport::ToGString(text, false)), c.in);
    }
}

TEST(QStringSupportTest, ZeroUnitsAndBytesAreKeptOrCutByDirection)
{
    // Qt to the framework keeps every unit...
    const QString withZero = QString::fromUtf16(u"ab\0cd", 5);
    const GString kept = GQStringSupport::ToGString(withZero, true);
    // Five units at two bytes each: the zero unit and the units after it are all stored.
    EXPECT_EQ(kept.GetEncodedBuffer().GetLength(), 10);
    EXPECT_EQ(UnitsOf(kept), std::u16string(u"ab\0cd", 5));
    // ...and the framework to Qt reads up to the first zero unit.
    EXPECT_EQ(GQStringSupport::ToQString(Units(std::u16string(u"ab\0c\rd", 6))), QStringLiteral("ab"));

    // As UTF-8 bytes the text ends at U+0000.
    EXPECT_EQ(BytesOf(GQStringSupport::ToGBuffer(QString::fromUtf16(u"\u00E9a\0b", 4))), "\xC3\xA9" "a");
    // A leading zero unit leaves no bytes at all.
    EXPECT_EQ(BytesOf(GQStringSupport::ToGBuffer(QString::fromUtf16(u"\0b", 2))), "");
    // The read stops at the zero byte, so the CR after it never reaches the line-end conversion.
    EXPECT_EQ(GQStringSupport::ToQString(Buffer(std::string("ab\0\rc", 5))), QStringLiteral("ab"));

    // Byte arrays cross whole.
    const std::string raw("a\0b\r\n\0", 6);
    EXPECT_EQ(BytesOf(GQStringSupport::ToGBuffer(B(raw))), raw);
    EXPECT_EQ(GQStringSupport::ToQByteArray(Buffer(raw)), B(raw));
    // An empty buffer maps to a default-constructed byte array.
    EXPECT_EQ(GQStringSupport::ToQByteArray(GBuffer()), QByteArray());
}

TEST(QStringSupportTest, BuffersAreReadAsUTF8)
{
    EXPECT_EQ(GQStringSupport::ToQString(Buffer("\xE6\x97\xA5\xC3\xA9")), Q("\xE6\x97\xA5\xC3\xA9"));
    // Bytes that are not UTF-8 become replacement characters.
    EXPECT_EQ(GQStringSupport::ToQString(Buffer("a\xFF" "b")), QString::fromUtf16(u"a\uFFFDb"));
    // An empty buffer gives an empty but non-null string. A nil name gives a null one instead.
    const QString empty = GQStringSupport::ToQString(GBuffer());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
}

// Null and empty QStrings must map to different names and back again, since nil is tested apart
// from empty.
TEST(QStringSupportTest, NilAndEmptyNamesStayApart)
{
    const GName nil = GQStringSupport::ToGName(QString());
    EXPECT_TRUE(nil.IsNil());
    EXPECT_TRUE(GQStringSupport::ToQString(nil).isNull());

    const GName empty = GQStringSupport::ToGName(QStringLiteral(""));
    EXPECT_FALSE(empty.IsNil());
    EXPECT_EQ(empty, GName(GBuffer()));
    const QString emptyBack = GQStringSupport::ToQString(empty);
    EXPECT_FALSE(emptyBack.isNull());
    EXPECT_TRUE(emptyBack.isEmpty());

    // The name holds the UTF-8 bytes of the text, so it equals a name built from those bytes.
    const GName name = GQStringSupport::ToGName(Q("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(name, GName(Buffer("Gr\xC3\xBC\xC3\x9F" "e")));
    EXPECT_EQ(GQStringSupport::ToQString(name), Q("Gr\xC3\xBC\xC3\x9F" "e"));
    // A name stops at U+0000 like any UTF-8 buffer.
    EXPECT_EQ(GQStringSupport::ToGName(QString::fromUtf16(u"ab\0c", 4)), GName(Buffer("ab")));
}

// QString::toUtf8 gives "?" for a lone surrogate; as bytes and as names the
// texts below must stay apart from each other and from a real "?".
TEST(QStringSupportTest, LoneSurrogatesKeepTextsApart)
{
    // Builds the QString straight from units with no validation, so lone or misordered surrogates
    // reach the bridge as they are.
    const auto raw = [](std::u16string units) {
        return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<int>(units.size()));
    };
    // Each lone surrogate is expected as three bytes encoding its own value, for example D83D as
    // ED A0 BD. A valid pair gives the four-byte form. In the last case the pair, the lone high
    // and é follow one another as F0.., ED.., C3 A9.
    const struct {
        const char* name;
        QString text;
        std::string bytes;
    } cases[] = {
        {"question mark", raw(u"a?b"), "a?b"},
        {"lone high", raw(u"a\xD83D" u"b"), "a\xED\xA0\xBD" "b"},
        {"lone low", raw(u"a\xDE00" u"b"), "a\xED\xB8\x80" "b"},
        {"halves in the wrong order", raw(u"\xDE00\xD83D"), "\xED\xB8\x80\xED\xA0\xBD"},
        {"high at the end", raw(u"\xD83D"), "\xED\xA0\xBD"},
        {"a pair", raw(u"a\xD83D\xDE00" u"b"), "a\xF0\x9F\x98\x80" "b"},
        {"pair then lone high", raw(u"\xD83D\xDE00\xD83D\xE9"), "\xF0\x9F\x98\x80\xED\xA0\xBD\xC3\xA9"},
    };
    // Each new name is compared with every earlier one, so all seven names must differ pairwise.
    std::vector<GName> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BytesOf(GQStringSupport::ToGBuffer(c.text)), c.bytes);
        const GName name = GQStringSupport::ToGName(c.text);
        for (const GName& other : names)
            EXPECT_NE(name, other);
        names.push_back(name);
    }
}

// ---- Paths and tables ----

class QStringSupportPathTest : public testsupport::SandboxTest {
protected:
    // Set in the constructor, so it is in place before each test body runs.
    QStringSupportPathTest() { fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Macintosh HD"); }
};

TEST_F(QStringSupportPathTest, PathsCrossAsTheirPortableString)
{
    // QString's == treats null and empty as equal, so this line only shows the result is empty.
    EXPECT_EQ(GQStringSupport::ToQString(GPathName()), QString());
    EXPECT_TRUE(GQStringSupport::ToQString(GPathName()).isEmpty());
    EXPECT_EQ(GQStringSupport::ToQString(GPathName("/Volumes/Data/Jobs/a.pdf")),
        QStringLiteral("/Volumes/Data/Jobs/a.pdf"));

    // The path normalises what it is given; decomposed letters compose.
    const GPathName path = GQStringSupport::ToGPathName(QString::fromUtf16(u"/Users/me/./Cafe\u0301/"), true);
    // The "./" segment and the trailing slash go, and e followed by U+0301 composes to U+00E9. The
    // cross-platform string holds the same units.
    EXPECT_EQ(GQStringSupport::ToQString(path), QString::fromUtf16(u"/Users/me/Caf\u00E9"));
    EXPECT_EQ(UnitsOf(path.GetCrossPlatformString()), u"/Users/me/Caf\u00E9");
}

TEST_F(QStringSupportPathTest, TablesKeepTheirOrder)
{
    // Going in, the CR is kept, o + U+0308 composes to U+00F6, and the null text becomes an empty
    // entry. Coming out, only the CR changes, to LF. The last entry is compared by ==, so only
    // emptiness is checked.
    const QStringList texts = {QStringLiteral("one\r"), QString::fromUtf16(u"tw\u006F\u0308"), QString()};
    const GTable<GString> table = GQStringSupport::ToGStringTable(texts);
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(UnitsOf(table[0]), u"one\r");
    EXPECT_EQ(UnitsOf(table[1]), u"tw\u00F6");
    EXPECT_TRUE(table[2].IsEmpty());
    EXPECT_EQ(GQStringSupport::ToQStringList(table),
        (QStringList {QStringLiteral("one\n"), QString::fromUtf16(u"tw\u00F6"), QString()}));

    // Each path is normalised on its own: trailing slash and "./" removed, relative paths left
    // relative, and order kept.
    const QStringList paths = {QStringLiteral("/a/b/"), QStringLiteral("rel/./x"), QString()};
    const GTable<GPathName> pathTable = GQStringSupport::ToGPathNameTable(paths);
    ASSERT_EQ(pathTable.GetCount(), 3);
    EXPECT_EQ(GQStringSupport::ToQStringList(pathTable),
        (QStringList {QStringLiteral("/a/b"), QStringLiteral("rel/x"), QString()}));

    EXPECT_TRUE(GQStringSupport::ToGStringTable(QStringList()).IsEmpty());
    EXPECT_TRUE(GQStringSupport::ToQStringList(GTable<GString>()).isEmpty());
}

// ---- Texts of the string pool ----

class QStringSupportPoolTest : public ::testing::Test {
protected:
    // The pool is initialised before data is added. IDs 503 and 599 are left out so that lookups
    // of missing IDs can be tested. Entry 600 is longer than eighty characters.
    void SetUp() override
    {
        GStringPool::Initialize();
        const GStringPoolDataStruct entries[] = {
            {500, "First line\nsecond line"},
            {501, "Two"},
            {502, "Three"},
            {504, "after the gap"},
            {600, "A tool tip that is long enough to be wrapped: it runs past eighty characters and "
                  "then some more."},
        };
        GStringPoolSupport::AddStringPoolData("enUS", "WinAnsiEncoding", entries,
            static_cast<int>(sizeof entries / sizeof entries[0]), false);
    }
    // Finalising after each test means the next SetUp starts from a fresh pool.
    void TearDown() override { GStringPool::Finalize(); }
};

TEST_F(QStringSupportPoolTest, TextsComeWithLFLineEnds)
{
    // The pool keeps the platform's CR; Qt gets LF.
    EXPECT_EQ(GQStringSupport::StringIDToQString(500), QStringLiteral("First line\nsecond line"));
    // A missing ID gives an empty string rather than an error.
    const QString missing = GQStringSupport::StringIDToQString(503);
    EXPECT_TRUE(missing.isEmpty());
}

TEST_F(QStringSupportPoolTest, ListsStopAtTheFirstMissingID)
{
    // The IDs are read in consecutive order from the first one: 500, 501 and 502 are found, 503 is
    // missing, so 504 is never reached.
    EXPECT_EQ(GQStringSupport::StringIDToQStringList(500),
        (QStringList {QStringLiteral("First line\nsecond line"), QStringLiteral("Two"), QStringLiteral("Three")}));
    EXPECT_EQ(GQStringSupport::StringIDToQStringList(502), QStringList {QStringLiteral("Three")});
    EXPECT_TRUE(GQStringSupport::StringIDToQStringList(503).isEmpty());
}

TEST_F(QStringSupportPoolTest, ToolTipsAreWrapped)
{
    // The first line is exactly eighty characters long, and the space after "and" becomes the line
    // break.
    EXPECT_EQ(GQStringSupport::StringIDToToolTipQString(600),
        QStringLiteral("A tool tip that is long enough to be wrapped: it runs past eighty characters and\n"
                       "then some more."));
    EXPECT_TRUE(GQStringSupport::StringIDToToolTipQString(599).isEmpty());
}

}  // namespace
