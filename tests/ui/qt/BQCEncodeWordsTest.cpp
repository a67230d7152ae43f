// Encoded words: B words of at most 40 bytes that decode back to the text;
// B and Q words decoded with the space between words gone; malformed words
// stay as written without stalling, and the words after them decode; the
// charset's state holds over each word; an unknown charset writes nothing.
#include "GBQCEncode.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <string>

namespace {

using qttest::B;
using qttest::Q;

QString U(const char16_t* units)
{
    return QString::fromUtf16(units);
}

// ---- Encoding ----

TEST(BQCEncodeWordsTest, EncodesIntoWordsOfAtMostFortyBytes)
{
    const struct {
        const char* name;
        QString text;
        QByteArray charset;
        QByteArray words;
    } cases[] = {
        {"short", QStringLiteral("abc"), "utf-8", "=?utf-8?B?YWJj?="},
        {"empty", QString(), "utf-8", ""},
        {"40 bytes, one word", QString(40, QLatin1Char('a')), "utf-8",
            "=?utf-8?B?" + QByteArray(40, 'a').toBase64() + "?="},
        {"41 bytes, two words", QString(41, QLatin1Char('a')), "utf-8",
            "=?utf-8?B?" + QByteArray(40, 'a').toBase64() + "?=\r\n =?utf-8?B?YQ==?="},
        // 39 bytes, then a character of two: it goes whole into the next word.
        {"characters are not split", QString(39, QLatin1Char('a')) + U(u"\u00E9"), "utf-8",
            "=?utf-8?B?" + QByteArray(39, 'a').toBase64() + "?=\r\n =?utf-8?B?w6k=?="},
        {"surrogate pair stays whole", QString(38, QLatin1Char('a')) + U(u"\U0001F600"), "utf-8",
            "=?utf-8?B?" + QByteArray(38, 'a').toBase64() + "?=\r\n =?utf-8?B?8J+YgA==?="},
        {"named codec", U(u"caf\u00E9"), "ISO-8859-1", "=?ISO-8859-1?B?Y2Fm6Q==?="},
        // Other spellings of UTF-8 and UTF-16 go through the codec without
        // byte-order marks inside the text.
        {"UTF-8 by another name", U(u"\u00E9"), "UTF-8", "=?UTF-8?B?w6k=?="},
        {"UTF-16", QStringLiteral("ab"), "UTF-16LE", "=?UTF-16LE?B?YQBiAA==?="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCEncode::encodedWordEncode(c.text, c.charset), c.words);
    }
}

TEST(BQCEncodeWordsTest, UnknownCharsetGivesNothingRatherThanEmptyWords)
{
    EXPECT_TRUE(GBQCEncode::encodedWordEncode(QStringLiteral("text"), "no-such-charset").isEmpty());
    EXPECT_TRUE(GBQCEncode::encodedWordEncode(QStringLiteral("text"), "").isEmpty());
}

TEST(BQCEncodeWordsTest, EncodedTextDecodesBack)
{
    // Texts of every length around the word size, with one- to four-byte
    // characters, come back whole through both decoders.
    const char16_t* alphabet[] = {u"a", u" ", u"\u00E9", u"\u65E5", u"\U0001F600", u"=", u"?", u"_"};
    QRandomGenerator random(20240611);
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = static_cast<int>(random.bounded(90));
        for (int i = 0; i < length; ++i)
            text += U(alphabet[random.bounded(static_cast<int>(std::size(alphabet)))]);
        // Leading and trailing spaces of a whole text are not the words'
        // business: keep one letter at each end.
        text = QStringLiteral("x") + text + QStringLiteral("y");
        SCOPED_TRACE(testing::PrintToString(text));

        const QByteArray words = GBQCEncode::encodedWordEncode(text, "utf-8");
        for (const QByteArray& word : words.split('\n')) {
            const QByteArray bare = word.trimmed();
            ASSERT_TRUE(bare.startsWith("=?utf-8?B?") && bare.endsWith("?="));
            EXPECT_LE(QByteArray::fromBase64(bare.mid(10, bare.size() - 12)).size(), 40);
        }
        EXPECT_EQ(GBQCEncode::encodedWordDecode(words, false), text);
        // In a text, line breaks between words are text of their own; words
        // on one line decode as one.
        QByteArray unfolded = words;
        unfolded.replace("\r\n ", " ");
        EXPECT_EQ(GBQCEncode::encodedWordDecodeMany(QString::fromLatin1(unfolded)), text);
    }
}

// ---- Decoding ----

TEST(BQCEncodeWordsTest, DecodesWordsAndTheTextAroundThem)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"space between words goes", "=?utf-8?B?YWJj?= =?utf-8?B?ZGVm?=", QStringLiteral("abcdef")},
        {"text around words stays", "x =?utf-8?B?YWJj?= y", QStringLiteral("x abc y")},
        {"text between words stays", "=?utf-8?B?YWJj?= and =?utf-8?B?ZGVm?=", QStringLiteral("abc and def")},
        {"Q with escape and underscore", "=?iso-8859-1?Q?a=3Db_c?=", QStringLiteral("a=b c")},
        {"Q escape first", "=?utf-8?Q?=41?=", QStringLiteral("A")},
        {"Q lower-case hex and marker", "=?utf-8?q?=c3=a9?=", U(u"\u00E9")},
        {"B then Q", "=?utf-8?B?YWJj?= =?utf-8?Q?d?=", QStringLiteral("abcd")},
        {"lower-case b", "=?utf-8?b?YWJj?=", QStringLiteral("abc")},
        {"folded over lines", "=?utf-8?B?YW\r\nJj?=", QStringLiteral("abc")},
        {"base64 skips foreign bytes", "=?utf-8?B?YW*Jj?=", QStringLiteral("abc")},
        {"ASCII charsets read as Latin-1", "=?us-ascii?B?YWJj6Q==?=", U(u"abc\u00E9")},
        {"ASCII in capitals", "=?US-ASCII?B?YWJj?=", QStringLiteral("abc")},
        {"unknown charset reads as Latin-1", "=?x-unknown?Q?=E9?=", U(u"\u00E9")},
        {"named charset", "=?Shift_JIS?B?gqA=?=", U(u"\u3042")},
        {"tab between words is text", "=?utf-8?B?YWJj?=\t=?utf-8?B?ZGVm?=", QStringLiteral("abc\tdef")},
        {"empty Q text", "=?utf-8?Q?" "?= =?utf-8?B?YWJj?=", QStringLiteral("abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCEncode::encodedWordDecode(c.bytes, false), c.text);
    }
}

TEST(BQCEncodeWordsTest, MalformedWordsStayAsWrittenAndLaterWordsDecode)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"no encoding, later word", "=?bad?= and =?utf-8?B?YWJj?=", QStringLiteral("=?bad?= and abc")},
        {"bad escape", "before =?iso-8859-1?Q?a=3?= after", QStringLiteral("before =?iso-8859-1?Q?a=3?= after")},
        {"escape at the end", "=?utf-8?B?YWJj?==?utf-8?Q?a=?=", QStringLiteral("abc=?utf-8?Q?a=?=")},
        {"escape without digits", "=?utf-8?Q?=G1?=", QStringLiteral("=?utf-8?Q?=G1?=")},
        {"empty charset", "x=?" "?B?YWJj?=y", QStringLiteral("x=??B?YWJj?=y")},
        {"no encoding marker", "a =?utf-8?X?YWJj?= b", QStringLiteral("a =?utf-8?X?YWJj?= b")},
        {"malformed between good words", "=?utf-8?B?YWJj?= =?x?= =?utf-8?B?ZGVm?=", QStringLiteral("abc=?x?=def")},
        {"never closed", "a =?utf-8?B?YWJj", QStringLiteral("a =?utf-8?B?YWJj")},
        {"never closed after a word", "=?utf-8?B?YWJj?= =?utf-8", QStringLiteral("abc=?utf-8")},
        {"open only", "=?", QStringLiteral("=?")},
        {"marker too short", "=?utf-8?B?=", QString()},
        {"marker overlapping the end", "=?cs?B?=", QString()},
        {"charset marker at the start", "=?Q?x?=", QStringLiteral("=?Q?x?=")},
        {"zero byte in Q text", QByteArray("=?utf-8?Q?a\0b?=", 15), QString::fromUtf16(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCEncode::encodedWordDecode(c.bytes, false), c.text);
    }
    EXPECT_EQ(GBQCEncode::encodedWordDecodeMany(QStringLiteral("=?bad?= and =?utf-8?B?YWJj?=")),
        QStringLiteral("=?bad?= and abc"));
}

// The units as they stand: QString::fromUtf16 would take a leading U+FEFF or
// U+FFFE for a byte-order mark.
QString Raw(const char16_t* units)
{
    return QString(reinterpret_cast<const QChar*>(units), static_cast<int>(std::char_traits<char16_t>::length(units)));
}

// Texts whose words begin with characters a fresh codec would take for a
// byte-order mark, and a stateful charset: every one comes back whole, the
// words of each within 40 bytes.
TEST(BQCEncodeWordsTest, WordsKeepTheCharsetsState)
{
    const QString pad39 = QString(39, QLatin1Char('a'));
    const QString pad19 = QString(19, QLatin1Char('a'));
    const struct {
        const char* name;
        QByteArray charset;
        QString text;
    } cases[] = {
        {"U+FEFF starts the text, utf-8", "utf-8", Raw(u"\uFEFFabc")},
        {"U+FEFF starts the second word, utf-8", "utf-8", pad39 + Raw(u"\uFEFFz")},
        {"U+FEFF starts the text, UTF-8", "UTF-8", Raw(u"\uFEFFabc")},
        {"U+FEFF starts the text, UTF-16", "UTF-16", Raw(u"\uFEFFabc")},
        {"U+FEFF starts the second word, UTF-16", "UTF-16", pad19 + Raw(u"\uFEFFbc")},
        {"U+FFFE starts the text, UTF-16", "UTF-16", Raw(u"\uFFFEabc")},
        {"U+FFFE starts the second word, UTF-16", "UTF-16", pad19 + Raw(u"\uFFFEbc")},
        {"U+FEFF starts the text, UTF-16BE", "UTF-16BE", Raw(u"\uFEFFabc")},
        {"U+FEFF, UTF-32", "UTF-32", Raw(u"\uFEFFa\uFEFFbcdefghij")},
        {"ISO-2022-JP back to ASCII", "ISO-2022-JP", U(u"\u3000`")},
        {"ISO-2022-JP over words", "ISO-2022-JP", U(u"\u65E5\u672C") + pad39 + U(u"\u8A9E`x\u3042")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray words = GBQCEncode::encodedWordEncode(c.text, c.charset);
        for (const QByteArray& word : words.split('\n')) {
            const QByteArray bare = word.trimmed();
            const QByteArray head = "=?" + c.charset + "?B?";
            ASSERT_TRUE(bare.startsWith(head) && bare.endsWith("?=")) << testing::PrintToString(words);
            EXPECT_LE(QByteArray::fromBase64(bare.mid(head.size(), bare.size() - head.size() - 2)).size(), 40);
        }
        EXPECT_EQ(GBQCEncode::encodedWordDecode(words, false), c.text) << testing::PrintToString(words);
    }

    // U+3000 then a backtick: the word ends back in ASCII.
    EXPECT_EQ(GBQCEncode::encodedWordEncode(U(u"\u3000`"), "ISO-2022-JP"),
        "=?ISO-2022-JP?B?" + QByteArray("\x1B$B!!\x1B(B`").toBase64() + "?=");
    // Words from elsewhere: a word in UTF-16 with a mark in the other byte
    // order reads in that order, and U+FFFE after it is a character.
    EXPECT_EQ(GBQCEncode::encodedWordDecode("=?UTF-16?B?" + QByteArray("\xFE\xFF\xFF\xFE\x00" "a", 6).toBase64() + "?=", false),
        Raw(u"\uFFFEa"));
}

TEST(BQCEncodeWordsTest, BytesWithoutWordsDecodeWhole)
{
    EXPECT_EQ(GBQCEncode::encodedWordDecode(B("caf\xC3\xA9\r\n ok"), false), U(u"caf\u00E9\r\n ok"));
    EXPECT_EQ(GBQCEncode::encodedWordDecode(B("caf\xC3\xA9\0rest"), true), U(u"caf\u00E9"));
    // With words, only the text before each word ends at its zero byte.
    EXPECT_EQ(GBQCEncode::encodedWordDecode(B("a\0b=?utf-8?B?YWJj?=c\0d"), false), QStringLiteral("aabcc"));
    EXPECT_TRUE(GBQCEncode::encodedWordDecode(QByteArray(), false).isEmpty());
    EXPECT_TRUE(GBQCEncode::encodedWordDecode(QByteArray(), true).isEmpty());
}

TEST(BQCEncodeWordsTest, QuotedPrintableText)
{
    const struct {
        QByteArray in;
        QByteArray out;
        bool error;
    } cases[] = {
        {"a_b", "a b", false},
        {"=41=3d=3D", "A==", false},
        {"=C3=A9", "\xC3\xA9", false},
        {"plain", "plain", false},
        {"ab=", "ab", true},
        {"ab=4", "ab", true},
        {"ab=4g", "ab", true},
        {"=\0\0", "", true},
        {QByteArray("a\0b", 3), QByteArray("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        bool error = false;
        EXPECT_EQ(GBQCEncode::quotedPrintableDecode(c.in, &error), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(error, c.error) << testing::PrintToString(c.in);
    }
    EXPECT_EQ(GBQCEncode::quotedPrintableDecode("x=", nullptr), QByteArray("x"));
}

TEST(BQCEncodeWordsTest, DecodesEveryWordInAText)
{
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"adjacent words", QStringLiteral("=?utf-8?B?YWJj?= =?utf-8?B?ZGVm?="), QStringLiteral("abcdef")},
        {"text between", QStringLiteral("=?utf-8?B?YWJj?= and =?utf-8?B?ZGVm?="), QStringLiteral("abc and def")},
        {"text around", QStringLiteral("Re: =?iso-8859-1?Q?caf=E9?= !"), U(u"Re: caf\u00E9 !")},
        {"no words, white space kept", QStringLiteral("  plain\ttext \n"), QStringLiteral("  plain\ttext \n")},
        {"words on two lines", QStringLiteral("=?utf-8?B?YWJj?=\n=?utf-8?B?ZGVm?="), QStringLiteral("abc\ndef")},
        {"a malformed word stays as written", QStringLiteral("a =?utf-8?Q?=ZZ?= b"), QStringLiteral("a =?utf-8?Q?=ZZ?= b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCEncode::encodedWordDecodeMany(c.in), c.out);
    }
}

}  // namespace
