#include "GDecryptInStream.h"

#include "GBuffer.h"
#include "GException.h"
#include "GScramblerConstants.h"

#include <algorithm>

namespace {

GInStream* RequireSource(GInStream* source)
{
    if (source == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return source;
}

} // namespace

GDecryptInStream::GDecryptInStream(GInStream& source)
    : fSource(&source, false)
{
}

GDecryptInStream::GDecryptInStream(GInStream* source)
    : fSource(RequireSource(source), true)
{
}

GDecryptInStream::~GDecryptInStream() = default;

GInStream* GDecryptInStream::CreateClone() const
{
    return nullptr;
}

int GDecryptInStream::Read(GBuffer& out, int n)
{
    const int result = fSource->Read(out, n);
    const int length = std::min(result, out.GetLength());
    if (length > 0) {
        // Borrowed bytes are made owned first: the lender's bytes never change.
        unsigned char* bytes = out.GetWritePtr();
        for (int i = 0; i < length; ++i)
            bytes[i] = GUnscrambleByte(bytes[i]);
    }
    return result;
}

void GDecryptInStream::Reset()
{
}
