// Gives free memory back to the system in idle time: a receiver of the idle
// signal (cIdleSignalID) that lets the allocator release some of its
// free-listed blocks on every idle tick.
#pragma once

#include "GSignal.h"

class GAllocatorIdler : public GReceiver<GEmptyMessage> {
public:
    // Subscribes to the idle signal.
    GAllocatorIdler();
    ~GAllocatorIdler() override;

    // Whatever the id: GAllocator::DoIdleTime.
    void Receive(int id, const GEmptyMessage& message) override;

    // Deletes the idler installed so far (if any) and keeps the given one,
    // which may be null.
    static void SetInstance(GAllocatorIdler* idler);
    static GAllocatorIdler* GetInstance() { return sIdler; }

private:
    static GAllocatorIdler* sIdler;
};
