// GString: the framework's text value.
//
// A string keeps its text in the encoding it was given in (a GBuffer of bytes
// plus a counted reference on a shared GEncoding) and turns it into composed
// UTF-16 only when an operation needs characters: searching, cutting, case
// mapping and editing work on UTF-16 code units, and the converted form is
// kept, so repeated operations convert once. Text read from a file can thus
// be carried and written back unchanged in its own encoding.
//
// A null encoding means no text at all (the default string, cEmptyString,
// any string after Clear). Bytes that arrive without an encoding are read as
// ASCII; bytes made before the ASCII encoding exists (static strings built
// at load) take it on first use.
//
// Positions and counts are UTF-16 code units; a character beyond the Basic
// Multilingual Plane is two units. Positions and counts out of range are
// clamped to the string, and searches from a start past the end find
// nothing.
//
// Even const operations may convert the stored form in place, so a string
// must not be used from two threads at once. Strings on different threads may
// share encodings: their counts are atomic.
//
// Keys of dictionaries: equal strings hash alike. Two strings in one encoding
// other than UTF-16 compare their bytes, so a decomposed and a composed text
// differ until a character operation has made either of them UTF-16.
#pragma once

#include "GBuffer.h"
#include "GStringASCIIRun.h"
#include "GTable.h"
#include "GUnicodeEncoding.h"

#include <cstdint>

class GEncoding;

class GString {
public:
    using GRelocatableTag = void;

    // Empty bytes and no encoding; usable from static initialisers of any
    // translation unit, since it needs no dynamic initialisation.
    static const GString cEmptyString;

    constexpr GString() noexcept
        : fBytes()
        , fEncoding(nullptr)
    {
    }

    // ---- Construction from bytes ----
    //
    // `keepEncoding` set: the text stays in its encoding (UTF-16 text is
    // composed). Clear: the text is converted to UTF-16, not composed.

    GString(const GBuffer& bytes, const GEncoding* encoding, bool keepEncoding = false);
    GString(const unsigned char* bytes, int length, const GEncoding* encoding, bool keepEncoding = false);
    // Up to the encoding's terminator (a zero unit for UTF-16); null is empty.
    GString(const char* text, const GEncoding* encoding, bool keepEncoding = false);
    // UTF-16 up to the first zero unit.
    explicit GString(const char16_t* text, bool keepEncoding = false);
    // ASCII, the bytes stored as they are: no conversion. Not for UTF-8 text.
    GString(const char* text);

    // ---- Numbers as ASCII text ----

    explicit GString(int value);
    explicit GString(unsigned int value);
    explicit GString(long long value);
    explicit GString(unsigned long long value);
    // Fixed notation, up to 6 decimals, trailing zeros dropped.
    explicit GString(double value);
    // A checked printf-style format with one %f conversion (see
    // GBuffer::Set(double, const GBuffer&)); other formats give an empty text.
    GString(double value, const GBuffer& format);
    // Up to `decimals` decimals (GBuffer::SetWithPrecision).
    GString(double value, int decimals);

    GString(const GString& other);
    // The other is left without text and without encoding.
    GString(GString&& other) noexcept;
    GString& operator=(const GString& other);
    GString& operator=(GString&& other) noexcept;
    ~GString();

    // ---- Setting ----

    void Set(const char* text, const GEncoding* encoding, bool keepEncoding = false);
    void Set(const GBuffer& bytes, const GEncoding* encoding, bool keepEncoding = false);
    void Set(const unsigned char* bytes, int length, const GEncoding* encoding, bool keepEncoding = false);
    void Set(int value);
    void Set(unsigned int value);
    // At least `digits` digits, zero-padded.
    void SetInt(int value, int digits);
    void Set(double value, const GBuffer& format);
    void Set(double value, int decimals);
    void SetWithHighPrecision(double value);

    // Length 0 (the block is kept for reuse) and no encoding.
    void Clear();
    bool IsEmpty() const { return fBytes.GetLength() <= 0; }

    // ---- The text in an encoding ----

    // The bytes in `target`; returns the conversion status (1 exact, bit 2
    // lossy, 4 failed). A string without encoding gives no bytes and 1.
    int GetBuffer(GBuffer& out, const GEncoding* target) const;
    GBuffer GetBuffer(const GEncoding* target) const;
    const GBuffer& GetEncodedBuffer() const { return fBytes; }
    const GEncoding* GetEncoding() const;
    // The encoding's description, or "NULL".
    const GBuffer& GetEncodingName() const;
    // Stores the text as composed UTF-16 (the text itself does not change).
    void EnsureUnicode() const;
    void Normalize(bool keepEncoding);
    // Whether the bytes convert exactly: text encodings into UTF-16, UTF-16
    // into UTF-8; any other encoding is taken on trust.
    static bool AreCompatible(const GBuffer& bytes, const GEncoding* encoding);

    // ---- Characters (UTF-16 code units; -1 when nothing is found) ----

    // An empty `what` is found at 0.
    int Find(const GString& what, int start = 0) const;
    int FindFirst(unsigned short unit, int start = 0) const;
    int FindFirst(const unsigned short* units, int count, int start = 0) const;
    int FindFirstNot(unsigned short unit, int start = 0) const;
    // With an empty set, the start itself.
    int FindFirstNot(const unsigned short* units, int count, int start = 0) const;
    // The last position not after `limit`; a limit past the end means all.
    int FindLast(unsigned short unit, int limit) const;

    // `count` -1 (or any negative count) means up to the end. The result is
    // composed UTF-16; the out form copies the units as they are.
    GString GetSubstring(int start, int count = -1) const;
    void GetSubstring(GString& out, int start, int count = -1) const;
    // The position is clamped to the string.
    void Insert(int position, const GString& text);
    // Only at a position from 0 to the length (the length appends).
    void Insert(int position, unsigned short unit);
    void Remove(int start, int count);
    // Every occurrence from start on, left to right; the inserted text is not
    // searched again. False when nothing was replaced, and always for an
    // empty `what`.
    bool Replace(int start, const GString& what, const GString& with);
    bool Replace(int start, unsigned short what, unsigned short with);

    // Unicode's simple one-to-one case mapping, the same in every locale:
    // unit by unit, a surrogate pair as the one character it is (its mapping
    // is a pair again, so positions stay).
    void ToLower();
    void ToUpper();

    GString& operator+=(const GString& other)
    {
        // Text in the same encoding joins as bytes, here; the rest out of line.
        if (fEncoding != nullptr && fEncoding == other.fEncoding && !IsEmpty()) {
            fBytes += other.fBytes;
            return *this;
        }
        return Append(other);
    }

    // Fills %1 to %9 with the parameter of that number and each %s with the
    // next parameter in order; inserted text is not scanned again. A null
    // parameter counts as an empty text. The result is composed UTF-16.
    GString& SubstituteParams(const GTable<const GString*>& params);
    GString& SubstituteParams(const GString& p1);
    GString& SubstituteParams(const GString& p1, const GString& p2);
    GString& SubstituteParams(const GString& p1, const GString& p2, const GString& p3);
    // The parameters up to the first null pointer, which must be passed (the
    // compiler checks that the last argument is a null pointer).
    GString& SubstituteParams(const GString* p1, ...) __attribute__((sentinel));
    int GetNumSubstitutes() const;

    // ---- Order, numbers, hash ----

    // Byte order of the UTF-16 forms (low byte first, so U+0100 < U+00FF).
    static bool IsLessThan(const GString& a, const GString& b);
    static bool IsLessThanIgnoreCase(const GString& a, const GString& b);

    int32_t GetInt32() const;
    int64_t GetInt64() const;
    uint32_t GetUInt32() const;
    double GetReal() const;

    // MurmurHash2 of the UTF-16 form.
    uint32_t GetHash() const;

private:
    friend bool operator==(const GString& a, const GString& b);
    friend bool operator<(const GString& a, const GString& b);

    // Short text that its encoding reads as ASCII against UTF-16 text, the
    // commonest comparison of all (a literal against a text from the user or
    // a file), is ordered here, inline; the rest goes out of line.
    static constexpr int cQuickCompareLength = 8;
    static bool QuickOrder(const GString& narrow, const GString& wide, int& order)
    {
        const int count = narrow.fBytes.GetLength();
        const int wideLength = wide.fBytes.GetLength();
        if (count > cQuickCompareLength || (wideLength & 1) != 0 || wide.fEncoding == nullptr
            || wide.fEncoding != GUnicodeEncoding::GetInstance())
            return false;
        // The encodings of the system and of literals; WinAnsi's narrower
        // range goes out of line, and the range here is a constant.
        if (!GStringASCIIRun::HasFullRange(narrow.fEncoding))
            return false;
        // Lengths are never negative; the bytes are read only up to them.
        return GStringASCIIRun::CompareShortWithUnits(narrow.fBytes.GetData(), count, wide.fBytes.GetData(),
            wideLength >> 1, GStringASCIIRun::cFullRange, order);
    }
    static bool IsEqual(const GString& a, const GString& b);

    // The encoding, taking ASCII for bytes that have none yet.
    const GEncoding* Encoding() const
    {
        return fEncoding != nullptr || fBytes.GetLength() <= 0 ? fEncoding : TakeASCIIEncoding();
    }
    const GEncoding* TakeASCIIEncoding() const;
    bool IsUnicode() const;
    void SetEncoding(const GEncoding* encoding) const;
    void SetASCII();
    // The UTF-16 view of the text: stored UTF-16 as it is, any other text
    // converted and composed into `scratch`.
    const GBuffer& UnicodeView(GBuffer& scratch) const;
    static int ConvertToUnicode(const GBuffer& bytes, const GEncoding* encoding, GBuffer& out, bool compose);
    // Normalize without keeping the encoding, converting from `bytes` straight
    // into the stored bytes; false (nothing changed) when the text would stay
    // as it is or there is no UTF-16 encoding.
    bool SetConvertedToUnicode(const GBuffer& bytes, const GEncoding* encoding);
    // Appends the other's UTF-16 view to the stored bytes (this string being
    // UTF-16 already).
    void AppendUnicodeView(const GString& other);
    // operator+= for strings of different encodings, empty strings and
    // strings without encoding.
    GString& Append(const GString& other);
    // Orders the UTF-16 view of `narrow` against the stored bytes of the
    // UTF-16 string `wide` as byte strings (below 0, 0, above 0) without a
    // scratch buffer; false when that view needs the converter or composing.
    // The first serves text its encoding reads as ASCII, byte for unit; the
    // second widens any text a chunk at a time.
    static bool CompareASCIIWithUnicode(const GString& narrow, const GString& wide, int& order);
    static bool CompareWidened(const GString& narrow, const GString& wide, int& order);
    // EnsureUnicode, then the number of units.
    int UnitCount() const;
    void MapCase(bool upper);
    // The text in ASCII, for the number readers.
    const GBuffer& ASCIIView(GBuffer& scratch) const;

    // Character operations store the UTF-16 form in place, also in const
    // strings: the text they represent does not change.
    mutable GBuffer fBytes;
    mutable const GEncoding* fEncoding;
};

GString operator+(const GString& a, const GString& b);

inline bool operator==(const GString& a, const GString& b)
{
    int order = 0;
    if (GString::QuickOrder(a, b, order) || GString::QuickOrder(b, a, order))
        return order == 0;
    return GString::IsEqual(a, b);
}
bool operator!=(const GString& a, const GString& b);
inline bool operator<(const GString& a, const GString& b)
{
    int order = 0;
    if (GString::QuickOrder(a, b, order))
        return order < 0;
    if (GString::QuickOrder(b, a, order))
        return order > 0;
    return GString::IsLessThan(a, b);
}
bool operator>(const GString& a, const GString& b);
bool operator<=(const GString& a, const GString& b);
bool operator>=(const GString& a, const GString& b);
