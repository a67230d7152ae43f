// GStreamSupport: operations over whole streams.
#pragma once

class GBuffer;
class GInStream;

class GStreamSupport {
public:
    // Size of the pieces whole streams are read in.
    static constexpr int cChunkSize = 102400;

    // Resets the stream, appends all of its bytes to `out` (which is not
    // emptied first) and resets it again; returns the count appended.
    static int GetContent(GInStream& stream, GBuffer& out);
};
