/*
 * Holds the section's data and answers the target volume, where a chosen start-up volume becomes
 * the local root when OSTREL_LOCAL_ROOT names one.
 */
#include <InstallerPlugins/InstallerSection.h>

#include <cstdlib>

namespace {

const char cLocalRootSetting[] = "OSTREL_LOCAL_ROOT";

bool IsStartupVolume(const std::string& path)
{
    // Only slashes, at least one: "/" and "//" count, "" does not.
    return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

} // namespace

std::optional<std::string> InstallerState::targetVolumePath() const
{
    if (!fTargetVolumePath || !IsStartupVolume(*fTargetVolumePath))
        return fTargetVolumePath;
    const char* setting = std::getenv(cLocalRootSetting);
    std::string root = setting ? setting : "";
    // Trailing slashes go, so "/tmp/root/" reads "/tmp/root"; an empty, relative or all-slash
    // setting keeps the chosen "/".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || root.front() != '/' || IsStartupVolume(root))
        return fTargetVolumePath;
    return root;
}

std::optional<std::string> InstallerSharedDictionary::valueForKey(const std::string& key) const
{
    const auto found = fValues.find(key);
    if (found == fValues.end())
        return std::nullopt;
    return found->second;
}

InstallerSection::InstallerSection(std::string bundlePath)
    : fBundlePath(std::move(bundlePath))
{
}
