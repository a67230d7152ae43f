/*
 * Builds the machine report from the kernel's text files under /proc, sysconf and Gestalt, and
 * reads bundle versions through NSBundle. Helpers in the anonymous namespace each return one value
 * and fall back to 0 or an empty string when their source cannot be read. AddProcessorInfo and
 * GetNumberOfProcessors share one rule for the physical processor count: distinct cores listed in
 * /proc/cpuinfo, else the logical count. Text from the system is turned into GString as UTF-8 on
 * the way in, and GString is turned into UTF-8 bytes on the way out.
 */
#include "PMacXSystemInfo.h"

#include "GUTF8Encoding.h"

#include <CarbonCore/Gestalt.h>
#include <Foundation/NSBundle.h>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

GString UTF8(const std::string& text)
{
    // Every byte string from the system is read as UTF-8, so a non-ASCII model name or kernel
    // string keeps its characters.
    return GString(text.c_str(), GUTF8Encoding::GetInstance());
}

std::string KernelVersion()
{
    // The whole first line of /proc/version is used as it stands.
    std::ifstream in("/proc/version");
    std::string line;
    if (std::getline(in, line) && !line.empty())
        return line;
    // Fallback when /proc/version is missing or its first line is empty: the uname fields joined
    // by single spaces. The result is empty only when both sources fail.
    struct utsname names;
    if (::uname(&names) != 0)
        return std::string();
    return std::string(names.sysname) + " " + names.release + " " + names.version;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // The last non-blank character exists whenever a first one does, so the length is never
    // negative. For example, "  model name\t" gives "model name".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The "model name" and the distinct (physical id, core id) pairs of /proc/cpuinfo.
void ReadCPUInfo(std::string& model, int& cores)
{
    // When the file cannot be opened, nothing is read, model keeps its value and cores becomes 0,
    // so callers fall back to the logical count.
    std::ifstream in("/proc/cpuinfo");
    std::set<std::pair<std::string, std::string>> pairs;
    std::string physical;
    std::string core;
    std::string line;
    // Ends one processor block. A block counts only when it named a core id; the physical id may
    // be empty. The fields are reset so values do not carry into the next block.
    auto flush = [&]() {
        if (!core.empty())
            pairs.insert({physical, core});
        physical.clear();
        core.clear();
    };
    while (std::getline(in, line)) {
        // A blank line separates the blocks of /proc/cpuinfo, one block per logical processor.
        if (line.empty()) {
            flush();
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        // Only the first "model name" is kept, so a machine with mixed models reports the first
        // one listed.
        if (key == "model name" && model.empty())
            model = value;
        else if (key == "physical id")
            physical = value;
        else if (key == "core id")
            core = value;
    }
    // The last block may not end with a blank line, so it is closed here as well.
    flush();
    // Two hyperthreads listed as (physical 0, core 0) count once. With blocks (0,0), (0,0), (0,1)
    // and (0,1), the set holds 2 pairs, so cores is 2.
    cores = static_cast<int>(pairs.size());
}

int LogicalProcessors()
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; that case and 0 both become 0.
    return count > 0 ? static_cast<int>(count) : 0;
}

int PhysicalMemoryMB()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // The product is taken in unsigned 64-bit so it cannot overflow. For example, 4194304 pages of
    // 4096 bytes is 17179869184 bytes, which divided by 1048576 gives 16384 MB.
    return static_cast<int>(
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 1048576ULL);
}

// Seam for the file-system facade's existence test: a plain stat until the
// facade is in place.
bool FileExists(const GString& nativePath)
{
    const GBuffer bytes = nativePath.GetBuffer(GUTF8Encoding::GetInstance());
    const std::string path(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
    struct stat info;
    // Only a regular file counts: a directory, an empty path or a stat failure gives false.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string NativeText(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

} // namespace

void PMacXSystemInfo::AddProcessorInfo(GString& report)
{
    try {
        // Any exception from here on adds the fallback line below; lines already added stay in the
        // report.
        AddInfo(report, GString("Mach kernel version: "), UTF8(KernelVersion()), GString());
        std::string model;
        int cores = 0;
        ReadCPUInfo(model, cores);
        AddInfo(
            report, GString("Processors physically available: "), cores > 0 ? cores : LogicalProcessors());
        AddInfo(report, GString("Processors logically available: "), LogicalProcessors());
        AddInfo(report, GString("Processor type: "), UTF8(model), GString());
        AddInfo(report, GString("Memory available: "), GString(PhysicalMemoryMB()), GString(" MB"));
        report += GString("\n");
    } catch (...) {
        report += GString(" Unable to get processor info...\n");
    }
}

// Each version part that Gestalt cannot give is 0. For example, major 10 and minor 15 with the
// bug-fix query failing give "10.15.0".
void PMacXSystemInfo::AddOSVersionInfo(GString& report)
{
    // The same source as the system's OS code, so the two agree.
    SInt32 major = 0;
    SInt32 minor = 0;
    SInt32 patch = 0;
    if (Gestalt(gestaltSystemVersionMajor, &major) != noErr)
        major = 0;
    if (Gestalt(gestaltSystemVersionMinor, &minor) != noErr)
        minor = 0;
    if (Gestalt(gestaltSystemVersionBugFix, &patch) != noErr)
        patch = 0;
    const std::string version
        = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    AddInfo(report, GString("SystemVersion: "), GString(version.c_str()), GString());
}

// Intentionally empty: the memory figure is already written by AddProcessorInfo.
void PMacXSystemInfo::AddMemoryInfo(GString&)
{
}

GPathName PMacXSystemInfo::FindDLL(const GPathName& folder, const GString& name)
{
    // An empty folder path gives an empty GPathName at once.
    std::string path = NativeText(folder.GetMachOPathString());
    if (path.empty())
        return GPathName();
    // Exactly one "/" separates folder and name: "/Library/Frameworks" and "/Library/Frameworks/"
    // both become "/Library/Frameworks/" before the name is appended.
    if (path.back() != '/')
        path += '/';
    path += NativeText(name);
    const GString full = UTF8(path);
    // The joined path must name an existing regular file; otherwise an empty GPathName is
    // returned.
    if (!FileExists(full))
        return GPathName();
    GPathName result;
    result.SetMachOPathString(full);
    return result;
}

GString PMacXSystemInfo::GetDLLVersion(const GPathName& path)
{
    const std::string folder = NativeText(path.GetMachOPathString());
    if (folder.empty())
        return GString();
    // The bundle is opened from the path's Mach-O string; an empty optional means no bundle could
    // be made there.
    const std::optional<NSBundle> bundle = NSBundle::bundleWithPath(folder);
    if (!bundle)
        return GString();
    // The value under CFBundleShortVersionString, or an empty string when the bundle has no such
    // key.
    return UTF8(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").value_or(std::string()));
}

void PMacXSystemInfo::GetMemoryInfo(MemoryInfo& info)
{
    try {
        // Only the physical-memory field is set. If an exception occurs, the field keeps whatever
        // the caller put there.
        info.fPhysicalMemoryMB = PhysicalMemoryMB();
    } catch (...) {
    }
}

int PMacXSystemInfo::GetNumberOfProcessors()
{
    std::string model;
    int cores = 0;
    ReadCPUInfo(model, cores);
    // The same rule as the "Processors physically available" line, so the number returned here and
    // the report agree.
    return cores > 0 ? cores : LogicalProcessors();
}
