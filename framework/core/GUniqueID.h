// GUniqueID: time-based 16-byte identifiers in the layout of version 1 UUIDs.
//
// Each identifier holds the wall-clock time in 100-nanosecond intervals since
// 15 October 1582, a 16-bit clock sequence and a 6-byte node: the machine's
// first built-in Ethernet address, else random bytes. The node's first byte
// has its highest bit set, byte 6 carries version 1 in its high four bits and
// byte 8 has its highest bit set.
//
// The node (when random) comes from the system's random source. The last
// timestamp and the clock sequence are kept once for all makers of the user
// on this machine (PUNIXUniqueIDState), starting from a random sequence: the
// sequence moves on whenever the clock has not advanced since the last
// identifier of any maker, or has stepped back, so that two makers sharing
// the Ethernet address, in one process or two, never make the same
// identifier. Where that shared state cannot be had, a maker keeps its own
// (random start, same rule).
#pragma once

#include "GBuffer.h"

#include <cstdint>

class GUniqueID {
public:
    // The wall clock the identifiers are made from: seconds and microseconds
    // since 1970, as gettimeofday gives them.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual void GetTime(int64_t& seconds, int32_t& microseconds) const = 0;
    };

    // The clock, when given, must outlive the object.
    GUniqueID();
    explicit GUniqueID(const Clock* clock);
    // A copy would go on from the same sequence and repeat the original's
    // identifiers.
    GUniqueID(const GUniqueID&) = delete;
    GUniqueID& operator=(const GUniqueID&) = delete;

    // The next identifier, 16 bytes.
    void GetBin(GBuffer& out);
    // The next identifier as 32 lower-case hex digits.
    void GetHex(GBuffer& out);

    // For inspection: the node (6 bytes) and the clock sequence of the last
    // identifier (before the first one, the sequence it will have).
    const GBuffer& GetNode() const { return fNode; }
    uint16_t GetClockSequence() const { return fClockSequence; }

    // 100-nanosecond intervals between 15 October 1582 and 1 January 1970.
    static constexpr uint64_t cGregorianOffset = 0x01B21DD213814000ull;

private:
    uint64_t GetTimestamp() const;

    GBuffer fNode;
    uint16_t fClockSequence = 0;
    uint64_t fLastTimestamp = 0;
    const Clock* fClock = nullptr;
};
