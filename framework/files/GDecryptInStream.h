// GDecryptInStream: undoes the byte scrambling of GEncryptOutStream on the
// bytes read from its source.
//
// It cannot be cloned (CreateClone returns null), and Reset does nothing:
// the source is not reset.
#pragma once

#include "GAutoPtr.h"
#include "GInStream.h"

class GDecryptInStream : public GInStream {
public:
    explicit GDecryptInStream(GInStream& source);
    // Owns the source; throws a GException for a null pointer.
    explicit GDecryptInStream(GInStream* source);
    GDecryptInStream(const GDecryptInStream&) = delete;
    ~GDecryptInStream() override;

    GInStream* CreateClone() const override;
    // Returns the source's result unchanged.
    int Read(GBuffer& out, int n) override;
    void Reset() override;

private:
    GAutoPtr<GInStream> fSource;
};
