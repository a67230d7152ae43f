#include <InstallerPlugins/InstallerSection.h>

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
