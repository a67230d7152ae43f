#include "GMemoryOutStream.h"

#include "GException.h"

namespace {

GBuffer* RequireBuffer(GBuffer* target)
{
    if (target == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return target;
}

} // namespace

GMemoryOutStream::GMemoryOutStream(GBuffer& target)
    : fTarget(&target, false)
{
}

GMemoryOutStream::GMemoryOutStream(GBuffer* target)
    : fTarget(RequireBuffer(target), true)
{
}

GMemoryOutStream::~GMemoryOutStream() = default;

int GMemoryOutStream::Write(const GBuffer& data)
{
    // `data` may be the target itself: its length is taken before it grows.
    const int length = data.GetLength();
    *fTarget += data;
    return length;
}
