// GMemoryOutStream: appends what is written to a GBuffer.
//
// Built from a reference, the stream appends to the caller's buffer; built
// from a pointer, it owns the buffer and deletes it with itself. Reset does
// not empty the target.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GOutStream.h"

class GMemoryOutStream : public GOutStream {
public:
    explicit GMemoryOutStream(GBuffer& target);
    // Takes ownership; throws a GException for a null pointer.
    explicit GMemoryOutStream(GBuffer* target);
    GMemoryOutStream(const GMemoryOutStream&) = delete;
    ~GMemoryOutStream() override;

    // Appends the bytes and returns their count.
    int Write(const GBuffer& data) override;

private:
    GAutoPtr<GBuffer> fTarget;
};
