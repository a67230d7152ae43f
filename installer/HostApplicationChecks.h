// The tests a bundle must pass to count as an installation of the supported
// host application.
#pragma once

#include <optional>
#include <string>

namespace pickwell {

// The key of the bundle version in a bundle's information.
extern const char cBundleVersionKey[];

// The bundle's identifier is the host's, ignoring case.
bool IsHostIdentifier(const std::optional<std::string>& identifier);

// The bundle version ("CFBundleVersion") names the supported major version:
// its integer value divided by the factor is the supported version, so
// 18000 to 18999. A missing version fails.
bool IsSupportedVersion(const std::optional<std::string>& bundleVersion);

// The bundle at `path` is an application (package type 'APPL').
bool IsApplicationPackage(const std::string& path);

} // namespace pickwell
