// The parts of Multiprocessing Services that the framework calls.
//
// The main thread is the process's initial thread (its thread id is the
// process id); every other thread counts as a preemptive task.
#pragma once

#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OpaqueMPTaskID* MPTaskID;

// The processors online, at least 1.
ItemCount MPProcessors(void);
// The calling thread's id (its kernel thread id).
MPTaskID MPCurrentTaskID(void);
// False for the main thread, true for any other.
Boolean MPTaskIsPreemptive(MPTaskID taskID);

#ifdef __cplusplus
}
#endif
