/*
 * Keeps one process-wide table from class name to maker, guarded by one mutex, so that
 * registrations, removals and lookups from any thread each see a whole table. Both live in
 * function-local statics, which are built on first use, so static registrations in bundles work
 * whatever the order of static initialization.
 */
#include <InstallerPlugins/InstallerClassRegistry.h>

#include <map>
#include <mutex>

namespace {

std::mutex& RegistryMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

std::map<std::string, InstallerPaneMaker>& Registry()
{
    static std::map<std::string, InstallerPaneMaker> sClasses;
    return sClasses;
}

} // namespace

bool InstallerRegisterClass(const std::string& name, InstallerPaneMaker maker)
{
    if (name.empty() || !maker)
        return false;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // emplace never overwrites, so a second class under a taken name gets false and the first
    // keeps the name.
    return Registry().emplace(name, maker).second;
}

void InstallerUnregisterClass(const std::string& name, InstallerPaneMaker maker)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const auto found = Registry().find(name);
    // The maker check stops a registration that lost its name from removing the winner's entry
    // when it is destroyed.
    if (found != Registry().end() && found->second == maker)
        Registry().erase(found);
}

InstallerPaneMaker NSClassFromString(const std::string& name)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : found->second;
}
