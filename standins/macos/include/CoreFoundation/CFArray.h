// Immutable arrays of the CoreFoundation stand-in. The array retains its
// values and releases them when it dies, whatever call-backs are passed: the
// stand-in only keeps CoreFoundation objects in arrays.
#pragma once

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFArray* CFArrayRef;

// Accepted for the platform's signatures; the stand-in reads no field.
typedef struct {
    CFIndex version;
    const void* retain;
    const void* release;
    const void* copyDescription;
    const void* equal;
} CFArrayCallBacks;

extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFArrayGetTypeID(void);

// Null values are kept as null entries. The caller releases the array.
CFArrayRef CFArrayCreate(
    CFAllocatorRef allocator, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks);
// 0 for a null array.
CFIndex CFArrayGetCount(CFArrayRef theArray);
// Not retained for the caller; null for an index outside the array.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);

#ifdef __cplusplus
}
#endif
