// A host object made of plug-in implementations, for the host side (the
// stand-in host program and tests): each interface id is answered by an
// implementation made by a plug-in's factory, and the last Release destroys
// the implementations (last made first) and the object.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

#include <vector>

class IPlugIn;

class ImplementationBoss final : public IPMUnknown {
public:
    // A new object holding one reference, its maker's.
    static ImplementationBoss* Create(ClassID bossClass);

    ClassID GetClass() const { return fClass; }
    int32 GetReferenceCount() const { return fReferences; }

    // Makes the implementation of `implementation` with `plugIn`'s factory
    // and answers `interfaceID` with it. False when the plug-in has no such
    // factory; an exception from the factory passes to the caller and adds
    // nothing.
    bool AddImplementation(PMIID interfaceID, const IPlugIn& plugIn, ImplementationID implementation);

    // IID_IUNKNOWN gives the object itself.
    IPMUnknown* QueryInterface(PMIID interfaceID) const override;
    void AddRef() const override;
    void Release() const override;

private:
    struct Part {
        PMIID fInterface;
        const IPlugIn* fPlugIn;
        ImplementationID fImplementation;
        IPMUnknown* fInstance;
    };

    explicit ImplementationBoss(ClassID bossClass);
    ~ImplementationBoss();
    void Destroy() const;

    ClassID fClass;
    std::vector<Part> fParts;
    mutable int32 fReferences = 1;
    mutable bool fDestroying = false;
};

#pragma GCC visibility pop
