/*
 * An output stream that passes each byte of every write through GScrambleByte and hands the result
 * to its target stream, given either by reference or by a pointer that must not be null.
 */
#include "GEncryptOutStream.h"

#include "GBuffer.h"
#include "GException.h"
#include "GScramblerConstants.h"

namespace {

GOutStream* RequireTarget(GOutStream* target)
{
    // A null target throws here, before the stream is built.
    if (target == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return target;
}

} // namespace

GEncryptOutStream::GEncryptOutStream(GOutStream& target)
    : fTarget(&target, false)
{
}

GEncryptOutStream::GEncryptOutStream(GOutStream* target)
    : fTarget(RequireTarget(target), true)
{
}

GEncryptOutStream::~GEncryptOutStream() = default;

int GEncryptOutStream::Write(const GBuffer& data)
{
    // The scrambling works on a copy, so the caller's buffer stays as it was. The result is
    // whatever the target's Write returns.
    GBuffer scrambled(data.GetBytes(), data.GetLength());
    const int length = scrambled.GetLength();
    if (length > 0) {
        unsigned char* bytes = scrambled.GetWritePtr();
        for (int i = 0; i < length; ++i)
            bytes[i] = GScrambleByte(bytes[i]);
    }
    return fTarget->Write(scrambled);
}
