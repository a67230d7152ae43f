/*
 * Defines the exported host facts and their two helpers. getBundles walks a folder's bundles and
 * keeps the enclosing folder of each supported host application. While depth allows, it descends
 * into entries without an identifier whose path contains the host folder word. Each folder kept
 * adds one display name, in the same order.
 */
#include "PickwellExports.h"

#include "HostApplicationChecks.h"

#include <Foundation/NSBundleSearch.h>
#include <Foundation/NSStringMethods.h>

const char* const cCSAppId = "com.adobe.InDesign";
const char* const cCSAppFolder = "InDesign";
const char* const cCSAppDisplayName = "InDesign CC 2023";
const int cCSVersionSupported = 18;
const int cCSBundleVersionDivFactor = 1000;
const int cRecursiveDirDepth = 1;

std::string getDisplayName(const std::vector<std::string>& namesInUse)
{
    std::string candidate = cCSAppDisplayName;
    // A clash renames the candidate after the index of the name it met: with names in use "N" and
    // "N (1)", it becomes "N (1)" at the first and "N (2)" at the second.
    for (size_t i = 0; i < namesInUse.size(); ++i) {
        if (NSStringIsEqualIgnoringCase(candidate, namesInUse[i]))
            candidate = std::string(cCSAppDisplayName) + " (" + std::to_string(i + 1) + ")";
    }
    return candidate;
}

std::vector<std::string> getBundles(const std::string& folder, std::vector<std::string>& displayList, int depth)
{
    std::vector<std::string> found;
    for (const NSBundle& bundle : NSBundlesInDirectory(folder)) {
        const std::optional<std::string> identifier = bundle.bundleIdentifier();
        const std::string& path = bundle.bundlePath();
        if (identifier) {
            if (pickwell::IsHostIdentifier(identifier)
                && pickwell::IsSupportedVersion(bundle.objectForInfoDictionaryKey(pickwell::cBundleVersionKey))
                && pickwell::IsApplicationPackage(path)) {
                found.push_back(NSStringByDeletingLastPathComponent(path));
                displayList.push_back(getDisplayName(displayList));
            }
        } else if (depth > 0 && NSStringContainsIgnoringCase(path, cCSAppFolder)) {
            const std::vector<std::string> inside = getBundles(path, displayList, depth - 1);
            found.insert(found.end(), inside.begin(), inside.end());
        }
    }
    return found;
}
