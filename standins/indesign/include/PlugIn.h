// The plug-in object: what the host gets from a loaded plug-in's exported
// GetPlugIn.
//
// The SDK is a shared library that the host and every plug-in it loads use
// together: one set of host services, one registry of factories, one count
// of references on host objects. Load hands the plug-in the host's services
// (HostServices.h); a plug-in object lists and uses only the factories whose
// implementations its own loaded module makes.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class HostServices;
class InterfaceFactory;

class IPlugIn {
public:
    // Installs the host's services for the plug-in's calls into the SDK;
    // false when the plug-in cannot run in this host.
    virtual bool Load(HostServices* host) = 0;
    // Removes them again; the plug-in's objects must be gone by then.
    virtual void Unload() = 0;

    virtual int32 GetFactoryCount() const = 0;
    virtual const InterfaceFactory* GetNthFactory(int32 index) const = 0;
    // The implementation made by the factory of that id inside `boss`; nil
    // when the plug-in has no such factory. What the factory throws passes.
    virtual IPMUnknown* CreateInstance(ImplementationID implementation, IPMUnknown* boss) const = 0;
    virtual void DestroyInstance(ImplementationID implementation, IPMUnknown* instance) const = 0;

protected:
    IPlugIn() = default;
    ~IPlugIn() = default;
};

// The SDK's plug-in object over the factories registered in this plug-in.
// An object of this class must be defined in the plug-in's own module.
class PlugIn : public IPlugIn {
public:
    PlugIn() = default;
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;
    virtual ~PlugIn();

    bool Load(HostServices* host) override;
    void Unload() override;
    int32 GetFactoryCount() const override;
    const InterfaceFactory* GetNthFactory(int32 index) const override;
    IPMUnknown* CreateInstance(ImplementationID implementation, IPMUnknown* boss) const override;
    void DestroyInstance(ImplementationID implementation, IPMUnknown* instance) const override;

    bool IsLoaded() const { return fLoaded; }

private:
    bool fLoaded = false;
};

// Exported by every plug-in.
extern "C" __attribute__((visibility("default"))) IPlugIn* GetPlugIn();

// Always false; a plug-in tests it to keep code that is never called in its
// linked binary.
extern bool gFalse;

#pragma GCC visibility pop
