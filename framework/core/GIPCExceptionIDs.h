// GIPCExceptionIDs: the exception ids of local messaging and of the shared
// memory and cross-process mutexes beneath it, in one place. The texts of
// most of them are the framework's (GException.cpp); the messaging layer's
// own ids lie in its block, from 30050100 on (past its texts 30050000 to
// 30050008), and come with its texts. Callers that name a failure to the
// user switch on these.
#pragma once

#include <cstdint>

namespace GIPCExceptionIDs {

enum : int32_t {
    // Messages and the message manager.
    cNotListening = 40150,
    cNotAllReceived = 40151,
    cNotRunning = 40152,
    cTooLarge = 40153,
    // A list, queue, segment or mutex object of another layout version.
    cUnknownVersion = 40154,
    cNoData = 40155,

    // Shared memory.
    cNoSpace = 40160,
    cNoDataLeft = 40161,
    cInvalidID = 40162,
    // A read that failed or met damage (a queue or list that lies).
    cDamaged = 40163,
    cWriteFailed = 40164,
    cOpenFailed = 40165,
    cCreateFailed = 40166,
    cMapFailed = 40167,
    cOtherSize = 40168,
    cNoLayer = 40169,
    cResizeFailed = 40170,
    cTooManyOpened = 40171,

    // Cross-process mutexes.
    cMutexCreateFailed = 40200,
    cMutexInvalidName = 40201,
    // Also a lock held past the wait's bound.
    cLockFailed = 40202,
    cUnlockFailed = 40203,

    // A shared object under the name belongs to another user.
    cAnotherUsersObject = 30050100,
    // The list took no registration.
    cNotRegistered = 30050101,
};

} // namespace GIPCExceptionIDs
