// The framework's mutex type and its scope guard.
//
// GMutexBase adds nothing to the platform implementation it wraps; every lock
// a framework object owns is a GMutexBase<PUNIXMutexImp>, and every operation
// said to run "under" a mutex takes it through a GMutexLocker.
#pragma once

#include "PUNIXMutexImp.h"

template <class Imp>
class GMutexBase {
public:
    GMutexBase() = default;
    GMutexBase(const GMutexBase&) = delete;
    GMutexBase& operator=(const GMutexBase&) = delete;

    void Lock() { fImp.Lock(); }
    void Unlock() { fImp.Unlock(); }
    bool TryToLock() { return fImp.TryToLock(); }

private:
    Imp fImp;
};

using GMutex = GMutexBase<PUNIXMutexImp>;

// Locks on construction, unlocks when the scope ends (also by an exception).
// The unlock cannot report a failure from a destructor, so a failed unlock
// ends the process.
class GMutexLocker {
public:
    explicit GMutexLocker(GMutexBase<PUNIXMutexImp>& mutex);
    ~GMutexLocker();
    GMutexLocker(const GMutexLocker&) = delete;
    GMutexLocker& operator=(const GMutexLocker&) = delete;

private:
    GMutexBase<PUNIXMutexImp>& fMutex;
};
