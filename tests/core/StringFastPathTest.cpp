// Strings take shortcuts for single-byte text and for text that needs no
// composing. Each shortcut is checked here against what the converters and
// the platform normaliser give for the same text.
#include "GASCIIEncoding.h"
#include "GMacExpertEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPDFDocEncoding.h"
#include "GPlatformEncoding.h"
#include "GStandardEncoding.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "EncodingsEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

const GEncoding* Unicode()
{
    return GUnicodeEncoding::GetInstance();
}

struct NamedEncoding {
    const char* name;
    const GEncoding* (*get)();
};

const NamedEncoding cSingleByteEncodings[] = {
    {"ASCII", [] { return static_cast<const GEncoding*>(GASCIIEncoding::GetInstance()); }},
    {"MacRoman", [] { return static_cast<const GEncoding*>(GMacRomanEncoding::GetInstance()); }},
    {"WinAnsi", [] { return static_cast<const GEncoding*>(GWinAnsiEncoding::GetInstance()); }},
    {"PDFDoc", [] { return static_cast<const GEncoding*>(GPDFDocEncoding::GetInstance()); }},
    {"Standard", [] { return static_cast<const GEncoding*>(GStandardEncoding::GetInstance()); }},
    {"MacExpert", [] { return static_cast<const GEncoding*>(GMacExpertEncoding::GetInstance()); }},
};

GBuffer Bytes(const std::string& s)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

GBuffer UnitBytes(const std::u16string& units)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int>(units.size() * 2));
}

std::u16string Units(const GBuffer& b)
{
    std::u16string units(static_cast<size_t>(b.GetLength() / 2), u'\0');
    if (!units.empty())
        std::memcpy(&units[0], b.GetBytes(), units.size() * 2);
    return units;
}

std::u16string Units(const GString& s)
{
    return Units(s.GetEncodedBuffer());
}

GString UTF16(const std::u16string& units)
{
    return GString(UnitBytes(units), Unicode(), false);
}

// The UTF-16 view as the long way makes it: the encoding's converter, then
// the platform normaliser itself.
GBuffer ReferenceView(const GBuffer& bytes, const GEncoding* encoding)
{
    GBuffer out;
    GUnicodeEncoding::GetInstance()->ConvertFrom(bytes, encoding, out);
    GPlatformEncoding::GetInstance()->EnsureComposedUnicode(out, false);
    return out;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Byte-string order of two stored forms.
int ByteOrder(const GBuffer& a, const GBuffer& b)
{
    const int common = std::min(a.GetLength(), b.GetLength());
    const int difference = common > 0 ? std::memcmp(a.GetBytes(), b.GetBytes(), static_cast<size_t>(common)) : 0;
    if (difference != 0)
        return Sign(difference);
    return Sign(a.GetLength() - b.GetLength());
}

// ---- The quick check ----

TEST(StringFastPath, CertainlyComposedOnlyBelowTheCombiningMarks)
{
    struct Case {
        const char* name;
        std::u16string units;
        bool expected;
    };
    const std::u16string ascii64(64, u'a');
    std::u16string markInBlock = ascii64;
    markInBlock[5] = u'\u0300';
    std::u16string markInTail = ascii64 + u"bcd";
    markInTail.back() = u'\u0301';
    std::u16string highInBlock = ascii64;
    highInBlock[31] = u'\uFFFF';
    const Case cases[] = {
        {"empty", u"", true},
        {"ASCII", u"plain text", true},
        {"NUL", std::u16string(u"a\0b", 3), true},
        {"Latin up to U+02FF", u"\u00E9\u0100\u0200\u02FF", true},
        {"U+0300 alone", u"\u0300", false},
        {"base and acute", u"e\u0301", false},
        {"CJK", u"\u65E5", false},
        {"surrogate pair", u"\U0001F600", false},
        {"mark inside a block", markInBlock, false},
        {"mark in the tail", markInTail, false},
        {"U+FFFF at the end of a block", highInBlock, false},
        {"64 ASCII units", ascii64, true},
    };
    for (const Case& c : cases) {
        const GBuffer bytes = UnitBytes(c.units);
        EXPECT_EQ(GUnicodeEncoding::IsCertainlyComposed(bytes.GetBytes(), bytes.GetLength() / 2), c.expected)
            << c.name;
        // What the check lets through, the normaliser leaves alone too.
        if (c.expected) {
            GBuffer composed(bytes);
            GPlatformEncoding::GetInstance()->EnsureComposedUnicode(composed, false);
            EXPECT_EQ(Units(composed), c.units) << c.name;
        }
    }
}

TEST(StringFastPath, CompositionAroundTheFirstCombiningMark)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string composed;
    };
    const Case cases[] = {
        {"below U+0300", u"e\u02FF", u"e\u02FF"},
        {"acute after e", u"e\u0301", u"\u00E9"},
        {"grave after a Latin-1 base", u"\u00C5\u0300x", u"\u00C5\u0300x"},
        {"mark after 40 ASCII units", std::u16string(40, u'a') + u"e\u0301",
            std::u16string(40, u'a') + u"\u00E9"},
        {"lone mark", u"\u0301", u"\u0301"},
        {"surrogate pair", u"\U0001F600", u"\U0001F600"},
    };
    for (const Case& c : cases) {
        GBuffer bytes = UnitBytes(c.text);
        GUnicodeEncoding::GetInstance()->EnsureComposedUnicode(bytes);
        EXPECT_EQ(Units(bytes), c.composed) << c.name;
    }
}

// ---- Appending ----

TEST(StringFastPath, AppendingSingleByteTextGivesTheConvertersResult)
{
    for (const NamedEncoding& named : cSingleByteEncodings) {
        const GEncoding* encoding = named.get();
        ASSERT_NE(encoding, nullptr) << named.name;
        std::string all;
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            all += one;
            GString text(u"x");
            text += GString(Bytes(one), encoding, true);
            EXPECT_EQ(Units(text), u"x" + Units(ReferenceView(Bytes(one), encoding))) << named.name << " byte " << b;
            EXPECT_EQ(text.GetEncoding(), Unicode());
        }
        // All bytes in one piece, after "e" so that a mark from the table
        // would meet a base it could join (it must not: only the piece is
        // composed).
        GString text(u"e");
        text += GString(Bytes(all), encoding, true);
        EXPECT_EQ(Units(text), u"e" + Units(ReferenceView(Bytes(all), encoding))) << named.name;
    }
}

TEST(StringFastPath, AppendingComposesThePieceAndNothingAcrossTheJoin)
{
    struct Case {
        const char* name;
        std::u16string receiver;
        std::string piece;
        const GEncoding* (*encoding)();
        std::u16string expected;
    };
    auto utf8 = [] { return static_cast<const GEncoding*>(GUTF8Encoding::GetInstance()); };
    auto ascii = [] { return static_cast<const GEncoding*>(GASCIIEncoding::GetInstance()); };
    auto macRoman = [] { return static_cast<const GEncoding*>(GMacRomanEncoding::GetInstance()); };
    const Case cases[] = {
        {"lone acute after e", u"e", "\xCC\x81", utf8, u"e\u0301"},
        {"e and acute inside the piece", u"x", "e\xCC\x81", utf8, u"x\u00E9"},
        {"just below the marks", u"x", "\xCB\xBF", utf8, u"x\u02FF"},
        {"4-byte sequence", u"x", "\xF0\x9F\x98\x80", utf8, u"x\U0001F600"},
        // NUL has no ASCII character: the default one stands in.
        {"NUL inside ASCII", u"a", std::string("b\0c", 3), ascii, u"ab@c"},
        {"NUL inside UTF-8", u"a", std::string("b\0c", 3), utf8, std::u16string(u"ab\0c", 4)},
        {"MacRoman trade mark", u"a", "\xAA", macRoman, u"a\u2122"},
        {"MacRoman e acute", u"e", "\x8E", macRoman, u"e\u00E9"},
        {"after a lone high surrogate", u"\xD83D", "A", ascii, u"\xD83D" u"A"},
    };
    for (const Case& c : cases) {
        GString text = UTF16(c.receiver);
        text += GString(Bytes(c.piece), c.encoding(), true);
        EXPECT_EQ(Units(text), c.expected) << c.name;
        EXPECT_EQ(text.GetEncoding(), Unicode()) << c.name;
    }
}

TEST(StringFastPath, ManyAppendsKeepEveryPiece)
{
    GString text(u"\u00E9");
    std::u16string expected = u"\u00E9";
    const GEncoding* ascii = GASCIIEncoding::GetInstance();
    for (int i = 0; i < 2000; ++i) {
        const std::string piece = "p" + std::to_string(i) + ";";
        text += GString(Bytes(piece), ascii, true);
        expected.append(piece.begin(), piece.end());
    }
    EXPECT_EQ(Units(text), expected);
    // The stored bytes stay terminated for readers that ask for that.
    const unsigned char* terminated = text.GetEncodedBuffer().GetPtr();
    EXPECT_EQ(terminated[text.GetEncodedBuffer().GetLength()], 0);
}

// ---- Comparing ----

TEST(StringFastPath, ComparingSingleByteWithUTF16GoesByTheComposedView)
{
    const std::string longASCII(300, 'k');
    for (const NamedEncoding& named : cSingleByteEncodings) {
        const GEncoding* encoding = named.get();
        std::vector<std::string> texts = {"", "a", "ab", std::string("a\0b", 3), longASCII,
            longASCII + "x", longASCII.substr(0, 129)};
        for (int b = 0; b < 256; ++b)
            texts.push_back("e" + std::string(1, static_cast<char>(b)) + "z");
        // Against the reference view itself, a longer and a shorter copy of it,
        // and one whose last unit differs.
        for (const std::string& bytesText : texts) {
            const GString narrow(Bytes(bytesText), encoding, true);
            const std::u16string view = Units(ReferenceView(Bytes(bytesText), encoding));
            std::vector<std::u16string> others = {view, view + u"a", view + u"\u0100"};
            if (!view.empty()) {
                others.push_back(view.substr(0, view.size() - 1));
                std::u16string changed = view;
                changed.back() = static_cast<char16_t>(changed.back() ^ 0x0101);
                others.push_back(changed);
            }
            for (const std::u16string& otherUnits : others) {
                const GString wide = UTF16(otherUnits);
                const int order = ByteOrder(UnitBytes(view), UnitBytes(otherUnits));
                const std::string what = std::string(named.name) + " text of " + std::to_string(bytesText.size())
                    + " bytes starting " + std::to_string(bytesText.empty() ? -1 : (unsigned char)bytesText[0])
                    + "/" + std::to_string(bytesText.size() > 1 ? (unsigned char)bytesText[1] : -1);
                EXPECT_EQ(narrow == wide, order == 0) << what;
                EXPECT_EQ(wide == narrow, order == 0) << what;
                EXPECT_EQ(narrow < wide, order < 0) << what;
                EXPECT_EQ(wide < narrow, order > 0) << what;
            }
        }
    }
}

TEST(StringFastPath, ASCIIAgainstDecomposedUTF16)
{
    // The UTF-16 side is compared as stored: not composed.
    const GString ascii("e", GASCIIEncoding::GetInstance(), true);
    EXPECT_FALSE(ascii == UTF16(u"e\u0301"));
    EXPECT_TRUE(ascii < UTF16(u"e\u0301"));
    const GString macRoman(Bytes("\x8E"), GMacRomanEncoding::GetInstance(), true);
    EXPECT_TRUE(macRoman == UTF16(u"\u00E9"));
    EXPECT_FALSE(macRoman == UTF16(u"e\u0301"));
}

// ---- Setting from bytes ----

TEST(StringFastPath, SetWithoutKeepingTheEncodingConvertsAsBefore)
{
    struct Case {
        const char* name;
        std::string bytes;
        const GEncoding* (*encoding)();
    };
    auto utf8 = [] { return static_cast<const GEncoding*>(GUTF8Encoding::GetInstance()); };
    auto macRoman = [] { return static_cast<const GEncoding*>(GMacRomanEncoding::GetInstance()); };
    auto none = [] { return static_cast<const GEncoding*>(nullptr); };
    const Case cases[] = {
        {"ASCII as UTF-8", "plain", utf8},
        {"2-, 3- and 4-byte UTF-8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", utf8},
        {"decomposed UTF-8 stays decomposed", "e\xCC\x81", utf8},
        {"broken UTF-8", "a\xC3", utf8},
        {"NUL inside", std::string("a\0b", 3), utf8},
        {"MacRoman", "\x8E\xAA", macRoman},
        {"no encoding reads as ASCII", "\x41\x80", none},
    };
    for (const Case& c : cases) {
        const GEncoding* encoding = c.encoding() != nullptr ? c.encoding() : GASCIIEncoding::GetInstance();
        GBuffer expected;
        GUnicodeEncoding::GetInstance()->ConvertFrom(Bytes(c.bytes), encoding, expected);

        GString fromRun;
        fromRun.Set(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int>(c.bytes.size()),
            c.encoding(), false);
        EXPECT_EQ(Units(fromRun), Units(expected)) << c.name;
        EXPECT_EQ(fromRun.GetEncoding(), Unicode()) << c.name;

        GString fromBuffer(u"old text");
        fromBuffer.Set(Bytes(c.bytes), c.encoding(), false);
        EXPECT_EQ(Units(fromBuffer), Units(expected)) << c.name;
        EXPECT_EQ(fromBuffer.GetEncoding(), Unicode()) << c.name;

        // Bytes of the string itself.
        GString self(Bytes(c.bytes), encoding, true);
        self.Set(self.GetEncodedBuffer().GetBytes(), self.GetEncodedBuffer().GetLength(), encoding, false);
        EXPECT_EQ(Units(self), Units(expected)) << c.name;
    }
}

} // namespace
