// Text between bytes and Qt strings: byte-order marks, UTF-8 validity, the
// Mac Roman guess, the recognition chain for bytes of unstated encoding, the
// codec wrappers and the file-name normalisers. The recognition never reads
// past the bytes it is given.
#include "GBQCEncode.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using qttest::B;
using qttest::Q;

// Reads UTF-16 up to the first zero unit, so cases that need an embedded zero call
// QString::fromUtf16 with an explicit count instead.
QString U(const char16_t* units)
{
    return QString::fromUtf16(units);
}

// The bytes in a heap block of exactly their size, without a terminator, so
// that the address sanitizer reports any read past them.
class ExactBytes {
public:
    // The block holds exactly the string's bytes. An empty string still gets a valid zero-length
    // allocation, so Data() is never null and Size() is 0.
    explicit ExactBytes(const std::string& bytes)
        : fSize(static_cast<int>(bytes.size()))
        , fData(new char[bytes.size()])
    {
        std::memcpy(fData.get(), bytes.data(), bytes.size());
    }
    const char* Data() const { return fData.get(); }
    int Size() const { return fSize; }
    // A byte array over the block, without a copy.
    QByteArray Array() const { return QByteArray::fromRawData(fData.get(), fSize); }

private:
    // The size is kept as int because the pointer-and-count readers under test take an int count.
    int fSize;
    std::unique_ptr<char[]> fData;
};

// ---- Tests of bytes ----

TEST(BQCEncodeTest, ByteOrderMarks)
{
    // A UTF-16 mark is FE FF in either order, and any trailing bytes are allowed. A UTF-8 mark
    // needs all three of its bytes in order. Anything shorter, or only resembling a mark, is no
    // mark.
    const struct {
        std::string bytes;
        bool utf16;
        bool utf8;
    } cases[] = {
        {"", false, false},
        {"\xFF", false, false},
        {"\xFE\xFF", true, false},
        {"\xFF\xFE", true, false},
        {"\xFF\xFE\x41\x00", true, false},
        {"\xFE\xFE", false, false},
        {"\xEF\xBB", false, false},
        {"\xEF\xBB\xBF", false, true},
        {"\xEF\xBB\xBF" "abc", false, true},
        {"\xEF\xBF\xBB", false, false},
    };
    for (const auto& c : cases) {
        const ExactBytes bytes(c.bytes);
        // B() wraps the bytes so that a failure prints them readably.
        EXPECT_EQ(GBQCEncode::hasUtf16Bom(bytes.Array()), c.utf16) << testing::PrintToString(B(c.bytes));
        EXPECT_EQ(GBQCEncode::hasUtf8Bom(bytes.Array()), c.utf8) << testing::PrintToString(B(c.bytes));
    }
}

// Empty input and an embedded zero byte count as valid UTF-8. A stray continuation byte, an
// overlong form, a sequence cut short at the end or a trailing invalid byte makes the input
// invalid.
TEST(BQCEncodeTest, ValidUTF8)
{
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"\xEF\xBB\xBF", true},
        {"\xC3\xA9", true},
        {std::string("a\0b", 3), true},
        {"\xF0\x9F\x98\x80", true},
        {"\xE9", false},
        {"\x41\xE9", false},  // incomplete at the end
        {"\x80", false},
        {"\xC3\xA9\xFF", false},
        {"\xC0\xAF", false},  // overlong "/"
        {"\xF0\x9F\x98", false},
    };
    for (const auto& c : cases) {
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(GBQCEncode::isValidUtf8(bytes.Array()), c.valid) << testing::PrintToString(B(c.bytes));
    }
    // An unknown codec name and an empty name both report invalid, whatever the bytes.
    EXPECT_TRUE(GBQCEncode::isValidEncoding("Shift-JIS", B("\x82\xA0")));
    EXPECT_FALSE(GBQCEncode::isValidEncoding("no such codec", B("abc")));
    EXPECT_FALSE(GBQCEncode::isValidEncoding("", B("")));
}

// The codecs over ICU count neither invalid nor held-back bytes: what they
// did with the bytes decides.
TEST(BQCEncodeTest, ValidityInOtherEncodings)
{
    const struct {
        const char* codec;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"Shift-JIS", "\x82\xA0", true},
        {"Shift-JIS", "abc\x82\xA0", true},
        {"Shift-JIS", "\xFF", false},           // read as a replacement character
        {"Shift-JIS", "\x82", false},           // the first byte of two
        {"Shift-JIS", "\x82\xA0\x82", false},
        {"EUC-JP", "\xA4\xA2", true},
        {"EUC-JP", "\x8E", false},
        {"GBK", "\x81\x40", true},
        {"GBK", "\x81", false},
        {"GB18030", "\x84\x31\xA4\x37", true},  // U+FFFD itself
        {"GB18030", "\x84\x31", false},
        {"Big5", "\xA4", false},
        {"ISO-2022-JP", "\x1B$B\x30\x21\x1B(B", true},
        {"ISO-2022-JP", "\x1B$B\x30", false},
        {"UTF-8", "\xEF\xBF\xBD", true},        // U+FFFD itself
        {"UTF-16LE", std::string("A\0", 2), true},
        {"UTF-16LE", std::string("A\0B", 3), false},
        {"UTF-16BE", std::string("\xFF\xFD", 2), true},
    };
    // A sequence cut short at the end counts as invalid even though the codec only holds it back.
    // Bytes that decode to a replacement character are invalid, but bytes that genuinely encode
    // U+FFFD are valid.
    for (const auto& c : cases) {
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(GBQCEncode::isValidEncoding(c.codec, bytes.Array()), c.valid)
            << c.codec << " " << testing::PrintToString(B(c.bytes));
    }
}

// The case names give each byte's score. A total of 1 is not enough, 2 or more is Mac Roman, and
// in the last case 3 - 1 - 1 - 1 = 0 falls back below. Empty or plain ASCII input is never Mac
// Roman.
TEST(BQCEncodeTest, MacRomanGuess)
{
    const struct {
        const char* name;
        std::string bytes;
        bool macRoman;
    } cases[] = {
        {"empty", "", false},
        {"ASCII only", "plain text", false},
        {"8E alone scores 1", "\x8E", false},
        {"8E twice scores 2", "\x8E\x8E", true},
        {"87 scores 3", "\x87", true},
        {"E9 scores -1", "\xE9", false},
        {"French in Mac Roman", "\x8Et\x8E \x88 la cr\x8Fme", true},
        {"French in Latin-1", "\xE9t\xE9 \xE0 la cr\xE8me", false},
        {"German in Mac Roman", "Gr\x9A\xA7" "e", true},
        {"German in Latin-1", "Gr\xFC\xDF" "e", false},
        {"scores cancel out", "\x87\xE9\xE9\xE9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(GBQCEncode::seemsMacRoman(bytes.Array()), c.macRoman);
    }
}

// ---- Recognition of bytes of unstated encoding ----

TEST(BQCEncodeTest, RecognitionChain)
{
    // The order the cases show is a byte-order mark first, then valid UTF-8, then the Mac Roman
    // guess, then Latin-1. A UTF-8 mark decides even when later bytes are bad; they become U+FFFD.
    // Empty input gives a null QString, and Latin-1 keeps zero bytes as characters.
    const struct {
        const char* name;
        std::string bytes;
        QString text;
    } cases[] = {
        {"empty", "", QString()},
        {"ASCII", "abc", QStringLiteral("abc")},
        {"Latin-1", "\xE9", U(u"\u00E9")},
        {"Mac Roman", "\x87", U(u"\u00E1")},
        {"UTF-8 with mark", "\xEF\xBB\xBF\x41", QStringLiteral("A")},
        {"UTF-8 without mark", "caf\xC3\xA9", U(u"caf\u00E9")},
        {"UTF-16 little-endian", std::string("\xFF\xFE\x41\x00\xE9\x00", 6), U(u"A\u00E9")},
        {"UTF-16 big-endian", std::string("\xFE\xFF\x00\x41\x65\xE5", 6), U(u"A\u65E5")},
        // An odd last byte is held back by the codec.
        {"UTF-16 with an odd byte", std::string("\xFF\xFE\x41\x00\x42", 5), QStringLiteral("A")},
        {"marked UTF-8 with a bad byte", "\xEF\xBB\xBF\x41\xFF", U(u"A\uFFFD")},
        {"invalid UTF-8 read as Latin-1", "A\xE9", U(u"A\u00E9")},
        {"zero bytes in Latin-1", std::string("\xE9\0\xE9", 3), QString::fromUtf16(u"\u00E9\0\u00E9", 3)},
        {"Mac Roman text", "\x8Et\x8E", U(u"\u00E9t\u00E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One expected value serves all six readers: the unknown-text, unknown-path and local-text
        // readers recognise bytes the same way, in both their byte-array and pointer-with-count
        // forms.
        const QString& expected = c.text;
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(GBQCEncode::fromUnknownText(bytes.Array()), expected);
        EXPECT_EQ(GBQCEncode::fromUnknownFilepath(bytes.Array()), expected);
        EXPECT_EQ(GBQCEncode::fromLocalText(bytes.Array()), expected);
        EXPECT_EQ(GBQCEncode::fromUnknownText(bytes.Data(), bytes.Size()), expected);
        EXPECT_EQ(GBQCEncode::fromUnknownFilepath(bytes.Data(), bytes.Size()), expected);
        EXPECT_EQ(GBQCEncode::fromLocalText(bytes.Data(), bytes.Size()), expected);
    }
}

TEST(BQCEncodeTest, RecognitionReadsUpToTheTerminatorForNegativeCounts)
{
    // The count in the first two calls is negative, so reading stops at the terminator and every
    // character before it is decoded. A positive count of 1 takes just the first byte. A null
    // pointer gives empty text whatever the count.
    const char terminated[] = "\x87 and more";
    EXPECT_EQ(GBQCEncode::fromUnknownText(terminated, -1), U(u"\u00E1 and more"));
    EXPECT_EQ(GBQCEncode::fromLocalText(terminated, -5), U(u"\u00E1 and more"));
    EXPECT_EQ(GBQCEncode::fromUnknownFilepath(terminated, 1), U(u"\u00E1"));
    EXPECT_EQ(GBQCEncode::fromLocalFilepath("caf\xC3\xA9", -1), U(u"caf\u00E9"));
    EXPECT_TRUE(GBQCEncode::fromUnknownText(nullptr, -1).isEmpty());
    EXPECT_TRUE(GBQCEncode::fromLocalFilepath(nullptr, 4).isEmpty());
}

// Local paths get no Latin-1 or Mac Roman step. A bad byte becomes U+FFFD, and a lone lead byte at
// the end is held back, leaving a null QString. A UTF-16 mark is still honoured.
TEST(BQCEncodeTest, LocalFilepathsAreUTF16OrUTF8Only)
{
    const struct {
        const char* name;
        std::string bytes;
        QString text;
    } cases[] = {
        {"UTF-8", "/Users/caf\xC3\xA9", U(u"/Users/caf\u00E9")},
        {"no Latin-1 step", "\xFF", U(u"\uFFFD")},
        {"incomplete at the end", "\xE9", QString()},
        {"UTF-16", std::string("\xFF\xFE/\x00", 4), QStringLiteral("/")},
        {"empty", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(GBQCEncode::fromLocalFilepath(bytes.Array()), c.text);
        EXPECT_EQ(GBQCEncode::fromLocalFilepath(bytes.Data(), bytes.Size()), c.text);
    }
}

// Any bytes, cut anywhere: every reader stays inside them.
TEST(BQCEncodeTest, ReadersStayInsideTheirBytes)
{
    // The samples are marks and multi-byte sequences cut short, so any reader that looks ahead
    // past the end shows up under the address sanitizer.
    const std::string samples[] = {
        "\xFF", "\xFE", "\xEF", "\xEF\xBB", "\xE9", "\xF0\x9F", "\xF0\x9F\x98", "\xFF\xFE\x41",
        "\xFE\xFF\xD8\x3D", "\x82", "\x81\x40\x82", "=", "\xC3",
    };
    for (const std::string& sample : samples) {
        SCOPED_TRACE(testing::PrintToString(B(sample)));
        const ExactBytes bytes(sample);
        // These results are discarded, because the only check is that no read leaves the block.
        GBQCEncode::hasUtf16Bom(bytes.Array());
        GBQCEncode::hasUtf8Bom(bytes.Array());
        GBQCEncode::isValidUtf8(bytes.Array());
        GBQCEncode::isValidEncoding("Shift-JIS", bytes.Array());
        GBQCEncode::seemsMacRoman(bytes.Array());
        GBQCEncode::fromUnknownText(bytes.Data(), bytes.Size());
        GBQCEncode::fromLocalFilepath(bytes.Data(), bytes.Size());
        GBQCEncode::fromUtf8(bytes.Data(), bytes.Size());
        GBQCEncode::fromLatin1(bytes.Data(), bytes.Size());
        GBQCEncode::fromMacRoman(bytes.Data(), bytes.Size());
        GBQCEncode::fromShiftJis(bytes.Data(), bytes.Size());
        GBQCEncode::fromEncoding("UTF-16", bytes.Data(), bytes.Size());
        // Latin-1 maps each byte to one character, so the length must equal the byte count.
        EXPECT_EQ(GBQCEncode::fromLatin1(bytes.Array()).size(), bytes.Size());
    }
}

// ---- Conversions ----

TEST(BQCEncodeTest, UnicodeConversions)
{
    // The second argument to toUtf8 chooses whether a UTF-8 mark comes first. toUtf16 writes a
    // little-endian mark followed by little-endian units.
    EXPECT_EQ(GBQCEncode::toUtf8(QStringLiteral("A"), true), B("\xEF\xBB\xBF" "A"));
    EXPECT_EQ(GBQCEncode::toUtf8(QStringLiteral("A"), false), B("A"));
    EXPECT_EQ(GBQCEncode::toUtf8(U(u"\u00E9"), false), B("\xC3\xA9"));
    EXPECT_EQ(GBQCEncode::toUtf16(QStringLiteral("A")), B("\xFF\xFE\x41\x00"));

    // All bytes of an array, zero bytes included.
    EXPECT_EQ(GBQCEncode::fromUtf8(B("a\0\xC3\xA9")), QString::fromUtf16(u"a\0\u00E9", 3));
    // An invalid byte in UTF-8 becomes U+FFFD rather than ending the text.
    EXPECT_EQ(GBQCEncode::fromUtf8(B("a\xFF")), U(u"a\uFFFD"));
    EXPECT_EQ(GBQCEncode::fromLatin1(B("a\0\xE9")), QString::fromUtf16(u"a\0\u00E9", 3));
    // Pointer forms: -1 stops at the terminator, a count takes what it says.
    EXPECT_EQ(GBQCEncode::fromUtf8("a\0b", -1), QStringLiteral("a"));
    EXPECT_EQ(GBQCEncode::fromUtf8("a\0b", 3), QString::fromUtf16(u"a\0b", 3));
    EXPECT_EQ(GBQCEncode::fromLatin1("\xE9\0", -1), U(u"\u00E9"));

    // The zero unit sits third, so a count of -1 stops before it and a count of 4 keeps it and the
    // B after it.
    const unsigned short units[] = {0x0041, 0x00E9, 0x0000, 0x0042};
    EXPECT_EQ(GBQCEncode::fromUtf16(units, -1), U(u"A\u00E9"));
    EXPECT_EQ(GBQCEncode::fromUtf16(units, 4), QString::fromUtf16(u"A\u00E9\0B", 4));
    // A byte-order mark is dropped; a swapped one swaps the units.
    const unsigned short marked[] = {0xFEFF, 0x0041};
    const unsigned short swapped[] = {0xFFFE, 0x4100, 0xE900};
    // The leading mark is dropped from the result. Units after a swapped mark are byte-swapped, so
    // 0x4100 is read as 0x0041.
    EXPECT_EQ(GBQCEncode::fromUtf16(marked, 2), QStringLiteral("A"));
    EXPECT_EQ(GBQCEncode::fromUtf16(swapped, 3), U(u"A\u00E9"));
}

TEST(BQCEncodeTest, EightBitConversions)
{
    // Anything outside Latin-1 becomes one "?". A surrogate pair is one character and gives one
    // "?", and each lone or misordered surrogate gives its own.
    const struct {
        QString text;
        QByteArray bytes;
    } latin1[] = {
        {U(u"\u00E9\u65E5"), B("\xE9?")},
        {U(u"a\U0001F600b"), B("a?b")},                       // one character, one "?"
        {QString::fromUtf16(u"a\xD83D" u"b", 3), B("a?b")},   // a lone high surrogate
        {QString::fromUtf16(u"\xDE00\xD83D", 2), B("??")},    // two lone halves, wrong order
        {QString::fromUtf16(u"a\xD83D", 2), B("a?")},
    };
    for (const auto& c : latin1)
        EXPECT_EQ(GBQCEncode::toLatin1(c.text), c.bytes) << testing::PrintToString(c.text);
    // Local text replaces characters it cannot encode the same way, one "?" per character.
    EXPECT_EQ(GBQCEncode::toLocalText(U(u"x\U0001F600")), B("x?"));
    // Local text is Latin-1, unknown text and paths UTF-8.
    EXPECT_EQ(GBQCEncode::toLocalText(U(u"\u00E9")), B("\xE9"));
    EXPECT_EQ(GBQCEncode::toUnknownText(U(u"\u00E9")), B("\xC3\xA9"));
    EXPECT_EQ(GBQCEncode::toUnknownFilepath(U(u"\u00E9")), B("\xC3\xA9"));
    EXPECT_EQ(GBQCEncode::toLocalFilepath(U(u"\u00E9")), B("\xC3\xA9"));

    // Mac Roman and Shift-JIS convert both ways, and a named codec can be used with an explicit
    // count.
    EXPECT_EQ(GBQCEncode::fromMacRoman(B("caf\x8E")), U(u"caf\u00E9"));
    EXPECT_EQ(GBQCEncode::toMacRoman(U(u"caf\u00E9 \u2122")), B("caf\x8E \xAA"));
    EXPECT_EQ(GBQCEncode::fromShiftJis(B("\x82\xA0\x88\x9F")), U(u"\u3042\u4E9C"));
    EXPECT_EQ(GBQCEncode::toShiftJis(U(u"\u3042\u4E9C")), B("\x82\xA0\x88\x9F"));
    EXPECT_EQ(GBQCEncode::fromEncoding("ISO-8859-15", "\xA4", 1), U(u"\u20AC"));
    EXPECT_EQ(GBQCEncode::toEncoding("ISO-8859-15", U(u"\u20AC")), B("\xA4"));

    // Every high byte of Mac Roman is a character of its own.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        // All 128 high bytes are checked: each must decode to exactly one character that encodes
        // back to the same byte, so the Mac Roman table is a one-to-one mapping.
        const char one = static_cast<char>(byte);
        const QString text = GBQCEncode::fromMacRoman(&one, 1);
        ASSERT_EQ(text.size(), 1) << byte;
        EXPECT_EQ(GBQCEncode::toMacRoman(text), QByteArray(&one, 1)) << byte;
    }
}

TEST(BQCEncodeTest, UnknownCodecsAndCountsGiveNothing)
{
    // An unknown codec gives empty text or bytes, never an error value.
    EXPECT_TRUE(GBQCEncode::fromEncoding("no such codec", "abc", 3).isEmpty());
    EXPECT_TRUE(GBQCEncode::toEncoding("no such codec", QStringLiteral("abc")).isEmpty());
    // The codec-based pointer forms decode exactly the count; a negative
    // count is no bytes.
    EXPECT_TRUE(GBQCEncode::fromMacRoman("abc", -1).isEmpty());
    EXPECT_TRUE(GBQCEncode::fromShiftJis("abc", -1).isEmpty());
    EXPECT_TRUE(GBQCEncode::fromEncoding("UTF-8", "abc", -1).isEmpty());
    // A count of 3 decodes the zero byte as a character and keeps the text after it.
    EXPECT_EQ(GBQCEncode::fromMacRoman("a\0b", 3), QString::fromUtf16(u"a\0b", 3));
}

// ---- File names and paths ----

TEST(BQCEncodeTest, FileNameNormalisers)
{
    // The input mixes every character the normalisers treat differently, so each case shows which
    // ones a normaliser replaces with "_".
    const QString mixed = QStringLiteral("a:b/c\\d*e?f");
    // A Windows long-path prefix with a "?" inside it; the next component also contains a "?".
    const QString longPath = QStringLiteral("\\\\?\\C:\\dir?\\x");
    // The "for any" forms replace "*" and "?", and the name form also replaces ":", "/" and "\\".
    // The name-for-local form replaces only ":" and "/", and the path-for-local form keeps all of
    // them. A "?" in a leading long-path prefix survives, but not further in. Control characters,
    // U+FFFD and U+FFFC become "_", and letters are decomposed.
    const struct {
        const char* name;
        QString (*normalise)(const QString&);
        QString in;
        QString out;
    } cases[] = {
        {"name for any", GBQCEncode::normalizeFilenameForAny, mixed, QStringLiteral("a_b_c_d_e_f")},
        {"path for any", GBQCEncode::normalizeFilepathForAny, mixed, QStringLiteral("a:b/c\\d_e_f")},
        {"name for local", GBQCEncode::normalizeFilenameForLocal, mixed, QStringLiteral("a_b_c\\d*e?f")},
        {"path for local", GBQCEncode::normalizeFilepathForLocal, mixed, mixed},
        {"separators for any", GBQCEncode::normalizeFilepathForAny, QStringLiteral("<\"x\">|"),
            QStringLiteral("__x___")},
        {"long-path prefix keeps its ?", GBQCEncode::normalizeFilepathForAny, longPath,
            QStringLiteral("\\\\?\\C:\\dir_\\x")},
        {"prefix ? survives in a name too", GBQCEncode::normalizeFilenameForAny, QStringLiteral("\\\\?\\x"),
            QStringLiteral("__?_x")},
        {"not a prefix further in", GBQCEncode::normalizeFilepathForAny, QStringLiteral("a\\\\?\\"),
            QStringLiteral("a\\\\_\\")},
        {"controls", GBQCEncode::normalizeFilepathForLocal, QString::fromUtf16(u"a\tb\0c\u001F\u007F", 7),
            QStringLiteral("a_b_c__")},
        {"replacement characters", GBQCEncode::normalizeFilenameForLocal, U(u"a\uFFFDb\uFFFCc"),
            QStringLiteral("a_b_c")},
        {"decomposed", GBQCEncode::normalizeFilepathForLocal, U(u"caf\u00E9"), U(u"cafe\u0301")},
        {"decomposed name", GBQCEncode::normalizeFilenameForAny, U(u"\u00C5ngstr\u00F6m"),
            U(u"A\u030Angstro\u0308m")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.normalise(c.in), c.out);
    }
}

TEST(BQCEncodeTest, PathsToOpenKeepTheirForm)
{
    // Linux compares names byte for byte: a precomposed letter must reach the
    // file system as it is.
    EXPECT_EQ(GBQCEncode::normalizeFilepathForLocalToUtf8(U(u"/tmp/caf\u00E9\t.zip")), B("/tmp/caf\xC3\xA9_.zip"));
    // A name that is already decomposed also passes through unchanged, and no UTF-8 mark is added.
    EXPECT_EQ(GBQCEncode::normalizeFilepathForLocalToUtf8(U(u"/tmp/cafe\u0301")), B("/tmp/cafe\xCC\x81"));
    EXPECT_FALSE(GBQCEncode::normalizeFilepathForLocalToUtf8(QStringLiteral("x")).startsWith("\xEF\xBB\xBF"));
}

TEST(BQCEncodeTest, DotsAtTheBeginningOfComponents)
{
    // A dot that begins a component becomes "_", while dots inside or at the end stay. ".."
    // becomes "_.", empty components between slashes stay empty, and a null string stays null.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("/a/.b/.."), QStringLiteral("/a/_b/_.")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QString(), QString()},
        {QStringLiteral(".hidden//.x/"), QStringLiteral("_hidden//_x/")},
        {QStringLiteral("a.b/c."), QStringLiteral("a.b/c.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GBQCEncode::normalizeDotAtBegin(c.in), c.out) << testing::PrintToString(c.in);
    // A colon in a relative path is kept as it is.
    EXPECT_EQ(GBQCEncode::normalizeColonInRelativePath(QStringLiteral("a:b")), QStringLiteral("a:b"));
}

}  // namespace
