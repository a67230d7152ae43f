// Base types, allocators and reference counting of the CoreFoundation
// stand-in.
//
// Every CoreFoundation object made here starts with a count of 1 owned by the
// caller of the Create or Copy function; CFRetain and CFRelease change the
// count atomically, so objects may be shared between threads. The object is
// destroyed when CFRelease brings the count to 0. Unlike the platform, a
// null reference is ignored by CFRetain and CFRelease instead of crashing.
#pragma once

#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;

typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFAllocator* CFAllocatorRef;

typedef struct {
    CFIndex location;
    CFIndex length;
} CFRange;

static inline CFRange CFRangeMake(CFIndex location, CFIndex length)
{
    CFRange range;
    range.location = location;
    range.length = length;
    return range;
}

typedef CFIndex CFComparisonResult;
enum {
    kCFCompareLessThan = -1L,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

enum { kCFNotFound = -1L };

// Allocators only matter where a caller hands over a buffer: the objects
// themselves always live on the C++ heap. kCFAllocatorDefault is null, as on
// the platform; kCFAllocatorNull frees nothing, so a buffer given with it is
// borrowed; the others free with free().
extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;
extern const CFAllocatorRef kCFAllocatorNull;

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);

#ifdef __cplusplus
}
#endif
