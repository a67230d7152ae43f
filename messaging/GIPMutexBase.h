// GIPMutexBase: the portable face of the cross-process mutex.
//
// The object is named by a prefix of GIPPrefix and an identifier, so the
// POSIX name is "/" + prefix + identifier. It remembers whether it holds the
// lock and releases it when it ends. Not re-entrant (see the
// implementation): hold it once, or count nested holds above it. A lock on
// an object that its name no longer names fails (40202) rather than hold a
// lock nobody else sees; a mutex made afresh on the name locks the object
// the name names now.
#pragma once

#include "GBuffer.h"
#include "GIPPrefix.h"
#include "GNonCopyable.h"

template <class Imp>
class GIPMutexBase : private GNonCopyable, private Imp {
public:
    GIPMutexBase(GIPPrefix::ID prefix, const GBuffer& identifier)
        : Imp(MakeName(prefix, identifier))
    {
    }

    virtual ~GIPMutexBase()
    {
        if (fLocked) {
            Imp::Unlock();
            fLocked = false;
        }
    }

    void Lock()
    {
        Imp::Lock();
        fLocked = true;
    }

    void Unlock()
    {
        Imp::Unlock();
        fLocked = false;
    }

    // Waits up to `seconds` whole seconds for the lock.
    bool TryToLock(int seconds)
    {
        const bool taken = Imp::TryToLock(seconds);
        if (taken)
            fLocked = true;
        return taken;
    }

    bool IsLocked() const { return fLocked; }

    using Imp::GetObjectName;

private:
    static GBuffer MakeName(GIPPrefix::ID prefix, const GBuffer& identifier)
    {
        GBuffer name(GIPPrefix::GetPrefix(prefix));
        name += identifier;
        return name;
    }

    bool fLocked = false;
};
