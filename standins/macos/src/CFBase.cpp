/*
 * The shared object runtime: reference counting, type IDs and equality for every object type, and
 * the allocator constants.
 */
#include "CFRuntime.h"

#include <limits>

// The allocator objects only need distinct addresses: no object here is made
// through them.
struct __CFAllocator {
    int fKind;
};

namespace {

const __CFAllocator sSystemDefaultAllocator{1};
const __CFAllocator sMallocAllocator{2};
const __CFAllocator sNullAllocator{3};

}  // namespace

// The default allocator is null; the others are only compared by address.
const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = &sSystemDefaultAllocator;
const CFAllocatorRef kCFAllocatorMalloc = &sMallocAllocator;
const CFAllocatorRef kCFAllocatorNull = &sNullAllocator;

CFTypeID __CFObject::NewTypeID()
{
    // IDs start at 1, so 0, which CFGetTypeID gives when there is no object, belongs to no type.
    // Relaxed order is enough because only uniqueness matters.
    static std::atomic<CFTypeID> sNextTypeID{1};
    return sNextTypeID.fetch_add(1, std::memory_order_relaxed);
}

CFTypeRef CFRetain(CFTypeRef cf)
{
    const __CFObject* object = CFObjectFromRef(cf);
    // Immortal objects keep no count, so retaining and releasing them never frees them.
    if (object && !object->fImmortal)
        object->fRefCount.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    const __CFObject* object = CFObjectFromRef(cf);
    // An absent or immortal object is left alone. Otherwise, only the release that takes the count
    // from 1 to 0 deletes the object.
    if (!object || object->fImmortal)
        return;
    // acq_rel so that every holder's last writes are seen by the deleter.
    if (object->fRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete object;
}

CFIndex CFGetRetainCount(CFTypeRef cf)
{
    const __CFObject* object = CFObjectFromRef(cf);
    if (!object)
        return 0;
    // Immortal objects report the largest CFIndex.
    if (object->fImmortal)
        return std::numeric_limits<CFIndex>::max();
    return object->fRefCount.load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef cf)
{
    const __CFObject* object = CFObjectFromRef(cf);
    return object ? object->GetTypeID() : 0;
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2)
{
    // The same reference, null included, is always equal to itself.
    if (cf1 == cf2)
        return true;
    const __CFObject* a = CFObjectFromRef(cf1);
    const __CFObject* b = CFObjectFromRef(cf2);
    // Type IDs are compared first, so each Equals can cast the other object to its own type.
    if (!a || !b || a->GetTypeID() != b->GetTypeID())
        return false;
    return a->Equals(*b);
}
