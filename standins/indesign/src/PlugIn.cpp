/*
 * Ties a plug-in to the registered factories whose create procs lie in the same loaded module as
 * the PlugIn object. Every lookup rescans the whole registry and calls dladdr once per factory.
 * Load and Unload only set or clear the host services and the loaded flag.
 */
#include "PlugIn.h"

#include "HostServices.h"
#include "InterfaceFactory.h"

#include <vector>

#include <dlfcn.h>

bool gFalse = false;

PlugIn::~PlugIn() = default;

bool PlugIn::Load(HostServices* host)
{
    SetHostServices(host);
    // Loading counts as successful only with a non-null host, and the host services are set even
    // when it is null.
    fLoaded = host != nullptr;
    return fLoaded;
}

void PlugIn::Unload()
{
    SetHostServices(nullptr);
    fLoaded = false;
}

namespace {

// The loaded module (program or shared object) that holds `address`.
const void* ModuleOf(const void* address)
{
    Dl_info info {};
    if (::dladdr(address, &info) == 0)
        return nullptr;
    // dli_fbase is the load base of the module, so two addresses compare equal here exactly when
    // they lie in the same module.
    return info.dli_fbase;
}

// The registered factories whose implementations the module of `plugIn`
// makes.
std::vector<const InterfaceFactory*> FactoriesOf(const PlugIn* plugIn)
{
    std::vector<const InterfaceFactory*> own;
    const void* module = ModuleOf(plugIn);
    const int32 count = InterfaceFactory::GetFactoryCount();
    for (int32 i = 0; i < count; ++i) {
        const InterfaceFactory* factory = InterfaceFactory::GetNthFactory(i);
        // Factories without a create proc are skipped, because they have no address to place them
        // in a module.
        if (factory && factory->GetCreateProc()
            && ModuleOf(reinterpret_cast<const void*>(factory->GetCreateProc())) == module)
            own.push_back(factory);
    }
    return own;
}

const InterfaceFactory* FindFactory(const PlugIn* plugIn, ImplementationID implementation)
{
    for (const InterfaceFactory* factory : FactoriesOf(plugIn)) {
        if (factory->GetImplementationID() == implementation)
            return factory;
    }
    return nullptr;
}

} // namespace

int32 PlugIn::GetFactoryCount() const
{
    return static_cast<int32>(FactoriesOf(this).size());
}

const InterfaceFactory* PlugIn::GetNthFactory(int32 index) const
{
    // The list is built once per call, so the bound check and the indexing see the same snapshot.
    const std::vector<const InterfaceFactory*> own = FactoriesOf(this);
    if (index < 0 || static_cast<size_t>(index) >= own.size())
        return nullptr;
    return own[static_cast<size_t>(index)];
}

IPMUnknown* PlugIn::CreateInstance(ImplementationID implementation, IPMUnknown* boss) const
{
    const InterfaceFactory* factory = FindFactory(this, implementation);
    return factory ? factory->CreateInstance(boss) : nullptr;
}

void PlugIn::DestroyInstance(ImplementationID implementation, IPMUnknown* instance) const
{
    // If no factory is found, the instance is left as it is.
    if (const InterfaceFactory* factory = FindFactory(this, implementation))
        factory->DestroyInstance(instance);
}
