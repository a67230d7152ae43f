// The root of every host interface: reference counting and the query for
// another interface of the same object (boss).
//
// All interfaces of one object share one reference count. QueryInterface
// returns the interface with a reference added, or nil when the object does
// not have it. Objects are never deleted through an interface pointer; the
// last Release ends them.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDInterfaceIDs.h"
#include "IDTypes.h"

class IPMUnknown {
public:
    enum { kDefaultIID = IID_IUNKNOWN };

    virtual IPMUnknown* QueryInterface(PMIID interfaceID) const = 0;
    virtual void AddRef() const = 0;
    virtual void Release() const = 0;

protected:
    IPMUnknown() = default;
    IPMUnknown(const IPMUnknown&) = default;
    IPMUnknown& operator=(const IPMUnknown&) = default;
    ~IPMUnknown() = default;
};

#pragma GCC visibility pop
