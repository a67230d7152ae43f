// The atomic operation of CoreServices that the cross-process mutex rests on.
#pragma once

#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

// Stores newValue into *address when it holds oldValue; true exactly when it
// stored. The word must be 4-byte aligned; it may lie in memory that other
// processes map. A full barrier: nothing before or after the call moves
// across it.
Boolean CompareAndSwap(UInt32 oldValue, UInt32 newValue, UInt32* address);

#ifdef __cplusplus
}
#endif
