#include "GMemoryInStream.h"

#include "GBuffer.h"
#include "GException.h"

#include <algorithm>

namespace {

GBuffer* RequireBuffer(GBuffer* data)
{
    if (data == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return data;
}

// A private owned copy of the bytes. Copying a GBuffer would share bytes the
// caller's buffer merely borrows.
GSmartPtr<GBuffer> CopyOf(const GBuffer& data)
{
    GSmartPtr<GBuffer> copy(new GBuffer);
    copy->Set(data.GetBytes(), data.GetLength());
    return copy;
}

} // namespace

GMemoryInStream::GMemoryInStream(const GBuffer& data)
    : fBorrowedBuffer(&data)
    , fPosition(0)
    , fRollBackPosition(-1)
{
}

GMemoryInStream::GMemoryInStream(GBuffer* data)
    : fBorrowedBuffer(nullptr)
    , fSharedBuffer(RequireBuffer(data))
    , fPosition(0)
    , fRollBackPosition(-1)
{
}

GMemoryInStream::GMemoryInStream(const GMemoryInStream& other)
    : GBufferedInStream(other)
    , fBorrowedBuffer(nullptr)
    , fSharedBuffer(other.fBorrowedBuffer != nullptr ? CopyOf(*other.fBorrowedBuffer) : other.fSharedBuffer)
    , fPosition(other.fPosition)
    , fRollBackPosition(other.fRollBackPosition)
{
}

GMemoryInStream::~GMemoryInStream() = default;

GInStream* GMemoryInStream::CreateClone() const
{
    return new GMemoryInStream(*this);
}

int GMemoryInStream::Read(GBuffer& out, int n)
{
    const GBuffer& data = Data();
    const int count = std::min(n, data.GetLength() - fPosition);
    if (count < 1) {
        // Emptying a buffer that never held bytes would give it a block.
        if (out.GetLength() != 0)
            out.SetLength(0);
        return -1;
    }
    // `out` may be the very buffer read: the copy step allows that.
    out.Set(data.GetBytes() + fPosition, count);
    fPosition += count;
    return count;
}

long long GMemoryInStream::Skip(long long n)
{
    const long long count = std::min<long long>(n, GetLength() - fPosition);
    if (count <= 0)
        return 0;
    fPosition += static_cast<int32_t>(count);
    return count;
}

void GMemoryInStream::Reset()
{
    fPosition = 0;
    fRollBackPosition = -1;
}

int GMemoryInStream::Unread(int n)
{
    // A negative count would move forward, past the data.
    if (n <= 0)
        return 0;
    if (fPosition < n) {
        const int moved = fPosition;
        fPosition = 0;
        return moved;
    }
    fPosition -= n;
    return n;
}

void GMemoryInStream::SetRollBackPoint()
{
    fRollBackPosition = fPosition;
}

int GMemoryInStream::RollBack()
{
    int result = -1;
    if (fRollBackPosition != -1) {
        result = fPosition - fRollBackPosition;
        fPosition = fRollBackPosition;
    }
    fRollBackPosition = -1;
    return result;
}

int GMemoryInStream::GetLength() const
{
    return Data().GetLength();
}
