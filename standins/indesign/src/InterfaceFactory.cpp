/*
 * Keeps a process-wide list of interface factories behind one mutex. A factory adds itself when
 * constructed unless another factory already has its implementation ID, and only a factory that
 * was added removes itself when destroyed. Find, GetFactoryCount and GetNthFactory read the list
 * under the same lock. Count and index are separate calls, so the list can change between them,
 * and an index out of range gives null. Create, destroy and size calls go through the stored procs
 * and fall back to null or zero when a proc is missing.
 */
#include "InterfaceFactory.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Factories register while their plug-in's static objects are made; the
// list is made on first use so that the order of those does not matter.
struct Registry {
    std::mutex fMutex;
    std::vector<const InterfaceFactory*> fFactories;
};

Registry& TheRegistry()
{
    // The registry is never deleted, so factories destroyed at program exit still find a live list
    // and mutex.
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

InterfaceFactory::InterfaceFactory(ImplementationID implementation, InterfaceCreateProc create,
    InterfaceDestroyProc destroy, InterfaceSizeOfProc sizeOf, void* hook1, void* hook2, void* hook3)
    : fImplementation(implementation)
    , fCreate(create)
    , fDestroy(destroy)
    , fSizeOf(sizeOf)
    , fHooks {hook1, hook2, hook3}
    , fRegistered(false)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    // For duplicate implementation IDs the first factory registered wins. A later one stays out of
    // the list with fRegistered false, so Find never returns it.
    const bool taken = std::any_of(registry.fFactories.begin(), registry.fFactories.end(),
        [implementation](const InterfaceFactory* f) { return f->fImplementation == implementation; });
    if (taken)
        return;
    registry.fFactories.push_back(this);
    fRegistered = true;
}

InterfaceFactory::~InterfaceFactory()
{
    if (!fRegistered)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    // Only this exact pointer is removed, so a factory that shares an ID with it is not touched.
    registry.fFactories.erase(
        std::remove(registry.fFactories.begin(), registry.fFactories.end(), this), registry.fFactories.end());
}

IPMUnknown* InterfaceFactory::CreateInstance(IPMUnknown* boss) const
{
    return fCreate ? fCreate(boss) : nullptr;
}

void InterfaceFactory::DestroyInstance(IPMUnknown* instance) const
{
    // A null instance or a missing destroy proc makes this a no-op.
    if (fDestroy && instance)
        fDestroy(instance);
}

size_t InterfaceFactory::GetInstanceSize() const
{
    return fSizeOf ? fSizeOf() : 0;
}

const InterfaceFactory* InterfaceFactory::Find(ImplementationID implementation)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    for (const InterfaceFactory* factory : registry.fFactories) {
        if (factory->fImplementation == implementation)
            return factory;
    }
    return nullptr;
}

int32 InterfaceFactory::GetFactoryCount()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    return static_cast<int32>(registry.fFactories.size());
}

const InterfaceFactory* InterfaceFactory::GetNthFactory(int32 index)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    if (index < 0 || static_cast<size_t>(index) >= registry.fFactories.size())
        return nullptr;
    return registry.fFactories[static_cast<size_t>(index)];
}
