// GDictText: the text form of one dictionary of strings, the block of a
// group in the preferences text.
//
//     #BEGINDICT
//     "key" "value"
//     #ENDDICT
//
// one pair a line, key and value each between quotes with one space between
// them, every line ended by the platform line end. Keys and values are quoted
// as GText2BinStream::WriteQuotedString does (TAB as \t, every line break as
// \n, quotes and backslashes escaped), so a line break comes back as the
// platform line end. A raw line break inside quotes (a hand-edited file)
// reads the same way, so that a value does not change when it is saved and
// read again. Byte-string keys are ASCII text.
//
// Kept apart from GDict so that the containers do not depend on streams.
#pragma once

#include "GBuffer.h"
#include "GDict.h"
#include "GString.h"

class GBin2TextStream;
class GDictTextScanner;
class GText2BinStream;

class GDictText {
public:
    GDictText() = delete;

    static void WriteTo(const GDict<GBuffer, GString>& dict, GText2BinStream& out);
    static void WriteTo(const GDict<GString, GString>& dict, GText2BinStream& out);

    // Empties the dictionary, then reads one block. The block ends at
    // "#ENDDICT" or at any other word beginning with '#' (the rest of that
    // line is dropped); that word goes into `closingWord` when given. Empty
    // lines between pairs are allowed. False when "#BEGINDICT" is missing, a
    // key has no quoted value on its line, or the text ends or holds another
    // word before the block is closed; the pairs read so far stay.
    static bool ReadFrom(GDict<GBuffer, GString>& dict, GBin2TextStream& in, GString* closingWord = nullptr);
    static bool ReadFrom(GDict<GString, GString>& dict, GBin2TextStream& in, GString* closingWord = nullptr);
    // The same out of UTF-16 text in memory.
    static bool ReadFrom(GDict<GBuffer, GString>& dict, GDictTextScanner& in, GString* closingWord = nullptr);
    static bool ReadFrom(GDict<GString, GString>& dict, GDictTextScanner& in, GString* closingWord = nullptr);

    // Exactly the text WriteTo writes (no byte-order mark).
    static void ToString(const GDict<GBuffer, GString>& dict, GString& out);
    static void ToString(const GDict<GString, GString>& dict, GString& out);
    // Reads one block out of a string.
    static bool FromString(GDict<GBuffer, GString>& dict, const GString& text);
    static bool FromString(GDict<GString, GString>& dict, const GString& text);

    // A quoted string (GBin2TextStream::ReadQuotedString) whose line breaks
    // are then each the platform line end: CR, LF, CR LF and LF CR are one
    // break each, as the writer counts them.
    static bool ReadQuoted(GBin2TextStream& in, GString& out);
    static bool ReadQuoted(GDictTextScanner& in, GString& out);
    static void ToPlatformLineBreaks(GString& text);

    // The key of a block as text, and back: byte-string keys are ASCII, or
    // UTF-8 where they hold characters beyond ASCII.
    static GString KeyToText(const GBuffer& key);
    static const GString& KeyToText(const GString& key) { return key; }
    static void TextToKey(const GString& text, GBuffer& key);
    static void TextToKey(const GString& text, GString& key) { key = text; }
};
