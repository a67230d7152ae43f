// GInStream: the framework's pull stream of bytes.
//
// A stream hands out its bytes in blocks: Read replaces the content of the
// caller's buffer and returns the count, or -1 once the data has ended. The
// end of data is never an exception. Streams are single-owner objects used on
// one thread.
//
// A stream that decorates another either borrows it (constructed from a
// reference: the caller keeps it alive and deletes it) or owns it
// (constructed from a pointer: deleted with the decorator).
#pragma once

class GBuffer;

class GInStream {
public:
    virtual ~GInStream();

    // A new, independent stream of the same kind at the same position, owned
    // by the caller; null where the kind cannot be cloned.
    virtual GInStream* CreateClone() const = 0;
    // Replaces the content of `out` with up to n bytes; returns their count,
    // or -1 when the data has ended.
    virtual int Read(GBuffer& out, int n) = 0;
    // Moves forward by up to n bytes; returns how many were skipped.
    virtual long long Skip(long long n);
    // Back to the start of the data.
    virtual void Reset() = 0;

    // Largest step of the default Skip, so that skipping far never holds more
    // than this in memory.
    static constexpr int cSkipChunkSize = 1048576;

protected:
    GInStream() = default;
    GInStream(const GInStream&) = default;
    GInStream& operator=(const GInStream&) = delete;
};
