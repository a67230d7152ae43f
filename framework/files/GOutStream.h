// GOutStream: the framework's push stream of bytes.
//
// Write takes all bytes of a buffer and returns the count written. Skip,
// Reset and Flush do nothing unless a stream has a use for them.
#pragma once

class GBuffer;

class GOutStream {
public:
    virtual ~GOutStream();

    virtual int Write(const GBuffer& data) = 0;
    virtual long long Skip(long long n);
    virtual void Reset();
    virtual void Flush();

protected:
    GOutStream() = default;
    GOutStream(const GOutStream&) = default;
    GOutStream& operator=(const GOutStream&) = delete;
};
