// Immutable byte blocks of the CoreFoundation stand-in.
#pragma once

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFData* CFDataRef;

CFTypeID CFDataGetTypeID(void);

// A copy of the bytes; the caller releases it. Null for a negative length.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef theData);
// Never null for a valid block, also for an empty one.
const UInt8* CFDataGetBytePtr(CFDataRef theData);
// Copies the part of `range` that lies inside the data.
void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer);

#ifdef __cplusplus
}
#endif
