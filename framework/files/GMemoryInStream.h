// GMemoryInStream: reads the bytes of a GBuffer as a stream.
//
// Built from a reference, the stream reads the caller's buffer in place; the
// caller keeps it alive and unchanged while the stream is in use. Built from
// a pointer, the stream owns the buffer and shares it with its clones; the
// last of them deletes it. The share count is a plain integer, so a stream
// and its clones stay on one thread.
#pragma once

#include "GBuffer.h"
#include "GBufferedInStream.h"
#include "GSmartPtr.h"

#include <cstdint>

class GMemoryInStream : public GBufferedInStream {
public:
    explicit GMemoryInStream(const GBuffer& data);
    // Takes ownership; throws a GException for a null pointer.
    explicit GMemoryInStream(GBuffer* data);
    // Shares an owned buffer; a borrowed one is copied, so that the clone
    // does not depend on the caller's buffer.
    GMemoryInStream(const GMemoryInStream& other);
    ~GMemoryInStream() override;

    GInStream* CreateClone() const override;
    int Read(GBuffer& out, int n) override;
    long long Skip(long long n) override;
    void Reset() override;
    // Unread leaves the roll-back point alone: after unreading past it, a
    // RollBack moves forward to it and returns a negative count.
    int Unread(int n) override;
    void SetRollBackPoint() override;
    int RollBack() override;

    int GetLength() const;

private:
    const GBuffer& Data() const { return fBorrowedBuffer != nullptr ? *fBorrowedBuffer : *fSharedBuffer; }

    // Exactly one of the two is set.
    const GBuffer* fBorrowedBuffer;
    GSmartPtr<GBuffer> fSharedBuffer;
    int32_t fPosition;
    int32_t fRollBackPosition;
};
