// GPPIPCReceiver: what a listening process registers with the message
// manager to be handed the messages of one message id.
#pragma once

#include "GPPIPCMessage.h"

class GPPIPCReceiver {
public:
    virtual ~GPPIPCReceiver() = default;

    // Called once for each received message of an id the receiver is
    // registered for, on the thread that sends the repeater tick.
    virtual void ReceiveIPCMessage(const GPPIPCMessage& message) = 0;
};
