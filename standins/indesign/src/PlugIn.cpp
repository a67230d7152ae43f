#include "PlugIn.h"

#include "HostServices.h"
#include "InterfaceFactory.h"

bool gFalse = false;

PlugIn::~PlugIn() = default;

bool PlugIn::Load(HostServices* host)
{
    SetHostServices(host);
    fLoaded = host != nullptr;
    return fLoaded;
}

void PlugIn::Unload()
{
    SetHostServices(nullptr);
    fLoaded = false;
}

int32 PlugIn::GetFactoryCount() const
{
    return InterfaceFactory::GetFactoryCount();
}

const InterfaceFactory* PlugIn::GetNthFactory(int32 index) const
{
    return InterfaceFactory::GetNthFactory(index);
}

IPMUnknown* PlugIn::CreateInstance(ImplementationID implementation, IPMUnknown* boss) const
{
    const InterfaceFactory* factory = InterfaceFactory::Find(implementation);
    return factory ? factory->CreateInstance(boss) : nullptr;
}

void PlugIn::DestroyInstance(ImplementationID implementation, IPMUnknown* instance) const
{
    if (const InterfaceFactory* factory = InterfaceFactory::Find(implementation))
        factory->DestroyInstance(instance);
}
