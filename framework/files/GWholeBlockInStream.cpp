/*
 * Wraps a borrowed stream and repeats its reads until a request of n bytes is full, the source
 * reports its end with a negative count, or more than 16 reads in a row bring nothing.
 */
#include "GWholeBlockInStream.h"

GWholeBlockInStream::GWholeBlockInStream(GInStream& source)
    : fSource(source)
{
}

GWholeBlockInStream::~GWholeBlockInStream() = default;

GInStream* GWholeBlockInStream::CreateClone() const
{
    return nullptr;
}

int GWholeBlockInStream::Read(GBuffer& out, int n)
{
    out.SetLength(0);
    int idle = 0;
    while (out.GetLength() < n) {
        // Asks only for what is still missing: n of 100 after 60 bytes asks for 40.
        const int got = fSource.Read(fPiece, n - out.GetLength());
        if (got < 0)
            break;
        // A source that keeps answering 0 would never end the loop.
        if (got == 0) {
            if (++idle > 16)
                break;
            continue;
        }
        idle = 0;
        out.AppendByteArray(fPiece.GetBytes(), fPiece.GetLength());
    }
    // Nothing read gives -1, so n of 0 also gives -1.
    return out.GetLength() > 0 ? out.GetLength() : -1;
}

void GWholeBlockInStream::Reset()
{
    fSource.Reset();
}
