/*
 * Tests GString end to end: how it is built, how it stores text and converts between encodings,
 * and how it compares, hashes, maps case, searches, edits, substitutes parameters and reads
 * numbers. A test platform encoding is handed to the global test environment through a factory, so
 * every test sees a platform encoding whose composition is fully known. Small helpers build
 * strings kept in a chosen encoding and read the stored bytes back as UTF-16 units. Most tests are
 * tables of cases run in a loop under SCOPED_TRACE, so a failure names the case that broke.
 */
#include "GASCIIEncoding.h"
#include "GDict.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GRelocatable.h"
#include "GString.h"
#include "GTable.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "EncodingsEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The build fails if GString stops meeting the relocatable trait that GTable and GDict storage
// relies on.
static_assert(GIsRelocatableV<GString>, "strings live in tables and dictionaries");

// Made while the binary loads, before any encoding is registered.
const bool sEmptyStringReadyAtLoad = GString::cEmptyString.IsEmpty()
    && GString::cEmptyString.GetEncodedBuffer().GetLength() == 0
    && GString::cEmptyString.GetEncoding() == nullptr;
// Built during static initialisation; the EmptyStringAndStaticsMadeAtLoad test checks that it
// still ends up with the ASCII encoding and compares equal to its UTF-16 form.
GString sMadeAtLoad("load");

// A platform encoding that reads bytes as Latin-1 and composes just the two
// pairs the tests use, so that every test sees exactly when text is composed.
class TestPlatformEncoding : public GPlatformEncoding {
public:
    using GEncoding::ConvertTo;

    // Widens each source byte into one 16-bit unit, so byte 0xE9 becomes U+00E9; the target
    // encoding argument is ignored and the result is always reported exact.
    int ConvertTo(const GBuffer& src, const GUnicodeEncoding*, GBuffer& out) const override
    {
        // Clears the output first so that nothing from an earlier call survives in the caller's
        // buffer.
        out.SetLength(0);
        // Appends one unsigned short per byte, which makes the output exactly twice as long as the
        // source.
        for (int i = 0; i < src.GetLength(); ++i)
            out += static_cast<unsigned short>(src.GetBytes()[i]);
        return cConversionExact;
    }
    // Narrows UTF-16 back to single bytes and stops at the first unit above 0xFF. For example, "a"
    // followed by U+4E00 leaves "a" and reports lossy, while U+4E00 at the very start leaves
    // nothing and reports failed.
    int ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const override
    {
        out.SetLength(0);
        // The test i + 1 < length makes a trailing odd byte get dropped instead of read past the
        // end of the buffer.
        for (int i = 0; i + 1 < utf16.GetLength(); i += 2) {
            unsigned short unit;
            // memcpy reads the unit without assuming the buffer's bytes are aligned for an
            // unsigned short.
            std::memcpy(&unit, utf16.GetBytes() + i, 2);
            if (unit > 0xFF)
                return out.IsEmpty() ? cConversionFailed : cConversionLossy;
            out += static_cast<unsigned char>(unit);
        }
        return cConversionExact;
    }
    // The name lives in a function-local static, so the returned reference stays valid after the
    // call.
    const GBuffer& GetASCIIDescription() const override
    {
        static const GBuffer sName("TestPlatformEncoding");
        return sName;
    }
    // Copies the units into a u16string, composes only e plus acute and A plus ring, and writes
    // the result back into the same buffer it returns; the bool argument is ignored.
    GBuffer& EnsureComposedUnicode(GBuffer& utf16, bool) const override
    {
        std::u16string units(
            reinterpret_cast<const char16_t*>(utf16.GetBytes()), static_cast<size_t>(utf16.GetLength() / 2));
        Compose(units, u'e', u'\u00E9');
        Compose(units, u'A', u'\u00C5');
        utf16.Set(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int>(units.size() * 2));
        return utf16;
    }

private:
    // Base letter + its combining mark (acute for e, ring for A) -> one unit.
    static void Compose(std::u16string& units, char16_t base, char16_t composed)
    {
        // Any base other than 'e' gets the combining ring, which is enough because only 'e' and
        // 'A' are ever passed.
        const char16_t mark = base == u'e' ? u'\u0301' : u'\u030A';
        const std::u16string pair {base, mark};
        for (size_t at = units.find(pair); at != std::u16string::npos; at = units.find(pair, at + 1))
            units.replace(at, 2, 1, composed);
    }
};

// Hands out one shared TestPlatformEncoding for the platform, Shift JIS and PRC requests alike.
class TestPlatformFactory : public GPlatformEncodingFactory {
public:
    TestPlatformFactory()
        : fEncoding(new TestPlatformEncoding)
    {
    }
    GPlatformEncoding* GetPlatformEncoding() override { return fEncoding.Get(); }
    GPlatformEncoding* GetShiftJISEncoding() override { return fEncoding.Get(); }
    GPlatformEncoding* GetPRCEncoding() override { return fEncoding.Get(); }

private:
    // Holds the single encoding for the factory's lifetime, so every getter returns the same
    // pointer.
    GSharedObject<GPlatformEncoding> fEncoding;
};

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment(
    [] { return static_cast<GPlatformEncodingFactory*>(new TestPlatformFactory); }));

// These accessors look up each singleton only when a test calls them, rather than during static
// initialisation; being functions, they can also be stored in the std::function fields of the case
// tables.
const GEncoding* Unicode()
{
    return GUnicodeEncoding::GetInstance();
}
const GEncoding* ASCII()
{
    return GASCIIEncoding::GetInstance();
}
const GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}
const GEncoding* MacRoman()
{
    return GMacRomanEncoding::GetInstance();
}
const GEncoding* Platform()
{
    return GPlatformEncoding::GetInstance();
}

// Uses the string's size rather than a terminator, so embedded zero bytes are copied too.
GBuffer Bytes(const std::string& s)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

// The inverse of Bytes, so a stored buffer can be compared with expected bytes written as a
// std::string.
std::string ByteText(const GBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<size_t>(b.GetLength()));
}

// The stored bytes read as UTF-16 units.
std::u16string Units(const GString& s)
{
    // An odd trailing byte is dropped by the division by two.
    const GBuffer& b = s.GetEncodedBuffer();
    return std::u16string(
        reinterpret_cast<const char16_t*>(b.GetBytes()), static_cast<size_t>(b.GetLength() / 2));
}

// Text kept in its own encoding.
GString Kept(const std::string& bytes, const GEncoding* encoding)
{
    // The true argument is the form the tests use to keep the bytes in the given encoding instead
    // of converting them.
    return GString(Bytes(bytes), encoding, true);
}

GString U16(const char16_t* text)
{
    // Builds from null-terminated units, so the text must not contain a zero unit.
    return GString(text);
}

// e followed by the combining acute accent, and its composed form.
const char16_t* const cDecomposed = u"e\u0301";
const char16_t* const cComposed = u"\u00E9";
// 'e' followed by the two UTF-8 bytes of U+0301; cComposedUTF8 is the UTF-8 encoding of U+00E9.
const char* const cDecomposedUTF8 = "e\xCC\x81";
const char* const cComposedUTF8 = "\xC3\xA9";

// ---- Construction ----

struct ConstructionCase {
    const char* name;
    std::function<GString()> make;
    // A function rather than a pointer, so the encoding is looked up when the case runs.
    std::function<const GEncoding*()> encoding;
    std::string bytes; // the stored bytes
};

// Reinterprets the units in host byte order, the same order Units uses to read them back, so the
// expected bytes and the stored bytes line up.
std::string UnitBytes(const std::u16string& units)
{
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

TEST(StringConstruction, StoresTheTextInTheExpectedEncodingAndForm)
{
    // Without the keep flag, UTF-8 and MacRoman input are converted to UTF-16 but not composed;
    // with it, the bytes stay in their encoding. Char16 input is stored as given, and composed
    // only when the flag is true. UTF-16 bytes stop at the first zero unit. Null text gives empty
    // UTF-16, bytes with a null encoding are read as ASCII, and numbers become ASCII text. A real
    // format that is not a float conversion yields empty text.
    const std::vector<ConstructionCase> cases = {
        {"UTF-8 converted", [] { return GString(Bytes("caf\xC3\xA9"), UTF8()); }, Unicode,
            UnitBytes(u"caf\u00E9")},
        {"UTF-8 conversion does not compose", [] { return GString(Bytes(cDecomposedUTF8), UTF8()); }, Unicode,
            UnitBytes(cDecomposed)},
        {"UTF-8 kept as its bytes", [] { return Kept(cDecomposedUTF8, UTF8()); }, UTF8, cDecomposedUTF8},
        {"MacRoman converted", [] { return GString(Bytes("\x8E"), MacRoman()); }, Unicode,
            UnitBytes(cComposed)},
        {"MacRoman kept", [] { return Kept("\x8E", MacRoman()); }, MacRoman, "\x8E"},
        {"UTF-16 used as stored", [] { return GString(cDecomposed); }, Unicode, UnitBytes(cDecomposed)},
        {"UTF-16 kept is composed", [] { return GString(cDecomposed, true); }, Unicode, UnitBytes(cComposed)},
        {"UTF-16 bytes up to a zero unit", [] { return GString("a\0b\0\0\0c\0", Unicode()); }, Unicode,
            UnitBytes(u"ab")},
        {"byte run of given length",
            [] { return GString(reinterpret_cast<const unsigned char*>("abcdef"), 3, ASCII(), true); }, ASCII,
            "abc"},
        {"null text", [] { return GString(static_cast<const char*>(nullptr), UTF8()); }, Unicode, ""},
        {"bytes without encoding read as ASCII", [] { return GString(Bytes("hi"), nullptr, true); }, ASCII,
            "hi"},
        {"C string stored unconverted", [] { return GString("abc\x80"); }, ASCII, "abc\x80"},
        {"int", [] { return GString(-42); }, ASCII, "-42"},
        {"unsigned", [] { return GString(4294967295u); }, ASCII, "4294967295"},
        {"long long", [] { return GString(-9000000000LL); }, ASCII, "-9000000000"},
        {"unsigned long long", [] { return GString(18446744073709551615ULL); }, ASCII,
            "18446744073709551615"},
        {"real", [] { return GString(2.5); }, ASCII, "2.5"},
        {"real with format", [] { return GString(1.5, GBuffer("%5.2f")); }, ASCII, " 1.5"},
        {"real with a format that is not a %f", [] { return GString(1.5, GBuffer("%s%n")); }, ASCII, ""},
        {"real with decimals", [] { return GString(3.14159, 2); }, ASCII, "3.14"},
        {"zero-padded int",
            [] {
                // SetInt's second argument is the width, and the number is padded with zeros up to
                // it: 7 with width 3 gives "007".
                GString s;
                s.SetInt(7, 3);
                return s;
            },
            ASCII, "007"},
    };
    for (const ConstructionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh string, so no case can change another.
        const GString s = c.make();
        EXPECT_EQ(s.GetEncoding(), c.encoding());
        EXPECT_EQ(ByteText(s.GetEncodedBuffer()), c.bytes);
    }
}

TEST(StringConstruction, SetReplacesBytesAndEncoding)
{
    GString s("old");
    // Keeps the UTF-8 bytes, so only the encoding is checked here.
    s.Set(Bytes(cComposedUTF8), UTF8(), true);
    EXPECT_EQ(s.GetEncoding(), UTF8());
    // Feeds the string its own buffer back; the converting Set must read the source before
    // replacing it, and the result is composed UTF-16.
    s.Set(s.GetEncodedBuffer(), UTF8());
    EXPECT_EQ(Units(s), cComposed);
    // Converts from MacRoman, in which the test expects byte 0xE9 to read as U+00C8.
    s.Set("x\xE9", MacRoman());
    EXPECT_EQ(Units(s), u"x\u00C8");
    // The numeric Set switches the string to ASCII text, whatever encoding it held before.
    s.Set(12u);
    EXPECT_EQ(s, GString("12"));
    EXPECT_EQ(s.GetEncoding(), ASCII());
}

TEST(StringConstruction, CopiesShareTheEncodingAndCountTheirReferences)
{
    // Taken as a baseline because statics and other strings may already hold references to the
    // ASCII encoding.
    const int before = ASCII()->GetRefCount();
    {
        GString a("abc");
        GString b(a);
        GString c;
        c = b;
        // Self-assignment must leave the reference count unchanged.
        c = c;
        // Moving leaves b without an encoding, so only a, c and moved hold references, which gives
        // before + 3.
        GString moved(std::move(b));
        EXPECT_EQ(ASCII()->GetRefCount(), before + 3);
        EXPECT_EQ(b.GetEncoding(), nullptr);
        EXPECT_EQ(moved, a);
        GTable<GString> table;
        // Forty copies stored in the table add forty references, bringing the count to before +
        // 43.
        for (int i = 0; i < 40; ++i)
            table.AddItem(a);
        EXPECT_EQ(ASCII()->GetRefCount(), before + 43);
        // Clear drops a's reference at once, without waiting for its destructor.
        a.Clear();
        EXPECT_EQ(ASCII()->GetRefCount(), before + 42);
    }
    // Once the scope ends, every copy, including those in the table, has released its reference.
    EXPECT_EQ(ASCII()->GetRefCount(), before);
}

TEST(StringConstruction, EmptyStringAndStaticsMadeAtLoad)
{
    // The flag was computed before main, when cEmptyString had to be empty and have no encoding.
    EXPECT_TRUE(sEmptyStringReadyAtLoad);
    EXPECT_EQ(GString::cEmptyString, GString());
    // A string without an encoding reports the name "NULL".
    EXPECT_EQ(ByteText(GString::cEmptyString.GetEncodingName()), "NULL");
    // Built before the ASCII encoding existed: it takes it on first use.
    EXPECT_EQ(sMadeAtLoad.GetEncoding(), ASCII());
    EXPECT_EQ(sMadeAtLoad, U16(u"load"));
}

// ---- The stored form and conversions ----

TEST(StringForm, EnsureUnicodeComposesConvertedTextOnly)
{
    const GString utf8 = Kept(cDecomposedUTF8, UTF8());
    // EnsureUnicode works on a const string, converting UTF-8 to UTF-16 and composing it in the
    // process.
    utf8.EnsureUnicode();
    EXPECT_EQ(utf8.GetEncoding(), Unicode());
    EXPECT_EQ(Units(utf8), cComposed);

    const GString stored = U16(cDecomposed);
    // Text already stored as UTF-16 is left as it is, so it stays decomposed.
    stored.EnsureUnicode();
    EXPECT_EQ(Units(stored), cDecomposed);

    const GString none;
    // Even an empty string with no encoding is given the UTF-16 encoding.
    none.EnsureUnicode();
    EXPECT_EQ(none.GetEncoding(), Unicode());
    EXPECT_TRUE(none.IsEmpty());
}

TEST(StringForm, ClearLeavesNoEncoding)
{
    GString s = Kept("abc", UTF8());
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetEncoding(), nullptr);
    EXPECT_EQ(ByteText(s.GetEncodingName()), "NULL");
    // The stale contents show that GetBuffer overwrites its output even when there is no text.
    GBuffer out("stale");
    EXPECT_EQ(s.GetBuffer(out, UTF8()), GEncoding::cConversionExact);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(StringForm, GetBufferConvertsAndReportsTheStatus)
{
    GBuffer out;
    EXPECT_EQ(U16(u"caf\u00E9").GetBuffer(out, UTF8()), GEncoding::cConversionExact);
    EXPECT_EQ(ByteText(out), "caf\xC3\xA9");

    // Reading a string kept as UTF-8 back as UTF-16 composes it.
    EXPECT_EQ(Kept(cDecomposedUTF8, UTF8()).GetBuffer(out, Unicode()), GEncoding::cConversionExact);
    EXPECT_EQ(ByteText(out), UnitBytes(cComposed)) << "the UTF-16 view is composed";

    // When the target encoding matches the stored one, the bytes are returned unchanged.
    EXPECT_EQ(Kept("\x8E", MacRoman()).GetBuffer(out, MacRoman()), GEncoding::cConversionExact);
    EXPECT_EQ(ByteText(out), "\x8E");

    // ASCII cannot hold U+4E00, so '@' is put in its place and the lossy bit is set. The bit is
    // tested with & because the status may carry other flags.
    const int status = U16(u"a\u4E00").GetBuffer(out, ASCII());
    EXPECT_NE(status & GEncoding::cConversionLossy, 0);
    EXPECT_EQ(ByteText(out), "a@");

    // With no target encoding the conversion fails and the output is emptied.
    EXPECT_EQ(GString("abc").GetBuffer(out, nullptr), GEncoding::cConversionFailed);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(ByteText(GString("abc").GetBuffer(UTF8())), "abc");
    EXPECT_EQ(ByteText(GString("abc").GetEncodingName()), "ASCIIEncoding");
}

// A surrogate without its partner is no character: UTF-8 gets the
// replacement character for it and the conversion is not exact.
TEST(StringForm, LoneSurrogatesBecomeTheReplacementCharacterInUTF8)
{
    struct Case {
        const char* name;
        std::u16string units;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"lone high surrogate", u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b", GEncoding::cConversionLossy},
        {"lone low surrogate", u"\xDE00", "\xEF\xBF\xBD", GEncoding::cConversionLossy},
        {"high surrogate at the end", u"ab\xD83D", "ab\xEF\xBF\xBD", GEncoding::cConversionLossy},
        {"pair in reverse", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", GEncoding::cConversionLossy},
        {"two highs then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80",
            GEncoding::cConversionLossy},
        {"lone surrogate after a long ASCII run", u"0123456789abcdef\xDC00", "0123456789abcdef\xEF\xBF\xBD",
            GEncoding::cConversionLossy},
        {"whole pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", GEncoding::cConversionExact},
        {"replacement character itself", u"\xFFFD", "\xEF\xBF\xBD", GEncoding::cConversionExact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept as raw UTF-16 bytes, so no composition happens before the conversion.
        const GString text(Bytes(UnitBytes(c.units)), Unicode(), true);
        GBuffer out;
        EXPECT_EQ(text.GetBuffer(out, UTF8()), c.status);
        EXPECT_EQ(ByteText(out), c.bytes);
        // Made from the units, so composed first.
        GBuffer composed;
        // Built from the units themselves, so the text passes through composition before it
        // becomes UTF-8.
        EXPECT_EQ(GString(c.units.c_str()).GetBuffer(composed, UTF8()), c.status);
        EXPECT_EQ(ByteText(composed), c.bytes);
        // The encoding's own conversion from UTF-16.
        GBuffer again;
        // Calls UTF8's own conversion directly, to show that GetBuffer reports the same status and
        // bytes.
        EXPECT_EQ(UTF8()->ConvertFrom(text.GetEncodedBuffer(), Unicode(), again), c.status);
        EXPECT_EQ(ByteText(again), c.bytes);
    }
}

TEST(StringForm, AreCompatibleGoesByTheEncodingName)
{
    struct Case {
        std::string bytes;
        std::function<const GEncoding*()> encoding;
        bool compatible;
    };
    // ASCII rejects byte 0x80; UTF-8 rejects a lone lead byte and an embedded zero; the test
    // platform encoding accepts any bytes; a null encoding is never compatible.
    const std::vector<Case> cases = {
        {"abc", ASCII, true},
        {"\x80", ASCII, false},
        {"\x8E", MacRoman, true},
        {"\xC3\xA9", UTF8, true},
        {"\xC3", UTF8, false},
        {std::string("a\0b", 3), UTF8, false},
        {UnitBytes(u"\u00E9\U0001F600"), Unicode, true},
        {"\x80\xFF", Platform, true},
        {"\x80", [] { return static_cast<const GEncoding*>(nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(GString::AreCompatible(Bytes(c.bytes), c.encoding()), c.compatible);
    }
}

// ---- Comparison and hashing ----

TEST(StringCompare, EqualityAndHashAcrossEncodings)
{
    struct Case {
        const char* name;
        std::function<GString()> a;
        std::function<GString()> b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"ASCII and UTF-16", [] { return GString("abc"); }, [] { return U16(u"abc"); }, true},
        {"ASCII and kept UTF-8", [] { return GString("abc"); }, [] { return Kept("abc", UTF8()); }, true},
        {"MacRoman and UTF-8", [] { return Kept("\x8E", MacRoman()); },
            [] { return Kept(cComposedUTF8, UTF8()); }, true},
        {"decomposed UTF-8 is composed in its view", [] { return Kept(cDecomposedUTF8, UTF8()); },
            [] { return U16(cComposed); }, true},
        {"stored decomposed UTF-16 is not", [] { return U16(cDecomposed); },
            [] { return Kept(cDecomposedUTF8, UTF8()); }, false},
        {"same encoding compares bytes", [] { return Kept(cDecomposedUTF8, UTF8()); },
            [] { return Kept(cComposedUTF8, UTF8()); }, false},
        {"no encoding and empty UTF-16", [] { return GString(); }, [] { return U16(u""); }, true},
        {"different text", [] { return GString("abc"); }, [] { return U16(u"abd"); }, false},
        {"prefix", [] { return GString("ab"); }, [] { return Kept("abc", UTF8()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GString a = c.a();
        const GString b = c.b();
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        // Hashes are compared only for equal pairs, because unequal strings may share a hash.
        if (c.equal) {
            EXPECT_EQ(a.GetHash(), b.GetHash());
        }
        // Comparing and hashing never change the stored form.
        EXPECT_EQ(a.GetEncoding(), c.a().GetEncoding());
    }
}

TEST(StringCompare, DictionaryKeysMatchAcrossEncodings)
{
    GDict<GString, int> dict;
    dict.Put(GString("key"), 1);
    dict.Put(Kept("caf\xC3\xA9", UTF8()), 2);
    // The UTF-16 key and the MacRoman key must hash and compare equal to the ASCII and UTF-8 keys
    // that were stored.
    const int* one = dict.GetPtr(U16(u"key"));
    const int* two = dict.GetPtr(Kept("caf\x8E", MacRoman()));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(*one, 1);
    EXPECT_EQ(*two, 2);
}

TEST(StringCompare, OrderIsByteOrderOfTheUTF16Forms)
{
    // Compared byte by byte with the low byte first, U+0100's first byte 0x00 is below U+00FF's
    // 0xFF, so it sorts first even though its code is larger.
    EXPECT_TRUE(U16(u"\u0100") < U16(u"\u00FF")) << "low byte first";
    // A proper prefix sorts before the longer text.
    EXPECT_TRUE(GString("ab") < U16(u"abc"));
    EXPECT_FALSE(U16(u"abc") < GString("ab"));
    EXPECT_TRUE(U16(u"abc") > GString("ab"));
    EXPECT_TRUE(GString("ab") <= Kept("ab", UTF8()));
    EXPECT_TRUE(GString("ab") >= Kept("ab", UTF8()));
    EXPECT_FALSE(GString("ab") < Kept("ab", UTF8()));
    // No text sorts before any non-empty text.
    EXPECT_TRUE(GString() < GString("a"));
    EXPECT_TRUE(GString::IsLessThanIgnoreCase(GString("abc"), GString("ABD")));
    // Case-sensitive order compares 'a' (0x61) with 'A' (0x41), so "abc" is not less than "ABD".
    EXPECT_FALSE(GString::IsLessThan(GString("abc"), GString("ABD")));
    EXPECT_TRUE(GString::IsLessThanIgnoreCase(U16(u"\u00E9a"), U16(u"\u00C9b")));
    // The two strings are equal ignoring case, so neither is less than the other.
    EXPECT_FALSE(GString::IsLessThanIgnoreCase(U16(u"\u00C9\u0416"), U16(u"\u00E9\u0436")));
    EXPECT_FALSE(GString::IsLessThanIgnoreCase(U16(u"\u00E9\u0436"), U16(u"\u00C9\u0416")));
}

// ---- Case ----

// Case mapping is Unicode's simple one-to-one mapping, whatever locale the
// process runs in; these tests run in the C locale, as the host does.
TEST(StringCaseTest, MapsEveryScriptUnderTheCLocale)
{
    // Checks that the process really is in the C locale, so that the mappings below cannot come
    // from the locale.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string upper;
        std::u16string lower;
    };
    // Final sigma stays as it is and U+03AF uppercases to U+038A. After a lone high surrogate, 'b'
    // is still uppercased. The ligature U+FB01 has no one-unit mapping, and the titlecase U+01C5
    // goes to U+01C4 in upper case and U+01C6 in lower case.
    const Case cases[] = {
        {"ASCII", u"MiXed 42", u"MIXED 42", u"mixed 42"},
        {"Latin-1", u"\u00C9cole \u00E9t\u00E9", u"\u00C9COLE \u00C9T\u00C9", u"\u00E9cole \u00E9t\u00E9"},
        {"beyond Latin-1", u"\u00FF\u0100\u0178\u0101", u"\u0178\u0100\u0178\u0100",
            u"\u00FF\u0101\u00FF\u0101"},
        // No one-unit capital of the sharp s; the capital one lowers to it.
        {"sharp s", u"stra\u00DFe \u1E9E", u"STRA\u00DFE \u1E9E", u"stra\u00DFe \u00DF"},
        {"Greek", u"\u03A3\u03BF\u03C6\u03AF\u03B1\u03C2", u"\u03A3\u039F\u03A6\u038A\u0391\u03A3",
            u"\u03C3\u03BF\u03C6\u03AF\u03B1\u03C2"},
        {"Cyrillic", u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u041C\u041E\u0421\u041A\u0412\u0410",
            u"\u043C\u043E\u0441\u043A\u0432\u0430"},
        {"Turkish I without a locale", u"\u0130\u0131", u"\u0130I", u"i\u0131"},
        // A surrogate pair maps as the one character it is, to a pair again.
        {"Deseret", u"\U00010428x\U00010400", u"\U00010400X\U00010400", u"\U00010428x\U00010428"},
        {"no case", u"\u4E2D\U0001F600 1", u"\u4E2D\U0001F600 1", u"\u4E2D\U0001F600 1"},
        // Lone halves stay as they are, and so does what follows them.
        {"lone surrogates", std::u16string(u"A\xD801") + u"b\xDC28" + u"\xDC00\xD801",
            std::u16string(u"A\xD801") + u"B\xDC28" + u"\xDC00\xD801",
            std::u16string(u"a\xD801") + u"b\xDC28" + u"\xDC00\xD801"},
        {"units above 255", u"\uFFFF\uFB01\u01C5", u"\uFFFF\uFB01\u01C4", u"\uFFFF\uFB01\u01C6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GString upper = U16(c.text.c_str());
        upper.ToUpper();
        EXPECT_EQ(Units(upper), c.upper);
        GString lower = U16(c.text.c_str());
        lower.ToLower();
        EXPECT_EQ(Units(lower), c.lower);
    }
}

// Text in another encoding is mapped in its composed UTF-16 form.
TEST(StringCaseTest, MapsTextOfOtherEncodings)
{
    // UTF-8 text with Latin, Greek, sharp s, an emoji and a Deseret letter, to check case mapping
    // after conversion.
    GString s = Kept("\xC3\x89"
                     "cole \xCE\xA9 stra\xC3\x9F"
                     "e \xF0\x9F\x98\x80 \xF0\x90\x90\x80",
        UTF8());
    // Case mapping leaves the string in UTF-16 rather than in its original UTF-8.
    s.ToLower();
    EXPECT_EQ(s.GetEncoding(), Unicode());
    EXPECT_EQ(Units(s), u"\u00E9cole \u03C9 stra\u00DFe \U0001F600 \U00010428");
    s.ToUpper();
    EXPECT_EQ(Units(s), u"\u00C9COLE \u03A9 STRA\u00DFE \U0001F600 \U00010400");
}

TEST(StringCaseTest, EncodingStateAfterCaseMapping)
{
    GString none;
    // A string with no encoding stays without one.
    none.ToLower();
    EXPECT_EQ(none.GetEncoding(), nullptr);

    GString emptyASCII(Bytes(""), ASCII(), true);
    // An empty ASCII string keeps ASCII.
    emptyASCII.ToUpper();
    EXPECT_EQ(emptyASCII.GetEncoding(), ASCII());

    GString ascii("MiXed");
    // Non-empty ASCII text is moved to UTF-16, even though every character in it is ASCII.
    ascii.ToLower();
    EXPECT_EQ(ascii.GetEncoding(), Unicode());
    EXPECT_EQ(Units(ascii), u"mixed");
}

// ---- Search ----

TEST(StringSearch, FindAndItsBoundaries)
{
    const GString abc = U16(u"abcabc");
    struct Case {
        const char* name;
        std::function<int()> run;
        int expected;
    };
    // A set of two units, 'c' and 'b', used by the FindFirst and FindFirstNot cases.
    const unsigned short set[] = {'c', 'b'};
    // Negative starts count from 0; a start at or past the length finds nothing; empty search text
    // is found at 0 from any start. FindFirstNot with an empty set returns the start itself.
    // FindLast looks at positions up to its limit only: with 'a' at 0 and 3, a limit of 2 gives 0.
    // A limit past the end is clamped, so 'c' is found at 5.
    const std::vector<Case> cases = {
        {"find", [&] { return abc.Find(GString("ca")); }, 2},
        {"find from a start", [&] { return abc.Find(GString("abc"), 1); }, 3},
        {"find with a negative start", [&] { return abc.Find(GString("b"), -4); }, 1},
        {"find past the end", [&] { return abc.Find(GString("a"), 99); }, -1},
        {"empty text is found at 0 whatever the start", [&] { return abc.Find(GString(), 5); }, 0},
        {"nothing is found in an empty string", [] { return GString().Find(GString("a")); }, -1},
        {"find across encodings", [] { return Kept("caf\xC3\xA9", UTF8()).Find(Kept("\x8E", MacRoman())); },
            3},
        {"find composes the string first", [] { return Kept(cDecomposedUTF8, UTF8()).Find(U16(cComposed)); },
            0},
        {"find first", [&] { return abc.FindFirst('c'); }, 2},
        {"find first from a start", [&] { return abc.FindFirst('a', 1); }, 3},
        {"find first, negative start", [&] { return abc.FindFirst('a', -1); }, 0},
        {"find first at the length", [&] { return abc.FindFirst('a', 6); }, -1},
        {"find first of a set", [&] { return abc.FindFirst(set, 2, 0); }, 1},
        {"find first of an empty set", [&] { return abc.FindFirst(set, 0, 0); }, -1},
        {"find first of a null set", [&] { return abc.FindFirst(nullptr, 3, 0); }, -1},
        {"find first not", [&] { return abc.FindFirstNot('a'); }, 1},
        {"find first not of a set", [&] { return abc.FindFirstNot(set, 2, 1); }, 3},
        {"find first not of an empty set", [&] { return abc.FindFirstNot(set, 0, 4); }, 4},
        {"find first not, negative start", [&] { return abc.FindFirstNot(nullptr, 0, -3); }, 0},
        {"find first not at the length", [&] { return abc.FindFirstNot(set, 0, 6); }, -1},
        {"find last", [&] { return abc.FindLast('a', 5); }, 3},
        {"find last before a limit", [&] { return abc.FindLast('a', 2); }, 0},
        {"find last, limit past the end", [&] { return abc.FindLast('c', 1000); }, 5},
        {"find last, negative limit", [&] { return abc.FindLast('a', -1); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

// ---- Editing ----

struct EditCase {
    const char* name;
    std::function<void(GString&)> edit;
    std::u16string expected;
    bool untouched = false; // the string keeps its UTF-8 form
};

// Each edit starts from the text kept as UTF-8.
void RunEdits(const char16_t* start, const std::vector<EditCase>& cases)
{
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Converts the UTF-16 start text to UTF-8 and keeps those bytes, so each edit begins from
        // a non-Unicode string.
        GString s = Kept(ByteText(U16(start).GetBuffer(UTF8())), UTF8());
        c.edit(s);
        // Any edit that is not marked untouched must leave the string in UTF-16, even one that
        // makes no change to the text.
        EXPECT_EQ(s.GetEncoding(), c.untouched ? UTF8() : Unicode());
        // Reads the result through a UTF-16 view, so both outcomes can be compared with the same
        // expected units.
        EXPECT_EQ(ByteText(s.GetBuffer(Unicode())), UnitBytes(c.expected));
    }
}

TEST(StringEdit, InsertAndRemoveClampToTheString)
{
    // Text inserts clamp the position into the string, while a single unit placed past the length
    // or before 0 is ignored. Remove moves a negative start to 0 but keeps the count: Remove(-2,
    // 3) deletes "abc" and leaves "def". A start beyond the end, or a negative count, removes
    // nothing.
    RunEdits(u"abcdef",
        {
            {"insert text", [](GString& s) { s.Insert(2, GString("XY")); }, u"abXYcdef"},
            {"insert text before the start", [](GString& s) { s.Insert(-5, GString("X")); }, u"Xabcdef"},
            {"insert text past the end", [](GString& s) { s.Insert(100, GString("X")); }, u"abcdefX"},
            {"insert itself", [](GString& s) { s.Insert(3, s); }, u"abcabcdefdef"},
            {"insert a unit at the length", [](GString& s) { s.Insert(6, u'Z'); }, u"abcdefZ"},
            {"insert a unit past the length", [](GString& s) { s.Insert(7, u'Z'); }, u"abcdef"},
            {"insert a unit before the start", [](GString& s) { s.Insert(-1, u'Z'); }, u"abcdef"},
            {"remove", [](GString& s) { s.Remove(1, 2); }, u"adef"},
            {"remove past the end", [](GString& s) { s.Remove(4, 100); }, u"abcd"},
            {"remove from before the start", [](GString& s) { s.Remove(-2, 3); }, u"def"},
            {"remove beyond the end", [](GString& s) { s.Remove(10, 1); }, u"abcdef"},
            {"remove a negative count", [](GString& s) { s.Remove(1, -1); }, u"abcdef"},
        });
}

TEST(StringEdit, GetSubstringCutsAtTheEnds)
{
    struct Case {
        int start;
        int count;
        std::u16string expected;
    };
    const GString s = U16(u"abcdef");
    // A negative count means up to the end, so {0, -7} gives the whole string. A negative start
    // moves to 0 and keeps the count, so {-3, 2} gives "ab".
    for (const Case& c : std::vector<Case> {{2, -1, u"cdef"}, {2, 2, u"cd"}, {4, 100, u"ef"}, {10, 3, u""},
             {6, -1, u""}, {-3, 2, u"ab"}, {1, 0, u""}, {0, -7, u"abcdef"}}) {
        SCOPED_TRACE(::testing::Message() << c.start << ", " << c.count);
        const GString part = s.GetSubstring(c.start, c.count);
        EXPECT_EQ(part.GetEncoding(), Unicode());
        EXPECT_EQ(Units(part), c.expected);
    }
}

TEST(StringEdit, GetSubstringComposesOnlyTheReturnedString)
{
    const GString s = U16(u"xe\u0301y");
    // The returned substring is composed, so the pair at 1 to 2 comes back as U+00E9.
    EXPECT_EQ(Units(s.GetSubstring(1, 2)), cComposed);
    GString out("old");
    // The form that writes into a given string switches it to UTF-16 but does not compose.
    s.GetSubstring(out, 1, 2);
    EXPECT_EQ(out.GetEncoding(), Unicode());
    EXPECT_EQ(Units(out), cDecomposed);
    GString self = U16(u"abcdef");
    // Writing the substring into the string itself must read the source before overwriting it.
    self.GetSubstring(self, 1, 3);
    EXPECT_EQ(Units(self), u"bcd");
}

TEST(StringEdit, ReplaceText)
{
    // The search resumes after each inserted replacement, so "a" becoming "aa" does not loop. A
    // negative start is moved to 0. Empty search text returns false and keeps UTF-8. Replacing 'n'
    // with the string itself inserts the original "banana" each time. The unit form returns true
    // even when the unit is replaced by itself.
    RunEdits(u"banana",
        {
            {"every occurrence", [](GString& s) { EXPECT_TRUE(s.Replace(0, GString("an"), GString("AN"))); },
                u"bANANa"},
            {"replacement is not searched again",
                [](GString& s) { EXPECT_TRUE(s.Replace(0, GString("a"), GString("aa"))); }, u"baanaanaa"},
            {"from a start", [](GString& s) { EXPECT_TRUE(s.Replace(2, GString("a"), GString("o"))); },
                u"banono"},
            {"negative start", [](GString& s) { EXPECT_TRUE(s.Replace(-9, GString("b"), GString(""))); },
                u"anana"},
            {"not found", [](GString& s) { EXPECT_FALSE(s.Replace(0, GString("x"), GString("y"))); },
                u"banana"},
            {"empty search text", [](GString& s) { EXPECT_FALSE(s.Replace(0, GString(), GString("y"))); },
                u"banana", true},
            {"search text of another encoding",
                [](GString& s) { EXPECT_TRUE(s.Replace(0, Kept("na", MacRoman()), U16(u"\u00E9"))); },
                u"ba\u00E9\u00E9"},
            {"the string itself", [](GString& s) { EXPECT_TRUE(s.Replace(0, s, GString("x"))); }, u"x"},
            {"with itself", [](GString& s) { EXPECT_TRUE(s.Replace(0, GString("n"), s)); },
                u"babananaabananaa"},
            {"unit", [](GString& s) { EXPECT_TRUE(s.Replace(0, u'a', u'o')); }, u"bonono"},
            {"unit by itself ends", [](GString& s) { EXPECT_TRUE(s.Replace(0, u'a', u'a')); }, u"banana"},
            {"unit from a start", [](GString& s) { EXPECT_TRUE(s.Replace(4, u'a', u'o')); }, u"banano"},
            {"unit not found", [](GString& s) { EXPECT_FALSE(s.Replace(0, u'x', u'o')); }, u"banana"},
        });
}

TEST(StringEdit, ReplaceMatchesWholeUnitsOnly)
{
    // The bytes 0x41 0x42 appear at an odd offset of the stored units.
    GString s = U16(u"\u4100\u0042");
    // A byte-wise search would find U+4241's bytes at offset 1; the search must step whole units,
    // so nothing is found and the string is unchanged.
    EXPECT_FALSE(s.Replace(0, U16(u"\u4241"), GString("x")));
    EXPECT_EQ(s.Find(U16(u"\u4241")), -1);
    EXPECT_EQ(Units(s), u"\u4100\u0042");
}

TEST(StringEdit, AppendFollowsTheEncodingsOfBothSides)
{
    struct Case {
        const char* name;
        std::function<GString()> a;
        std::function<GString()> b;
        std::function<const GEncoding*()> encoding;
        std::string bytes;
    };
    // An empty or encoding-less left side takes the right side's encoding. Matching encodings
    // concatenate bytes with no composition across the join. A UTF-16 left side receives the right
    // side converted and composed. A non-UTF-16 left side is converted and composed before the
    // UTF-16 right side is added as stored. Two different non-UTF-16 encodings meet in UTF-16.
    const std::vector<Case> cases = {
        {"to no text", [] { return GString(); }, [] { return Kept("ab", UTF8()); }, UTF8, "ab"},
        {"to an empty text", [] { return Kept("", MacRoman()); }, [] { return GString("ab"); }, ASCII, "ab"},
        {"no text", [] { return GString("ab"); }, [] { return GString(); }, ASCII, "ab"},
        {"same encoding: bytes", [] { return Kept("a\x8E", MacRoman()); },
            [] { return Kept("\x8E", MacRoman()); }, MacRoman, "a\x8E\x8E"},
        {"same encoding: no composition across the join", [] { return U16(u"e"); },
            [] { return U16(u"\u0301"); }, Unicode, UnitBytes(cDecomposed)},
        {"UTF-16 receives converted, composed text", [] { return U16(u"x"); },
            [] { return Kept(cDecomposedUTF8, UTF8()); }, Unicode, UnitBytes(u"x\u00E9")},
        {"UTF-16 appended as stored", [] { return Kept(cDecomposedUTF8, UTF8()); },
            [] { return U16(cDecomposed); }, Unicode, UnitBytes(u"\u00E9e\u0301")},
        {"two other encodings", [] { return Kept("\x8E", MacRoman()); },
            [] { return Kept("\xC3\xA9", UTF8()); }, Unicode, UnitBytes(u"\u00E9\u00E9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GString a = c.a();
        a += c.b();
        EXPECT_EQ(a.GetEncoding(), c.encoding());
        EXPECT_EQ(ByteText(a.GetEncodedBuffer()), c.bytes);
        // Checks that operator+ builds the same text as +=.
        EXPECT_EQ(c.a() + c.b(), a);
    }
    GString self("ab");
    // Appending the string to itself must copy the source before the buffer grows.
    self += self;
    EXPECT_EQ(ByteText(self.GetEncodedBuffer()), "abab");
}

// ---- Parameters ----

TEST(StringParams, SubstituteParams)
{
    struct Case {
        const char16_t* text;
        std::vector<const char16_t*> params;
        std::u16string expected;
    };
    // %% is not an escape: the first % stays and %1 is still replaced. Each %s takes the next
    // parameter, counted apart from the numbered ones, so "%s%1%s" with a and b gives "aab".
    // Inserted text is not scanned again. A placeholder without a matching parameter stays.
    // Composition runs after substitution.
    const std::vector<Case> cases = {
        {u"%1 and %1", {u"X"}, u"X and X"},
        {u"%s %s", {u"X"}, u"X %s"},
        {u"%2", {u"X"}, u"%2"},
        {u"%%1", {u"X"}, u"%X"},
        {u"%0", {u"X"}, u"%0"},
        {u"a%", {u"X"}, u"a%"},
        {u"%s%1%s", {u"a", u"b"}, u"aab"},
        {u"%1", {u"%1"}, u"%1"},
        {u"%3-%2-%1", {u"a", u"b", u"c"}, u"c-b-a"},
        {u"%9", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}, u"9"},
        {u"no placeholder", {u"X"}, u"no placeholder"},
        {u"e%1", {u"\u0301"}, cComposed},
        {u"e\u0301", {}, cComposed},
        {u"", {u"X"}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        std::vector<GString> params;
        for (const char16_t* p : c.params)
            params.push_back(U16(p));
        // The table holds pointers into params, which is not resized after it is filled, so the
        // pointers stay valid.
        GTable<const GString*> table;
        for (const GString& p : params)
            table.AddItem(&p);
        GString s = U16(c.text);
        // SubstituteParams returns the string it was called on.
        EXPECT_EQ(&s.SubstituteParams(table), &s);
        EXPECT_EQ(s.GetEncoding(), Unicode());
        EXPECT_EQ(Units(s), c.expected);
    }
}

TEST(StringParams, OtherFormsAndEncodings)
{
    GString one = Kept("[%1]", UTF8());
    one.SubstituteParams(Kept("\x8E", MacRoman()));
    EXPECT_EQ(Units(one), u"[\u00E9]");
    EXPECT_EQ(one.GetEncoding(), Unicode());

    GString shortText = Kept("a", UTF8());
    // Even with no placeholder present, the UTF-8 text is moved to UTF-16.
    shortText.SubstituteParams(GString("X"));
    EXPECT_EQ(shortText.GetEncoding(), Unicode());
    EXPECT_EQ(Units(shortText), u"a");

    GString three = GString("%1%2%3");
    three.SubstituteParams(GString("a"), GString("b"), GString("c"));
    EXPECT_EQ(Units(three), u"abc");

    GString two = GString("%2%1");
    two.SubstituteParams(GString("a"), GString("b"));
    EXPECT_EQ(Units(two), u"ba");

    const GString a("a");
    const GString b("b");
    GString listed("%s%s%s");
    // The third %s is left in place, so a null pointer in this form does not stand for an empty
    // text, unlike the null table entry further down.
    listed.SubstituteParams(&a, &b, static_cast<const GString*>(nullptr));
    EXPECT_EQ(Units(listed), u"ab%s");
    GString none("%1");
    const GString* const noParam = nullptr;
    none.SubstituteParams(noParam, noParam);
    EXPECT_EQ(Units(none), u"%1");

    GString itself("<%1>");
    // The parameter is the string itself, and it is read as it was before the substitution, giving
    // "<<%1>>".
    itself.SubstituteParams(itself);
    EXPECT_EQ(Units(itself), u"<<%1>>");

    // A null entry counts as an empty text and keeps the numbering.
    GTable<const GString*> withNull;
    withNull.AddItem(nullptr);
    withNull.AddItem(&b);
    GString numbered("%1|%2");
    numbered.SubstituteParams(withNull);
    EXPECT_EQ(Units(numbered), u"|b");
}

TEST(StringParams, GetNumSubstitutes)
{
    struct Case {
        GString text;
        int expected;
    };
    // "%1%s%%2" counts %1, %s and %2, which gives 3; %0, a lone % and %a are not counted.
    for (const Case& c : std::vector<Case> {{GString("%1%s%%2"), 3}, {GString("%"), 0}, {GString("%0"), 0},
             {GString("%%1"), 1}, {GString("x%9%a"), 1}, {GString(), 0},
             {Kept("%1 \xC3\xA9 %s", UTF8()), 2}}) {
        SCOPED_TRACE(ByteText(c.text.GetEncodedBuffer()));
        const GEncoding* before = c.text.GetEncoding();
        EXPECT_EQ(c.text.GetNumSubstitutes(), c.expected);
        // The count is taken without converting the string, so its encoding is unchanged.
        EXPECT_EQ(c.text.GetEncoding(), before) << "counting changes nothing";
    }
}

// ---- Numbers ----

TEST(StringNumbers, ReadTheASCIIForm)
{
    // Reads the leading number and stops at the first character that cannot belong to it; text
    // with no leading number gives 0.
    EXPECT_EQ(GString("12abc").GetInt32(), 12);
    EXPECT_EQ(GString("abc").GetInt32(), 0);
    // Leading spaces and tabs are skipped, so "  -42" reads as -42.
    EXPECT_EQ(U16(u"  -42").GetInt32(), -42);
    EXPECT_EQ(Kept("\xC3\xA9"
                   "5",
                  UTF8())
                  .GetInt32(),
        0)
        << "a non-ASCII character arrives as '@'";
    EXPECT_EQ(U16(u"\t9000000000").GetInt64(), 9000000000LL);
    // Reads the whole unsigned 32-bit range, up to 4294967295.
    EXPECT_EQ(GString("4294967295").GetUInt32(), 4294967295u);
    EXPECT_DOUBLE_EQ(Kept("2.5x", UTF8()).GetReal(), 2.5);
    EXPECT_EQ(GString("x").GetReal(), 0.0);
    EXPECT_EQ(GString().GetInt32(), 0);
}

} // namespace
