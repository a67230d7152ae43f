#include "PUNIXUniqueIDState.h"

#include "PRandom.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SharedState {
    uint64_t fMagic;
    uint64_t fLastTimestamp;
    uint16_t fSequence;
    uint16_t fReserved[3];
};

constexpr uint64_t cMagic = 0x4755494453544131ull; // "GUIDSTA1"

std::string ObjectName()
{
    const char* prefix = std::getenv("OSTREL_SHM_PREFIX");
    return "/" + std::string(prefix ? prefix : "") + PUNIXUniqueIDState::GetObjectBaseName()
        + std::to_string(::geteuid());
}

// The mapping of the object of the current name. The prefix setting may
// change while the process runs (tests give each case its own), so the name
// is checked at each use and the object opened again when it changed.
class Mapping {
public:
    ~Mapping() { Close(); }

    // Under the mutex. Null when the object cannot be used.
    SharedState* Get()
    {
        const std::string name = ObjectName();
        if (name != fName) {
            Close();
            fName = name;
            Open();
        }
        return fState;
    }

    int Descriptor() const { return fDescriptor; }

private:
    void Open()
    {
        // A last user may be removing the object between our open and our
        // presence lock: then open the name again.
        for (int attempt = 0; attempt < 8 && fDescriptor < 0; ++attempt) {
            bool removed = false;
            OpenOnce(removed);
            if (!removed)
                return;
        }
    }

    // Every process that uses the object holds a read lock on its first
    // byte (a lock of the open file, apart from the flock that orders the
    // changes); the one that can turn it into a write lock at its end is the
    // last user and removes the object.
    static bool LockPresence(int fd, short type, bool wait)
    {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }

    // Whether the name still leads to the object open as `fd`.
    bool StillNamed(int fd) const
    {
        const int again = ::shm_open(fName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (again < 0)
            return false;
        struct stat ours;
        struct stat named;
        const bool same = ::fstat(fd, &ours) == 0 && ::fstat(again, &named) == 0 && ours.st_dev == named.st_dev
            && ours.st_ino == named.st_ino;
        ::close(again);
        return same;
    }

    void OpenOnce(bool& removed)
    {
        const int fd = ::shm_open(fName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        struct stat info;
        // Someone else's object, or one that others may open, could be
        // changed under us: keep a state of our own then.
        if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0
            || !LockPresence(fd, F_RDLCK, true)) {
            ::close(fd);
            return;
        }
        if (!StillNamed(fd)) {
            removed = true;
            ::close(fd);
            return;
        }
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return;
        }
        void* memory = MAP_FAILED;
        if (::fstat(fd, &info) == 0
            && (info.st_size >= off_t(sizeof(SharedState)) || ::ftruncate(fd, sizeof(SharedState)) == 0))
            memory = ::mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
            return;
        }
        SharedState* state = static_cast<SharedState*>(memory);
        if (state->fMagic != cMagic) {
            // The first user of the object: a random sequence, as a maker of
            // its own would start with.
            std::memset(state, 0, sizeof *state);
            PRandom::GetRandomBytes(&state->fSequence, sizeof state->fSequence);
            state->fMagic = cMagic;
        }
        ::flock(fd, LOCK_UN);
        fDescriptor = fd;
        fState = state;
    }

    void Close()
    {
        if (fState)
            ::munmap(fState, sizeof(SharedState));
        if (fDescriptor >= 0) {
            // The last user leaves nothing behind. A user that opens the
            // object meanwhile waits for our lock and then finds the name
            // gone.
            if (LockPresence(fDescriptor, F_WRLCK, false))
                ::shm_unlink(fName.c_str());
            ::close(fDescriptor);
        }
        fState = nullptr;
        fDescriptor = -1;
    }

    std::string fName = std::string(1, '\0'); // no name matches before the first use
    int fDescriptor = -1;
    SharedState* fState = nullptr;
};

std::mutex& TheMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

Mapping& TheMapping()
{
    static Mapping sMapping;
    return sMapping;
}

} // namespace

bool PUNIXUniqueIDState::Change(Update update, void* context)
{
    std::lock_guard<std::mutex> guard(TheMutex());
    SharedState* state = TheMapping().Get();
    if (!state)
        return false;
    // The mutex orders the threads of this process: they share one open
    // object, on which a file lock would not exclude each other.
    const int fd = TheMapping().Descriptor();
    if (::flock(fd, LOCK_EX) != 0)
        return false;
    update(state->fLastTimestamp, state->fSequence, context);
    ::flock(fd, LOCK_UN);
    return true;
}

bool PUNIXUniqueIDState::PeekSequence(uint16_t& sequence)
{
    std::lock_guard<std::mutex> guard(TheMutex());
    SharedState* state = TheMapping().Get();
    if (!state)
        return false;
    const int fd = TheMapping().Descriptor();
    if (::flock(fd, LOCK_SH) != 0)
        return false;
    sequence = state->fSequence;
    ::flock(fd, LOCK_UN);
    return true;
}
