// What the installer pane asks of bundles beyond NSBundle itself, in C++
// form: the bundles in a folder (CFBundleCreateBundlesFromDirectory) and a
// bundle's package type and creator (CFBundleGetPackageInfoInDirectory).
// Both read the same information as NSBundle (NSBundle.h).
#pragma once

#include <Foundation/NSBundle.h>
#include <MacTypes.h>

#include <string>
#include <vector>

// CFBundleCreateBundlesFromDirectory without a type filter: one bundle for
// every folder in `folder` (links followed), a plain folder being a bundle
// without information. In name order, as the platform's volumes list them;
// empty when the folder cannot be read.
std::vector<NSBundle> NSBundlesInDirectory(const std::string& folder);

// CFBundleGetPackageInfoInDirectory: the type and creator from the bundle's
// "PkgInfo" file (8 bytes, type first), else from its information
// ("CFBundlePackageType", "CFBundleSignature", four characters each). What
// is not found reads as 'BNDL' and '????'. False when neither was found or
// `path` is no folder.
bool NSBundleGetPackageInfoInDirectory(const std::string& path, OSType* packageType, OSType* packageCreator);
