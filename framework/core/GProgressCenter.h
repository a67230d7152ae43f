// The progress center: long tasks report how far they are (Start, Stop) and
// check whether the user asked to stop them (ThrowIfAborted); the center
// turns that into a value for the current GProgressor, which shows it.
//
// One center is installed for the process (SetInstance); tasks on any thread
// use it.
#pragma once

#include "GAutoPtr.h"

#include <atomic>

class GProgressor;

class GProgressCenter {
public:
    // No progressor; progressors set later are owned.
    GProgressCenter() = default;
    // Deletes the progressor when owned.
    virtual ~GProgressCenter();
    GProgressCenter(const GProgressCenter&) = delete;
    GProgressCenter& operator=(const GProgressCenter&) = delete;

    // A task of the given weight (its share of the task around it) starts on
    // the calling thread.
    virtual void Start(double weight) = 0;
    // The user asked to stop; nothing here.
    virtual void NotifyAbort();
    // The calling thread's innermost task ends.
    virtual void Stop() = 0;
    // Deletes the current progressor when owned (and not the new one), then
    // keeps the new one, which may be null.
    virtual void SetProgressor(GProgressor* progressor);
    // Clears the progressor's value.
    virtual void Reset();
    // Throws GAbortException when the user asked to stop.
    virtual void ThrowIfAborted() = 0;

    // Whether progressors set from now on are deleted by the center.
    void SetTakeProgressorOwnerShip(bool take) { fTakeOwnership = take; }
    GProgressor* GetCurrentProgressor() const { return fProgressor; }

    // The installed center, or null.
    static GProgressCenter* GetInstance();
    // Installs the center (null for none) and returns the previous one,
    // owned by the holder so that letting it go deletes it. Installing the
    // center already installed returns a holder that does not own it.
    static GAutoPtr<GProgressCenter, GDeletePtr> SetInstance(GProgressCenter* center);

private:
    GProgressor* fProgressor = nullptr;
    bool fTakeOwnership = true;
    // Whether fProgressor is ours to delete: the flag may change after it
    // was set.
    bool fOwnsProgressor = false;

    static std::atomic<GProgressCenter*> sTheProgressCenter;
};
