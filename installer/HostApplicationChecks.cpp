/*
 * Checks a bundle's identifier, major version and package type, the tests shared by the pane's
 * browsing, its search results and the folder scan.
 */
#include "HostApplicationChecks.h"

#include "PickwellExports.h"

#include <Foundation/NSBundleSearch.h>
#include <Foundation/NSStringMethods.h>

namespace {

const OSType cApplicationType = 0x4150504C; // 'APPL'

} // namespace

namespace pickwell {

const char cBundleVersionKey[] = "CFBundleVersion";

bool IsHostIdentifier(const std::optional<std::string>& identifier)
{
    return identifier && NSStringIsEqualIgnoringCase(*identifier, cCSAppId);
}

bool IsSupportedVersion(const std::optional<std::string>& bundleVersion)
{
    // Integer division drops the minor part: "18042" gives 18042 / 1000 = 18.
    return bundleVersion && NSStringIntValue(*bundleVersion) / cCSBundleVersionDivFactor == cCSVersionSupported;
}

bool IsApplicationPackage(const std::string& path)
{
    OSType type = 0;
    return NSBundleGetPackageInfoInDirectory(path, &type, nullptr) && type == cApplicationType;
}

} // namespace pickwell
