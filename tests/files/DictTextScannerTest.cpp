// The UTF-16 preferences text read out of memory must read exactly as the
// text stream reads it: the same primitives compared step by step on tricky
// texts, blocks and whole texts read both ways, and the quick ways of the
// block writer and of the key conversion against the general ones.
#include "GASCIIEncoding.h"
#include "GBin2TextStream.h"
#include "GBufferedInStreamDecorator.h"
#include "GDictBufferReader.h"
#include "GDictText.h"
#include "GUTF8Encoding.h"
#include "GDictTextScanner.h"
#include "GMacRomanEncoding.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GPrefModule.h"
#include "GText2BinStream.h"
#include "GUnicodeEncoding.h"

#include "EncodingsEnvironment.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

GEncoding* UTF16()
{
    return GUnicodeEncoding::GetInstance();
}

enum class Mark { None, Little, Big };

// The text as UTF-16 bytes in the order the mark says (machine order, little
// endian here, without one).
GBuffer Encode(const std::u16string& text, Mark mark, bool oddByte = false)
{
    std::vector<unsigned char> bytes;
    if (mark == Mark::Little)
        bytes.insert(bytes.end(), {0xFF, 0xFE});
    if (mark == Mark::Big)
        bytes.insert(bytes.end(), {0xFE, 0xFF});
    for (char16_t unit : text) {
        const unsigned char low = static_cast<unsigned char>(unit & 0xFF);
        const unsigned char high = static_cast<unsigned char>(unit >> 8);
        if (mark == Mark::Big) {
            bytes.push_back(high);
            bytes.push_back(low);
        } else {
            bytes.push_back(low);
            bytes.push_back(high);
        }
    }
    if (oddByte)
        bytes.push_back('x');
    return GBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

// Strings compare by their stored bytes and encoding, so that a composed and
// an uncomposed form, or two encodings, are told apart.
void ExpectSameString(const GString& fromStream, const GString& fromScanner, const std::string& where)
{
    EXPECT_EQ(fromStream.GetEncoding(), fromScanner.GetEncoding()) << where;
    const GBuffer& a = fromStream.GetEncodedBuffer();
    const GBuffer& b = fromScanner.GetEncodedBuffer();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetBytes()), size_t(a.GetLength())),
        std::string(reinterpret_cast<const char*>(b.GetBytes()), size_t(b.GetLength())))
        << where;
}

std::u16string U16(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(UTF16());
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.GetBytes()), size_t(bytes.GetLength() / 2));
}

// Texts that reach every rule of the readers: escapes, raw line breaks in
// quotes, text around U+0300 that needs composing or not, surrogates whole and
// alone, and texts that end inside a quote or after a backslash.
const std::vector<std::u16string>& TrickyTexts()
{
    static const std::vector<std::u16string> texts = {
        u"#BEGINPREFS\r\r\"General\"\r#BEGINDICT\r\"UnitV3\" \"pt\"\r#ENDDICT\r\r#ENDPREFS\r",
        u"  \t\"a\\tb\\nc\\\\d\\\"e\\'f\\xg\" rest of line\r\n\"next\"\n\r word",
        u"\"raw\r\nbreaks\n\rand\rlone\nones\" \"\\n\n\" \"\n\\n\"",
        u"\"e\u0301\" \"\u00E9\" \"A\u030A\" \"\u02FF\u0300\" \"\u0300\" \"x\u0301\u0302\"",
        u"\"\u1100\u1161\" \"\u212B\" word\u0301 \u00C5 #e\u0301nd",
        u"\"\U0001F600\" \"\xD800\" \"a\xDC00" u"b\" w\xD800rd \"\xFFFF\"",
        u"\"tab\tand\t\u030C\" \"\\t\u030C\"",
        u"#BEGINDICT \"k\" \"v\" trailing\r#ENDDICT more\r#EN",
        u"\"unterminated",
        u"\"ends in backslash\\",
        u"\"",
        u"   ",
        u"",
        u"word",
        u"\"\"\"\" \"\" \r\r",
    };
    return texts;
}

// One step of both readers: the operation with its number, compared.
void Step(int op, GBin2TextStream& stream, GDictTextScanner& scanner, const std::string& where)
{
    switch (op) {
    case 0: {
        GString a;
        GString b;
        EXPECT_EQ(stream.ReadQuotedString(a), scanner.ReadQuotedString(b)) << where;
        ExpectSameString(a, b, where);
        break;
    }
    case 1:
        EXPECT_EQ(stream.SkipWhitespace(true), scanner.SkipWhitespace(true)) << where;
        break;
    case 2:
        EXPECT_EQ(stream.SkipWhitespace(false), scanner.SkipWhitespace(false)) << where;
        break;
    case 3: {
        GString a;
        GString b;
        EXPECT_EQ(stream.ReadString(a), scanner.ReadString(b)) << where;
        ExpectSameString(a, b, where);
        break;
    }
    case 4: {
        GString rest;
        stream.ReadLine(rest);
        scanner.SkipLine();
        break;
    }
    }
}

TEST(DictTextScanner, ReadsEveryTextStepByStepAsTheTextStreamDoes)
{
    struct Form {
        const char* name;
        Mark mark;
        GEncoding* encoding;
        bool oddByte;
    };
    const Form forms[] = {
        {"given UTF-16, little-endian mark", Mark::Little, UTF16(), false},
        {"given UTF-16, big-endian mark", Mark::Big, UTF16(), false},
        {"given UTF-16, no mark", Mark::None, UTF16(), false},
        {"detected, little-endian mark", Mark::Little, nullptr, false},
        {"detected, big-endian mark", Mark::Big, nullptr, true},
        {"given UTF-16, odd last byte", Mark::Little, UTF16(), true},
    };
    // Operation sequences that cover each primitive after each other one.
    const std::vector<std::vector<int>> scripts = {
        {0, 1, 0, 2, 0, 4},
        {3, 1, 0, 4},
        {1, 0, 2, 0, 3},
        {4, 0, 0, 3, 2},
        {0, 3, 4, 1},
    };
    for (const Form& form : forms) {
        for (size_t t = 0; t < TrickyTexts().size(); ++t) {
            for (size_t s = 0; s < scripts.size(); ++s) {
                const GBuffer bytes = Encode(TrickyTexts()[t], form.mark, form.oddByte);
                GMemoryInStream memory(bytes);
                GBufferedInStreamDecorator buffered(memory, 1024);
                GBin2TextStream stream(buffered, form.encoding);
                GDictTextScanner scanner(bytes, form.encoding);
                ASSERT_TRUE(scanner.IsReadable()) << form.name;
                EXPECT_EQ(scanner.GetEncoding(), stream.GetEncoding()) << form.name;
                // Round after round until the text is used up on both sides.
                for (int round = 0; round < 12; ++round)
                    for (int op : scripts[s])
                        Step(op, stream, scanner,
                            std::string(form.name) + ", text " + std::to_string(t) + ", script "
                                + std::to_string(s) + ", round " + std::to_string(round));
                GString a;
                GString b;
                EXPECT_EQ(stream.ReadString(a), scanner.ReadString(b)) << form.name << ", text " << t;
            }
        }
    }
}

TEST(DictTextScanner, TakesOnlyUTF16)
{
    const GBuffer marked = Encode(u"#BEGINPREFS", Mark::Little);
    const GBuffer utf8Marked(reinterpret_cast<const unsigned char*>("\xEF\xBB\xBFtext"), 7);
    const GBuffer plain(reinterpret_cast<const unsigned char*>("#BEGINPREFS"), 11);
    EXPECT_TRUE(GDictTextScanner(marked, UTF16()).IsReadable());
    EXPECT_TRUE(GDictTextScanner(marked, nullptr).IsReadable());
    EXPECT_FALSE(GDictTextScanner(marked, GMacRomanEncoding::GetInstance()).IsReadable());
    EXPECT_FALSE(GDictTextScanner(utf8Marked, nullptr).IsReadable());
    EXPECT_FALSE(GDictTextScanner(plain, nullptr).IsReadable());
    EXPECT_FALSE(GDictTextScanner(GBuffer(), nullptr).IsReadable());
}

// A block read both ways gives the same pairs and the same verdict, also
// for the blocks that fail.
TEST(DictTextScanner, ReadsBlocksAsTheTextStreamDoes)
{
    const std::u16string blocks[] = {
        u"#BEGINDICT\r\"a\" \"1\"\r\"b\" \"e\u0301\\tx\"\r#ENDDICT\r",
        u"#BEGINDICT \"k\" \"v\" ignored\r\r\"k\" \"later\"\r#ENDPREFS\r",
        u"#BEGINDICT\r\"key\"\r\"value on the next line\"\r#ENDDICT\r",
        u"#BEGINDICT\r\"k\" \"v\"\rstray\r",
        u"#BEGINDICT\r\"k\" \"unterminated",
        u"#BEGINDICT\r\"\u00E9t\u00E9\" \"\u0130\"\r\"\x01\" \"\"\r#END",
        u"#BEGINDIC\r",
        u"#BEGINDICT\r\"n\" \"a\\nb\r\nc\n\rd\n\\n\"\r\"\\n\" \"\n\"\r#ENDDICT\r",
    };
    for (const std::u16string& block : blocks) {
        const GBuffer bytes = Encode(block, Mark::Little);
        GMemoryInStream memory(bytes);
        GBufferedInStreamDecorator buffered(memory, 1024);
        GBin2TextStream stream(buffered, UTF16());
        GDictTextScanner scanner(bytes, UTF16());
        GDict<GBuffer, GString> fromStream;
        GDict<GBuffer, GString> fromScanner;
        GString closedByStream;
        GString closedByScanner;
        EXPECT_EQ(GDictText::ReadFrom(fromStream, stream, &closedByStream),
            GDictText::ReadFrom(fromScanner, scanner, &closedByScanner));
        ExpectSameString(closedByStream, closedByScanner, "closing word");
        ASSERT_EQ(fromStream.GetCount(), fromScanner.GetCount());
        for (const auto& pair : fromStream) {
            const GString* other = fromScanner.GetPtr(pair.Key());
            ASSERT_NE(other, nullptr);
            ExpectSameString(pair.Value(), *other, "value");
        }

        // Text keys too, as the trace settings have them.
        GMemoryInStream memory2(bytes);
        GBufferedInStreamDecorator buffered2(memory2, 1024);
        GBin2TextStream stream2(buffered2, UTF16());
        GDictTextScanner scanner2(bytes, UTF16());
        GDict<GString, GString> textKeysStream;
        GDict<GString, GString> textKeysScanner;
        EXPECT_EQ(GDictText::ReadFrom(textKeysStream, stream2), GDictText::ReadFrom(textKeysScanner, scanner2));
        EXPECT_EQ(textKeysStream.GetCount(), textKeysScanner.GetCount());
    }
}

// Decomposed text reads back composed, exactly as before; text below U+0300
// is stored as it stands.
TEST(DictTextScanner, ComposesWhatNeedsComposing)
{
    const GBuffer bytes = Encode(u"#BEGINPREFS\r\"G\u0301\"\r#BEGINDICT\r"
                                 u"\"a\" \"e\u0301\"\r\"b\" \"\u1100\u1161\"\r\"c\" \"\u02FF plain\"\r"
                                 u"\"d\" \"\u0301 alone\"\r\"e\u0301\" \"key\"\r#ENDDICT\r#ENDPREFS\r",
        Mark::Little);
    GPrefModule::GroupTable table;
    GDictBufferReader<GBuffer, GString> reader(table, GString("#BEGINPREFS"), GString("#ENDPREFS"));
    GMemoryInStream memory(bytes);
    EXPECT_TRUE(reader.ReadDict(memory, UTF16()));
    EXPECT_TRUE(reader.IsWhole());
    ASSERT_EQ(table.GetCount(), 1);
    const GDict<GBuffer, GString>& group = table.begin().Value();
    // The group name, composed, then kept in UTF-8.
    GBuffer expectedName;
    GString(u"\u01F4").GetBuffer(expectedName, GUTF8Encoding::GetInstance());
    EXPECT_EQ(table.begin().Key(), expectedName);

    EXPECT_EQ(U16(*group.GetPtr(GBuffer("a"))), u"\u00E9");
    EXPECT_EQ(U16(*group.GetPtr(GBuffer("b"))), u"\uAC00");
    EXPECT_EQ(U16(*group.GetPtr(GBuffer("c"))), u"\u02FF plain");
    EXPECT_EQ(U16(*group.GetPtr(GBuffer("d"))), u"\u0301 alone");
    GBuffer composedKey;
    GString(u"\u00E9").GetBuffer(composedKey, GUTF8Encoding::GetInstance());
    ASSERT_NE(group.GetPtr(composedKey), nullptr);
    EXPECT_EQ(U16(*group.GetPtr(composedKey)), u"key");
}

// A source that hands out a few bytes at a time, even an odd number of them,
// gives the same table as one that hands out everything; so does a text that
// is not UTF-16 and goes through a text stream.
TEST(DictTextScanner, ReadsWholeTextsFromSourcesThatHandOutLittle)
{
    const std::u16string text = u"#BEGINPREFS\r\r\"G1\"\r#BEGINDICT\r\"a\" \"x\\ty\"\r\"b\" \"\"\r#ENDDICT\r"
                                u"\r\"G2\"\r#BEGINDICT\r\"c\" \"caf\u00E9\"\r#ENDDICT\r\r#ENDPREFS\r";
    const GBuffer utf16 = Encode(text, Mark::Little);
    const GBuffer macRoman = GString(text.c_str()).GetBuffer(GMacRomanEncoding::GetInstance());
    struct Case {
        const char* what;
        const GBuffer* bytes;
        GEncoding* encoding;
    };
    const Case cases[] = {
        {"UTF-16 given", &utf16, UTF16()},
        {"UTF-16 by its mark", &utf16, nullptr},
        {"Mac Roman", &macRoman, GMacRomanEncoding::GetInstance()},
    };
    for (const Case& c : cases) {
        const teststreams::Bytes bytes = teststreams::ToBytes(*c.bytes);
        GPrefModule::GroupTable whole;
        GDictBufferReader<GBuffer, GString> wholeReader(whole, GString("#BEGINPREFS"), GString("#ENDPREFS"));
        teststreams::TestSource all(bytes);
        EXPECT_TRUE(wholeReader.ReadDict(all, c.encoding)) << c.what;
        EXPECT_TRUE(wholeReader.IsWhole()) << c.what;
        ASSERT_EQ(whole.GetCount(), 2) << c.what;
        EXPECT_EQ(U16(*whole.GetPtr(GBuffer("G1"))->GetPtr(GBuffer("a"))), u"x\ty") << c.what;
        EXPECT_EQ(U16(*whole.GetPtr(GBuffer("G2"))->GetPtr(GBuffer("c"))), u"caf\u00E9") << c.what;

        GPrefModule::GroupTable pieces;
        GDictBufferReader<GBuffer, GString> piecesReader(pieces, GString("#BEGINPREFS"), GString("#ENDPREFS"));
        teststreams::TestSource few(bytes, {3, 1, 7});
        EXPECT_TRUE(piecesReader.ReadDict(few, c.encoding)) << c.what;
        EXPECT_TRUE(piecesReader.IsWhole()) << c.what;
        ASSERT_EQ(pieces.GetCount(), 2) << c.what;
        for (const auto& group : whole) {
            const GDict<GBuffer, GString>* other = pieces.GetPtr(group.Key());
            ASSERT_NE(other, nullptr) << c.what;
            ASSERT_EQ(other->GetCount(), group.Value().GetCount()) << c.what;
            for (const auto& pair : group.Value())
                ExpectSameString(pair.Value(), *other->GetPtr(pair.Key()), c.what);
        }
    }
}

// Byte-string keys: plain ASCII narrows unit by unit, the rest of ASCII goes
// through the conversion, and both agree on every unit; a character beyond
// ASCII makes the key UTF-8, and the key reads back as that character.
TEST(DictTextScanner, KeysConvertToASCIIAsTheConversionDoesAndKeepOtherCharactersAsUTF8)
{
    for (unsigned unit = 0; unit < 0x180; ++unit) {
        const char16_t text[] = {u'k', char16_t(unit), u'y', 0};
        const GString key(text);
        GBuffer quick;
        GDictText::TextToKey(key, quick);
        GBuffer converted;
        const GEncoding* encoding = GASCIIEncoding::GetInstance();
        if (unit >= 0x80)
            encoding = GUTF8Encoding::GetInstance();
        key.GetBuffer(converted, encoding);
        EXPECT_EQ(quick, converted) << "unit " << unit;
        if (unit >= 0x80) {
            EXPECT_EQ(U16(GDictText::KeyToText(quick)), std::u16string(text)) << "unit " << unit;
        }
    }
}

GBuffer Written(const GDict<GBuffer, GString>& dict)
{
    GBuffer bytes;
    GMemoryOutStream memory(bytes);
    GText2BinStream text(memory, UTF16());
    GDictText::WriteTo(dict, text);
    // Without the byte-order mark, as ToString has it.
    return GBuffer(bytes.GetBytes() + 2, bytes.GetLength() - 2);
}

// The writer puts UTF-16 and plain ASCII texts together unit by unit; what
// needs converting goes the general way. Either way the block is exactly the
// text ToString makes.
TEST(DictTextScanner, WritesBlocksExactlyAsTheGeneralWay)
{
    const unsigned char odd[] = {'a', 0, 'b'};
    const unsigned char controlBytes[] = {'x', 0x01, 'y'};
    const unsigned char high[] = {'k', 0x8E, 0xFF};
    struct Case {
        const char* what;
        GBuffer key;
        GString value;
    };
    const Case cases[] = {
        {"ASCII", GBuffer("UnitV3"), GString("pt")},
        {"escapes", GBuffer("a\"b\\c\td"), GString("\"q\" \\ \t x")},
        {"line breaks", GBuffer("k\r\nl"), GString("a\r\nb\n\rc\r\rd\n\ne\r")},
        {"UTF-16 as stored", GBuffer("u"), GString(u"e\u0301 \u00E9 \U0001F600 \r\n\"")},
        {"no recomposing after an escape", GBuffer("t"), GString(u"\t\u030C\\\u0301")},
        {"empty", GBuffer("e"), GString()},
        {"empty UTF-16", GBuffer("f"), GString(u"")},
        {"odd UTF-16 length", GBuffer("o"), GString(odd, 3, UTF16(), false)},
        {"Mac Roman", GBuffer("m"), GString("caf\x8E", GMacRomanEncoding::GetInstance(), true)},
        {"ASCII control byte", GBuffer("c"), GString("x\x01y")},
        {"key beyond plain ASCII", GBuffer(high, 3), GString("v")},
        {"key with a control byte", GBuffer(controlBytes, 3), GString(u"v")},
    };
    GDict<GBuffer, GString> all;
    for (const Case& c : cases) {
        GDict<GBuffer, GString> one;
        one.Put(c.key, c.value);
        all.Put(c.key, c.value);
        GString expected;
        GDictText::ToString(one, expected);
        EXPECT_EQ(Written(one), expected.GetBuffer(UTF16())) << c.what;
    }
    GString expected;
    GDictText::ToString(all, expected);
    EXPECT_EQ(Written(all), expected.GetBuffer(UTF16()));

    // Text keys as well.
    GDict<GString, GString> textKeys;
    textKeys.Put(GString(u"k\u0301\t"), GString("v\n"));
    textKeys.Put(GString("plain"), GString("caf\x8E", GMacRomanEncoding::GetInstance(), true));
    GBuffer bytes;
    {
        GMemoryOutStream memory(bytes);
        GText2BinStream text(memory, UTF16());
        GDictText::WriteTo(textKeys, text);
    }
    GString textExpected;
    GDictText::ToString(textKeys, textExpected);
    EXPECT_EQ(GBuffer(bytes.GetBytes() + 2, bytes.GetLength() - 2), textExpected.GetBuffer(UTF16()));
}

} // namespace
