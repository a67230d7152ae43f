// The factories through which the host makes a plug-in's implementations.
//
// A plug-in defines one factory object per implementation id, at namespace
// scope, so that it is registered when the plug-in is loaded and removed
// when it is unloaded. The host finds the factories through the plug-in
// object (PlugIn.h).
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

// Makes the implementation inside the host object `boss`.
typedef IPMUnknown* (*InterfaceCreateProc)(IPMUnknown* boss);
// Ends an implementation that Create made.
typedef void (*InterfaceDestroyProc)(IPMUnknown* instance);
// The size of an implementation.
typedef size_t (*InterfaceSizeOfProc)();

class InterfaceFactory {
public:
    // The three hooks are the host's and are kept as they are.
    InterfaceFactory(ImplementationID implementation, InterfaceCreateProc create, InterfaceDestroyProc destroy,
        InterfaceSizeOfProc sizeOf, void* hook1, void* hook2, void* hook3);
    ~InterfaceFactory();
    InterfaceFactory(const InterfaceFactory&) = delete;
    InterfaceFactory& operator=(const InterfaceFactory&) = delete;

    ImplementationID GetImplementationID() const { return fImplementation; }
    // Lies in the plug-in module that defined the factory.
    InterfaceCreateProc GetCreateProc() const { return fCreate; }
    // False when a factory of the same implementation id was registered
    // first: this one is then not found.
    bool IsRegistered() const { return fRegistered; }

    IPMUnknown* CreateInstance(IPMUnknown* boss) const;
    void DestroyInstance(IPMUnknown* instance) const;
    size_t GetInstanceSize() const;

    // The registered factories of this process (or plug-in), in the order
    // they were registered.
    static const InterfaceFactory* Find(ImplementationID implementation);
    static int32 GetFactoryCount();
    static const InterfaceFactory* GetNthFactory(int32 index);

private:
    ImplementationID fImplementation;
    InterfaceCreateProc fCreate;
    InterfaceDestroyProc fDestroy;
    InterfaceSizeOfProc fSizeOf;
    void* fHooks[3];
    bool fRegistered;
};

#pragma GCC visibility pop
