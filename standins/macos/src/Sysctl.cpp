/*
 * Gives Linux the two sysctl entry points that callers here use, answering a few macOS names from
 * /proc and sysconf. sysctl serves the kernel argument limit and a process's argument block, and
 * sysctlbyname serves the processor brand and the processor count. Both refuse to set values. Both
 * report failure by setting errno and returning -1, as the platform calls do. Every answer goes
 * through Answer, so size queries and short buffers behave the same for each name.
 */
#include <sys/sysctl.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <climits>

namespace {

// Takes the first "model name" line of /proc/cpuinfo and keeps what follows its colon, without the
// leading spaces and tabs. For example, "model name\t: Some CPU" gives "Some CPU", and a line with
// nothing after the colon gives an empty name and true. An unreadable file or no such line gives
// false.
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

// Follows the sysctl size protocol. A null oldp only asks for the size. A buffer smaller than the
// value fails with ENOMEM and nothing is copied. On success *oldlenp always ends up holding the
// value's full size.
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

// The executable's path and arguments of a process, laid out as the
// platform lays them out.
int ProcessArguments(int pid, std::string& out)
{
    // Process numbers of zero or below never name one process here, so they are reported as gone.
    if (pid <= 0)
        return ESRCH;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::string executable(PATH_MAX, '\0');
    // readlink does not end the path with a NUL. A result that fills the whole buffer may have
    // been cut short, so it is refused below.
    const ssize_t length = ::readlink((folder + "/exe").c_str(), &executable[0], executable.size());
    // A missing entry means the process has ended; any other failure, such as lack of permission,
    // is reported as EPERM.
    if (length < 0)
        return errno == ENOENT ? ESRCH : EPERM;
    if (static_cast<size_t>(length) >= executable.size())
        return ENAMETOOLONG;
    executable.resize(static_cast<size_t>(length));
    std::ifstream in(folder + "/cmdline", std::ios::binary);
    if (!in)
        return ESRCH;
    const std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // /proc/<pid>/cmdline ends every argument with a NUL, so the NULs give the argument count. For
    // example, "ls\0-l\0" gives 2.
    int count = 0;
    for (char c : arguments) {
        if (c == '\0')
            ++count;
    }
    // The layout is the count as a native int, then the executable path and its NUL, padded with
    // NULs to a pointer-size boundary, then the arguments. For example, 4 + 7 ("/bin/ls") + 1 = 12
    // bytes pads to 16 with 8-byte pointers.
    out.assign(reinterpret_cast<const char*>(&count), sizeof count);
    out += executable;
    out += '\0';
    while (out.size() % sizeof(void*) != 0)
        out += '\0';
    out += arguments;
    return 0;
}

} // namespace

int sysctl(int* name, unsigned int namelen, void* oldp, size_t* oldlenp, void* newp, size_t)
{
    // Only kernel names of at least two parts are known. A null name is EINVAL, and anything else
    // is ENOENT.
    if (!name || namelen < 2 || name[0] != CTL_KERN)
        return Fail(name ? ENOENT : EINVAL);
    if (name[1] == KERN_ARGMAX && namelen == 2) {
        if (newp)
            return Fail(EPERM);
        const long limit = ::sysconf(_SC_ARG_MAX);
        // A failed sysconf (-1) or a limit that does not fit an int is reported as INT_MAX.
        const int value = limit > 0 && limit < INT_MAX ? static_cast<int>(limit) : INT_MAX;
        return Answer(&value, sizeof value, oldp, oldlenp);
    }
    if (name[1] == KERN_PROCARGS2 && namelen == 3) {
        if (newp)
            return Fail(EPERM);
        std::string arguments;
        // ProcessArguments returns an errno value and 0 on success; the target process comes from
        // the third part of the name.
        if (const int error = ProcessArguments(name[2], arguments))
            return Fail(error);
        return Answer(arguments.data(), arguments.size(), oldp, oldlenp);
    }
    return Fail(ENOENT);
}

int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t)
{
    if (!name)
        return Fail(EINVAL);
    const std::string key = name;
    // Names are checked before the new value, so an unknown name is ENOENT even when a value is
    // being set.
    const bool known = key == "machdep.cpu.brand_string" || key == "hw.ncpu" || key == "hw.logicalcpu";
    if (!known)
        return Fail(ENOENT);
    if (newp)
        return Fail(EPERM);
    if (key == "machdep.cpu.brand_string") {
        std::string brand;
        if (!ReadProcessorName(brand))
            return Fail(ENOENT);
        // The brand is a C string, so its size counts the terminating NUL.
        return Answer(brand.c_str(), brand.size() + 1, oldp, oldlenp);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // hw.ncpu and hw.logicalcpu both give the processors online; a failed sysconf gives 1.
    const int count = online > 0 ? static_cast<int>(online) : 1;
    return Answer(&count, sizeof count, oldp, oldlenp);
}
