// GCharCode: the bytes that one encoding uses for one character.
//
// A code is 0 to 255 bytes, most significant first: a code built from a
// number holds it big-endian, and one built from UTF-16 holds every unit
// big-endian. Codes of up to 11 bytes (every single-byte, UTF-16 and UTF-8
// code of one character) live inside the value; longer ones live in a block
// of exactly their length from GAllocator. Copies are deep.
//
// Codes are ordered by length first (the empty code is the smallest), then by
// their bytes as unsigned values; for 1 to 4 bytes that is numeric order.
//
// A byte count above 255 does not fit a code: such a request leaves the code
// empty rather than holding a cut or stale value.
#pragma once

#include <cstdint>

class GBuffer;

class GCharCode {
public:
    using GRelocatableTag = void;

    static constexpr int cMaxLength = 255;
    static constexpr int cInlineLength = 11;

    GCharCode() noexcept
        : fLength(0)
        , fBytes {}
    {
    }
    explicit GCharCode(unsigned char byte);
    // Two bytes, high byte first.
    explicit GCharCode(unsigned short value);
    // See Set(unsigned int, int).
    GCharCode(unsigned int value, int length);
    GCharCode(const unsigned char* bytes, int length);
    explicit GCharCode(const GBuffer& bytes);
    GCharCode(const GCharCode& other);
    GCharCode(GCharCode&& other) noexcept;
    ~GCharCode();

    GCharCode& operator=(const GCharCode& other);
    GCharCode& operator=(GCharCode&& other) noexcept;

    void Set(unsigned char byte);
    void Set(unsigned short value);
    // Length 0: empty. Length 1 to 4: the low `length` bytes of the value,
    // big-endian. Any other length leaves the code as it was.
    void Set(unsigned int value, int length);
    // The shortest of 1 to 4 bytes that holds the value (0 gives one byte).
    void SetWithMinLength(unsigned int value);
    // A copy of the bytes (which may be this code's own); a count of 0 or
    // less, or above 255, gives the empty code.
    void Set(const unsigned char* bytes, int length);
    void Set(const GBuffer& bytes);
    // The buffer holds UTF-16 units in machine byte order; the code holds
    // them big-endian.
    void SetUnicode(const GBuffer& units);
    void Clear();

    // The bytes; GetLength() of them are valid.
    const unsigned char* Get() const;
    int GetLength() const { return fLength; }
    bool IsEmpty() const { return fLength == 0; }
    // An owned copy of the bytes.
    void Get(GBuffer& bytes) const;
    // The bytes as UTF-16 units in machine byte order; inverse of SetUnicode.
    void GetUnicode(GBuffer& units) const;

    // The byte of a one-byte code, else 0.
    explicit operator unsigned char() const;
    // The value of a two-byte code, the byte of a one-byte code, else 0.
    explicit operator unsigned short() const;
    // The big-endian value of a code of 1 to 4 bytes, else 0.
    explicit operator unsigned int() const;

    // This code's value minus the other's, modulo 2^32.
    unsigned int operator-(const GCharCode& other) const;
    // Adds n to the code as one big-endian number of its own length; a carry
    // out of the first byte is dropped. The empty code stays empty.
    GCharCode& operator+=(unsigned int n);

    // 0 for the empty code, the value for 1 to 4 bytes, else the byte-buffer
    // hash of the bytes.
    uint32_t GetHash() const;

private:
    bool IsOnHeap() const { return fLength > cInlineLength; }
    unsigned char* HeapBytes() const;
    unsigned char* Bytes() { return IsOnHeap() ? HeapBytes() : fBytes; }
    unsigned int GetValue() const;
    void Release() noexcept;

    uint8_t fLength;
    // The bytes themselves, or for a long code the address of its block.
    unsigned char fBytes[cInlineLength];
};

bool operator==(const GCharCode& a, const GCharCode& b);
bool operator!=(const GCharCode& a, const GCharCode& b);
bool operator<(const GCharCode& a, const GCharCode& b);
bool operator<=(const GCharCode& a, const GCharCode& b);
bool operator>(const GCharCode& a, const GCharCode& b);
bool operator>=(const GCharCode& a, const GCharCode& b);
