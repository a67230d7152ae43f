// GDictTextScanner: preferences text in UTF-16, held whole in memory and read
// by the rules of GBin2TextStream's readers: white space, words, the rest of
// a line and quoted strings with their escape codes.
//
// The preferences readers take this way for UTF-16 text, the form of every
// preferences file: units come straight out of memory instead of through the
// stream's chunks and put-backs, and text below U+0300, which composition
// leaves as it is, does not go through the platform's normaliser. Text in
// any other encoding goes through a text stream as before.
//
// The scanner borrows the bytes; the caller keeps them (and the encoding)
// alive while reading.
#pragma once

#include "GBuffer.h"

#include <cstdint>

class GEncoding;
class GString;

class GDictTextScanner {
public:
    // `encoding` as GBin2TextStream takes it: a UTF-16 encoding reads the
    // text in machine order unless a byte-order mark says otherwise (the
    // mark is skipped); null means the mark decides, and text without a
    // UTF-16 mark is not for this scanner.
    GDictTextScanner(const GBuffer& bytes, GEncoding* encoding);
    GDictTextScanner(const GDictTextScanner&) = delete;
    GDictTextScanner& operator=(const GDictTextScanner&) = delete;

    // Whether the text is UTF-16 and so readable here.
    bool IsReadable() const { return fEncoding != nullptr; }
    // The encoding of the strings read; null when not readable.
    GEncoding* GetEncoding() const { return fEncoding; }

    // Skips space, TAB, LF and CR (`lineEndsToo`) or space and TAB only;
    // returns the number of units skipped.
    int SkipWhitespace(bool lineEndsToo);
    // Skips white space and line ends, then reads up to the next of them;
    // false only at the end of the text. A word that does not convert
    // exactly comes back empty, as from the stream.
    bool ReadString(GString& out);
    // Drops the rest of the line and its line end (CR, LF or CR LF).
    void SkipLine();
    // A quoted string starting right here, as GBin2TextStream reads it:
    // without an opening quote nothing is consumed and `out` is empty; when
    // the text ends before the closing quote, `out` holds what was read and
    // the result is false.
    bool ReadQuotedString(GString& out);
    // Whether the last string read holds a CR or an LF.
    bool HasLineBreak() const { return fHasLineBreak; }

private:
    uint16_t UnitAt(int index) const;
    bool IsWhiteSpace(uint16_t unit, bool lineEndsToo) const;
    // `count` units as a string in the scanner's encoding, composed as the
    // stream composes what it reads.
    void MakeText(const unsigned char* units, int count, GString& out);

    // The units in machine order, when the text's order is the other one.
    GBuffer fSwapped;
    const unsigned char* fUnits;
    int fCount;
    int fPosition;
    GEncoding* fEncoding;
    bool fHasLineBreak;
    // Scratch of the quoted reads with escapes, kept for its storage.
    GBuffer fAccumulator;
};
