// Tool-tip wrapping: lines of at least 80 characters, broken only at white
// space or after punctuation, "\" and "/"; line ends made LF.
#include "GBQCStringSupport.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QString Repeat(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

// Punctuation of every kind, including opening brackets, dashes and non-Latin marks, allows a
// break after it; letters, spaces and symbols such as '+' and '|' do not.
TEST(BQCStringSupportTest, BreakOpportunities)
{
    const struct {
        QChar c;
        bool breaks;
    } cases[] = {
        {QLatin1Char('.'), true},
        {QLatin1Char(','), true},
        {QLatin1Char('-'), true},
        {QLatin1Char('('), true},
        {QLatin1Char('/'), true},
        {QLatin1Char('\\'), true},
        {QChar(0x3001), true},  // ideographic comma
        {QChar(0x00BF), true},  // inverted question mark
        {QLatin1Char('a'), false},
        {QLatin1Char(' '), false},
        {QLatin1Char('+'), false},  // a symbol, not punctuation
        {QLatin1Char('|'), false},
    };
    // On failure the character's code is printed, since some of these print poorly.
    for (const auto& c : cases)
        EXPECT_EQ(GBQCStringSupport::CanInsertBreakAfter(c.c), c.breaks) << c.c.unicode();
}

// Read from the cases: a line breaks at its first opportunity once it holds at least 80
// characters. White space there becomes the line end, while punctuation stays at the end of the
// line. With 79 letters and then a space, the space comes too early and stays. With 80 letters and
// then a space, it becomes "\n".
TEST(BQCStringSupportTest, WrapsOnlyPastEightyCharacters)
{
    const QString eighty = Repeat('a', 80);
    const QString eightyOne = Repeat('b', 81);
    // Each case gives the tool tip as passed in and as it should come out, after trimming,
    // wrapping and folding of line ends.
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"empty", QString(), QString()},
        {"white space only", QStringLiteral(" \t\n "), QString()},
        {"exactly 80, trimmed", QStringLiteral("  ") + eighty + QStringLiteral(" \n"), eighty},
        {"space after 81 letters", eightyOne + QStringLiteral(" and more"), eightyOne + QStringLiteral("\nand more")},
        {"space at column 80", eighty + QStringLiteral(" x"), eighty + QStringLiteral("\nx")},
        {"space before column 80 stays", Repeat('c', 79) + QStringLiteral(" xy"), Repeat('c', 79) + QStringLiteral(" xy")},
        {"no break opportunity", Repeat('d', 120), Repeat('d', 120)},
        {"path breaks after the first slash past 80",
            QStringLiteral("/Users/") + Repeat('e', 75) + QStringLiteral("/Library/Preferences/file.txt"),
            QStringLiteral("/Users/") + Repeat('e', 75) + QStringLiteral("/\nLibrary/Preferences/file.txt")},
        {"no break inside, the next opportunity ends the line",
            eighty + QStringLiteral("xyz,abc def"), eighty + QStringLiteral("xyz,\nabc def")},
        {"lines count from each line end", Repeat('f', 50) + QStringLiteral("\n") + Repeat('g', 50) + QStringLiteral(" h"),
            Repeat('f', 50) + QStringLiteral("\n") + Repeat('g', 50) + QStringLiteral(" h")},
        {"CR LF is one line end", Repeat('i', 70) + QStringLiteral("\r\n") + Repeat('j', 70) + QStringLiteral(" k"),
            Repeat('i', 70) + QStringLiteral("\n") + Repeat('j', 70) + QStringLiteral(" k")},
        {"lone CR becomes LF", QStringLiteral("a\rb\r\rc"), QStringLiteral("a\nb\n\nc")},
        {"a long second line wraps too", QStringLiteral("x\n") + eightyOne + QStringLiteral(" y z"),
            QStringLiteral("x\n") + eightyOne + QStringLiteral("\ny z")},
        {"tab and no-break space are white space", eighty + QStringLiteral("\tone") + eighty + QChar(0x00A0) + QStringLiteral("two"),
            eighty + QStringLiteral("\none") + eighty + QStringLiteral("\ntwo")},
        {"each wrapped line starts counting again", eighty + QStringLiteral(" ") + eighty + QStringLiteral(" end"),
            eighty + QStringLiteral("\n") + eighty + QStringLiteral("\nend")},
    };
    // Each case runs through FormatToolTip on its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBQCStringSupport::FormatToolTip(c.in), c.out);
    }
}

// The one folding of line ends, over UTF-16 units and UTF-8 bytes alike.
TEST(BQCStringSupportTest, LineEndsFoldToLF)
{
    // Plain byte strings, so the same cases drive both the UTF-8 byte overload and, converted, the
    // UTF-16 one. "\r\r\n\n\r" is CR, CR LF, LF and CR, which make four line ends. "\n\r" is LF
    // then CR, not a pair, so it makes two.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"\r\r\n\n\r", "\n\n\n\n"},
        {"\n\r", "\n\n"},
        {"caf\xC3\xA9\r", "caf\xC3\xA9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        // The fold works in place and returns the new length, so the test works on a copy.
        std::string bytes = c.in;
        // The returned length is never more than the input, because CR LF shrinks to one unit;
        // resizing cuts off what is left past it.
        bytes.resize(static_cast<size_t>(GBQCStringSupport::FoldLineEndsToLF(bytes.data(), static_cast<int>(bytes.size()))));
        EXPECT_EQ(bytes, c.out);
        // fromStdString reads the bytes as UTF-8, so the two bytes of é become one unit. Lengths
        // differ from the byte run, but the folded text must still match.
        QString text = QString::fromStdString(c.in);
        // truncate drops the units left over after the folded text.
        text.truncate(GBQCStringSupport::FoldLineEndsToLF(text.data(), text.size()));
        EXPECT_EQ(text, QString::fromStdString(c.out));
    }
}

}  // namespace
