// The common base of every object of the CoreFoundation stand-in.
//
// A concrete type derives from __CFObject alone (single inheritance, so that
// the object's address is the base's and a CFTypeRef can be turned back into
// a __CFObject pointer) and reports a type id taken once from NewTypeID().
#pragma once

#include <CoreFoundation/CFBase.h>

#include <atomic>

struct __CFObject {
    __CFObject() = default;
    virtual ~__CFObject() = default;
    __CFObject(const __CFObject&) = delete;
    __CFObject& operator=(const __CFObject&) = delete;

    virtual CFTypeID GetTypeID() const = 0;
    // Called only for two objects of the same type.
    virtual bool Equals(const __CFObject& other) const { return this == &other; }

    static CFTypeID NewTypeID();

    // Objects made once for the whole process (constant strings, the system
    // locale) ignore retain and release.
    void MakeImmortal() { fImmortal = true; }

    mutable std::atomic<CFIndex> fRefCount{1};
    bool fImmortal = false;
};

inline const __CFObject* CFObjectFromRef(CFTypeRef cf)
{
    return static_cast<const __CFObject*>(cf);
}
