// PUNIXUniqueIDState: the state of time-based identifiers (the last
// timestamp and the clock sequence), shared by every identifier maker of the
// current user on this machine.
//
// Makers that share a node (the machine's Ethernet address) must not make
// the same identifier in two processes. A sequence of their own per process
// only makes that unlikely; one state for all of them, changed under a lock,
// makes the pair (timestamp, sequence) unique. The state lives in a
// shared-memory object of the user's ("<OSTREL_SHM_PREFIX>GUniqueIDState.<uid>",
// mode 0600), guarded by a file lock between processes and a mutex between
// threads. An object that another user owns or others may open is not used.
// The last process to use the object removes it when it ends (or when the
// prefix changes); one that ended without its clean-up leaves it for the
// next.
#pragma once

#include <cstdint>

class PUNIXUniqueIDState {
public:
    PUNIXUniqueIDState() = delete;

    // Changes the state under the lock; the function gets the last timestamp
    // and the sequence. The sequence starts random. False, with nothing
    // called, when the shared state cannot be had; the caller then keeps a
    // state of its own.
    using Update = void (*)(uint64_t& lastTimestamp, uint16_t& sequence, void* context);
    static bool Change(Update update, void* context);

    // The sequence the next identifier takes unless the clock stands or
    // steps back. False when the shared state cannot be had.
    static bool PeekSequence(uint16_t& sequence);

    // The name of the shared-memory object, for tests and clean-up.
    static const char* GetObjectBaseName() { return "GUniqueIDState."; }
};
