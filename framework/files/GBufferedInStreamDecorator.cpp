#include "GBufferedInStreamDecorator.h"

#include "GException.h"

#include <algorithm>

namespace {

GInStream* RequireSource(GInStream* source)
{
    // A decorator must never hold a null source.
    if (source == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return source;
}

GInStream* CloneSourceOrThrow(const GInStream& source)
{
    return RequireSource(source.CreateClone());
}

// A block size below 1 would ask the source for nothing and make every
// stream look empty.
int32_t ValidBlockSize(int blockSize)
{
    return std::max(blockSize, 1);
}

} // namespace

GBufferedInStreamDecorator::GBufferedInStreamDecorator(GInStream& source, int blockSize)
    : fBlockSize(ValidBlockSize(blockSize))
    , fSource(&source, false)
    , fInPreviousBlock(false)
    , fReadPosition(nullptr)
    , fBlockStart(nullptr)
    , fBlockEnd(nullptr)
    , fRollBackCount(-1)
{
}

GBufferedInStreamDecorator::GBufferedInStreamDecorator(GInStream* source, int blockSize)
    : fBlockSize(ValidBlockSize(blockSize))
    , fSource(RequireSource(source), true)
    , fInPreviousBlock(false)
    , fReadPosition(nullptr)
    , fBlockStart(nullptr)
    , fBlockEnd(nullptr)
    , fRollBackCount(-1)
{
}

GBufferedInStreamDecorator::GBufferedInStreamDecorator(const GBufferedInStreamDecorator& other)
    : GBufferedInStreamDecorator(other, CloneSourceOrThrow(*other.fSource))
{
}

GBufferedInStreamDecorator::GBufferedInStreamDecorator(
    const GBufferedInStreamDecorator& other, GInStream* sourceClone)
    : GBufferedInStream(other)
    , fBlockSize(other.fBlockSize)
    // Taken over first, so that the clone goes again if a block copy fails.
    , fSource(sourceClone, true)
    , fCurrentBlock(other.fCurrentBlock)
    , fPreviousBlock(other.fPreviousBlock)
    , fFillBlock(other.fFillBlock)
    , fInPreviousBlock(other.fInPreviousBlock)
    , fReadPosition(nullptr)
    , fBlockStart(nullptr)
    , fBlockEnd(nullptr)
    , fRollBackCount(other.fRollBackCount)
{
    if (other.fReadPosition != nullptr) {
        fBlockStart = fCurrentBlock.GetBytes();
        fBlockEnd = fBlockStart + fCurrentBlock.GetLength();
        fReadPosition = fBlockStart + (other.fReadPosition - other.fBlockStart);
    }
}

GBufferedInStreamDecorator::~GBufferedInStreamDecorator() = default;

GInStream* GBufferedInStreamDecorator::CreateClone() const
{
    GInStream* sourceClone = fSource->CreateClone();
    if (sourceClone == nullptr)
        return nullptr;
    return new GBufferedInStreamDecorator(*this, sourceClone);
}

bool GBufferedInStreamDecorator::SwapAndFillBuffer()
{
    if (fInPreviousBlock) {
        // The newer block was read before: it becomes current again.
        fInPreviousBlock = false;
        fCurrentBlock.Swap(fPreviousBlock);
    } else {
        if (fSource->Read(fFillBlock, fBlockSize) <= 0)
            return false;
        fPreviousBlock.Swap(fCurrentBlock);
        fCurrentBlock.Swap(fFillBlock);
        // The oldest storage is reused for the next fill.
        fFillBlock.SetLength(0);
    }
    fBlockStart = fCurrentBlock.GetBytes();
    fBlockEnd = fBlockStart + fCurrentBlock.GetLength();
    fReadPosition = fBlockStart;
    return true;
}

void GBufferedInStreamDecorator::ReadFromCache(GBuffer& out, int& n)
{
    const int take = static_cast<int>(std::min<std::ptrdiff_t>(n, fBlockEnd - fReadPosition));
    if (take <= 0)
        return;
    out.AppendByteArray(fReadPosition, take);
    fReadPosition += take;
    n -= take;
}

int GBufferedInStreamDecorator::RegisterRollbackChars(int n)
{
    if (fRollBackCount != -1)
        fRollBackCount += n;
    return fRollBackCount;
}

int GBufferedInStreamDecorator::Read(GBuffer& out, int n)
{
    out.SetLength(0);
    int count = 0;
    if (n >= 1) {
        // One reservation for the whole request.
        out.Allocate(n);
        int wanted = n;
        if (fReadPosition != nullptr)
            ReadFromCache(out, wanted);
        while (wanted > 0 && SwapAndFillBuffer())
            ReadFromCache(out, wanted);
        count = n - wanted;
    }
    RegisterRollbackChars(count);
    return count == 0 ? -1 : count;
}

int GBufferedInStreamDecorator::Unread(int n)
{
    // A negative count would step into the previous block without moving
    // back, and the bytes read in the current block would come again.
    if (n <= 0)
        return 0;
    int result = static_cast<int>(std::min<std::ptrdiff_t>(n, fReadPosition - fBlockStart));
    if (result >= 1)
        fReadPosition -= result;
    else
        result = 0;
    if (result < n && !fInPreviousBlock) {
        fCurrentBlock.Swap(fPreviousBlock);
        fBlockStart = fCurrentBlock.GetBytes();
        fBlockEnd = fBlockStart + fCurrentBlock.GetLength();
        fReadPosition = fBlockEnd;
        fInPreviousBlock = true;
        const int more = std::min(n - result, fCurrentBlock.GetLength());
        if (more >= 1) {
            fReadPosition -= more;
            result += more;
        }
    }
    if (fRollBackCount != -1) {
        fRollBackCount -= result;
        // Moved back past the point: it is lost.
        if (fRollBackCount < 0)
            fRollBackCount = -1;
    }
    return result;
}

void GBufferedInStreamDecorator::SetRollBackPoint()
{
    fRollBackCount = 0;
}

int GBufferedInStreamDecorator::RollBack()
{
    int result = fRollBackCount;
    if (result > 0)
        result = Unread(result);
    fRollBackCount = -1;
    return result;
}

void GBufferedInStreamDecorator::Reset()
{
    fSource->Reset();
    fCurrentBlock.SetLength(0);
    fPreviousBlock.SetLength(0);
    fInPreviousBlock = false;
    fReadPosition = nullptr;
    fBlockStart = nullptr;
    fBlockEnd = nullptr;
    fRollBackCount = -1;
}
