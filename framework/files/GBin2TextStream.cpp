/*
 * Reads text from a buffered byte source in a given encoding, or in one chosen from a byte-order
 * mark, and hands it out as GStrings. InitializeEncoding reads and consumes any mark and records
 * whether units are two bytes wide and need swapping to machine order. BuildCharacterSets then
 * encodes the whitespace, line-end and quote sets that the skip and read methods search for. Those
 * methods read in chunks and give the bytes past the stop back with PutBack, so the source stands
 * just after what was consumed. Wide chunks pass through ReadUnitChunk, which keeps units whole
 * and swaps them.
 */
#include "GBin2TextStream.h"

#include "GBufferSupport.h"
#include "GException.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncoding.h"
#include "GString.h"
#include "GTable.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PSystem.h"

#include <climits>
#include <cstring>

namespace {

// Characters per chunk: the skips look ahead a little, the readers more.
constexpr int cSkipChunkChars = 20;
constexpr int cReadChunkChars = 256;

constexpr unsigned short cBackslash = 0x5C;
constexpr unsigned short cApostrophe = 0x27;
constexpr unsigned short cTab = 0x09;
constexpr unsigned short cLetterN = 0x6E;
constexpr unsigned short cLetterT = 0x74;

// Lets the owning constructor reject a null source before any member uses it.
GBufferedInStream* RequireSource(GBufferedInStream* source)
{
    if (source == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return source;
}

template <class T> T* Require(T* object)
{
    if (object == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return object;
}

// Text without a mark is in the system encoding; Mac Roman, the system's
// default, stands in while no platform layer is installed.
GEncoding* SystemEncoding()
{
    if (GEncoding* platform = GPlatformEncoding::GetInstance())
        return platform;
    return Require(GMacRomanEncoding::GetInstance());
}

bool IsBigEndianMachine()
{
    return PSystem::GetMachineByteOrder() != PSystem::cLittleEndian;
}

// True only when exactly `count` bytes were read and they match; `c` is checked only for
// three-byte marks. A source holding a single byte never matches.
bool Begins(const GBuffer& bytes, int count, unsigned char a, unsigned char b, unsigned char c = 0)
{
    if (bytes.GetLength() != count)
        return false;
    const unsigned char* p = bytes.GetBytes();
    return p[0] == a && p[1] == b && (count < 3 || p[2] == c);
}

// Gives the bytes of ASCII text in `encoding`; InitializeEncoding uses it to spot wide encodings
// by "A" taking two bytes.
GBuffer Encode(const char* ascii, const GEncoding* encoding)
{
    GBuffer out;
    GString(ascii).GetBuffer(out, encoding);
    return out;
}

// `index` counts units, not bytes: index 3 of an unsigned short reads bytes 6 and 7. memcpy is
// used because the bytes need not be aligned.
template <class Unit> Unit LoadUnit(const unsigned char* bytes, int index)
{
    Unit unit;
    std::memcpy(&unit, bytes + index * int(sizeof(Unit)), sizeof(Unit));
    return unit;
}

// The 16-bit units of an encoded set, copied to aligned storage: the bytes
// of a buffer may lie anywhere.
class UnitSet {
public:
    // An odd last byte is ignored, so 5 bytes give 2 units. Up to 8 units stay inline; more are
    // copied to the heap table.
    explicit UnitSet(const GBuffer& bytes)
        : fCount(bytes.GetLength() / 2)
    {
        unsigned short* units = fInline;
        if (fCount > cInlineUnits) {
            fHeap.Resize(fCount);
            units = fHeap.GetData();
        }
        if (fCount > 0)
            std::memcpy(units, bytes.GetBytes(), size_t(fCount) * 2);
        fUnits = units;
    }
    UnitSet(const UnitSet&) = delete;
    UnitSet& operator=(const UnitSet&) = delete;

    const unsigned short* Get() const { return fUnits; }
    int GetCount() const { return fCount; }

private:
    static constexpr int cInlineUnits = 8;
    unsigned short fInline[cInlineUnits] = {};
    GTable<unsigned short> fHeap;
    const unsigned short* fUnits;
    int fCount;
};

} // namespace

// The encoding is settled here, so any mark is read from the source before the first text read.
GBin2TextStream::GBin2TextStream(GBufferedInStream& source, GEncoding* encoding)
    : fSource(&source, false)
    , fSwapBytes(false)
    , fWideUnits(false)
    , fCharWidth(1)
{
    InitializeEncoding(encoding);
}

GBin2TextStream::GBin2TextStream(GBufferedInStream* source, GEncoding* encoding)
    : fSource(RequireSource(source), true)
    , fSwapBytes(false)
    , fWideUnits(false)
    , fCharWidth(1)
{
    InitializeEncoding(encoding);
}

GBin2TextStream::~GBin2TextStream() = default;

// ---- The stream operations ----

GInStream* GBin2TextStream::CreateClone() const
{
    return nullptr;
}

// Raw bytes pass straight through, without swapping or decoding.
int GBin2TextStream::Read(GBuffer& out, int n)
{
    return fSource->Read(out, n);
}

void GBin2TextStream::Reset()
{
}

int GBin2TextStream::Unread(int n)
{
    return fSource->Unread(n);
}

void GBin2TextStream::SetRollBackPoint()
{
    fSource->SetRollBackPoint();
}

int GBin2TextStream::RollBack()
{
    return fSource->RollBack();
}

// ---- Encoding ----

void GBin2TextStream::SetEncoding(GEncoding* encoding)
{
    // The same encoding returns at once, so no mark is looked for again; a new one looks for a
    // mark at the source's current position.
    if (encoding == fEncoding.Get())
        return;
    InitializeEncoding(encoding);
}

void GBin2TextStream::InitializeEncoding(GEncoding* encoding)
{
    GEncoding* chosen = encoding;
    bool wide = false;
    bool swap = false;
    GBuffer mark;
    if (encoding != nullptr) {
        // For a given wide encoding, FF FE marks little-endian text and FE FF big-endian text; a
        // swap is needed when the text's order differs from the machine's.
        wide = Encode("A", encoding).GetLength() == 2;
        if (wide) {
            const int got = ReadFully(mark, 2);
            if (Begins(mark, 2, 0xFF, 0xFE))
                swap = IsBigEndianMachine();
            else if (Begins(mark, 2, 0xFE, 0xFF))
                swap = !IsBigEndianMachine();
            else
                PutBack(got); // no mark: machine byte order
        } else if (dynamic_cast<const GUTF8Encoding*>(encoding) != nullptr) {
            const int got = ReadFully(mark, 3);
            if (!Begins(mark, 3, 0xEF, 0xBB, 0xBF))
                PutBack(got);
        }
    } else {
        // Without an encoding, a UTF-16 mark picks the Unicode encoding, a UTF-8 mark picks UTF-8,
        // and anything else the system encoding. Each look-ahead without a match is put back.
        const int got = ReadFully(mark, 2);
        if (Begins(mark, 2, 0xFF, 0xFE) || Begins(mark, 2, 0xFE, 0xFF)) {
            chosen = Require(GUnicodeEncoding::GetInstance());
            wide = true;
            // FF FE on a big-endian machine gives (true == true), so swap is set; FE FF on the
            // same machine gives (false == true), so no swap.
            swap = (mark.GetBytes()[0] == 0xFF) == IsBigEndianMachine();
        } else {
            PutBack(got);
            chosen = nullptr;
            // An empty source skips the three-byte look and falls to the system encoding.
            if (got > 0) {
                const int got3 = ReadFully(mark, 3);
                if (Begins(mark, 3, 0xEF, 0xBB, 0xBF))
                    chosen = Require(GUTF8Encoding::GetInstance());
                else
                    PutBack(got3);
            }
            if (chosen == nullptr)
                chosen = SystemEncoding();
        }
    }
    fEncoding = chosen;
    fWideUnits = wide;
    fSwapBytes = swap;
    fCharWidth = wide ? 2 : 1;
    // Must follow the new encoding: every set is encoded with it.
    BuildCharacterSets();
}

// The sets hold machine-order bytes; wide chunks are compared only after ReadUnitChunk has swapped
// them to that order.
void GBin2TextStream::BuildCharacterSets()
{
    const GEncoding* encoding = fEncoding.Get();
    fWhiteSpace = Encode(" \t\n\r", encoding);
    fBlanks = Encode(" \t", encoding);
    fLineEnds = Encode("\n\r", encoding);
    fQuote = Encode("\"", encoding);
    fCR = Encode("\r", encoding);
    fLF = Encode("\n", encoding);
}

// ---- Reading and giving back ----

int GBin2TextStream::ReadFully(GBuffer& out, int n)
{
    // Loops because a source may return fewer bytes than asked. The result is below `n` only when
    // a read yields nothing.
    out.SetLength(0);
    GBuffer piece;
    while (out.GetLength() < n) {
        if (fSource->Read(piece, n - out.GetLength()) <= 0)
            break;
        out.AppendByteArray(piece.GetBytes(), piece.GetLength());
    }
    return out.GetLength();
}

// Returns the chunk's byte count, always even, or 0 at the end of the data. The chunk comes back
// in machine byte order.
int GBin2TextStream::ReadUnitChunk(GBuffer& chunk, int n)
{
    if (fSource->Read(chunk, n) <= 0) {
        chunk.SetLength(0);
        return 0;
    }
    if ((chunk.GetLength() & 1) != 0) {
        // A source may split a unit between two reads; only an odd last byte
        // of the data is dropped. It goes back to the source when it can, so
        // that the source stands exactly after the chunk and a put-back of
        // part of the chunk lands on a unit boundary; read again, it is
        // alone and ends the text.
        GBuffer rest;
        // A 5-byte chunk followed by one more byte becomes 6 bytes; with no byte left it drops to
        // 4.
        if (fSource->Read(rest, 1) == 1) {
            chunk.AppendByteArray(rest.GetBytes(), 1);
        } else {
            chunk.SetLength(chunk.GetLength() - 1);
            fSource->Unread(1); // a source that cannot take it back keeps it
            if (chunk.GetLength() == 0)
                return 0;
        }
    }
    if (fSwapBytes)
        GBufferSupport::SwapUnicodeBytes(chunk);
    return chunk.GetLength();
}

void GBin2TextStream::PutBack(int n)
{
    // Zero or a negative count needs no call to the source.
    if (n <= 0)
        return;
    // Bytes the source cannot take back would be lost, and the text after
    // them read wrongly: better to fail loudly.
    if (fSource->Unread(n) != n)
        throw GSimpleException(cGeneralExceptionID);
}

// ---- Skipping ----

int GBin2TextStream::SkipWhitespace(bool lineEndsToo)
{
    // Returns the number of characters skipped, counted in units for wide text and in bytes
    // otherwise.
    const GBuffer& set = lineEndsToo ? fWhiteSpace : fBlanks;
    if (fWideUnits) {
        const UnitSet units(set);
        return SkipWords(units.Get(), units.GetCount());
    }
    return SkipBytes(set.GetBytes(), set.GetLength());
}

int GBin2TextStream::SkipChars(const GString& chars)
{
    if (fWideUnits) {
        // Wide text is searched with the characters in the Unicode encoding, not the stream's own.
        const UnitSet units(chars.GetBuffer(Require(GUnicodeEncoding::GetInstance())));
        return SkipWords(units.Get(), units.GetCount());
    }
    const GBuffer bytes = chars.GetBuffer(fEncoding.Get());
    return SkipBytes(bytes.GetBytes(), bytes.GetLength());
}

// Reads 20 bytes at a time. For a chunk of two spaces, a tab and "ab", stop is 3: the 2 bytes of
// "ab" go back and total+3 is returned.
int GBin2TextStream::SkipBytes(const unsigned char* set, int n)
{
    int total = 0;
    GBuffer chunk;
    for (;;) {
        if (fSource->Read(chunk, cSkipChunkChars) <= 0)
            return total;
        const int length = chunk.GetLength();
        const int stop = chunk.FindFirstNonOccurrence(set, n, 0);
        if (stop >= 0) {
            PutBack(length - stop);
            return total + stop;
        }
        total += length;
    }
}

// Here `stop` counts units. A 40-byte chunk stopping at unit 5 puts 30 bytes back.
int GBin2TextStream::SkipWords(const unsigned short* set, int n)
{
    int total = 0;
    GBuffer chunk;
    for (;;) {
        const int length = ReadUnitChunk(chunk, 2 * cSkipChunkChars);
        if (length == 0)
            return total;
        const int stop = chunk.FindFirstNonOccurrence(set, n, 0);
        if (stop >= 0) {
            PutBack(length - 2 * stop);
            return total + stop;
        }
        total += length / 2;
    }
}

// ---- Reading text ----

int GBin2TextStream::Read(int n, GString& out)
{
    if (n <= 0)
        return -1;
    GBuffer bytes;
    // Asks for n characters' worth of bytes, clamped so that n times the width cannot overflow.
    const int got = ReadFully(bytes, n > INT_MAX / fCharWidth ? INT_MAX : n * fCharWidth);
    if (got == 0)
        return -1;
    if (fWideUnits) {
        // Keeps only whole units: for n = 10 in wide text, 7 bytes read become 6 and the result is
        // 3.
        bytes.SetLength(got & ~1);
        if (fSwapBytes)
            GBufferSupport::SwapUnicodeBytes(bytes);
    }
    out.Set(bytes, fEncoding.Get(), true);
    return bytes.GetLength() / fCharWidth;
}

bool GBin2TextStream::ReadString(GString& out)
{
    SkipWhitespace(true);
    // The terminating whitespace stays in the source for the next read.
    return ReadTillTerminator(fWhiteSpace, out);
}

bool GBin2TextStream::ReadTillTerminator(const GString& terminators, GString& out)
{
    return ReadTillTerminator(terminators.GetBuffer(fEncoding.Get()), out);
}

// True when any byte was read, even if a terminator came first and the string is empty. The
// terminator is put back, not consumed.
bool GBin2TextStream::ReadTillTerminator(const GBuffer& terminators, GString& out)
{
    GBuffer accumulator;
    GBuffer chunk;
    bool result = false;
    if (fWideUnits) {
        const UnitSet units(terminators);
        for (;;) {
            const int length = ReadUnitChunk(chunk, 2 * cReadChunkChars);
            if (length == 0)
                break;
            result = true;
            const int stop = chunk.FindFirstOccurrence(units.Get(), units.GetCount(), 0);
            if (stop >= 0) {
                PutBack(length - 2 * stop);
                accumulator.AppendByteArray(chunk.GetBytes(), 2 * stop);
                break;
            }
            accumulator.AppendByteArray(chunk.GetBytes(), length);
        }
    } else {
        for (;;) {
            if (fSource->Read(chunk, cReadChunkChars) <= 0)
                break;
            result = true;
            const int length = chunk.GetLength();
            const int stop = chunk.FindFirstOccurrence(terminators.GetBytes(), terminators.GetLength(), 0);
            if (stop >= 0) {
                PutBack(length - stop);
                accumulator.AppendByteArray(chunk.GetBytes(), stop);
                break;
            }
            accumulator.AppendByteArray(chunk.GetBytes(), length);
        }
    }
    // Bytes the encoding rejects give an empty string, while the result still says text was read.
    if (GString::AreCompatible(accumulator, fEncoding.Get()))
        out.Set(accumulator, fEncoding.Get(), true);
    else
        out.Clear();
    return result;
}

bool GBin2TextStream::ReadLine(GString& out)
{
    // After the text, one line end is consumed: CR, LF or CR LF. For "ab\r\ncd", out gets "ab" and
    // both CR and LF are used up.
    const bool result = ReadTillTerminator(fLineEnds, out);
    GBuffer c;
    if (ReadFully(c, fCharWidth) == fCharWidth) {
        if (fSwapBytes)
            GBufferSupport::SwapUnicodeBytes(c);
        if (c == fCR) {
            // CR LF is one line end.
            const int got = ReadFully(c, fCharWidth);
            if (fSwapBytes)
                GBufferSupport::SwapUnicodeBytes(c);
            // A following unit that is not LF, or a partial one, goes back so the next line starts
            // with it.
            if (got != fCharWidth || c != fLF)
                PutBack(got);
            return true;
        }
    }
    return result;
}

bool GBin2TextStream::ReadQuotedString(GString& out)
{
    out.Clear();
    // `out` is cleared first, so a failed read leaves it empty.
    if (fCharWidth == 1)
        return ReadQuotedStringT<unsigned char>(out);
    return ReadQuotedStringT<unsigned short>(out);
}

template <class Unit> bool GBin2TextStream::ReadQuotedStringT(GString& out)
{
    constexpr int width = int(sizeof(Unit));
    // The quote is the first unit of the encoded quote; '"' is used when the encoding gave fewer
    // bytes than a unit.
    const Unit quote = fQuote.GetLength() >= width ? LoadUnit<Unit>(fQuote.GetBytes(), 0) : Unit('"');
    auto readChunk = [this](GBuffer& chunk) {
        if (width == 2)
            return ReadUnitChunk(chunk, 2 * cReadChunkChars);
        return fSource->Read(chunk, cReadChunkChars) <= 0 ? 0 : chunk.GetLength();
    };
    auto append
        = [this](Unit unit) { fAccumulator.AppendByteArray(reinterpret_cast<unsigned char*>(&unit), width); };
    // In a multi-byte 8-bit encoding the bytes after a lead byte belong to
    // its character, even when one of them is a backslash (Shift-JIS 95 5C).
    // A quote is never such a byte: it still closes the string after a lead
    // byte that lacks its trail.
    const GEncoding* encoding = fEncoding.Get();
    auto trailBytes = [encoding](Unit unit) {
        return width == 1 ? encoding->GetTrailByteCount(static_cast<unsigned char>(unit)) : 0;
    };
    // Trail bytes still owed to the last lead byte; while it is positive, only a quote is looked
    // at.
    int pendingTrail = 0;

    // The opening quote, looked at alone so that nothing else is consumed.
    const int got = ReadFully(fChunk, width);
    // A short read or a non-quote first unit is put back, so a false result consumes nothing.
    if (got < width) {
        PutBack(got);
        return false;
    }
    if (fSwapBytes)
        GBufferSupport::SwapUnicodeBytes(fChunk);
    if (LoadUnit<Unit>(fChunk.GetBytes(), 0) != quote) {
        PutBack(width);
        return false;
    }

    fAccumulator.SetLength(0);
    bool closed = false;
    int length = readChunk(fChunk);
    while (length > 0 && !closed) {
        // `runStart` marks the first unit of the plain run not yet copied. A run is copied only
        // when a quote or backslash ends it, so plain text is appended in blocks.
        int units = length / width;
        int runStart = 0;
        int i = 0;
        for (; i < units; ++i) {
            const Unit unit = LoadUnit<Unit>(fChunk.GetBytes(), i);
            if (pendingTrail > 0 && unit != quote) {
                --pendingTrail;
                continue;
            }
            pendingTrail = 0;
            if (unit != quote && unit != cBackslash) {
                pendingTrail = trailBytes(unit);
                continue;
            }
            fAccumulator.AppendByteArray(fChunk.GetBytes() + runStart * width, (i - runStart) * width);
            if (unit == quote) {
                // The units after the closing quote go back, so the source stands just after it.
                PutBack((units - i - 1) * width);
                closed = true;
                break;
            }
            Unit escaped;
            if (i + 1 < units) {
                escaped = LoadUnit<Unit>(fChunk.GetBytes(), ++i);
            } else {
                // The escaped unit is in the next chunk.
                length = readChunk(fChunk);
                // A backslash at the very end of the data is kept as itself. Setting `units` and
                // `runStart` to 0 makes the final copy append nothing, and the loop ends with the
                // string unclosed.
                if (length == 0) {
                    append(Unit(cBackslash));
                    runStart = units = 0;
                    break;
                }
                units = length / width;
                i = 0;
                escaped = LoadUnit<Unit>(fChunk.GetBytes(), 0);
            }
            // Escapes: \t gives a tab and \n the platform line ending. \\, \' and an escaped quote
            // give themselves. Any other unit keeps its backslash, so \x stays as those two units.
            switch (escaped) {
            case Unit(cLetterT):
                append(Unit(cTab));
                break;
            case Unit(cLetterN):
                // fCR and fLF are in the stream's encoding, so the line end matches the rest of
                // the text.
                if (GBufferSupport::sLineEndingNeedsCR)
                    fAccumulator += fCR;
                if (GBufferSupport::sLineEndingNeedsLF)
                    fAccumulator += fLF;
                break;
            case Unit(cBackslash):
            case Unit(cApostrophe):
                append(escaped);
                break;
            default:
                if (escaped == quote) {
                    append(escaped);
                } else {
                    append(Unit(cBackslash));
                    append(escaped);
                    // An escaped lead byte still owns the trail bytes after it.
                    pendingTrail = trailBytes(escaped);
                }
                break;
            }
            // Skips past the escaped unit; after a chunk change this is 1, the unit after the
            // first one of the new chunk.
            runStart = i + 1;
        }
        if (closed)
            break;
        // No closing quote in this chunk: the rest is copied and the next chunk read, unless an
        // escape already met the end.
        fAccumulator.AppendByteArray(fChunk.GetBytes() + runStart * width, (units - runStart) * width);
        if (length > 0)
            length = readChunk(fChunk);
    }
    // The text read so far is handed out even when no closing quote was found; only the result
    // tells the two apart.
    out.Set(fAccumulator, fEncoding.Get(), true);
    return closed;
}
