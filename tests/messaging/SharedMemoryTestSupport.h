// What the shared-memory tests share: the framework brought up once per
// test program, raw access to the shared objects (so layouts are checked
// byte for byte, and damaged objects can be laid out by hand), and the
// other process that opens and locks them.
#pragma once

#include "ChildProcess.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GBuffer.h"
#include "PUNIXSharedMemoryObject.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace shmtest {

class FrameworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    void TearDown() override { GBasicFrameworkCoreLayer::Finalize(); }
};

inline GBuffer Bytes(const std::string& text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// The POSIX name of an object, with the sandbox's prefix.
inline std::string ObjectName(const std::string& name)
{
    const GBuffer full = PUNIXSharedMemoryObject::MakeObjectName(Bytes(name));
    return std::string(reinterpret_cast<const char*>(full.GetBytes()), static_cast<size_t>(full.GetLength()));
}

inline bool ObjectExists(const std::string& name)
{
    const int fd = ::shm_open(ObjectName(name).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The whole object; empty when there is none.
inline std::string ReadObject(const std::string& name)
{
    const int fd = ::shm_open(ObjectName(name).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return std::string();
    struct stat info;
    std::string bytes;
    if (::fstat(fd, &info) == 0) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

// Creates or replaces the object with exactly these bytes.
inline bool WriteObject(const std::string& name, const std::string& bytes)
{
    const int fd = ::shm_open(ObjectName(name).c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0
        && ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

inline void RemoveObject(const std::string& name)
{
    ::shm_unlink(ObjectName(name).c_str());
}

inline int32_t WordAt(const std::string& bytes, size_t offset)
{
    int32_t value = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

inline void PutWord(std::string& bytes, size_t offset, int32_t value)
{
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, '\0');
    std::memcpy(&bytes[offset], &value, 4);
}

// Little-endian bytes of the words, as the layouts are written.
inline std::string LittleEndian(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Looks at the condition until it holds, at most `timeoutMs`; whether it
// came to hold.
template <class Condition> bool WaitUntil(Condition condition, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Whether the process is stopped (by SIGSTOP, say).
inline bool IsStopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (command) state ...": the command may hold blanks and brackets.
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T';
}

// Whether a thread of the process sleeps on a futex word that holds
// `value` (a lock word holding its holder's process id, say), as the
// system shows the call a thread is blocked in.
inline bool SleepsOnWordHolding(pid_t pid, int32_t value)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (folder == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (found || entry->d_name[0] == '.')
            continue;
        std::ifstream call(tasks + "/" + entry->d_name + "/syscall");
        // number, then the arguments in hex: word, operation, value, ...
        long number = -1;
        std::string word;
        std::string operation;
        std::string expected;
        if (!(call >> number >> word >> operation >> expected) || number != SYS_futex)
            continue;
        const unsigned long op = std::stoul(operation, nullptr, 16);
        const long long held = static_cast<long long>(std::stoull(expected, nullptr, 16));
        found = (op & FUTEX_CMD_MASK) == FUTEX_WAIT && static_cast<int32_t>(held) == value;
    }
    ::closedir(folder);
    return found;
}

// Whether this process has the object open on a descriptor `count` times
// or more.
inline bool IsOpenHere(const std::string& name, int count)
{
    const std::string target = "/dev/shm" + ObjectName(name);
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return false;
    int open = 0;
    while (const dirent* entry = ::readdir(folder)) {
        char link[4096];
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
        if (length > 0 && std::string(link, static_cast<size_t>(length)) == target)
            ++open;
    }
    ::closedir(folder);
    return open >= count;
}

// The other process (helpers/SharedMemoryPeer.cpp).
class Peer {
public:
    Peer()
        : fChild(testsupport::HelperPath("SharedMemoryPeer"))
    {
        fReady = fChild.WaitForReady();
    }

    bool IsReady() const { return fReady; }
    pid_t Pid() const { return fChild.Pid(); }

    // Sends a command and returns its answer ("" when none came).
    std::string Do(const std::string& command, int timeoutMs = 20000)
    {
        std::string answer;
        if (!fChild.WriteLine(command) || !fChild.ReadLine(answer, timeoutMs))
            return std::string();
        return answer;
    }

    // Killed without a chance to clean up, and reaped, so that it no
    // longer counts as running.
    void KillHard()
    {
        fChild.Kill(SIGKILL);
        fChild.Wait();
    }

    // Lets it close what it holds and exit; its exit status.
    int Finish()
    {
        Do("quit");
        return fChild.Wait();
    }

    testsupport::ChildProcess& Child() { return fChild; }

private:
    testsupport::ChildProcess fChild;
    bool fReady = false;
};

} // namespace shmtest
