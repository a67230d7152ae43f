#include "GDictText.h"

#include "GASCIIEncoding.h"
#include "GBin2TextStream.h"
#include "GBufferSupport.h"
#include "GDictTextScanner.h"
#include "GDictUtil.h"
#include "GException.h"
#include "GMemoryInStream.h"
#include "GStringSupport.h"
#include "GText2BinStream.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

const char cBeginDict[] = "#BEGINDICT";
const char cEndDict[] = "#ENDDICT";


const GEncoding* ASCII()
{
    const GEncoding* ascii = GASCIIEncoding::GetInstance();
    if (ascii == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return ascii;
}

const GEncoding* UTF8()
{
    const GEncoding* utf8 = GUTF8Encoding::GetInstance();
    if (utf8 == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return utf8;
}

// Well-formed UTF-8 with at least one character beyond ASCII.
bool IsUTF8BeyondASCII(const GBuffer& bytes)
{
    const unsigned char* p = bytes.GetBytes();
    const int n = bytes.GetLength();
    bool beyond = false;
    for (int i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // No overlong forms, surrogates or code points past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
            || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        beyond = true;
        i += length;
    }
    return beyond;
}

// One pair as it stands on its line, without the line end.
GString PairText(const GString& key, const GString& value)
{
    static const GString theSpaceString(" ");
    GString line(key);
    GStringSupport::QuoteString(line);
    GString quotedValue(value);
    GStringSupport::QuoteString(quotedValue);
    line += theSpaceString;
    line += quotedValue;
    return line;
}

bool IsUTF16(const GEncoding* encoding)
{
    return encoding != nullptr
        && (encoding == GUnicodeEncoding::GetInstance() || dynamic_cast<const GUnicodeEncoding*>(encoding) != nullptr);
}

// The range of ASCII that converts to and from UTF-16 unit for unit.
bool IsPlainASCII(unsigned char byte)
{
    return byte >= 0x07 && byte <= 0x7F;
}

// The quoted form of a text straight into UTF-16 units, for texts whose
// units are at hand without conversion: UTF-16 text (written as it is
// stored, uncomposed, as the writer of strings does) and plain ASCII. The
// escapes are those of GStringSupport::QuoteString.
class QuotedUnits {
public:
    void Clear() { fLength = 0; }
    const GBuffer& GetBuffer()
    {
        fUnits.SetLength(fLength);
        return fUnits;
    }

    void AppendASCII(const char* text)
    {
        const int n = int(std::strlen(text));
        unsigned char* p = Reserve(n);
        for (int i = 0; i < n; ++i)
            Put(p, static_cast<unsigned char>(text[i]));
        End(p);
    }

    // False, with nothing appended, when the bytes leave plain ASCII.
    bool AppendQuoted(const GBuffer& ascii)
    {
        const unsigned char* bytes = ascii.GetBytes();
        const int n = ascii.GetLength();
        for (int i = 0; i < n; ++i)
            if (!IsPlainASCII(bytes[i]))
                return false;
        AppendEscaped(n, [bytes](int i) { return uint16_t(bytes[i]); });
        return true;
    }

    bool AppendQuoted(const GString& text)
    {
        if (text.IsEmpty()) {
            AppendEscaped(0, [](int) { return uint16_t(0); });
            return true;
        }
        const GEncoding* encoding = text.GetEncoding();
        if (encoding == GASCIIEncoding::GetInstance())
            return AppendQuoted(text.GetEncodedBuffer());
        if (!IsUTF16(encoding))
            return false;
        const unsigned char* units = text.GetEncodedBuffer().GetBytes();
        AppendEscaped(text.GetEncodedBuffer().GetLength() / 2, [units](int i) {
            uint16_t unit;
            std::memcpy(&unit, units + 2 * i, 2);
            return unit;
        });
        return true;
    }

private:
    static constexpr uint16_t cTab = 0x09;
    static constexpr uint16_t cLF = 0x0A;
    static constexpr uint16_t cCR = 0x0D;
    static constexpr uint16_t cQuote = 0x22;
    static constexpr uint16_t cBackslash = 0x5C;

    // Room for n more units; End records how far they were put.
    unsigned char* Reserve(int n)
    {
        const int64_t need = int64_t(fLength) + 2 * int64_t(n);
        if (need > fUnits.GetLength()) {
            if (need > INT32_MAX / 2)
                throw GMemoryException();
            fUnits.SetLength(int(std::max<int64_t>(need, 2 * int64_t(fUnits.GetLength()))));
        }
        return fUnits.GetWritePtr() + fLength;
    }
    void End(unsigned char* p) { fLength = int(p - fUnits.GetWritePtr()); }
    static void Put(unsigned char*& p, uint16_t unit)
    {
        std::memcpy(p, &unit, 2);
        p += 2;
    }

    // Between quotes: TAB as backslash-t, every line break (a CR LF or LF CR
    // pair is one) as backslash-n, quotes and backslashes escaped.
    template <class Load> void AppendEscaped(int n, Load load)
    {
        unsigned char* p = Reserve(2 * n + 2);
        Put(p, cQuote);
        for (int i = 0; i < n; ++i) {
            const uint16_t unit = load(i);
            switch (unit) {
            case cTab:
                Put(p, cBackslash);
                Put(p, 't');
                break;
            case cLF:
            case cCR:
                if (i + 1 < n) {
                    const uint16_t next = load(i + 1);
                    if ((next == cLF || next == cCR) && next != unit)
                        ++i;
                }
                Put(p, cBackslash);
                Put(p, 'n');
                break;
            case cQuote:
            case cBackslash:
                Put(p, cBackslash);
                Put(p, unit);
                break;
            default:
                Put(p, unit);
            }
        }
        Put(p, cQuote);
        End(p);
    }

    GBuffer fUnits;
    // In bytes.
    int fLength = 0;
};

// The pair's line, as PairText has it, in units; false when key or value
// needs conversion.
template <class K> bool PairUnits(QuotedUnits& line, const K& key, const GString& value)
{
    line.Clear();
    if (!line.AppendQuoted(key))
        return false;
    line.AppendASCII(" ");
    return line.AppendQuoted(value);
}

template <class K> void WriteBlock(const GDict<K, GString>& dict, GText2BinStream& out)
{
    if (!IsUTF16(out.GetEncoding())) {
        out.Write(cBeginDict);
        out.WriteEOL();
        dict.ForEachInInsertionOrder([&out](const K& key, const GString& value) {
            out.Write(PairText(GDictText::KeyToText(key), value));
            out.WriteEOL();
        });
        out.Write(cEndDict);
        out.WriteEOL();
        return;
    }
    // UTF-16, the preferences files' own encoding: the units are put
    // together here rather than converted (and composed) text by text.
    QuotedUnits line;
    line.AppendASCII(cBeginDict);
    out.Write(line.GetBuffer());
    out.WriteEOL();
    dict.ForEachInInsertionOrder([&out, &line](const K& key, const GString& value) {
        if (PairUnits(line, key, value))
            out.Write(line.GetBuffer());
        else
            out.Write(PairText(GDictText::KeyToText(key), value));
        out.WriteEOL();
    });
    line.Clear();
    line.AppendASCII(cEndDict);
    out.Write(line.GetBuffer());
    out.WriteEOL();
}

template <class K> void BlockToString(const GDict<K, GString>& dict, GString& out)
{
    static const GString theEOLString(GDictUtil::GetEOLString());
    GString text(cBeginDict);
    text += theEOLString;
    dict.ForEachInInsertionOrder([&text](const K& key, const GString& value) {
        text += PairText(GDictText::KeyToText(key), value);
        text += theEOLString;
    });
    text += GString(cEndDict);
    text += theEOLString;
    out = text;
}

// "#BEGINDICT" in UTF-16, made once: the words read are UTF-16, and so
// compare without converting either side.
const GString& BeginDictWord()
{
    static const GString theWord = [] {
        GString word(cBeginDict);
        word.EnsureUnicode();
        return word;
    }();
    return theWord;
}

constexpr unsigned short cNumberSign = 0x23;

// Whatever follows on the line is dropped.
void SkipRestOfLine(GBin2TextStream& in)
{
    GString rest;
    in.ReadLine(rest);
}

void SkipRestOfLine(GDictTextScanner& in)
{
    in.SkipLine();
}

template <class K, class Text> bool ReadBlock(GDict<K, GString>& dict, Text& in, GString* closingWord)
{
    dict.RemoveAll();
    if (closingWord != nullptr)
        closingWord->Clear();
    GString word;
    if (!in.ReadString(word) || word != BeginDictWord())
        return false;

    GString keyText;
    GString value;
    K key;
    for (;;) {
        // Line ends too: hand-edited files put empty lines between pairs.
        in.SkipWhitespace(true);
        if (GDictText::ReadQuoted(in, keyText)) {
            in.SkipWhitespace(false);
            if (!GDictText::ReadQuoted(in, value))
                return false;
            SkipRestOfLine(in);
            GDictText::TextToKey(keyText, key);
            dict.Put(key, value);
            continue;
        }
        if (!keyText.IsEmpty())
            return false; // the text ended inside a key
        if (!in.ReadString(word) || word.IsEmpty() || word.FindFirst(cNumberSign) != 0)
            return false;
        SkipRestOfLine(in);
        if (closingWord != nullptr)
            *closingWord = word;
        return true;
    }
}

template <class K> bool BlockFromString(GDict<K, GString>& dict, const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUnicodeEncoding::GetRequiredInstance());
    GMemoryInStream memory(bytes);
    GBin2TextStream reader(memory, GUnicodeEncoding::GetRequiredInstance());
    return ReadBlock(dict, reader, nullptr);
}

} // namespace

void GDictText::WriteTo(const GDict<GBuffer, GString>& dict, GText2BinStream& out)
{
    WriteBlock(dict, out);
}

void GDictText::WriteTo(const GDict<GString, GString>& dict, GText2BinStream& out)
{
    WriteBlock(dict, out);
}

bool GDictText::ReadFrom(GDict<GBuffer, GString>& dict, GBin2TextStream& in, GString* closingWord)
{
    return ReadBlock(dict, in, closingWord);
}

bool GDictText::ReadFrom(GDict<GString, GString>& dict, GBin2TextStream& in, GString* closingWord)
{
    return ReadBlock(dict, in, closingWord);
}

void GDictText::ToString(const GDict<GBuffer, GString>& dict, GString& out)
{
    BlockToString(dict, out);
}

void GDictText::ToString(const GDict<GString, GString>& dict, GString& out)
{
    BlockToString(dict, out);
}

bool GDictText::FromString(GDict<GBuffer, GString>& dict, const GString& text)
{
    return BlockFromString(dict, text);
}

bool GDictText::FromString(GDict<GString, GString>& dict, const GString& text)
{
    return BlockFromString(dict, text);
}

bool GDictText::ReadFrom(GDict<GBuffer, GString>& dict, GDictTextScanner& in, GString* closingWord)
{
    return ReadBlock(dict, in, closingWord);
}

bool GDictText::ReadFrom(GDict<GString, GString>& dict, GDictTextScanner& in, GString* closingWord)
{
    return ReadBlock(dict, in, closingWord);
}

bool GDictText::ReadQuoted(GBin2TextStream& in, GString& out)
{
    if (!in.ReadQuotedString(out))
        return false;
    ToPlatformLineBreaks(out);
    return true;
}

bool GDictText::ReadQuoted(GDictTextScanner& in, GString& out)
{
    if (!in.ReadQuotedString(out))
        return false;
    // The scanner saw every unit: a text without breaks stays as it is.
    if (in.HasLineBreak())
        ToPlatformLineBreaks(out);
    return true;
}

void GDictText::ToPlatformLineBreaks(GString& text)
{
    static const unsigned short cBreaks[] = {'\r', '\n'};
    if (text.FindFirst(cBreaks, 2) < 0)
        return;
    const GEncoding* unicode = GUnicodeEncoding::GetRequiredInstance();
    const GBuffer units = text.GetBuffer(unicode);
    const int count = units.GetLength() / 2;
    GBuffer result;
    for (int i = 0; i < count; ++i) {
        unsigned short unit;
        std::memcpy(&unit, units.GetBytes() + 2 * i, 2);
        if (unit != '\r' && unit != '\n') {
            result.AppendByteArray(units.GetBytes() + 2 * i, 2);
            continue;
        }
        // The other half of a CR LF or LF CR pair belongs to this break.
        if (i + 1 < count) {
            unsigned short next;
            std::memcpy(&next, units.GetBytes() + 2 * i + 2, 2);
            if (next == (unit == '\r' ? '\n' : '\r'))
                ++i;
        }
        GBufferSupport::AppendLineEnding(result, true);
    }
    text.Set(result, unicode);
}

GString GDictText::KeyToText(const GBuffer& key)
{
    // Keys are ASCII; a key with other characters (an identifier from
    // outside, "GÜID-1") is held as UTF-8 and written as its characters.
    if (IsUTF8BeyondASCII(key))
        return GString(key, UTF8());
    return GString(key, ASCII(), true);
}

void GDictText::TextToKey(const GString& text, GBuffer& key)
{
    // Plain ASCII in UTF-16 narrows unit by unit, as the conversion would.
    if (IsUTF16(text.GetEncoding())) {
        const GBuffer& units = text.GetEncodedBuffer();
        const int n = units.GetLength() / 2;
        if (units.GetLength() % 2 == 0) {
            const unsigned char* p = units.GetBytes();
            bool plain = true;
            for (int i = 0; i < n && plain; ++i) {
                uint16_t unit;
                std::memcpy(&unit, p + 2 * i, 2);
                plain = unit < 0x100 && IsPlainASCII(static_cast<unsigned char>(unit));
            }
            if (plain) {
                key.SetLength(n);
                unsigned char* out = key.GetWritePtr();
                for (int i = 0; i < n; ++i) {
                    uint16_t unit;
                    std::memcpy(&unit, p + 2 * i, 2);
                    out[i] = static_cast<unsigned char>(unit);
                }
                return;
            }
        }
    }
    // Characters beyond ASCII are kept, as UTF-8 (see KeyToText); plain
    // ASCII stays the bytes it always was.
    text.GetBuffer(key, UTF8());
    if (!IsUTF8BeyondASCII(key))
        text.GetBuffer(key, ASCII());
}
