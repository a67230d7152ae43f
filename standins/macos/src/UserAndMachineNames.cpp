#include "MacFacts.h"

#include <CarbonCore/UserAndMachineNames.h>

namespace {

// Names are UTF-8 on any current system; a name that is not is read as
// Latin-1 rather than lost.
CFStringRef CopyName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    const auto* bytes = reinterpret_cast<const UInt8*>(name.data());
    const auto length = static_cast<CFIndex>(name.size());
    CFStringRef string = CFStringCreateWithBytes(nullptr, bytes, length, kCFStringEncodingUTF8, false);
    if (!string)
        string = CFStringCreateWithBytes(nullptr, bytes, length, kCFStringEncodingISOLatin1, false);
    return string;
}

} // namespace

CFStringRef CSCopyUserName(Boolean useShortName)
{
    std::string loginName;
    std::string fullName;
    if (!macfacts::GetUserNames(loginName, fullName))
        return nullptr;
    return CopyName(useShortName || fullName.empty() ? loginName : fullName);
}

CFStringRef CSCopyMachineName(void)
{
    return CopyName(macfacts::GetMachineName());
}
