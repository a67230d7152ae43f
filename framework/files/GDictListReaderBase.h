// GDictListReaderBase: what every reader of the preferences text shares, apart
// from its key types: the begin and end phrases, how whole the last text was,
// and the opening of a file.
#pragma once

#include "GString.h"

class GBuffer;
class GEncoding;
class GInStream;
class GPathName;

class GDictListReaderBase {
public:
    // How the last read went.
    enum TextState : int {
        cTextNotRead = 0,
        // From the begin phrase to the end phrase, every block whole.
        cTextWhole = 1,
        // No file, or a text with nothing but white space: nothing to lose.
        cTextEmpty = 2,
        // Something was dropped or never reached: a wrong first word, a
        // damaged block, a stray word, or no end phrase.
        cTextDamaged = 3,
    };

    GDictListReaderBase(const GString& beginPhrase, const GString& endPhrase);
    virtual ~GDictListReaderBase();

    virtual bool ValidBeginPhrase(const GString& word) const;
    virtual bool ValidEndPhrase(const GString& word) const;

    TextState GetTextState() const { return fTextState; }
    bool IsWhole() const { return fTextState == cTextWhole || fTextState == cTextEmpty; }

protected:
    // A stream over the file, or null when there is no file (a relative path
    // throws, as the existence test does). The caller deletes the stream.
    // `length` receives the file's length.
    static GInStream* OpenFile(const GPathName& path, long long& length);

    void SetTextState(TextState state) { fTextState = state; }

    // Whether text in this encoding may be UTF-16: a UTF-16 encoding, or
    // none (then a byte-order mark decides).
    static bool MayBeUTF16(const GEncoding* encoding);
    // Everything the stream still holds, read through whole blocks; room
    // for `expected` bytes is made at once.
    static void ReadAll(GInStream& in, GBuffer& out, long long expected);

private:
    GString fBeginPhrase;
    GString fEndPhrase;
    TextState fTextState;
};
