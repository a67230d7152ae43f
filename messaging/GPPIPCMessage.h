// GPPIPCMessage: one message taken from a message queue: who sent it, its
// message id and its bytes.
#pragma once

#include "GBuffer.h"

#include <cstdint>

class GPPIPCMessage {
public:
    GPPIPCMessage() = default;
    GPPIPCMessage(int32_t senderProcessID, int32_t messageID, const GBuffer& data)
        : fSenderProcessID(senderProcessID)
        , fMessageID(messageID)
        , fData(data)
    {
    }

    int32_t GetSenderProcessID() const { return fSenderProcessID; }
    int32_t GetMessageID() const { return fMessageID; }
    const GBuffer& GetData() const { return fData; }

    void SetSenderProcessID(int32_t pid) { fSenderProcessID = pid; }
    void SetMessageID(int32_t id) { fMessageID = id; }
    GBuffer& GetData() { return fData; }

private:
    int32_t fSenderProcessID = 0;
    int32_t fMessageID = 0;
    GBuffer fData;
};
