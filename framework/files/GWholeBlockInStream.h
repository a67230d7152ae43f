// GWholeBlockInStream: hands out whole requests of another stream.
//
// A source may deliver fewer bytes than asked before its end (a pipe, a
// network file). The text readers step back over what they read, and their
// block decorator can only go back as far as its blocks reach, so blocks cut
// short by the source would make them fail. This stream reads on until the
// request is full or the source has ended.
#pragma once

#include "GBuffer.h"
#include "GInStream.h"

class GWholeBlockInStream : public GInStream {
public:
    // Borrows the source.
    explicit GWholeBlockInStream(GInStream& source);
    ~GWholeBlockInStream() override;

    // Null: the source is borrowed.
    GInStream* CreateClone() const override;
    int Read(GBuffer& out, int n) override;
    void Reset() override;

private:
    GInStream& fSource;
    GBuffer fPiece;
};
