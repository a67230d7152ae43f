#include "GDictText.h"

#include "GASCIIEncoding.h"
#include "GBin2TextStream.h"
#include "GBufferSupport.h"
#include "GDictUtil.h"
#include "GException.h"
#include "GMemoryInStream.h"
#include "GStringSupport.h"
#include "GText2BinStream.h"
#include "GUnicodeEncoding.h"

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

template <class K> void WriteBlock(const GDict<K, GString>& dict, GText2BinStream& out)
{
    out.Write(cBeginDict);
    out.WriteEOL();
    for (const auto& entry : dict) {
        out.Write(PairText(GDictText::KeyToText(entry.Key()), entry.Value()));
        out.WriteEOL();
    }
    out.Write(cEndDict);
    out.WriteEOL();
}

template <class K> void BlockToString(const GDict<K, GString>& dict, GString& out)
{
    static const GString theEOLString(GDictUtil::GetEOLString());
    GString text(cBeginDict);
    text += theEOLString;
    for (const auto& entry : dict) {
        text += PairText(GDictText::KeyToText(entry.Key()), entry.Value());
        text += theEOLString;
    }
    text += GString(cEndDict);
    text += theEOLString;
    out = text;
}

template <class K> bool ReadBlock(GDict<K, GString>& dict, GBin2TextStream& in, GString* closingWord)
{
    dict.RemoveAll();
    if (closingWord != nullptr)
        closingWord->Clear();
    GString word;
    if (!in.ReadString(word) || word != GString(cBeginDict))
        return false;

    GString keyText;
    GString value;
    GString rest;
    K key;
    for (;;) {
        // Line ends too: hand-edited files put empty lines between pairs.
        in.SkipWhitespace(true);
        if (GDictText::ReadQuoted(in, keyText)) {
            in.SkipWhitespace(false);
            if (!GDictText::ReadQuoted(in, value))
                return false;
            // Whatever follows the value on its line is dropped.
            in.ReadLine(rest);
            GDictText::TextToKey(keyText, key);
            dict.Put(key, value);
            continue;
        }
        if (!keyText.IsEmpty())
            return false; // the text ended inside a key
        if (!in.ReadString(word) || word.IsEmpty() || word.GetSubstring(0, 1) != GString("#"))
            return false;
        in.ReadLine(rest);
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

bool GDictText::ReadQuoted(GBin2TextStream& in, GString& out)
{
    if (!in.ReadQuotedString(out))
        return false;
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
    return GString(key, ASCII(), true);
}

void GDictText::TextToKey(const GString& text, GBuffer& key)
{
    text.GetBuffer(key, ASCII());
}
