// The base of an implementation that a plug-in adds to a host object: it
// shares the owning object's reference count and answers queries for the
// object's other interfaces through it.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

template <class Interface>
class CPMUnknown : public Interface {
public:
    explicit CPMUnknown(IPMUnknown* boss)
        : fBoss(boss)
    {
    }
    CPMUnknown(const CPMUnknown&) = delete;
    CPMUnknown& operator=(const CPMUnknown&) = delete;

    IPMUnknown* QueryInterface(PMIID interfaceID) const override { return fBoss->QueryInterface(interfaceID); }
    void AddRef() const override { fBoss->AddRef(); }
    void Release() const override { fBoss->Release(); }

protected:
    // The host object that owns this implementation.
    IPMUnknown* GetBoss() const { return fBoss; }

private:
    IPMUnknown* fBoss;
};

#pragma GCC visibility pop
