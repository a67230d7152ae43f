// GBuffer: the framework's byte string.
//
// A buffer either owns a block from GAllocator or borrows bytes that live
// elsewhere (literals, compiled-in tables, another buffer's borrowed bytes).
// Copies of borrowed bytes share them and cost nothing; copies of owned bytes
// are deep and exact-size. Owned blocks always hold two bytes more than the
// data so that the bytes can be handed out as a C string or as a string of
// 16-bit units; a pointer handed out is always zero-terminated.
//
// Borrowed bytes are never written: every operation that writes first copies
// them into a block of the buffer's own. A borrowed run is handed out as it
// stands only when the lender declared room past the data and the byte after
// the data is zero; otherwise reading the pointer makes an owned copy (the
// value does not change).
//
// Offsets and counts are in bytes, except for the searches over 16-bit units
// (machine byte order), whose positions count units. Starts and counts out of
// range are clamped to the buffer; searches from a start past the end find
// nothing.
//
// A buffer whose fields are all zero is a valid empty buffer, and buffers are
// moved by plain memory copy inside the containers.
#pragma once

#include "GAllocator.h"

#include <cstdint>

class GCharCode;

class GBuffer : public GFastAllocatable {
public:
    using GRelocatableTag = void;

    static const GBuffer cEmptyBuffer;

    constexpr GBuffer() noexcept
        : fData(nullptr)
        , fLength(0)
        , fAllocation(0)
    {
    }
    // Owned source: a deep copy. Borrowed source: shares the bytes. Empty
    // source: length 0 (the target keeps its block).
    GBuffer(const GBuffer& other);
    // Takes the other's storage; the other is left empty without storage.
    GBuffer(GBuffer&& other) noexcept;
    // An owned copy of the C string's bytes without its zero; null or "" is empty.
    GBuffer(const char* text);
    GBuffer(const unsigned char* bytes, int length);
    explicit GBuffer(int value);
    explicit GBuffer(unsigned int value);
    explicit GBuffer(long long value);
    explicit GBuffer(unsigned long long value);
    explicit GBuffer(double value);
    // See Set(double, const GBuffer&).
    GBuffer(double value, const GBuffer& format);
    // Inline, with nothing but the block handed on, so that a local buffer
    // never lets its address escape and its fields can live in registers.
    ~GBuffer()
    {
        if (IsOwned())
            ReleaseBlock(fData, Size());
    }

    GBuffer& operator=(const GBuffer& other);
    GBuffer& operator=(GBuffer&& other) noexcept;
    GBuffer& operator=(const char* text);

    // ---- Storage ----

    // An owned copy of the bytes; a null pointer or a count of 0 or less
    // leaves the buffer empty (it keeps its block).
    void Set(const unsigned char* bytes, int length);
    // The copy step behind the setters: reuses an owned block that is large
    // enough, else takes one of exactly length + 2 bytes. `size` is how many
    // bytes the source declares; two zero bytes are always written after the
    // copy, so the source's own terminator is never read. The source may lie
    // inside this buffer. Returns the new length.
    int CopyByteArray(const unsigned char* bytes, int length, int size = -1);
    // Borrows a C string: declared size = its length + 1. An empty string only
    // sets the length to 0.
    void SetFromStatic(const char* text);
    // Borrows `length` bytes; `size` is the storage the lender declares
    // (-1: just the bytes). A size below the length counts as the length.
    void SetFromStatic(const char* bytes, int length, int size);
    // The same as SetFromStatic with a size.
    void TakeByteArray(const unsigned char* bytes, int length, int size);

    int GetLength() const { return fLength; }
    bool IsEmpty() const { return fLength <= 0; }
    // True when the bytes are in a block of this buffer's own.
    bool IsOwned() const { return (fAllocation & cOwnedBit) != 0; }

    // The bytes as they are, never null; for reading GetLength() bytes only:
    // no terminator is promised, and no copy is ever made.
    const unsigned char* GetBytes() const { return fData ? fData : cNoBytes; }
    // The bytes as they are, for the hottest readers: never null while the
    // length is above 0, null for a buffer that never held bytes.
    const unsigned char* GetData() const { return fData; }
    // Zero-terminated bytes, never null. May make borrowed bytes owned.
    const unsigned char* GetPtr() const;
    // Writable zero-terminated bytes; borrowed bytes are made owned first.
    // A buffer that never held bytes returns a shared zero array that must
    // not be written.
    unsigned char* GetWritePtr();
    // Owned: block size - 2; borrowed: the declared size.
    int GetAllocatedLength() const;
    // Makes room for n bytes in a block of the buffer's own (at least 8 bytes,
    // the current bytes kept). Borrowed bytes are always copied, so that what
    // follows may write.
    void Allocate(int n);
    // Allocate(n), then length = n; new bytes are not cleared. Shortening a
    // borrowed buffer keeps it borrowed.
    void SetLength(int n);
    void Swap(GBuffer& other) noexcept;

    // ---- Appending and editing ----

    // Appends; the bytes may lie inside this buffer. Growth takes a third
    // more than needed (at least 8 bytes).
    void AppendByteArray(const unsigned char* bytes, int length)
    {
        // Short runs into room the block already has are copied here; the
        // rest, and every growth, goes out of line.
        if (bytes != nullptr && length > 0 && length <= cShortRun && HasRoomFor(length)) {
            unsigned char* end = fData + fLength;
            CopyShortRun(end, bytes, length);
            end += length;
            fLength += length;
            end[0] = 0;
            end[1] = 0;
            return;
        }
        AppendLongRun(bytes, length);
    }
    // Makes the bytes n longer in a block of the buffer's own, grown as an
    // append grows it, and returns where the n new bytes (not cleared)
    // begin; two zero bytes follow them. n must be above 0.
    unsigned char* AppendRoom(int n)
    {
        if (!HasRoomFor(n))
            GrowForAppend(n);
        unsigned char* room = fData + fLength;
        fLength += n;
        room[n] = 0;
        room[n + 1] = 0;
        return room;
    }
    GBuffer& operator+=(const GBuffer& other)
    {
        AppendByteArray(other.fData, other.fLength);
        return *this;
    }
    GBuffer& operator+=(const char* text);
    // One byte into room the block already has is stored here; growth (a
    // third more than needed, as Allocate takes it) goes out of line. The
    // zero bytes after the data are written when a pointer is handed out.
    GBuffer& operator+=(unsigned char byte)
    {
        if (!HasRoomFor(1)) {
            const Block grown = GrowForByte(fData, fLength, fAllocation);
            fData = grown.data;
            fAllocation = grown.allocation;
        }
        reinterpret_cast<StoredByte*>(fData)[fLength++] = StoredByte(byte);
        return *this;
    }
    // One 16-bit unit in machine byte order.
    GBuffer& operator+=(unsigned short unit);
    GBuffer& operator+=(const GCharCode& code);

    // Replaces the bytes start .. start + count - 1 by the given ones; the
    // range is clamped to the buffer, and the bytes may lie inside it.
    void ReplaceByteArray(int start, int count, const unsigned char* bytes, int length);
    void Replace(int start, int count, const GBuffer& bytes);
    void Remove(int start, int count);
    // An owned copy of count bytes from start; a negative count, or one
    // running past the end, takes the rest; a start past the end gives an
    // empty buffer.
    GBuffer GetSubBuffer(int start, int count = -1) const;
    void GetSubBuffer(GBuffer& result, int start, int count = -1) const;

    // ---- Searching (-1 when nothing is found) ----

    int FindFirstOccurrence(unsigned char byte, int start = 0) const;
    int FindFirstOccurrence(unsigned short unit, int start = 0) const;
    // First position whose byte (unit) is one of the n in the set.
    int FindFirstOccurrence(const unsigned char* set, int n, int start) const;
    int FindFirstOccurrence(const unsigned short* set, int n, int start) const;
    // First position whose byte (unit) is not in the set; start when n < 1.
    int FindFirstNonOccurrence(const unsigned char* set, int n, int start) const;
    int FindFirstNonOccurrence(const unsigned short* set, int n, int start) const;
    // Last position not after end; an end past the data means the last one.
    int FindLastOccurrence(unsigned char byte, int end) const;
    int FindLastOccurrence(unsigned short unit, int end) const;
    // Bytes, or with `units` whole 16-bit units at unit positions. 0 when
    // `what` is empty.
    int FindSubBuffer(const GBuffer& what, int start = 0, bool units = false) const;
    // Replaces every occurrence from start on, left to right; the
    // replacement is not searched again. False when nothing was replaced,
    // also for an empty `what`.
    bool FindAndReplace(int start, const GBuffer& what, const GBuffer& with);
    bool FindAndReplace(int start, unsigned char from, unsigned char to);

    // ---- Hashing ----

    // MurmurHash2 of the bytes with seed 0.
    uint32_t GetHash() const;

    // ---- Numbers to text ----

    void Set(int value);
    void Set(unsigned int value);
    // At least `digits` digits, zero-padded (at most 255).
    void Set(int value, int digits);
    // Fixed notation with up to 6 decimals, trailing zeros dropped.
    void Set(double value);
    // Fixed notation with up to `digits` decimals; more than 16, or a
    // negative count, means 16.
    void SetWithPrecision(double value, int digits);
    // Up to 15 decimals; scientific notation (1.23456e05, 1e-04) for
    // magnitudes of 100000 and more or below 0.001.
    void SetWithHighPrecision(double value);
    // printf's formatting of the value with `format` in the "C" locale,
    // whatever the process's locale (GRealText), then trailing zeros
    // dropped. The format is checked, never passed on blindly: it must
    // hold exactly one %f conversion (flags, a width and a precision of at
    // most two digits each) and otherwise only text and "%%". Any other
    // format leaves the buffer empty.
    void Set(double value, const GBuffer& format);

    // ---- Text to numbers (malformed text gives 0) ----

    // Leading blanks (the C set), an optional sign and decimal digits, cut to
    // 32 bits; digits beyond the 64-bit range saturate.
    int32_t GetInt32() const;
    // Leading white space (GCharacterClass), one optional sign, decimal digits
    // accumulated modulo 2^64.
    int64_t GetInt64() const;
    uint32_t GetUInt32() const;
    // The real number at the start of the bytes; no white space skipped.
    double GetReal() const;

private:
    friend bool operator==(const GBuffer& a, const GBuffer& b);
    friend bool operator<(const GBuffer& a, const GBuffer& b);
    friend bool operator>(const GBuffer& a, const GBuffer& b);
    friend bool operator<=(const GBuffer& a, const GBuffer& b);
    friend bool operator>=(const GBuffer& a, const GBuffer& b);
    static int Compare(const GBuffer& a, const GBuffer& b);

    static constexpr uint32_t cOwnedBit = 0x80000000u;
    static constexpr uint32_t cSizeMask = 0x7FFFFFFFu;
    // Owned blocks need length + 2 bytes, and the size has 31 bits.
    static constexpr int64_t cMaxLength = int64_t(cSizeMask) - 2;

    static const unsigned char cNoBytes[1];

    // The type single bytes are stored as. A store through unsigned char may
    // change any object, the buffer's own fields included, so a loop of
    // appends would reload the length from memory after every byte; a byte
    // of its own type cannot alias them, and the length stays in a register.
    // Every reader sees the bytes as unsigned char, which aliases all types.
    enum class StoredByte : unsigned char {};

    // Runs up to this length are appended without a library call.
    static constexpr int cShortRun = 32;

    int Size() const { return static_cast<int>(fAllocation & cSizeMask); }
    // An owned block with room for n more bytes and the two zero bytes.
    bool HasRoomFor(int n) const
    {
        // One comparison: a borrowed buffer's word lacks the owned bit, so
        // it stays below any length plus that bit.
        return int64_t(fLength) + n + 2 + int64_t(cOwnedBit) <= int64_t(fAllocation);
    }
    // Copies 1 to cShortRun bytes; every byte is read before any is
    // written, so the runs may overlap.
    static void CopyShortRun(unsigned char* to, const unsigned char* from, int n)
    {
        if (n >= 16) {
            unsigned char head[16];
            unsigned char tail[16];
            __builtin_memcpy(head, from, 16);
            __builtin_memcpy(tail, from + n - 16, 16);
            __builtin_memcpy(to, head, 16);
            __builtin_memcpy(to + n - 16, tail, 16);
        } else if (n >= 8) {
            uint64_t head;
            uint64_t tail;
            __builtin_memcpy(&head, from, 8);
            __builtin_memcpy(&tail, from + n - 8, 8);
            __builtin_memcpy(to, &head, 8);
            __builtin_memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4) {
            uint32_t head;
            uint32_t tail;
            __builtin_memcpy(&head, from, 4);
            __builtin_memcpy(&tail, from + n - 4, 4);
            __builtin_memcpy(to, &head, 4);
            __builtin_memcpy(to + n - 4, &tail, 4);
        } else {
            const unsigned char first = from[0];
            const unsigned char middle = from[n / 2];
            const unsigned char last = from[n - 1];
            to[0] = first;
            to[n / 2] = middle;
            to[n - 1] = last;
        }
    }
    void AppendLongRun(const unsigned char* bytes, int length);
    void GrowForAppend(int n);
    // A block and its allocation word.
    struct Block {
        unsigned char* data;
        uint32_t allocation;
    };
    // The block operator+=(unsigned char) grows into (as Allocate takes it),
    // from the fields by value: a buffer whose address is never taken keeps
    // them in registers.
    static Block GrowForByte(unsigned char* data, int32_t length, uint32_t allocation);
    // The block that holds `length` bytes of `data` with room for n bytes
    // (and two more), as Allocate makes it.
    static Block GrownBlock(unsigned char* data, int32_t length, uint32_t allocation, int n);
    static void ReleaseBlock(unsigned char* block, int size) noexcept;
    void MakeOwned() const;
    void FreeOwned() noexcept;
    void Borrow(const void* bytes, int length, int size);
    void SetText(const char* text, int length);
    void SetReal(double value, int digits);

    // Reading may make borrowed bytes owned, so the storage fields are mutable.
    mutable unsigned char* fData;
    int32_t fLength;
    mutable uint32_t fAllocation;
};

GBuffer operator+(const GBuffer& a, const GBuffer& b);

bool operator==(const GBuffer& a, const GBuffer& b);
bool operator!=(const GBuffer& a, const GBuffer& b);
// Lexicographic by unsigned byte value; a proper prefix comes first.
bool operator<(const GBuffer& a, const GBuffer& b);
bool operator>(const GBuffer& a, const GBuffer& b);
bool operator<=(const GBuffer& a, const GBuffer& b);
bool operator>=(const GBuffer& a, const GBuffer& b);
