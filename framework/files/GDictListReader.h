// GDictListReader: reads the preferences text into a table of groups.
//
//     #BEGINPREFS
//
//     "group"
//     #BEGINDICT
//     "key" "value"
//     #ENDDICT
//
//     #ENDPREFS
//
// The phrases are the caller's. Reading empties the target table first. A
// group whose block is damaged is dropped and reading stops there; the groups
// before it stay. The result is false when the first word is not the begin
// phrase (nothing is read) or a stray word stands where a group or the end
// phrase belongs (the groups before it stay). A text that ends after a whole
// block without the end phrase is read fully. GetTextState tells whether the
// text was whole, so that a caller knows a damaged file before writing it.
//
// A line break inside a quoted name comes back as the platform line end,
// whether it was written as an escape or stands raw in the text.
//
// The reader keeps a pointer to the target table; the caller keeps the table
// alive while reading.
#pragma once

#include "GAutoPtr.h"
#include "GBin2TextStream.h"
#include "GBufferedInStreamDecorator.h"
#include "GDict.h"
#include "GDictListReaderBase.h"
#include "GDictText.h"
#include "GDictTextScanner.h"
#include "GInStream.h"
#include "GMemoryInStream.h"
#include "GString.h"
#include "GWholeBlockInStream.h"

class GEncoding;
class GPathName;

template <class K1, class K2, class V> class GDictListReader : public GDictListReaderBase {
public:
    using Table = GDict<K1, GDict<K2, V>>;

    GDictListReader(Table& table, const GString& beginPhrase, const GString& endPhrase)
        : GDictListReaderBase(beginPhrase, endPhrase)
        , fTable(&table)
    {
    }

    // A quoted group name as a key of the table.
    virtual void TransformKey(const GString& text, K1& key) const { GDictText::TextToKey(text, key); }

    // A missing file empties the table and is a success.
    bool ReadDict(const GPathName& path, GEncoding* encoding)
    {
        long long length = 0;
        GAutoPtr<GInStream> file(OpenFile(path, length));
        if (file.IsNull()) {
            fTable->RemoveAll();
            SetTextState(cTextEmpty);
            return true;
        }
        return ReadDict(*file, encoding, length);
    }

    // A null encoding: the byte-order mark decides.
    bool ReadDict(GInStream& in, GEncoding* encoding) { return ReadDict(in, encoding, 0); }

private:
    // `expected`: the length of the input, when known, else 0.
    bool ReadDict(GInStream& in, GEncoding* encoding, long long expected)
    {
        fTable->RemoveAll();
        SetTextState(cTextDamaged);
        if (!MayBeUTF16(encoding)) {
            GWholeBlockInStream whole(in);
            return ReadStream(whole, encoding);
        }
        // UTF-16, the encoding of the preferences files, is read out of
        // memory; what turns out to be another encoding goes through a text
        // stream over the same bytes.
        GBuffer bytes;
        ReadAll(in, bytes, expected);
        GDictTextScanner scanner(bytes, encoding);
        if (scanner.IsReadable())
            return ReadText(scanner);
        GMemoryInStream memory(bytes);
        return ReadStream(memory, encoding);
    }

    bool ReadStream(GInStream& in, GEncoding* encoding)
    {
        GBufferedInStreamDecorator buffered(in, 1024);
        GBin2TextStream text(buffered, encoding);
        return ReadText(text);
    }

    // The whole text, from a GBin2TextStream or a GDictTextScanner.
    template <class Text> bool ReadText(Text& text)
    {
        GString word;
        text.SkipWhitespace(true);
        if (!text.ReadString(word)) {
            SetTextState(cTextEmpty);
            return false;
        }
        if (!ValidBeginPhrase(word))
            return false;

        GString name;
        K1 key;
        for (;;) {
            text.SkipWhitespace(true);
            if (GDictText::ReadQuoted(text, name)) {
                TransformKey(name, key);
                fTable->Put(key, GDict<K2, V>());
                GDict<K2, V>* group = fTable->GetPtr(key);
                if (!GDictText::ReadFrom(*group, text)) {
                    fTable->Remove(key);
                    return true;
                }
                // A block may be closed by the end phrase itself; reading
                // goes on to the end of the input.
                continue;
            }
            if (!name.IsEmpty()) {
                // An opening quote without its closing one: the text ended
                // inside a group name.
                return true;
            }
            if (!text.ReadString(word)) {
                // The end of the text after whole blocks: nothing was lost,
                // even without the end phrase.
                SetTextState(cTextWhole);
                return true;
            }
            if (word.IsEmpty())
                return true; // text the encoding cannot read
            if (ValidEndPhrase(word)) {
                SetTextState(cTextWhole);
                return true;
            }
            return false;
        }
    }

    Table* fTable;
};
