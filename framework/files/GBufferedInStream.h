// GBufferedInStream: an input stream that can step back over bytes it has
// already handed out, as the text readers need to look ahead.
#pragma once

#include "GInStream.h"

class GBufferedInStream : public GInStream {
public:
    // Moves the read position back by up to n bytes already read; returns
    // how many it moved.
    virtual int Unread(int n) = 0;
    // Remembers the current position for RollBack.
    virtual void SetRollBackPoint() = 0;
    // Returns to the remembered position and forgets it; returns the number
    // of bytes moved back, or -1 when no point was set.
    virtual int RollBack() = 0;

protected:
    GBufferedInStream() = default;
    GBufferedInStream(const GBufferedInStream&) = default;
};
