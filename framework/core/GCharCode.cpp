/*
 * Stores a character code as up to 255 big-endian bytes: inline when it fits in eleven bytes,
 * otherwise in an exact-size GAllocator block whose address is kept in the inline bytes. Every Set
 * path calls Release, which decides whether to free a block from the current length, so fLength
 * must always describe what fBytes holds. Constructors delegate to the empty default so that their
 * Set call has nothing to release. Moves hand over a block by copying the inline bytes and zeroing
 * the source's length.
 */
#include "GCharCode.h"

#include "GAllocator.h"
#include "GBuffer.h"

#include <cstring>
#include <utility>

namespace {

// The machine's byte-order code (0 little-endian, 1 big-endian), fixed until
// the platform facts report it.
constexpr int cMachineByteOrder = 0;
// Compilation fails if the constant disagrees with the compiler's byte-order macros, so the swap
// tests below match the target.
static_assert(cMachineByteOrder == (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0),
    "the byte-order code does not match the compiler's");

void SwapUnitBytes(unsigned char* p, int length)
{
    // The test i + 1 < length stops before an odd last byte, which stays in place; length 5 swaps
    // bytes 0-1 and 2-3 only.
    for (int i = 0; i + 1 < length; i += 2)
        std::swap(p[i], p[i + 1]);
}

} // namespace

GCharCode::GCharCode(unsigned char byte)
    : GCharCode()
{
    Set(byte);
}

GCharCode::GCharCode(unsigned short value)
    : GCharCode()
{
    Set(value);
}

GCharCode::GCharCode(unsigned int value, int length)
    : GCharCode()
{
    Set(value, length);
}

GCharCode::GCharCode(const unsigned char* bytes, int length)
    : GCharCode()
{
    Set(bytes, length);
}

GCharCode::GCharCode(const GBuffer& bytes)
    : GCharCode()
{
    Set(bytes);
}

GCharCode::GCharCode(const GCharCode& other)
    : GCharCode()
{
    Set(other.Get(), other.fLength);
}

GCharCode::GCharCode(GCharCode&& other) noexcept
    : fLength(other.fLength)
{
    // All eleven bytes are copied, whether they hold the code or a block address; zeroing the
    // source's length keeps its destructor from freeing a block now owned here.
    std::memcpy(fBytes, other.fBytes, sizeof fBytes);
    other.fLength = 0;
}

GCharCode::~GCharCode()
{
    Release();
}

GCharCode& GCharCode::operator=(const GCharCode& other)
{
    if (this != &other)
        Set(other.Get(), other.fLength);
    return *this;
}

GCharCode& GCharCode::operator=(GCharCode&& other) noexcept
{
    if (this != &other) {
        Release();
        fLength = other.fLength;
        std::memcpy(fBytes, other.fBytes, sizeof fBytes);
        other.fLength = 0;
    }
    return *this;
}

unsigned char* GCharCode::HeapBytes() const
{
    // The block's address is kept in the inline bytes, which need not be
    // aligned for a pointer.
    unsigned char* block;
    std::memcpy(&block, fBytes, sizeof block);
    return block;
}

void GCharCode::Release() noexcept
{
    // A block exists only above eleven bytes and is exactly fLength long, so the length doubles as
    // the size passed to Free.
    if (IsOnHeap())
        GAllocator::GetInstance()->Free(HeapBytes(), fLength);
    fLength = 0;
}

void GCharCode::Clear()
{
    Release();
}

void GCharCode::Set(unsigned char byte)
{
    Release();
    fLength = 1;
    fBytes[0] = byte;
}

void GCharCode::Set(unsigned short value)
{
    Release();
    fLength = 2;
    fBytes[0] = static_cast<unsigned char>(value >> 8);
    fBytes[1] = static_cast<unsigned char>(value);
}

void GCharCode::Set(unsigned int value, int length)
{
    // Checked before Release, so a bad length leaves the old code intact. For value 0xABCDEF and
    // length 2, the loop writes EF into byte 1, then CD into byte 0.
    if (length < 0 || length > 4)
        return;
    Release();
    fLength = static_cast<uint8_t>(length);
    for (int i = length - 1; i >= 0; --i, value >>= 8)
        fBytes[i] = static_cast<unsigned char>(value);
}

void GCharCode::SetWithMinLength(unsigned int value)
{
    Set(value, value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : 4);
}

void GCharCode::Set(const unsigned char* bytes, int length)
{
    // The length field holds 255 at most; a longer run is refused whole
    // rather than cut, since a cut code would name another character.
    if (!bytes || length <= 0 || length > cMaxLength) {
        Release();
        return;
    }
    // Take the new bytes before giving anything back: they may be our own.
    unsigned char staged[cInlineLength];
    unsigned char* block = nullptr;
    if (length > cInlineLength) {
        block = static_cast<unsigned char*>(GAllocator::GetInstance()->Alloc(static_cast<size_t>(length)));
        std::memcpy(block, bytes, static_cast<size_t>(length));
    } else {
        std::memcpy(staged, bytes, static_cast<size_t>(length));
    }
    // Release runs only after the copy and still sees the old length, so the old block is freed
    // with its own size before the new address or bytes are stored.
    Release();
    fLength = static_cast<uint8_t>(length);
    if (block)
        std::memcpy(fBytes, &block, sizeof block);
    else
        std::memcpy(fBytes, staged, static_cast<size_t>(length));
}

void GCharCode::Set(const GBuffer& bytes)
{
    Set(bytes.GetBytes(), bytes.GetLength());
}

void GCharCode::SetUnicode(const GBuffer& units)
{
    Set(units);
    // On a little-endian machine the unit 'A' arrives as 41 00 and is stored as 00 41.
    if (cMachineByteOrder != 1)
        SwapUnitBytes(Bytes(), fLength);
}

const unsigned char* GCharCode::Get() const
{
    return IsOnHeap() ? HeapBytes() : fBytes;
}

void GCharCode::Get(GBuffer& bytes) const
{
    bytes.Set(Get(), fLength);
}

void GCharCode::GetUnicode(GBuffer& units) const
{
    units.Set(Get(), fLength);
    if (cMachineByteOrder != 1 && fLength > 1)
        SwapUnitBytes(units.GetWritePtr(), fLength);
}

unsigned int GCharCode::GetValue() const
{
    if (fLength < 1 || fLength > 4)
        return 0;
    unsigned int value = 0;
    for (int i = 0; i < fLength; ++i)
        value = value << 8 | fBytes[i];
    return value;
}

GCharCode::operator unsigned char() const
{
    return fLength == 1 ? fBytes[0] : 0;
}

GCharCode::operator unsigned short() const
{
    return fLength == 1 || fLength == 2 ? static_cast<unsigned short>(GetValue()) : 0;
}

GCharCode::operator unsigned int() const
{
    return GetValue();
}

unsigned int GCharCode::operator-(const GCharCode& other) const
{
    return GetValue() - other.GetValue();
}

GCharCode& GCharCode::operator+=(unsigned int n)
{
    if (n == 0 || fLength == 0)
        return *this;
    // Up to four bytes, the sum goes through Set, which keeps only the low fLength bytes; FF FF
    // plus 1 becomes 00 00.
    if (fLength <= 4) {
        Set(GetValue() + n, fLength);
        return *this;
    }
    // One addition over the big-endian bytes, the carry running to the front.
    unsigned char* bytes = Bytes();
    uint64_t carry = n;
    for (int i = fLength - 1; i >= 0 && carry != 0; --i) {
        const uint64_t sum = bytes[i] + (carry & 0xFF);
        bytes[i] = static_cast<unsigned char>(sum);
        // Each step adds the low byte of the remaining addend and the previous byte's overflow:
        // for ... 01 FF plus 1, the sum is 0x100, the byte becomes 00 and the carry 1, and then 01
        // becomes 02.
        carry = (carry >> 8) + (sum >> 8);
    }
    return *this;
}

uint32_t GCharCode::GetHash() const
{
    if (fLength <= 4)
        return GetValue();
    GBuffer bytes;
    // Longer codes are wrapped in a GBuffer over their own bytes so that the buffer's byte hash
    // can be used.
    bytes.SetFromStatic(reinterpret_cast<const char*>(Get()), fLength, fLength);
    return bytes.GetHash();
}

namespace {

int Compare(const GCharCode& a, const GCharCode& b)
{
    // Length decides first, so the two-byte code 00 41 sorts after every one-byte code, FF
    // included.
    if (a.GetLength() != b.GetLength())
        return a.GetLength() < b.GetLength() ? -1 : 1;
    return a.GetLength() == 0 ? 0 : std::memcmp(a.Get(), b.Get(), static_cast<size_t>(a.GetLength()));
}

} // namespace

bool operator==(const GCharCode& a, const GCharCode& b)
{
    return Compare(a, b) == 0;
}

bool operator!=(const GCharCode& a, const GCharCode& b)
{
    return Compare(a, b) != 0;
}

bool operator<(const GCharCode& a, const GCharCode& b)
{
    return Compare(a, b) < 0;
}

bool operator<=(const GCharCode& a, const GCharCode& b)
{
    return Compare(a, b) <= 0;
}

bool operator>(const GCharCode& a, const GCharCode& b)
{
    return Compare(a, b) > 0;
}

bool operator>=(const GCharCode& a, const GCharCode& b)
{
    return Compare(a, b) >= 0;
}
