/*
 * Recognises and removes the hidden partial files a host leaves beside an exported file.
 * IsPartialName parses a name from its end: it strips ".part", then two dot-separated decimal
 * fields, and requires that what remains is a dot followed by the leaf. Both removal methods pass
 * that test to PUNIXPrivateItems::RemoveFilesNobodyHolds. RemoveStaleBeside limits it to the
 * item's own leaf in the item's branch; RemoveStaleIn accepts any leaf in the folder. Both turn
 * any exception into a quiet trace.
 */
#include "GCPTHostPartialFiles.h"

#include "GPathName.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PUNIXPrivateItems.h"

namespace {

const char cSuffix[] = ".part";

bool IsDecimal(const std::string& text)
{
    // An empty field fails, so ".a..1.part" is rejected when the second field taken is "".
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Takes ".<decimal>" off the end of `text`; false when it does not end so.
bool TakeDecimal(std::string& text)
{
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || !IsDecimal(text.substr(dot + 1)))
        return false;
    text.erase(dot);
    return true;
}

void TraceProblem(const char* text)
{
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTHostPartialFiles", __LINE__}, text);
}

std::string Native(const GPathName& path)
{
    const GBuffer bytes = path.GetNativePathString().GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

} // namespace

bool GCPTHostPartialFiles::IsPartialName(const std::string& name, const std::string& leaf)
{
    // Example with leaf "report.pdf": ".report.pdf.4711.2.part" loses ".part", then "2", then
    // "4711", which leaves ".report.pdf"; the text after the leading dot equals the leaf.
    const size_t suffix = sizeof(cSuffix) - 1;
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, cSuffix) != 0)
        return false;
    std::string rest = name.substr(0, name.size() - suffix);
    // The attempt, then the process id.
    if (!TakeDecimal(rest) || !TakeDecimal(rest))
        return false;
    // A size of at least 2 rejects a bare dot, so the leaf part must have at least one character.
    if (rest.size() < 2 || rest[0] != '.')
        return false;
    return leaf.empty() || rest.compare(1, std::string::npos, leaf) == 0;
}

void GCPTHostPartialFiles::RemoveStaleBeside(const GPathName& item) noexcept
{
    try {
        const std::string path = Native(item);
        const size_t slash = path.rfind('/');
        // A path with no slash, or one ending in a slash, has no leaf to match, so nothing is
        // removed.
        if (slash == std::string::npos || slash + 1 >= path.size())
            return;
        const std::string leaf = path.substr(slash + 1);
        PUNIXPrivateItems::RemoveFilesNobodyHolds(
            item.GetBranch(), [&leaf](const std::string& name) { return IsPartialName(name, leaf); });
    } catch (...) {
        TraceProblem("the partial files beside a listed item could not be looked at");
    }
}

void GCPTHostPartialFiles::RemoveStaleIn(const GPathName& folder) noexcept
{
    try {
        PUNIXPrivateItems::RemoveFilesNobodyHolds(
            folder, [](const std::string& name) { return IsPartialName(name, std::string()); });
    } catch (...) {
        TraceProblem("the partial files in a listed folder could not be looked at");
    }
}
