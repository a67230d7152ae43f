/*
 * Creates the per-test folder tree, points environment variables into it and undoes both on
 * destruction. The constructor makes a fresh root under the run's own temp folder, adds home, tmp
 * and local below it and picks a shared-memory prefix. SetEnv saves each variable's earlier value
 * in fSaved first, and the destructor restores those values, then deletes the tree and the
 * prefixed shared-memory objects.
 */
#include "Sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

std::string BaseTempFolder()
{
    // The folder the test run itself was given, not the one an outer
    // sandbox set up for this process.
    static const std::string base = [] {
        // The lambda runs once, on the first call, which comes before any Sandbox has changed
        // TMPDIR; an empty TMPDIR counts as unset.
        const char* t = std::getenv("TMPDIR");
        return std::string(t && *t ? t : "/tmp");
    }();
    return base;
}

// nftw callback: a failed removal is ignored, and returning 0 keeps the walk going.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

// Shared-memory objects live on after their processes; those named with
// this sandbox's prefix go with it.
void RemoveSharedMemory(const std::string& prefix)
{
    // An empty prefix would match every name and unlink every shared-memory object.
    if (prefix.empty())
        return;
    DIR* folder = ::opendir("/dev/shm");
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // /dev/shm lists names without the leading slash that shm_unlink expects, hence the added
        // "/".
        if (name.compare(0, prefix.size(), prefix) == 0)
            ::shm_unlink(("/" + name).c_str());
    }
    ::closedir(folder);
}

void MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0)
        throw std::runtime_error("sandbox: cannot create " + path);
}

}  // namespace

Sandbox::Sandbox()
{
    std::string pattern = BaseTempFolder() + "/ostrel-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("sandbox: mkdtemp failed in " + BaseTempFolder());
    fRoot = pattern;
    fHome = fRoot + "/home";
    fTemp = fRoot + "/tmp";
    fLocalRoot = fRoot + "/local";
    MakeFolder(fHome);
    MakeFolder(fTemp);
    MakeFolder(fLocalRoot);

    // pid and counter keep prefixes apart between processes and between sandboxes of one process,
    // for example ostreltest4321x0_ and then ostreltest4321x1_.
    static std::atomic<int> sCounter{0};
    std::ostringstream prefix;
    prefix << "ostreltest" << ::getpid() << "x" << sCounter++ << "_";
    fShmPrefix = prefix.str();

    SetEnv("HOME", fHome);
    SetEnv("TMPDIR", fTemp);
    SetEnv("OSTREL_LOCAL_ROOT", fLocalRoot);
    SetEnv("OSTREL_SHM_PREFIX", fShmPrefix);
}

Sandbox::~Sandbox()
{
    for (auto& [name, value] : fSaved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    RemoveTree(fRoot);
    RemoveSharedMemory(fShmPrefix);
}

std::string Sandbox::Path(const std::string& relative) const
{
    return fRoot + "/" + relative;
}

void Sandbox::Remember(const std::string& name)
{
    // Only the first value is kept, so a second SetEnv of the same name still restores the value
    // from before the sandbox.
    if (fSaved.count(name))
        return;
    const char* old = std::getenv(name.c_str());
    fSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
}

void Sandbox::SetEnv(const std::string& name, const std::string& value)
{
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void RemoveTree(const std::string& path)
{
    if (path.empty() || path == "/")
        return;
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
