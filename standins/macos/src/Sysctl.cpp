#include <sys/sysctl.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool ReadProcessorName(std::string& out)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "model name") != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        out = start == std::string::npos ? std::string() : line.substr(start);
        return true;
    }
    return false;
}

int Fail(int error)
{
    errno = error;
    return -1;
}

int Answer(const void* value, size_t size, void* oldp, size_t* oldlenp)
{
    if (!oldlenp)
        return Fail(EINVAL);
    if (oldp) {
        if (*oldlenp < size)
            return Fail(ENOMEM);
        std::memcpy(oldp, value, size);
    }
    *oldlenp = size;
    return 0;
}

} // namespace

int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t)
{
    if (!name)
        return Fail(EINVAL);
    const std::string key = name;
    const bool known = key == "machdep.cpu.brand_string" || key == "hw.ncpu" || key == "hw.logicalcpu";
    if (!known)
        return Fail(ENOENT);
    if (newp)
        return Fail(EPERM);
    if (key == "machdep.cpu.brand_string") {
        std::string brand;
        if (!ReadProcessorName(brand))
            return Fail(ENOENT);
        return Answer(brand.c_str(), brand.size() + 1, oldp, oldlenp);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    const int count = online > 0 ? static_cast<int>(online) : 1;
    return Answer(&count, sizeof count, oldp, oldlenp);
}
