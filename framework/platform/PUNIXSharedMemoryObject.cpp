/*
 * Thin wrappers over the POSIX shared-memory and file calls. Each takes a name or a descriptor and
 * reports failure through its return value (-1, false or null). MakeObjectName builds the names.
 * OpenExisting and CreateExclusive hand out descriptors, which the caller then sizes, maps and
 * reads by descriptor. The Unlink variants and Naming compare the owner, or the device and inode,
 * before removing anything. IsMappedBy scans a process's /proc maps for an inode, so a caller can
 * tell the live users of an object from dead ones.
 */
#include "PUNIXSharedMemoryObject.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The prefix sits between the slash and the name: prefix "t1_" with name "seg" gives "/t1_seg",
// and an unset setting gives "/seg".
GBuffer PUNIXSharedMemoryObject::MakeObjectName(const GBuffer& name)
{
    // Read at each use: a test gives every case a prefix of its own.
    const char* prefix = std::getenv(GetPrefixSettingName());
    GBuffer objectName("/");
    if (prefix != nullptr)
        objectName += prefix;
    objectName += name;
    return objectName;
}

int PUNIXSharedMemoryObject::OpenExisting(const GBuffer& objectName)
{
    const int descriptor = ::shm_open(reinterpret_cast<const char*>(objectName.GetPtr()), O_RDWR | O_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    // Only the current user's processes take part: another user's object
    // could be read or changed behind our back.
    struct stat info;
    // The descriptor of a foreign object is closed before returning, and EACCES is set after close
    // so that close cannot overwrite the error the caller sees.
    if (::fstat(descriptor, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        errno = EACCES;
        return -1;
    }
    // Any group or other permission bit causes the object to be narrowed; the descriptor is
    // returned whether or not fchmod succeeds.
    if ((info.st_mode & 077) != 0)
        ::fchmod(descriptor, 0600);
    return descriptor;
}

int PUNIXSharedMemoryObject::CreateExclusive(const GBuffer& objectName)
{
    const int descriptor
        = ::shm_open(reinterpret_cast<const char*>(objectName.GetPtr()), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return -1;
    // The umask may have taken the owner's rights; the object is ours and
    // new, and the user's other processes must open it read-write.
    ::fchmod(descriptor, 0600);
    return descriptor;
}

bool PUNIXSharedMemoryObject::Unlink(const GBuffer& objectName)
{
    return ::shm_unlink(reinterpret_cast<const char*>(objectName.GetPtr())) == 0;
}

bool PUNIXSharedMemoryObject::UnlinkIfOwn(const GBuffer& objectName)
{
    // Opened read-only only to read the owner, and closed before unlinking; a missing object gives
    // false with nothing unlinked.
    const int named = ::shm_open(reinterpret_cast<const char*>(objectName.GetPtr()), O_RDONLY | O_CLOEXEC, 0);
    if (named < 0)
        return false;
    struct stat info;
    const bool own = ::fstat(named, &info) == 0 && info.st_uid == ::geteuid();
    ::close(named);
    return own && Unlink(objectName);
}

int PUNIXSharedMemoryObject::Naming(const GBuffer& objectName, int descriptor)
{
    struct stat mine;
    if (descriptor < 0 || ::fstat(descriptor, &mine) != 0)
        return -1;
    // Identity is device plus inode, so an object unlinked and created afresh under the same name
    // compares as 0. A missing name (ENOENT) is also 0, and any other open or fstat failure is -1.
    const int named = ::shm_open(reinterpret_cast<const char*>(objectName.GetPtr()), O_RDONLY | O_CLOEXEC, 0);
    if (named < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat current;
    int naming = -1;
    if (::fstat(named, &current) == 0)
        naming = current.st_dev == mine.st_dev && current.st_ino == mine.st_ino ? 1 : 0;
    ::close(named);
    return naming;
}

bool PUNIXSharedMemoryObject::Names(const GBuffer& objectName, int descriptor)
{
    return Naming(objectName, descriptor) == 1;
}

bool PUNIXSharedMemoryObject::UnlinkIfNamed(const GBuffer& objectName, int descriptor)
{
    return Names(objectName, descriptor) && Unlink(objectName);
}

void PUNIXSharedMemoryObject::Close(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool PUNIXSharedMemoryObject::GetIdentity(int descriptor, uint64_t& device, uint64_t& inode)
{
    struct stat info;
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return false;
    device = static_cast<uint64_t>(info.st_dev);
    inode = static_cast<uint64_t>(info.st_ino);
    return true;
}

int PUNIXSharedMemoryObject::IsMappedBy(int pid, uint64_t inode)
{
    if (pid <= 0)
        return 0;
    const std::string path = "/proc/" + std::to_string(pid) + "/maps";
    std::FILE* maps = std::fopen(path.c_str(), "re");
    // An exited process has no /proc entry, so ENOENT counts as not mapping; other failures, such
    // as EACCES, give -1.
    if (maps == nullptr)
        return errno == ENOENT ? 0 : -1;
    // address perms offset device inode path
    char line[4096];
    int found = 0;
    // Stops at the first matching line.
    while (found == 0 && std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long mappedInode = 0;
        int pathStart = 0;
        // Skips the first four fields; %n records where the path starts after the inode. For
        // "7f00-7f10 rw-s 00000000 00:1a 4711 /dev/shm/x", mappedInode is 4711 and pathStart
        // points at the slash.
        if (std::sscanf(line, "%*s %*s %*s %*s %llu %n", &mappedInode, &pathStart) < 1 || pathStart == 0)
            continue;
        if (mappedInode == inode && std::strncmp(line + pathStart, "/dev/shm/", 9) == 0)
            found = 1;
    }
    std::fclose(maps);
    return found;
}

int64_t PUNIXSharedMemoryObject::GetSize(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool PUNIXSharedMemoryObject::Resize(int descriptor, int64_t size)
{
    return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

void* PUNIXSharedMemoryObject::Map(int descriptor, size_t length)
{
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    // mmap reports failure as MAP_FAILED, not null; converting it lets callers test a single
    // value.
    return address == MAP_FAILED ? nullptr : address;
}

void PUNIXSharedMemoryObject::Unmap(void* address, size_t length)
{
    if (address != nullptr)
        ::munmap(address, length);
}

bool PUNIXSharedMemoryObject::ReadAt(int descriptor, int64_t offset, void* into, size_t length)
{
    unsigned char* next = static_cast<unsigned char*>(into);
    while (length > 0) {
        const ssize_t count = ::pread(descriptor, next, length, static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR)
            continue;
        // A zero count means the object ended before all bytes were read, which fails like an
        // error. EINTR retries at the same offset.
        if (count <= 0)
            return false;
        next += count;
        offset += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}
