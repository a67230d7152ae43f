// The framework's in-process lock on POSIX: one recursive pthread mutex.
#pragma once

#include <pthread.h>

class PUNIXMutexImp {
public:
    // Throws GSimpleException 40204 when the mutex cannot be created.
    PUNIXMutexImp();
    // Never throws; the result of the destruction is ignored.
    ~PUNIXMutexImp();

    PUNIXMutexImp(const PUNIXMutexImp&) = delete;
    PUNIXMutexImp& operator=(const PUNIXMutexImp&) = delete;

    // Blocks until the calling thread holds the mutex; throws 40202.
    void Lock();
    // Gives up one level of holding; throws 40203.
    void Unlock();
    // True when the calling thread now holds the mutex (each true result needs
    // its own Unlock); false when another thread holds it; throws 40202 on any
    // other failure.
    bool TryToLock();

private:
    pthread_mutex_t fMutex;
};
