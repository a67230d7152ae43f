/*
 * Wraps one recursive pthread mutex, so a thread that already holds it may lock it again and must
 * unlock once per lock. Every failing pthread call becomes a GSimpleException.
 */
#include "PUNIXMutexImp.h"

#include "GException.h"

#include <cerrno>

PUNIXMutexImp::PUNIXMutexImp()
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        throw GSimpleException(cMutexCreateFailedID);
    if (pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) != 0 ||
        pthread_mutex_init(&fMutex, &attributes) != 0) {
        // The attributes are destroyed before the throw as well; an initialised mutex keeps no
        // reference to them.
        pthread_mutexattr_destroy(&attributes);
        throw GSimpleException(cMutexCreateFailedID);
    }
    pthread_mutexattr_destroy(&attributes);
}

PUNIXMutexImp::~PUNIXMutexImp()
{
    pthread_mutex_destroy(&fMutex);
}

void PUNIXMutexImp::Lock()
{
    if (pthread_mutex_lock(&fMutex) != 0)
        throw GSimpleException(cMutexLockFailedID);
}

void PUNIXMutexImp::Unlock()
{
    if (pthread_mutex_unlock(&fMutex) != 0)
        throw GSimpleException(cMutexUnlockFailedID);
}

bool PUNIXMutexImp::TryToLock()
{
    int result = pthread_mutex_trylock(&fMutex);
    if (result == 0)
        return true;
    // Only EBUSY means another thread holds the mutex; any other error throws instead of reporting
    // false.
    if (result == EBUSY)
        return false;
    throw GSimpleException(cMutexLockFailedID);
}
