// Threads on POSIX: starting a detached thread, and thread identity.
#pragma once

#include <cstdint>

#include <pthread.h>

class PUNIXThreadImp {
public:
    // Why a thread could not be started (GSimpleException ids).
    enum : int32_t {
        cThreadNoResourcesID = 40253,
        cThreadInvalidAttributesID = 40254,
        cThreadPermissionDeniedID = 40255,
        cThreadCreateFailedID = 40256,
    };

    // Starts a detached thread with default attributes that calls fn(arg).
    // Throws GSimpleException 40253 (EAGAIN), 40254 (EINVAL) or 40256 (any
    // other error) when the thread cannot be started; fn is then never called.
    static void BeginThread(void (*fn)(void*), void* arg);

    // The calling thread's kernel thread id: 32 bits and unique among the
    // live threads of the machine (pthread_self narrowed to 32 bits is not).
    static int32_t GetCurrentThreadId();

    // The id a pthread_create error maps to.
    static int32_t GetThreadStartErrorID(int error);

    // Lets tests stand in for pthread_create to reach the failure paths;
    // null restores the system's. Returns the previous one.
    using CreateThreadFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static CreateThreadFunction SetCreateThreadFunction(CreateThreadFunction function);
};
