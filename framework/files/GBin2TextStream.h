// GBin2TextStream: reads text out of a stream of bytes.
//
// The reader sits on a GBufferedInStream and tokenises its bytes in the
// stream's encoding: white space, words, lines, text up to a terminator and
// quoted strings with escape codes. Characters are 8-bit units (single-byte
// encodings and UTF-8) or 16-bit units (UTF-16); every search compares
// encoded units against sets prepared once per encoding.
//
// With no encoding given, a byte-order mark decides: FF FE or FE FF is
// UTF-16, EF BB BF is UTF-8 (the mark is consumed); text without a mark is
// read in the platform's system encoding. UTF-16 without a mark is never
// detected.
//
// The primitives read their source in chunks and give back what they did not
// consume with Unread, so the source must be able to step back up to 512
// bytes. A source that cannot makes the primitive throw a GException rather
// than silently lose bytes. A source that delivers a 16-bit unit in two
// pieces is read on until the unit is whole.
//
// Nothing here throws on malformed text: the end of data shows as a false
// result, -1 or an empty string. Text that is not valid in the encoding makes
// the word and line readers deliver an empty string with a true result.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GBufferedInStream.h"
#include "GEncoding.h"
#include "GSharedObject.h"

#include <cstdint>

class GString;

class GBin2TextStream : public GInStream {
public:
    // Borrows the source. A null encoding means: detect it. Detection and
    // the mark of an encoding that has one may read up to three bytes.
    GBin2TextStream(GBufferedInStream& source, GEncoding* encoding);
    // Owns the source; throws a GException for a null pointer.
    GBin2TextStream(GBufferedInStream* source, GEncoding* encoding);
    GBin2TextStream(const GBin2TextStream&) = delete;
    ~GBin2TextStream() override;

    // A text reader is not cloned: null.
    GInStream* CreateClone() const override;
    // Raw bytes of the source, no byte swapping.
    int Read(GBuffer& out, int n) override;
    // Does nothing: the reader keeps no position of its own.
    void Reset() override;
    // Forwarded to the source unchanged.
    virtual int Unread(int n);
    virtual void SetRollBackPoint();
    virtual int RollBack();

    // Nothing when it is the current encoding; else the encoding (or the
    // detection) is set up again at the current position, so a byte-order
    // mark found there is consumed.
    void SetEncoding(GEncoding* encoding);
    // Never null.
    GEncoding* GetEncoding() const { return fEncoding.Get(); }
    // 1, or 2 for 16-bit units.
    int GetCharacterWidth() const { return fCharWidth; }

    // Skips space, TAB, LF and CR (`lineEndsToo`) or space and TAB only;
    // returns the number of characters skipped.
    int SkipWhitespace(bool lineEndsToo);
    // Skips any run of the given characters; returns how many.
    int SkipChars(const GString& chars);
    // The 8-bit and 16-bit forms behind the two skips: sets of encoded bytes,
    // or of 16-bit units in machine byte order.
    int SkipBytes(const unsigned char* set, int n);
    int SkipWords(const unsigned short* set, int n);

    // Reads n characters into `out` as text in the stream's encoding (an odd
    // last byte of a 16-bit read is dropped); returns the characters read,
    // or -1 at the end of data, leaving `out` unchanged.
    int Read(int n, GString& out);
    // Skips white space and line ends, then reads up to the next of them.
    bool ReadString(GString& out);
    // Reads up to, not including, the first character that is one of the
    // terminators (encoded bytes, or 16-bit units in machine byte order).
    // `out` is always replaced; false only when the data had already ended.
    bool ReadTillTerminator(const GBuffer& terminators, GString& out);
    // The terminators encoded in the stream's encoding first.
    bool ReadTillTerminator(const GString& terminators, GString& out);
    // One line: CR, LF and CR LF each end one line, LF CR two. False only at
    // the end of data, with `out` empty.
    bool ReadLine(GString& out);
    // A quoted string starting right here (white space is not skipped).
    // Undoes backslash-quote, -apostrophe, -backslash, -t (TAB) and -n (the
    // platform line end); any other escape keeps both units. In 8-bit text
    // the bytes that follow a lead byte of the encoding are taken as they
    // are (a Shift-JIS second byte may be 0x5C). True when the closing
    // quote was read. Without an opening quote nothing is consumed
    // and `out` is empty; when the data ends first, `out` holds what was read.
    bool ReadQuotedString(GString& out);

private:
    void InitializeEncoding(GEncoding* encoding);
    void BuildCharacterSets();
    // Reads until `n` bytes are in `out` or the data ends; returns the count.
    int ReadFully(GBuffer& out, int n);
    // One read of up to `n` bytes in 16-bit units: a unit cut in two by the
    // source is completed, the units are brought into machine byte order.
    // Returns the bytes in `chunk`, 0 at the end of data.
    int ReadUnitChunk(GBuffer& chunk, int n);
    // Gives back n bytes to the source; throws when it takes fewer.
    void PutBack(int n);
    template <class Unit> bool ReadQuotedStringT(GString& out);

    // Encoded in the stream's encoding: " \t\n\r", " \t", "\n\r", the quote,
    // CR and LF.
    GBuffer fWhiteSpace;
    GBuffer fBlanks;
    GBuffer fLineEnds;
    GBuffer fQuote;
    GBuffer fCR;
    GBuffer fLF;
    // Scratch of the quoted reads, kept for its storage.
    GBuffer fChunk;
    GBuffer fAccumulator;
    GAutoPtr<GBufferedInStream> fSource;
    GSharedObject<GEncoding> fEncoding;
    // Each 16-bit unit read must have its bytes exchanged.
    bool fSwapBytes;
    bool fWideUnits;
    int32_t fCharWidth;
};
