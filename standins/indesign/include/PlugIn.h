// The plug-in object: what the host gets from a loaded plug-in's exported
// GetPlugIn.
//
// The host talks to it through virtual functions only, so the calls reach
// the plug-in's own copy of this SDK even when the host links one of its
// own: Load hands the plug-in the host's services (HostServices.h), and the
// factories make the plug-in's implementations.
#pragma once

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
