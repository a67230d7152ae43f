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
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Returns the UTF-16 encoding object; the tests compare a string's GetEncoding() with it to check
// that an append or a Set left the result stored as UTF-16.
const GEncoding* Unicode()
{
    return GUnicodeEncoding::GetInstance();
}

// Pairs a label for failure messages with a getter, so a table of encodings can be a constant
// array of plain function pointers.
struct NamedEncoding {
    const char* name;
    const GEncoding* (*get)();
};

// The static_cast gives each captureless lambda the return type of NamedEncoding::get, so it
// converts to that function pointer. Without the cast, a lambda returning the derived pointer type
// would not convert.
const NamedEncoding cSingleByteEncodings[] = {
    {"ASCII", [] { return static_cast<const GEncoding*>(GASCIIEncoding::GetInstance()); }},
    {"MacRoman", [] { return static_cast<const GEncoding*>(GMacRomanEncoding::GetInstance()); }},
    {"WinAnsi", [] { return static_cast<const GEncoding*>(GWinAnsiEncoding::GetInstance()); }},
    {"PDFDoc", [] { return static_cast<const GEncoding*>(GPDFDocEncoding::GetInstance()); }},
    {"Standard", [] { return static_cast<const GEncoding*>(GStandardEncoding::GetInstance()); }},
    {"MacExpert", [] { return static_cast<const GEncoding*>(GMacExpertEncoding::GetInstance()); }},
};

// The length comes from size() rather than from a terminator, so embedded zero bytes stay in the
// piece.
GBuffer Bytes(const std::string& s)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

// Each UTF-16 unit becomes two bytes in memory order, so u"ab" gives a 4-byte buffer.
GBuffer UnitBytes(const std::u16string& units)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int>(units.size() * 2));
}

// The unit count is the byte count halved and rounded down, so a 5-byte buffer gives 2 units and
// the odd byte is dropped. When there are no units, the copy is skipped.
std::u16string Units(const GBuffer& b)
{
    std::u16string units(static_cast<size_t>(b.GetLength() / 2), u'\0');
    if (!units.empty())
        std::memcpy(&units[0], b.GetBytes(), units.size() * 2);
    return units;
}

// Reads the stored form as it is. It gives the text's UTF-16 units only when the string is stored
// as UTF-16, which is why the tests also check GetEncoding().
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
    // The converter runs first and the normaliser works on its UTF-16 output. This is the long
    // path that each fast path must match unit for unit.
    GBuffer out;
    GUnicodeEncoding::GetInstance()->ConvertFrom(bytes, encoding, out);
    GPlatformEncoding::GetInstance()->EnsureComposedUnicode(out, false);
    return out;
}

int Sign(int value)
{
    // memcmp promises only a sign. Squashing every result to -1, 0 or 1 lets results be compared
    // directly: Sign(-7) is 0 - 1 = -1, and Sign(0) is 0.
    return (value > 0) - (value < 0);
}

// Byte-string order of two stored forms.
int ByteOrder(const GBuffer& a, const GBuffer& b)
{
    // The common prefix is compared first, and on a tie the shorter buffer comes first. For
    // example, "ab" against "abc" has common 2, difference 0, and gives Sign(2 - 3) = -1. Because
    // UnitBytes lays units out in memory order, this is the order of the stored UTF-16 bytes, not
    // of code-unit values.
    const int common = std::min(a.GetLength(), b.GetLength());
    // When either side is empty, memcmp is not called and the lengths decide.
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
    // Three 64-unit variants place the odd unit differently: a mark at unit 5, a mark at unit 66
    // past the 64 plain units, and U+FFFF at unit 31.
    const std::u16string ascii64(64, u'a');
    std::u16string markInBlock = ascii64;
    markInBlock[5] = u'\u0300';
    std::u16string markInTail = ascii64 + u"bcd";
    markInTail.back() = u'\u0301';
    std::u16string highInBlock = ascii64;
    highInBlock[31] = u'\uFFFF';
    // A false result only sends the text on to the normaliser; it does not claim the text will
    // change. CJK and a surrogate pair both give false here, while the composition test below
    // expects the pair back unchanged.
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
        // The check takes a unit count, so the byte length is halved.
        EXPECT_EQ(GUnicodeEncoding::IsCertainlyComposed(bytes.GetBytes(), bytes.GetLength() / 2), c.expected)
            << c.name;
        // What the check lets through, the normaliser leaves alone too.
        if (c.expected) {
            // The normaliser works in place, so it gets a copy, and the copy is compared with the
            // input.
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
    // The cases put the first unit at or above U+0300 at the start, at the end, and after a
    // 40-unit prefix. Each case checks that composition happens exactly where the expected text
    // shows it.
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
        // This is the one-argument form on the UTF-16 encoding; it rewrites the buffer in place.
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
        // Each of the 256 byte values is appended alone to a UTF-16 receiver and also added to
        // `all`, which ends as the bytes 0 to 255 in order.
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            all += one;
            GString text(u"x");
            text += GString(Bytes(one), encoding, true);
            // The expected tail is the reference view of the single byte, so unmapped bytes and
            // default characters must match too.
            EXPECT_EQ(Units(text), u"x" + Units(ReferenceView(Bytes(one), encoding))) << named.name << " byte " << b;
            // After the append the receiver is still stored as UTF-16, whatever the piece's
            // encoding was.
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
    // Captureless lambdas convert to the Case::encoding function pointer, so the cases can be a
    // plain array.
    auto utf8 = [] { return static_cast<const GEncoding*>(GUTF8Encoding::GetInstance()); };
    auto ascii = [] { return static_cast<const GEncoding*>(GASCIIEncoding::GetInstance()); };
    auto macRoman = [] { return static_cast<const GEncoding*>(GMacRomanEncoding::GetInstance()); };
    // In "lone acute after e" the mark arrives alone in the piece and stays as U+0301 after the e,
    // because only the piece is composed. In the next case the e and the mark are both inside the
    // piece, so they join into one unit.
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
        // The receiver is built as UTF-16, so each case exercises the path that widens a foreign
        // piece onto UTF-16 text.
        GString text = UTF16(c.receiver);
        text += GString(Bytes(c.piece), c.encoding(), true);
        EXPECT_EQ(Units(text), c.expected) << c.name;
        EXPECT_EQ(text.GetEncoding(), Unicode()) << c.name;
    }
}

TEST(StringFastPath, ManyAppendsKeepEveryPiece)
{
    // Starting with é keeps the receiver in UTF-16 from the outset, so each of the 2000 appends
    // widens ASCII bytes onto it.
    GString text(u"\u00E9");
    std::u16string expected = u"\u00E9";
    const GEncoding* ascii = GASCIIEncoding::GetInstance();
    for (int i = 0; i < 2000; ++i) {
        // Pieces run from "p0;" to "p1999;". Their lengths add up to 30 + 360 + 4500 + 6000 =
        // 10890 units, plus the leading é, for 10891 in all.
        const std::string piece = "p" + std::to_string(i) + ";";
        text += GString(Bytes(piece), ascii, true);
        expected.append(piece.begin(), piece.end());
    }
    EXPECT_EQ(Units(text), expected);
    // The stored bytes stay terminated for readers that ask for that.
    const unsigned char* terminated = text.GetEncodedBuffer().GetPtr();
    // Index GetLength() is one past the last stored byte, so this reads the terminator rather than
    // text.
    EXPECT_EQ(terminated[text.GetEncodedBuffer().GetLength()], 0);
}

// Pieces of every length up to 80 bytes, with each byte that lies at an
// edge of ASCII (no character below 0x07, none from 0x80 on) at every place:
// the widening goes by blocks of 16, 8 and 4 bytes and must mend each one.
// Text in the other single-byte encodings and in UTF-8 that holds only such
// characters takes the same way and must give its own converter's result.
TEST(StringFastPath, ASCIIPiecesOfEveryLengthWithEdgeBytesAnywhere)
{
  // Only these five encodings are listed; the test's opening comment says text holding only
  // ASCII-edge bytes takes the same shortcut in each.
  for (const GEncoding* ascii : {static_cast<const GEncoding*>(GASCIIEncoding::GetInstance()),
           static_cast<const GEncoding*>(GMacRomanEncoding::GetInstance()),
           static_cast<const GEncoding*>(GWinAnsiEncoding::GetInstance()),
           static_cast<const GEncoding*>(GPDFDocEncoding::GetInstance()),
           static_cast<const GEncoding*>(GUTF8Encoding::GetInstance())}) {
    // Failures are labelled with the encoding's own description, because the loop variable has no
    // name field.
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(ascii->GetASCIIDescription().GetBytes()),
        static_cast<size_t>(ascii->GetASCIIDescription().GetLength())));
    const unsigned char edges[] = {0x00, 0x06, 0x07, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF};
    // The default character is a global setting. Each piece is checked with two different values
    // so that a shortcut writing a fixed character cannot pass by chance.
    for (const char defaultCharacter : {'@', '?'}) {
        GEncoding::SetDefaultCharacter(defaultCharacter);
        GString all(u"\u00E9");
        std::u16string expectedAll = u"\u00E9";
        for (int length = 0; length <= 80; ++length) {
            std::string filler(static_cast<size_t>(length), 'a');
            for (int i = 0; i < length; ++i)
                filler[static_cast<size_t>(i)] = static_cast<char>(0x20 + (i * 7) % 0x5F);
            // Each length gives the plain filler plus one piece per edge byte per position, that
            // is 1 + 9 × length pieces; at length 80 that is 721.
            std::vector<std::string> pieces = {filler};
            for (const unsigned char edge : edges) {
                for (int at = 0; at < length; ++at) {
                    std::string piece = filler;
                    piece[static_cast<size_t>(at)] = static_cast<char>(edge);
                    pieces.push_back(piece);
                }
            }
            for (const std::string& piece : pieces) {
                // The reference is taken after the default character has been set, so unmapped
                // bytes are expected as that character.
                const std::u16string view = Units(ReferenceView(Bytes(piece), ascii));
                GString text(u"x\u00E9");
                text += GString(Bytes(piece), ascii, true);
                ASSERT_EQ(Units(text), u"x\u00E9" + view) << "length " << length << " default " << defaultCharacter;
                const GBuffer& stored = text.GetEncodedBuffer();
                // Two zero bytes, a whole zero UTF-16 unit, are expected just past the stored
                // text.
                EXPECT_EQ(stored.GetPtr()[stored.GetLength()], 0);
                EXPECT_EQ(stored.GetPtr()[stored.GetLength() + 1], 0);
                // `all` gathers every piece of every length for one default character, so a long
                // run of appends is checked once at the end.
                all += GString(Bytes(piece), ascii, true);
                expectedAll += view;
            }
        }
        EXPECT_EQ(Units(all), expectedAll) << "default " << defaultCharacter;
    }
    // Restores '@', the default the other tests expect; the "NUL inside ASCII" case relies on it.
    GEncoding::SetDefaultCharacter('@');
  }
}

// UTF-16 pieces of every length up to 40 units joined as bytes, also a string
// onto itself.
TEST(StringFastPath, SameEncodingPiecesOfEveryLength)
{
    GString text(u"\u00E9");
    std::u16string expected = u"\u00E9";
    for (int length = 0; length <= 40; ++length) {
        std::u16string piece(static_cast<size_t>(length), u'\0');
        for (int i = 0; i < length; ++i)
            piece[static_cast<size_t>(i)] = static_cast<char16_t>(i % 3 == 0 ? 0x4E00 + i : 0x41 + i);
        text += UTF16(piece);
        expected += piece;
        ASSERT_EQ(Units(text), expected) << "length " << length;
        // An empty piece is replaced by "z" so that the self-append has content to copy.
        GString doubled = UTF16(piece.empty() ? u"z" : piece);
        // The source of the append is the destination itself.
        doubled += doubled;
        EXPECT_EQ(Units(doubled), piece.empty() ? u"zz" : piece + piece) << "length " << length;
    }
    const unsigned char* terminated = text.GetEncodedBuffer().GetPtr();
    EXPECT_EQ(terminated[text.GetEncodedBuffer().GetLength()], 0);
}

// ---- UTF-8 around the blocks of 16 bytes ----

// The decoder as its rules say, one character at a time: overlong forms,
// values above U+10FFFF, stray continuation bytes and sequences cut short
// stop it with status 4, keeping what came before; a zero byte is U+0000
// with status 2; encoded surrogates are characters.
int ReferenceDecode(const std::string& bytes, std::u16string& out)
{
    out.clear();
    // Starts as exact. A zero byte lowers it to lossy, and every failure returns at once, with
    // `out` holding the units decoded before the fault.
    int status = GEncoding::cConversionExact;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            if (lead == 0)
                status = GEncoding::cConversionLossy;
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        size_t trail = 0;
        uint32_t value = 0;
        uint32_t lowest = 0;
        // Leads 0xC0 and 0xC1 are left out of the 2-byte range, so "\xC0\xAF" reaches the final
        // else and fails before any trailing byte is read.
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            value = lead & 0x1F;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            value = lead & 0x0F;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            value = lead & 0x07;
            lowest = 0x10000;
        } else {
            return GEncoding::cConversionFailed;
        }
        // i is always below size(), so the left side does not wrap. For "\xE2\x82" at i = 0 it is
        // 2 - 0 - 1 = 1, fewer than the 2 trailing bytes needed.
        if (bytes.size() - i - 1 < trail)
            return GEncoding::cConversionFailed;
        for (size_t k = 1; k <= trail; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            // Each trailing byte must have the form 10xxxxxx; otherwise the decode stops.
            if ((next & 0xC0) != 0x80)
                return GEncoding::cConversionFailed;
            value = value << 6 | (next & 0x3F);
        }
        // "\xE0\x80\x80" yields 0, below 0x800, and fails. "\xF4\x90\x80\x80" yields 4 << 18 |
        // 0x10 << 12 = 0x110000, above the limit, and fails.
        if (value < lowest || value > 0x10FFFF)
            return GEncoding::cConversionFailed;
        // U+1F600 becomes 0xF600 after the subtraction. Shifting gives 0x3D, so the high unit is
        // 0xD83D, and the low ten bits give 0xDE00.
        if (value >= 0x10000) {
            out += static_cast<char16_t>(0xD800 | (value - 0x10000) >> 10);
            out += static_cast<char16_t>(0xDC00 | ((value - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
        i += trail + 1;
    }
    return status;
}

TEST(StringFastPath, UTF8CharactersAndFaultsAtEveryOffsetAroundTheBlocks)
{
    struct Sequence {
        const char* name;
        std::string bytes;
    };
    const Sequence sequences[] = {
        {"2-byte", "\xC3\xA9"},
        {"3-byte", "\xE2\x82\xAC"},
        {"4-byte", "\xF0\x9F\x98\x80"},
        {"two 2-byte", "\xC3\xA9\xC3\xA8"},
        {"2-byte, space, 3-byte", "\xC3\xA9 \xE2\x82\xAC"},
        {"2-byte, 8 ASCII, 2-byte", "\xC3\xA9" "12345678" "\xC3\xA8"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"NUL", std::string(1, '\0')},
        {"DEL", "\x7F"},
        {"stray continuation", "\x80"},
        {"cut 3-byte", "\xE2\x82"},
        {"cut 4-byte", "\xF0\x9F\x98"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong 3-byte", "\xE0\x80\x80"},
        {"overlong 4-byte", "\xF0\x80\x80\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead F5", "\xF5\x80\x80\x80"},
        {"lead FF", "\xFF"},
    };
    const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
    for (const Sequence& sequence : sequences) {
        // Every total size up to 50 bytes and every offset that fits are tried, so the sequence
        // falls on each side of every block boundary.
        for (size_t total = sequence.bytes.size(); total <= 50; ++total) {
            for (size_t at = 0; at + sequence.bytes.size() <= total; ++at) {
                std::string text;
                // The prefix uses lowercase letters and the fill after the sequence uses
                // uppercase, so a misplaced unit shows in the output.
                for (size_t i = 0; i < at; ++i)
                    text += static_cast<char>('a' + i % 26);
                text += sequence.bytes;
                while (text.size() < total)
                    text += static_cast<char>('A' + text.size() % 26);
                // The same text cut inside the sequence, too.
                for (const std::string& bytes : {text, text.substr(0, at + sequence.bytes.size() - 1)}) {
                    std::u16string expected;
                    const int expectedStatus = ReferenceDecode(bytes, expected);
                    GBuffer decoded;
                    const int status = GUTF8Encoding::Decode(
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), decoded);
                    // The units must match even when decoding fails, so a failure must keep
                    // exactly the units decoded before the fault.
                    ASSERT_EQ(Units(decoded), expected)
                        << sequence.name << " at " << at << " in " << bytes.size() << " bytes";
                    ASSERT_EQ(status, expectedStatus)
                        << sequence.name << " at " << at << " in " << bytes.size() << " bytes";
                    // Starting from other text checks that Set replaces the old content and does
                    // not append to it, even when the input fails partway through.
                    GString set(u"old text");
                    set.Set(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                        utf8, false);
                    ASSERT_EQ(Units(set), expected) << sequence.name << " at " << at;
                    EXPECT_EQ(set.GetEncoding(), Unicode());
                }
            }
        }
    }
}

// ---- Comparing ----

TEST(StringFastPath, ComparingSingleByteWithUTF16GoesByTheComposedView)
{
    const std::string longASCII(300, 'k');
    for (const NamedEncoding& named : cSingleByteEncodings) {
        const GEncoding* encoding = named.get();
        std::vector<std::string> texts = {"", "a", "ab", std::string("a\0b", 3), longASCII,
            longASCII + "x", longASCII.substr(0, 129)};
        // Each byte value is placed between "e" and "z", so a mark read from the table follows a
        // base it could join.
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
                // XOR with 0x0101 flips the lowest bit of both bytes of the unit, so `changed`
                // always differs. For example, 'z' (0x7A) becomes 0x017B.
                changed.back() = static_cast<char16_t>(changed.back() ^ 0x0101);
                others.push_back(changed);
            }
            for (const std::u16string& otherUnits : others) {
                const GString wide = UTF16(otherUnits);
                // The expected order is the byte order of the reference view against the other
                // text, so GString's comparison must follow the stored UTF-16 bytes.
                const int order = ByteOrder(UnitBytes(view), UnitBytes(otherUnits));
                const std::string what = std::string(named.name) + " text of " + std::to_string(bytesText.size())
                    + " bytes starting " + std::to_string(bytesText.empty() ? -1 : (unsigned char)bytesText[0])
                    + "/" + std::to_string(bytesText.size() > 1 ? (unsigned char)bytesText[1] : -1);
                // Each pair is tested in both argument orders, so the narrow-left and wide-left
                // paths must agree.
                EXPECT_EQ(narrow == wide, order == 0) << what;
                EXPECT_EQ(wide == narrow, order == 0) << what;
                EXPECT_EQ(narrow < wide, order < 0) << what;
                EXPECT_EQ(wide < narrow, order > 0) << what;
            }
        }
    }
}

// Texts of every length up to 40 bytes (across the blocks the comparison
// takes at once) in the encodings that read ASCII as ASCII: a difference at
// every position, and a byte at every position that the encoding reads as
// something else than its ASCII value (or as nothing), or that only some of
// them read as ASCII.
TEST(StringFastPath, ComparingWithUTF16AtEveryPositionOfEveryLength)
{
    // ASCII, Mac Roman and WinAnsi lead the single-byte encodings.
    const std::vector<NamedEncoding> cases = {cSingleByteEncodings[0], cSingleByteEncodings[1], cSingleByteEncodings[2],
        {"UTF-8", [] { return static_cast<const GEncoding*>(GUTF8Encoding::GetInstance()); }}};
    // NUL, the first and last bytes ASCII reads as nothing, tab, the last
    // control, DEL (a bullet in WinAnsi), e acute in Mac Roman and WinAnsi,
    // a UTF-8 lead byte and a lone continuation byte.
    const unsigned char edges[] = {0x00, 0x01, 0x06, 0x07, 0x09, 0x1F, 0x7F, 0x8E, 0xE9, 0xC3, 0xA9};
    for (const NamedEncoding& c : cases) {
        const GEncoding* encoding = c.get();
        for (int length = 1; length <= 40; ++length) {
            std::string base(static_cast<size_t>(length), 'a');
            for (int i = 0; i < length; ++i)
                base[static_cast<size_t>(i)] = static_cast<char>(0x21 + (i * 11) % 0x5D);
            // Each length gives the base plus one text per edge byte per position, that is 1 + 11
            // × length texts.
            std::vector<std::string> texts = {base};
            for (int at = 0; at < length; ++at)
                for (const unsigned char edge : edges) {
                    std::string text = base;
                    text[static_cast<size_t>(at)] = static_cast<char>(edge);
                    texts.push_back(text);
                }
            for (const std::string& bytesText : texts) {
                const GString narrow(Bytes(bytesText), encoding, true);
                const std::u16string view = Units(ReferenceView(Bytes(bytesText), encoding));
                // If the view is empty, size() - 1 wraps to the largest size_t, and substr returns
                // the whole empty view instead of throwing.
                std::vector<std::u16string> others = {view, view + u"a", view.substr(0, view.size() - 1)};
                // One unit changed: one up, one down, and one in its high
                // byte only (which orders by the low byte first); at every
                // position of the plain text, at the ends of the others. The
                // plain text's also in a longer text.
                for (size_t at = 0; at < view.size(); ++at) {
                    // Texts with an edge byte get changed units only at their first and last
                    // positions, which keeps the count of comparisons down.
                    if (bytesText != base && at != 0 && at + 1 != view.size())
                        continue;
                    // Adding 0xFFFF wraps to one less. For 'a' (0x61) the three changes give 0x62,
                    // 0x60 and 0x0161; the last changes only the high byte.
                    for (const char16_t change : {char16_t(1), char16_t(0xFFFF), char16_t(0x0100)}) {
                        std::u16string changed = view;
                        changed[at] = static_cast<char16_t>(changed[at] + change);
                        others.push_back(changed);
                        if (bytesText == base)
                            others.push_back(changed + u"a");
                    }
                }
                for (const std::u16string& otherUnits : others) {
                    const GString wide = UTF16(otherUnits);
                    const int order = ByteOrder(UnitBytes(view), UnitBytes(otherUnits));
                    const std::string what = std::string(c.name) + " text of " + std::to_string(length)
                        + " bytes, against " + std::to_string(otherUnits.size()) + " units";
                    // The ASSERT variants stop the test at the first mismatch instead of reporting
                    // the same fault thousands of times.
                    ASSERT_EQ(narrow == wide, order == 0) << what;
                    ASSERT_EQ(wide == narrow, order == 0) << what;
                    ASSERT_EQ(narrow < wide, order < 0) << what;
                    ASSERT_EQ(wide < narrow, order > 0) << what;
                }
            }
        }
    }
}

TEST(StringFastPath, ASCIIAgainstDecomposedUTF16)
{
    // The UTF-16 side is compared as stored: not composed.
    const GString ascii("e", GASCIIEncoding::GetInstance(), true);
    // Both sides start with the same unit and the ASCII text is shorter, so it orders first.
    EXPECT_FALSE(ascii == UTF16(u"e\u0301"));
    EXPECT_TRUE(ascii < UTF16(u"e\u0301"));
    const GString macRoman(Bytes("\x8E"), GMacRomanEncoding::GetInstance(), true);
    // The single Mac Roman byte compares equal to the precomposed é but not to e followed by the
    // mark.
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
    // This getter gives a null encoding. Set receives it as is, while the reference conversion
    // below reads the bytes as ASCII instead, as the case name states.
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
        // The reference is converted but not composed, since Set is expected to keep decomposed
        // UTF-8 decomposed.
        GUnicodeEncoding::GetInstance()->ConvertFrom(Bytes(c.bytes), encoding, expected);

        GString fromRun;
        // This is the pointer-and-length form on a default-constructed string; the next block uses
        // the buffer form on a string that already holds text.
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
        // The source pointer points into the string's own stored bytes, which this Set replaces.
        self.Set(self.GetEncodedBuffer().GetBytes(), self.GetEncodedBuffer().GetLength(), encoding, false);
        EXPECT_EQ(Units(self), Units(expected)) << c.name;
    }
}

} // namespace

// Literals as code writes them (GString(const char*)) against UTF-16 text,
// around the longest text compared inline and with bytes the ASCII encoding
// reads as nothing or differently.
TEST(StringFastPath, LiteralsAgainstUTF16AroundTheInlineLength)
{
    // The literals sit around eight bytes, at seven, eight and nine, and some end or start with
    // bytes that ASCII reads as nothing or differently. None holds a zero byte, because
    // GString(const char*) receives them through c_str().
    const std::vector<std::string> literals = {"", "a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "abcdefg\x7F",
        "abc\x06", "\x01", "e\xC3\xA9", "abcdefg\xE9"};
    for (const std::string& literal : literals) {
        const GString narrow(literal.c_str());
        const std::u16string view = Units(ReferenceView(Bytes(literal), GASCIIEncoding::GetInstance()));
        // Fixed 8-unit texts and U+0100 are added to the variants of the view, so literals of
        // every length meet text of the inline length.
        std::vector<std::u16string> others = {view, view + u"a", u"", u"abcdefgh", u"abcdefgi", u"\u0100"};
        if (!view.empty()) {
            others.push_back(view.substr(0, view.size() - 1));
            std::u16string changed = view;
            changed.back() = static_cast<char16_t>(changed.back() + 0x0100);
            others.push_back(changed);
        }
        for (const std::u16string& otherUnits : others) {
            const GString wide = UTF16(otherUnits);
            // The same view stored as UTF-16 serves as the reference: the literal must compare
            // exactly as this string does.
            const GString reference(UnitBytes(view), Unicode(), false);
            const int order = ByteOrder(UnitBytes(view), UnitBytes(otherUnits));
            SCOPED_TRACE(testing::Message() << "literal of " << literal.size() << " bytes against "
                                            << otherUnits.size() << " units");
            EXPECT_EQ(narrow == wide, reference == wide);
            EXPECT_EQ(wide == narrow, wide == reference);
            EXPECT_EQ(narrow < wide, reference < wide);
            EXPECT_EQ(wide < narrow, wide < reference);
            // Only literals free of these four bytes are also checked against plain byte order;
            // the others must only agree with the reference string.
            if (literal.find_first_of("\x01\x06\xC3\xE9") == std::string::npos) {
                EXPECT_EQ(narrow == wide, order == 0);
                EXPECT_EQ(narrow < wide, order < 0);
            }
        }
    }
}
