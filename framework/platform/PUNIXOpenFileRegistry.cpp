#include "PUNIXOpenFileRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Entry {
    int fFD;
    dev_t fDevice;
    ino_t fInode;
    bool fParked;
};

// Both live for the whole process: file handles may close during the
// destruction of other static objects.
std::vector<Entry>& Entries()
{
    static std::vector<Entry>* sEntries = new std::vector<Entry>;
    return *sEntries;
}

bool Identify(int fd, dev_t& device, ino_t& inode)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

// Parked descriptors never take locks; a handle's descriptor may hold some.
bool HasHandleOn(int fd, dev_t device, ino_t inode)
{
    for (const Entry& e : Entries())
        if (!e.fParked && e.fFD != fd && e.fDevice == device && e.fInode == inode)
            return true;
    return false;
}

// Whether /proc/locks lists a POSIX lock of this process on the inode. The
// device is not compared: some file systems report other device numbers
// there than stat does, and a false match only keeps a descriptor open.
bool ProcLocksShowOwnLock(ino_t inode)
{
    std::FILE* file = std::fopen("/proc/locks", "re");
    if (!file)
        return true;
    const long self = static_cast<long>(::getpid());
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof line, file)) {
        // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters carry "->".
        char kind[32];
        char access[32];
        char mode[32];
        long pid = 0;
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long long number = 0;
        if (std::strstr(line, "->"))
            continue;
        if (std::sscanf(
                line, "%*d: %31s %31s %31s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor, &number)
            != 7)
            continue;
        found = std::strcmp(kind, "POSIX") == 0 && pid == self
            && number == static_cast<unsigned long long>(inode);
    }
    std::fclose(file);
    return found;
}

// Whether closing fd might drop a record lock this process holds.
bool MayDropOwnLocks(int fd)
{
    dev_t device;
    ino_t inode;
    if (!Identify(fd, device, inode))
        return true;
    if (HasHandleOn(fd, device, inode))
        return true;

    // The process's own locks never conflict with a query of its own; they
    // do conflict with one made as a separate open file description. So when
    // no other owner holds a lock, whatever the second query finds is ours.
    struct flock query = {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &query) != 0)
        return !(errno == ENOTSUP || errno == ENOLCK);
    if (query.l_type == F_UNLCK) {
        struct flock ofd = {};
        ofd.l_type = F_WRLCK;
        ofd.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_GETLK, &ofd) == 0)
            return ofd.l_type != F_UNLCK;
    }
    // Another process holds a lock that may hide ours.
    return ProcLocksShowOwnLock(inode);
}

} // namespace

GMutex& PUNIXOpenFileRegistry::GetMutex()
{
    static GMutex* sMutex = new GMutex;
    return *sMutex;
}

void PUNIXOpenFileRegistry::Add(int fd)
{
    Entry entry = {fd, 0, 0, false};
    Identify(fd, entry.fDevice, entry.fInode);
    Entries().push_back(entry);
}

void PUNIXOpenFileRegistry::Remove(int fd)
{
    std::vector<Entry>& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->fFD == fd && !it->fParked) {
            entries.erase(it);
            break;
        }
    }
}

int PUNIXOpenFileRegistry::Find(dev_t device, ino_t inode)
{
    for (const Entry& e : Entries())
        if (e.fDevice == device && e.fInode == inode)
            return e.fFD;
    return -1;
}

void PUNIXOpenFileRegistry::Discard(int fd) noexcept
{
    if (fd < 0)
        return;
    const int savedErrno = errno;
    if (MayDropOwnLocks(fd)) {
        Entry entry = {fd, 0, 0, true};
        Identify(fd, entry.fDevice, entry.fInode);
        try {
            Entries().push_back(entry);
        } catch (...) {
            // Without room to remember it, keeping the descriptor open is
            // still better than dropping the locks.
        }
    } else {
        ::close(fd);
    }
    errno = savedErrno;
}

void PUNIXOpenFileRegistry::CloseParked() noexcept
{
    const int savedErrno = errno;
    std::vector<Entry>& entries = Entries();
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].fParked && !MayDropOwnLocks(entries[i].fFD)) {
            ::close(entries[i].fFD);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    errno = savedErrno;
}

int PUNIXOpenFileRegistry::CountParked()
{
    GMutexLocker locker(GetMutex());
    int count = 0;
    for (const Entry& e : Entries())
        count += e.fParked ? 1 : 0;
    return count;
}
