// GEncryptOutStream: scrambles every byte written and passes it on.
//
// The scrambling only hides short strings from casual reading (see
// GScramblerConstants.h); it is no protection. Skip, Reset and Flush do
// nothing and do not reach the target.
#pragma once

#include "GAutoPtr.h"
#include "GOutStream.h"

class GEncryptOutStream : public GOutStream {
public:
    explicit GEncryptOutStream(GOutStream& target);
    // Owns the target; throws a GException for a null pointer.
    explicit GEncryptOutStream(GOutStream* target);
    GEncryptOutStream(const GEncryptOutStream&) = delete;
    ~GEncryptOutStream() override;

    // Writes a scrambled copy (the caller's buffer is not changed) and
    // returns the target's result.
    int Write(const GBuffer& data) override;

private:
    GAutoPtr<GOutStream> fTarget;
};
