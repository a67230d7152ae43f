#include "GMutex.h"

#include <cstdio>
#include <cstdlib>

GMutexLocker::GMutexLocker(GMutexBase<PUNIXMutexImp>& mutex)
    : fMutex(mutex)
{
    fMutex.Lock();
}

GMutexLocker::~GMutexLocker()
{
    try {
        fMutex.Unlock();
    } catch (...) {
        // Leaving the mutex held would deadlock the process later in a place
        // that has nothing to do with the cause; stop here instead.
        std::fputs("GMutexLocker: could not unlock the mutex\n", stderr);
        std::abort();
    }
}
