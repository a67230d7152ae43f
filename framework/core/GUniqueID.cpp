#include "GUniqueID.h"

#include "GHexSupport.h"
#include "GTable.h"
#include "PRandom.h"
#include "PSystem.h"
#include "PUNIXUniqueIDState.h"

#include <sys/time.h>

GUniqueID::GUniqueID()
    : GUniqueID(nullptr)
{
}

GUniqueID::GUniqueID(const Clock* clock)
    : fClock(clock)
{
    GTable<GBuffer> addresses;
    if (PSystem::GetEtherAddress(addresses) && addresses[0].GetLength() == 6) {
        fNode = addresses[0];
    } else {
        // Random, not rand(): the C library's generator starts alike in every
        // process, and these machines would all share one node.
        unsigned char random[6];
        PRandom::GetRandomBytes(random, sizeof random);
        fNode.Set(random, sizeof random);
    }
    fNode.GetWritePtr()[0] |= 0x80;
    uint16_t sequence = 0;
    if (!PUNIXUniqueIDState::PeekSequence(sequence))
        PRandom::GetRandomBytes(&sequence, sizeof sequence);
    fClockSequence = sequence;
}

namespace {

// Not only on an equal time: after the clock stepped back, the times ahead
// were used already with the sequences up to now. While the sequence stays,
// every timestamp is later than the one before, so no pair repeats.
void Step(uint64_t timestamp, uint64_t& lastTimestamp, uint16_t& sequence)
{
    if (timestamp <= lastTimestamp)
        ++sequence;
    lastTimestamp = timestamp;
}

struct StepContext {
    uint64_t fTimestamp;
    uint16_t fSequence;
};

} // namespace

uint64_t GUniqueID::GetTimestamp() const
{
    int64_t seconds = 0;
    int32_t microseconds = 0;
    if (fClock != nullptr) {
        fClock->GetTime(seconds, microseconds);
    } else {
        timeval now {};
        ::gettimeofday(&now, nullptr);
        seconds = now.tv_sec;
        microseconds = int32_t(now.tv_usec);
    }
    return uint64_t(seconds) * 10000000u + uint64_t(microseconds) * 10u + cGregorianOffset;
}

void GUniqueID::GetBin(GBuffer& out)
{
    const uint64_t timestamp = GetTimestamp();
    // The state of all makers of the user, so that two of them (in this
    // process or another) never pair one time with one sequence; our own
    // when that cannot be had.
    StepContext context {timestamp, 0};
    const bool shared = PUNIXUniqueIDState::Change(
        [](uint64_t& lastTimestamp, uint16_t& sequence, void* data) {
            StepContext& step = *static_cast<StepContext*>(data);
            Step(step.fTimestamp, lastTimestamp, sequence);
            step.fSequence = sequence;
        },
        &context);
    if (shared) {
        fClockSequence = context.fSequence;
        fLastTimestamp = timestamp;
    } else {
        Step(timestamp, fLastTimestamp, fClockSequence);
    }

    out.SetLength(16);
    unsigned char* b = out.GetWritePtr();
    const uint32_t low = uint32_t(timestamp);
    const uint16_t middle = uint16_t(timestamp >> 32);
    const uint16_t high = uint16_t(timestamp >> 48);
    b[0] = uint8_t(low >> 24);
    b[1] = uint8_t(low >> 16);
    b[2] = uint8_t(low >> 8);
    b[3] = uint8_t(low);
    b[4] = uint8_t(middle >> 8);
    b[5] = uint8_t(middle);
    b[6] = uint8_t(((high >> 8) & 0x0F) | 0x10);
    b[7] = uint8_t(high);
    b[8] = uint8_t((fClockSequence >> 8) | 0x80);
    b[9] = uint8_t(fClockSequence);
    const unsigned char* node = fNode.GetBytes();
    for (int i = 0; i < 6; ++i)
        b[10 + i] = node[i];
}

void GUniqueID::GetHex(GBuffer& out)
{
    GBuffer bin;
    GetBin(bin);
    GHexSupport::SetToHexBuffer(bin, out);
}
