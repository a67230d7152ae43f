// GStreamSupport: operations over whole streams, and telling the kind of
// data a stream holds from its first bytes.
#pragma once

#include "GTypeEnums.h"

class GBuffer;
class GInStream;
class GOutStream;
class GString;

class GStreamSupport {
public:
    GStreamSupport() = delete;

    // Size of the pieces whole streams are read in.
    static constexpr int cChunkSize = 102400;
    // Detection looks at no more than this many bytes from the start.
    static constexpr int cHeadSize = 4096;

    // The number of bytes from the stream's position to its end; the stream
    // is reset to its start afterwards.
    static long long GetStreamLength(GInStream& stream);

    // Resets the stream, appends all of its bytes to `out` (which is not
    // emptied first) and resets it again; returns the count appended.
    static int GetContent(GInStream& stream, GBuffer& out);

    // Copies from the input's position to its end; returns the count the
    // output took. Neither stream is reset.
    static long long CopyStream(GInStream& in, GOutStream& out);

    // Whether both streams hold the same bytes from their positions on,
    // however each hands them out.
    static bool StreamsAreEqual(GInStream& a, GInStream& b);

    // Detection works on a clone from the start of the data, so the caller's
    // stream keeps its position. A stream that cannot be cloned is not
    // recognised.
    // Whether the data has the signature of the kind; false for
    // cNotImplemented, cEmpty and values outside the kinds.
    static bool StreamIsOfType(GInStream& stream, GTypeEnums::Types type);
    // The first kind whose signature the data has; cEmpty for no data,
    // cNotImplemented when nothing matches.
    static GTypeEnums::Types GetStreamType(GInStream& stream);

    // The display name of a kind.
    static const GString& StreamTypeToGString(GTypeEnums::Types type);
};
