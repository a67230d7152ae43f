/*
 * Implements GBuffer, a byte string whose bytes either sit in an owned allocator block or are
 * borrowed from a lender. fAllocation holds the block size, and cOwnedBit marks an owned block. An
 * owned block is always at least two bytes longer than the data, so the text can end in a zero
 * byte and a zero 16-bit unit. Borrowed bytes are never written: every write path first copies
 * them into an owned block (MakeOwned, GrownBlock, GrowForAppend, ReplaceByteArray). Blocks are
 * freed with the size recorded in fAllocation, as the allocator requires. Searches work in bytes
 * or in 16-bit units, and the number conversions read and write decimal text.
 */
#include "GBuffer.h"

#include "GCharCode.h"
#include "GCharacterClass.h"
#include "GException.h"
#include "GRealText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// The real-number texts (Set(double), SetWithPrecision, SetWithHighPrecision,
// GetReal) live in GBufferReal.cpp, the one file that includes Boost Spirit.

namespace {

// Stands in for the bytes of a buffer without data, so that pointers handed
// out are never null and always terminated (also as 16-bit units).
alignas(8) unsigned char sZeroBytes[8] = {};

unsigned char* AllocBlock(int64_t size)
{
    return static_cast<unsigned char*>(GAllocator::GetInstance()->Alloc(static_cast<size_t>(size)));
}

// An owned block grown to `size` bytes, its bytes kept; it may move.
unsigned char* ResizeBlock(unsigned char* block, int oldSize, int64_t size)
{
    return static_cast<unsigned char*>(
        GAllocator::GetInstance()->Resize(block, static_cast<size_t>(oldSize), static_cast<size_t>(size)));
}

void FreeBlock(void* p, int size)
{
    // The size must be the one the block was taken with; callers pass Size(), read from
    // fAllocation.
    GAllocator::GetInstance()->Free(p, static_cast<size_t>(size));
}

// Appends grow by a third over what is needed, with 8 bytes at least.
int64_t GrowSize(int64_t need)
{
    // For need 30 this gives 40; for need 4 the floor gives 8; the result never exceeds
    // 0x7FFFFFFF, so it fits an int.
    return std::min<int64_t>(std::max<int64_t>(need + need / 3, 8), 0x7FFFFFFF);
}

bool PointsInto(const void* p, const void* block, int size)
{
    auto a = reinterpret_cast<uintptr_t>(p);
    auto b = reinterpret_cast<uintptr_t>(block);
    // The range is half-open: a pointer equal to block + size lies outside it, and a null block
    // contains nothing.
    return block && a >= b && a < b + static_cast<uintptr_t>(size);
}

uint16_t LoadUnit(const unsigned char* p)
{
    uint16_t u;
    // memcpy loads a unit at any alignment, in the machine's byte order.
    std::memcpy(&u, p, 2);
    return u;
}

bool UnitInSet(uint16_t u, const unsigned short* set, int n)
{
    for (int i = 0; i < n; ++i)
        if (set[i] == u)
            return true;
    return false;
}

} // namespace

const GBuffer GBuffer::cEmptyBuffer;
const unsigned char GBuffer::cNoBytes[1] = {0};

// ---- Construction and assignment ----

GBuffer::GBuffer(const GBuffer& other)
    : GBuffer()
{
    *this = other;
}

GBuffer::GBuffer(GBuffer&& other) noexcept
    : fData(other.fData)
    , fLength(other.fLength)
    , fAllocation(other.fAllocation)
{
    // The source is left with no block and no length, so it no longer refers to the bytes now held
    // here.
    other.fData = nullptr;
    other.fLength = 0;
    other.fAllocation = 0;
}

GBuffer::GBuffer(const char* text)
    : GBuffer()
{
    *this = text;
}

GBuffer::GBuffer(const unsigned char* bytes, int length)
    : GBuffer()
{
    Set(bytes, length);
}

GBuffer::GBuffer(int value)
    : GBuffer()
{
    Set(value);
}

GBuffer::GBuffer(unsigned int value)
    : GBuffer()
{
    Set(value);
}

GBuffer::GBuffer(long long value)
    : GBuffer()
{
    char text[32];
    // 32 chars hold any 64-bit value with its sign and terminator.
    SetText(text, std::snprintf(text, sizeof text, "%lld", value));
}

GBuffer::GBuffer(unsigned long long value)
    : GBuffer()
{
    char text[32];
    SetText(text, std::snprintf(text, sizeof text, "%llu", value));
}

GBuffer::GBuffer(double value)
    : GBuffer()
{
    Set(value);
}

GBuffer::GBuffer(double value, const GBuffer& format)
    : GBuffer()
{
    Set(value, format);
}

void GBuffer::ReleaseBlock(unsigned char* block, int size) noexcept
{
    FreeBlock(block, size);
}

GBuffer& GBuffer::operator=(const GBuffer& other)
{
    if (this == &other)
        return *this;
    // An empty source empties this buffer but keeps its block for reuse.
    if (other.fLength <= 0 || !other.fData) {
        fLength = 0;
    } else if (other.IsOwned()) {
        // Owned bytes are copied, so each buffer frees only its own block.
        CopyByteArray(other.fData, other.fLength, other.Size());
    } else {
        // Borrowed bytes are shared without a copy, since neither buffer writes them; the lender's
        // storage must stay valid for both.
        FreeOwned();
        fData = other.fData;
        fLength = other.fLength;
        fAllocation = other.fAllocation;
    }
    return *this;
}

GBuffer& GBuffer::operator=(GBuffer&& other) noexcept
{
    if (this != &other) {
        FreeOwned();
        fData = other.fData;
        fLength = other.fLength;
        fAllocation = other.fAllocation;
        other.fData = nullptr;
        other.fLength = 0;
        other.fAllocation = 0;
    }
    return *this;
}

GBuffer& GBuffer::operator=(const char* text)
{
    if (!text) {
        fLength = 0;
        return *this;
    }
    const size_t n = std::strlen(text);
    if (n > size_t(cMaxLength))
        throw GMemoryException();
    CopyByteArray(reinterpret_cast<const unsigned char*>(text), static_cast<int>(n), static_cast<int>(n) + 1);
    return *this;
}

// ---- Storage ----

void GBuffer::FreeOwned() noexcept
{
    // fLength is left as it is; callers set it themselves.
    if (IsOwned())
        FreeBlock(fData, Size());
    fData = nullptr;
    fAllocation = 0;
}

void GBuffer::Set(const unsigned char* bytes, int length)
{
    CopyByteArray(bytes, length, length);
}

void GBuffer::SetText(const char* text, int length)
{
    CopyByteArray(reinterpret_cast<const unsigned char*>(text), length, length);
}

int GBuffer::CopyByteArray(const unsigned char* bytes, int length, int /*size*/)
{
    // Null or empty input empties the buffer and keeps its block.
    if (!bytes || length <= 0) {
        fLength = 0;
        return 0;
    }
    if (length > cMaxLength)
        throw GMemoryException();
    // Two extra bytes hold the zero terminators: 5 bytes need a block of 7.
    const int need = length + 2;
    // An owned block that is big enough is reused; memmove allows the source to overlap it, as
    // when GetSubBuffer writes into this same buffer.
    if (IsOwned() && Size() >= need) {
        std::memmove(fData, bytes, static_cast<size_t>(length));
    } else {
        // Copy before freeing: the source may be this buffer's own block.
        unsigned char* block = AllocBlock(need);
        std::memcpy(block, bytes, static_cast<size_t>(length));
        FreeOwned();
        fData = block;
        fAllocation = cOwnedBit | static_cast<uint32_t>(need);
    }
    fData[length] = 0;
    fData[length + 1] = 0;
    fLength = length;
    return length;
}

void GBuffer::Borrow(const void* bytes, int length, int size)
{
    FreeOwned();
    // Borrowed bytes are never written through (see MakeOwned).
    fData = static_cast<unsigned char*>(const_cast<void*>(bytes));
    fLength = length;
    // The size recorded is the lender's storage, kept without cOwnedBit.
    fAllocation = static_cast<uint32_t>(size) & cSizeMask;
}

void GBuffer::SetFromStatic(const char* text)
{
    if (!text) {
        fLength = 0;
        return;
    }
    const size_t n = std::strlen(text);
    // An empty string just empties the buffer.
    if (n == 0) {
        fLength = 0;
        return;
    }
    if (n > size_t(cMaxLength))
        throw GMemoryException();
    // Size n + 1 includes the string's terminator, so GetPtr can hand out the lender's bytes
    // uncopied: "abc" has length 3, size 4 and a zero at index 3.
    Borrow(text, static_cast<int>(n), static_cast<int>(n) + 1);
}

void GBuffer::SetFromStatic(const char* bytes, int length, int size)
{
    if (!bytes || length <= 0) {
        fLength = 0;
        return;
    }
    // A lender cannot declare less storage than the data it lends.
    Borrow(bytes, length, std::max(size, length));
}

void GBuffer::TakeByteArray(const unsigned char* bytes, int length, int size)
{
    // The bytes are borrowed, not copied: they must stay valid and unchanged while this buffer, or
    // any buffer sharing them through assignment, points at them.
    SetFromStatic(reinterpret_cast<const char*>(bytes), length, size);
}

void GBuffer::MakeOwned() const
{
    // GetPtr, a const method, calls this, so it changes fData and fAllocation on a const buffer.
    // The copy ends in two zero bytes, like every owned block.
    const int need = fLength + 2;
    unsigned char* block = AllocBlock(need);
    if (fLength > 0)
        std::memcpy(block, fData, static_cast<size_t>(fLength));
    block[fLength] = 0;
    block[fLength + 1] = 0;
    // Only called for borrowed bytes, which are not ours to free.
    fData = block;
    fAllocation = cOwnedBit | static_cast<uint32_t>(need);
}

const unsigned char* GBuffer::GetPtr() const
{
    // A buffer that never had data returns the shared zero bytes, never null.
    if (!fData)
        return sZeroBytes;
    if (!IsOwned()) {
        if (fLength <= 0)
            return sZeroBytes;
        // The byte after the data may be read only inside the lender's storage.
        if (Size() > fLength && fData[fLength] == 0)
            return fData;
        // Otherwise the lender's bytes are copied so that the returned pointer ends in zeros:
        // "abc" lent with size 3 is copied into a block of 5.
        MakeOwned();
        return fData;
    }
    // The terminators are written again on every call, so the pointer ends in a zero byte and a
    // zero unit even after edits that did not write them.
    fData[fLength] = 0;
    fData[fLength + 1] = 0;
    return fData;
}

unsigned char* GBuffer::GetWritePtr()
{
    if (!fData)
        return sZeroBytes;
    // Writes must never reach the lender's bytes, so borrowed data is copied first.
    if (!IsOwned())
        MakeOwned();
    fData[fLength] = 0;
    fData[fLength + 1] = 0;
    return fData;
}

int GBuffer::GetAllocatedLength() const
{
    // An owned block keeps two bytes for the terminators, so a 10-byte block reports 8; a borrowed
    // size is the lender's and is reported whole.
    return IsOwned() ? Size() - 2 : Size();
}

void GBuffer::Allocate(int n)
{
    if (n < 0)
        n = 0;
    // Room for n bytes plus the two terminators is enough. Otherwise the block grows, or borrowed
    // bytes are copied, and the first fLength bytes are kept.
    if (IsOwned() && int64_t(n) + 2 <= Size())
        return;
    const Block grown = GrownBlock(fData, fLength, fAllocation, n);
    fData = grown.data;
    fAllocation = grown.allocation;
}

GBuffer::Block GBuffer::GrownBlock(unsigned char* data, int32_t length, uint32_t allocation, int n)
{
    // Borrowed bytes are copied even when the lender declared room: what
    // follows an Allocate writes, and the lender's bytes must never change.
    const int keep = std::max(n, static_cast<int>(length));
    if (keep > cMaxLength)
        throw GMemoryException();
    // The block is never below 8 bytes: n = 3 with length 5 keeps 5 bytes and takes 8; n = 20
    // takes 22.
    const int size = std::max(keep + 2, 8);
    if ((allocation & cOwnedBit) != 0) {
        // Large blocks grow in place where the system can.
        return {ResizeBlock(data, static_cast<int>(allocation & cSizeMask), size),
                cOwnedBit | static_cast<uint32_t>(size)};
    }
    // The lender's bytes are copied, and its storage is left alone.
    unsigned char* block = AllocBlock(size);
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    return {block, cOwnedBit | static_cast<uint32_t>(size)};
}

void GBuffer::SetLength(int n)
{
    if (n < 0)
        n = 0;
    // Shortening borrowed data only moves the length, so the lender's bytes need no copy.
    if (!IsOwned() && fData && n <= fLength) {
        fLength = n;
        return;
    }
    // Growing, or any owned buffer, goes through Allocate; this method writes none of the bytes
    // past the old length.
    Allocate(n);
    fLength = n;
}

void GBuffer::Swap(GBuffer& other) noexcept
{
    std::swap(fData, other.fData);
    std::swap(fLength, other.fLength);
    std::swap(fAllocation, other.fAllocation);
}

// ---- Appending and editing ----

void GBuffer::AppendLongRun(const unsigned char* bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    if (!HasRoomFor(length)) {
        // The bytes may lie in the block, which may move as it grows.
        const bool inside = IsOwned() && PointsInto(bytes, fData, Size());
        // Appending a buffer to itself passes its own fData: the offset, here 0, is carried over
        // to the moved block.
        const size_t offset = inside ? static_cast<size_t>(bytes - fData) : 0;
        GrowForAppend(length);
        if (inside)
            bytes = fData + offset;
    }
    std::memmove(fData + fLength, bytes, static_cast<size_t>(length));
    fLength += length;
    fData[fLength] = 0;
    fData[fLength + 1] = 0;
}

void GBuffer::GrowForAppend(int n)
{
    // With 10 bytes plus 5 the new length is 15, and GrowSize(17) gives a block of 22, which
    // leaves room for later appends.
    const int64_t newLength = int64_t(fLength) + n;
    if (newLength > cMaxLength)
        throw GMemoryException();
    // The size an append of n bytes would take.
    const int64_t size = GrowSize(newLength + 2);
    // An owned block is resized with its bytes kept; borrowed data is copied into a new block, and
    // the lender's bytes are left alone.
    if (IsOwned()) {
        fData = ResizeBlock(fData, Size(), size);
        fAllocation = cOwnedBit | static_cast<uint32_t>(size);
        return;
    }
    unsigned char* block = AllocBlock(size);
    if (fLength > 0)
        std::memcpy(block, fData, static_cast<size_t>(fLength));
    // On borrowed data FreeOwned frees nothing; it only clears the fields before the new block is
    // stored.
    FreeOwned();
    fData = block;
    fAllocation = cOwnedBit | static_cast<uint32_t>(size);
}

GBuffer& GBuffer::operator+=(const char* text)
{
    if (text) {
        const size_t n = std::strlen(text);
        if (n > size_t(cMaxLength))
            throw GMemoryException();
        AppendByteArray(reinterpret_cast<const unsigned char*>(text), static_cast<int>(n));
    }
    return *this;
}

GBuffer::Block GBuffer::GrowForByte(unsigned char* data, int32_t length, uint32_t allocation)
{
    // The block grows by about a third for a single byte: length 9 asks for 9 + 10 / 3 + 1 = 13
    // bytes, a block of 15. The block is returned rather than stored, and the caller sets fData
    // and fAllocation.
    if (int64_t(length) + 1 > cMaxLength)
        throw GMemoryException();
    return GrownBlock(data, length, allocation,
                      static_cast<int>(std::min<int64_t>(length + (int64_t(length) + 1) / 3 + 1, cMaxLength)));
}

GBuffer& GBuffer::operator+=(unsigned short unit)
{
    // The block needs room for the unit and two terminator bytes: length 6 needs a block of 10.
    if (!IsOwned() || int64_t(fLength) + 4 > Size()) {
        if (int64_t(fLength) + 2 > cMaxLength)
            throw GMemoryException();
        // Length 6 asks Allocate for 6 + 8 / 3 + 2 = 10 bytes, a block of 12.
        Allocate(static_cast<int>(std::min<int64_t>(fLength + (int64_t(fLength) + 2) / 3 + 2, cMaxLength)));
    }
    // memcpy stores the unit at any alignment, in the machine's byte order.
    std::memcpy(fData + fLength, &unit, 2);
    fLength += 2;
    return *this;
}

GBuffer& GBuffer::operator+=(const GCharCode& code)
{
    AppendByteArray(code.Get(), code.GetLength());
    return *this;
}

GBuffer operator+(const GBuffer& a, const GBuffer& b)
{
    // a is copied as operator= does it (borrowed bytes are shared), and b is appended to the copy.
    GBuffer result(a);
    result += b;
    return result;
}

void GBuffer::ReplaceByteArray(int start, int count, const unsigned char* bytes, int length)
{
    // Out-of-range arguments are clamped: start 10 on a 6-byte buffer becomes 6 with count 0,
    // which is an append.
    start = std::clamp(start, 0, fLength);
    count = std::clamp(count, 0, fLength - start);
    if (!bytes || length < 0)
        length = 0;
    // Removing nothing and inserting nothing leaves the buffer untouched, even a borrowed one.
    if (count == 0 && length == 0)
        return;
    // Bytes from this buffer's own block would move under the edit.
    GBuffer copy;
    if (length > 0 && IsOwned() && PointsInto(bytes, fData, Size())) {
        // The copy lives until the method returns, so it outlasts the edit.
        copy.Set(bytes, length);
        bytes = copy.fData;
    }
    const int64_t newLength = int64_t(fLength) - count + length;
    if (newLength > cMaxLength)
        throw GMemoryException();
    const int64_t need = newLength + 2;
    const int tail = fLength - start - count;
    // The edit is done in place when the owned block fits. With length 10, replacing 3 bytes at 2
    // by 5 bytes moves the 5-byte tail from 5 to 7, giving length 12 in a block of at least 14.
    if (IsOwned() && Size() >= need) {
        std::memmove(fData + start + length, fData + start + count, static_cast<size_t>(tail));
        if (length > 0)
            std::memcpy(fData + start, bytes, static_cast<size_t>(length));
    } else {
        // Otherwise the prefix, the new bytes and the tail go into a new block sized by GrowSize;
        // borrowed bytes are only read.
        const int64_t size = GrowSize(need);
        unsigned char* block = AllocBlock(size);
        if (start > 0)
            std::memcpy(block, fData, static_cast<size_t>(start));
        if (length > 0)
            std::memcpy(block + start, bytes, static_cast<size_t>(length));
        if (tail > 0)
            std::memcpy(block + start + length, fData + start + count, static_cast<size_t>(tail));
        FreeOwned();
        fData = block;
        fAllocation = cOwnedBit | static_cast<uint32_t>(size);
    }
    fLength = static_cast<int>(newLength);
    fData[fLength] = 0;
    fData[fLength + 1] = 0;
}

void GBuffer::Replace(int start, int count, const GBuffer& bytes)
{
    // If these are this buffer's own bytes, the copy in ReplaceByteArray handles it.
    ReplaceByteArray(start, count, bytes.fData, bytes.fLength);
}

void GBuffer::Remove(int start, int count)
{
    ReplaceByteArray(start, count, nullptr, 0);
}

GBuffer GBuffer::GetSubBuffer(int start, int count) const
{
    GBuffer result;
    GetSubBuffer(result, start, count);
    return result;
}

void GBuffer::GetSubBuffer(GBuffer& result, int start, int count) const
{
    if (start < 0)
        start = 0;
    if (start >= fLength) {
        result.fLength = 0;
        return;
    }
    // A negative or too large count takes the rest: start 2 with count -1 on 6 bytes takes 4.
    if (count < 0 || count > fLength - start)
        count = fLength - start;
    // The result always gets its own copy, even when this buffer borrows. The result may be this
    // buffer itself, since CopyByteArray either moves bytes within the block or copies them before
    // freeing.
    result.CopyByteArray(fData + start, count, count);
}

// ---- Searching ----

int GBuffer::FindFirstOccurrence(unsigned char byte, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= fLength)
        return -1;
    const void* p = std::memchr(fData + start, byte, static_cast<size_t>(fLength - start));
    return p ? static_cast<int>(static_cast<const unsigned char*>(p) - fData) : -1;
}

int GBuffer::FindFirstOccurrence(unsigned short unit, int start) const
{
    // Positions count 16-bit units, not bytes; an odd last byte is never looked at.
    const int units = fLength / 2;
    for (int i = std::max(start, 0); i < units; ++i)
        if (LoadUnit(fData + 2 * i) == unit)
            return i;
    return -1;
}

int GBuffer::FindFirstOccurrence(const unsigned char* set, int n, int start) const
{
    if (!set || n < 1)
        return -1;
    // A 256-entry table makes each byte test a single lookup.
    bool inSet[256] = {};
    for (int i = 0; i < n; ++i)
        inSet[set[i]] = true;
    for (int i = std::max(start, 0); i < fLength; ++i)
        if (inSet[fData[i]])
            return i;
    return -1;
}

int GBuffer::FindFirstOccurrence(const unsigned short* set, int n, int start) const
{
    if (!set || n < 1)
        return -1;
    const int units = fLength / 2;
    for (int i = std::max(start, 0); i < units; ++i)
        if (UnitInSet(LoadUnit(fData + 2 * i), set, n))
            return i;
    return -1;
}

int GBuffer::FindFirstNonOccurrence(const unsigned char* set, int n, int start) const
{
    start = std::max(start, 0);
    if (start >= fLength)
        return -1;
    // An empty set excludes nothing, so the start itself is the answer.
    if (!set || n < 1)
        return start;
    bool inSet[256] = {};
    for (int i = 0; i < n; ++i)
        inSet[set[i]] = true;
    for (int i = start; i < fLength; ++i)
        if (!inSet[fData[i]])
            return i;
    return -1;
}

int GBuffer::FindFirstNonOccurrence(const unsigned short* set, int n, int start) const
{
    start = std::max(start, 0);
    const int units = fLength / 2;
    if (start >= units)
        return -1;
    if (!set || n < 1)
        return start;
    for (int i = start; i < units; ++i)
        if (!UnitInSet(LoadUnit(fData + 2 * i), set, n))
            return i;
    return -1;
}

int GBuffer::FindLastOccurrence(unsigned char byte, int end) const
{
    // end is inclusive and clamped to the last byte; a negative end finds nothing.
    for (int i = std::min(end, fLength - 1); i >= 0; --i)
        if (fData[i] == byte)
            return i;
    return -1;
}

int GBuffer::FindLastOccurrence(unsigned short unit, int end) const
{
    for (int i = std::min(end, fLength / 2 - 1); i >= 0; --i)
        if (LoadUnit(fData + 2 * i) == unit)
            return i;
    return -1;
}

int GBuffer::FindSubBuffer(const GBuffer& what, int start, bool units) const
{
    const int unitSize = units ? 2 : 1;
    const int whatCount = what.fLength / unitSize;
    // An empty needle matches at 0, whatever start is.
    if (whatCount <= 0)
        return 0;
    const int count = fLength / unitSize;
    if (count <= 0)
        return -1;
    start = std::max(start, 0);
    // Too little is left to search: 5 bytes, a 2-byte needle and start 4 give 4 > 3, so -1.
    if (start > count - whatCount)
        return -1;
    if (!units) {
        // memmem is a C library extension that searches raw bytes.
        const void* p = memmem(fData + start, static_cast<size_t>(fLength - start), what.fData,
            static_cast<size_t>(what.fLength));
        return p ? static_cast<int>(static_cast<const unsigned char*>(p) - fData) : -1;
    }
    const size_t whatBytes = size_t(whatCount) * 2;
    // In unit mode the result is a unit index, and the first unit is compared before the whole
    // needle.
    const uint16_t first = LoadUnit(what.fData);
    for (int i = start; i <= count - whatCount; ++i)
        if (LoadUnit(fData + 2 * i) == first && std::memcmp(fData + 2 * i, what.fData, whatBytes) == 0)
            return i;
    return -1;
}

bool GBuffer::FindAndReplace(int start, const GBuffer& what, const GBuffer& with)
{
    // Nothing to look for: replacing "every occurrence" of it would never end.
    if (what.fLength <= 0)
        return false;
    // The search begins at start, but the bytes before it are kept as they are.
    int found = FindSubBuffer(what, start, false);
    if (found < 0)
        return false;
    // One pass into a new buffer; what and with may be this buffer itself.
    GBuffer result;
    int done = 0;
    // Matches do not overlap: in "aaa", "aa" is found at 0 and the search resumes at 2, finding
    // nothing more. Replacing "X" by "YY" in "aXbXc" gives "aYYbYYc".
    while (found >= 0) {
        result.AppendByteArray(fData + done, found - done);
        result.AppendByteArray(with.fData, with.fLength);
        done = found + what.fLength;
        found = FindSubBuffer(what, done, false);
    }
    result.AppendByteArray(fData + done, fLength - done);
    // An empty result only sets the length to zero, so this buffer keeps its block.
    if (result.fLength == 0)
        fLength = 0;
    else
        Swap(result);
    return true;
}

bool GBuffer::FindAndReplace(int start, unsigned char from, unsigned char to)
{
    int found = FindFirstOccurrence(from, start);
    if (found < 0)
        return false;
    // GetWritePtr copies borrowed bytes first, so the lender's bytes never change.
    unsigned char* p = GetWritePtr();
    for (int i = found; i < fLength; ++i)
        if (p[i] == from)
            p[i] = to;
    return true;
}

// ---- Comparison and hashing ----

int GBuffer::Compare(const GBuffer& a, const GBuffer& b)
{
    const int n = std::min(a.fLength, b.fLength);
    if (n > 0) {
        // memcmp orders by unsigned byte values; on a tie the shorter buffer comes first, so "ab"
        // < "abc".
        if (int r = std::memcmp(a.fData, b.fData, static_cast<size_t>(n)))
            return r;
    }
    return a.fLength < b.fLength ? -1 : (a.fLength > b.fLength ? 1 : 0);
}

bool operator==(const GBuffer& a, const GBuffer& b)
{
    // The length test skips the byte comparison when the lengths differ.
    return a.fLength == b.fLength && GBuffer::Compare(a, b) == 0;
}

bool operator!=(const GBuffer& a, const GBuffer& b)
{
    return !(a == b);
}

bool operator<(const GBuffer& a, const GBuffer& b)
{
    return GBuffer::Compare(a, b) < 0;
}

bool operator>(const GBuffer& a, const GBuffer& b)
{
    return GBuffer::Compare(a, b) > 0;
}

bool operator<=(const GBuffer& a, const GBuffer& b)
{
    return GBuffer::Compare(a, b) <= 0;
}

bool operator>=(const GBuffer& a, const GBuffer& b)
{
    return GBuffer::Compare(a, b) >= 0;
}

uint32_t GBuffer::GetHash() const
{
    constexpr uint32_t m = 0x5bd1e995;
    constexpr int r = 24;
    const unsigned char* p = fData;
    int n = fLength > 0 ? fLength : 0;
    // The length seeds the hash, so it is mixed in before any byte.
    uint32_t h = static_cast<uint32_t>(n);
    for (; n >= 4; n -= 4, p += 4) {
        // Words are read little-endian byte by byte, so the hash is the same on every machine and
        // at any alignment.
        uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    }
    // The last one to three bytes are mixed in without forming a full word.
    switch (n) {
    case 3:
        h ^= uint32_t(p[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(p[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= uint32_t(p[0]);
        h *= m;
    }
    // The final shifts and multiply spread the last bits over the whole value.
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// ---- Numbers to text ----

void GBuffer::Set(int value)
{
    // 16 chars hold any 32-bit int with its sign and terminator.
    char text[16];
    SetText(text, std::snprintf(text, sizeof text, "%d", value));
}

void GBuffer::Set(unsigned int value)
{
    char text[16];
    SetText(text, std::snprintf(text, sizeof text, "%u", value));
}

void GBuffer::Set(int value, int digits)
{
    char text[272];
    // The precision is the least number of digits, padded with zeros: Set(7, 3) gives "007". It is
    // capped at 255 so the sign, digits and terminator fit in 272 chars; a negative count means no
    // minimum.
    SetText(text, std::snprintf(text, sizeof text, "%.*d", std::min(digits, 255), value));
}

void GBuffer::Set(double value, const GBuffer& format)
{
    // Copy the format first: it may be this buffer.
    char f[256];
    const int n = format.GetLength();
    // An empty format, or one of 256 bytes or more, gives an empty buffer.
    if (n <= 0 || n >= int(sizeof f)) {
        fLength = 0;
        return;
    }
    std::memcpy(f, format.fData, static_cast<size_t>(n));
    f[n] = 0;
    std::string text;
    // A format with a zero byte inside it is rejected, and so is one GRealText cannot use.
    if (std::strlen(f) != size_t(n) || !GRealText::Format(f, value, text) || text.empty()) {
        fLength = 0;
        return;
    }
    size_t length = text.size();
    // Trailing zeros are cut only after a decimal point: "1.500" becomes "1.5", "2.000" becomes
    // "2", and "100" stays as it is.
    if (text.find('.') != std::string::npos) {
        while (length > 0 && text[length - 1] == '0')
            --length;
        if (length > 0 && text[length - 1] == '.')
            --length;
    }
    Set(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(length));
}

// ---- Text to numbers ----

int32_t GBuffer::GetInt32() const
{
    // The C library's atol has no defined result on overflow; this reads the
    // same texts and saturates at the 64-bit limits before cutting to 32 bits.
    const unsigned char* p = fData;
    const unsigned char* end = fData + std::max(fLength, 0);
    // Skips the space and tab through carriage return, the same set isspace accepts in the C
    // locale.
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // The limit lets a negative text reach -2^63 and a positive one 2^63 - 1 before the cut to 32
    // bits.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = *p - '0';
        // The value saturates: once a digit would pass the limit, it stays at the limit for the
        // rest of the digits.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    const uint64_t bits = negative ? 0 - value : value;
    // Only the low 32 bits are kept: "4294967297" gives 1, and "-1" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

int64_t GBuffer::GetInt64() const
{
    const unsigned char* p = fData;
    const unsigned char* end = fData + std::max(fLength, 0);
    // Whitespace here is whatever GCharacterClass::IsWhiteSpace accepts.
    while (p < end && GCharacterClass::IsWhiteSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    uint64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + unsigned(*p - '0');
    // Negating in unsigned arithmetic avoids signed overflow, so "-9223372036854775808" gives
    // INT64_MIN.
    return static_cast<int64_t>(negative ? 0 - value : value);
}

uint32_t GBuffer::GetUInt32() const
{
    // The 64-bit value is cut to its low 32 bits: "-1" gives 4294967295.
    return static_cast<uint32_t>(GetInt64());
}
