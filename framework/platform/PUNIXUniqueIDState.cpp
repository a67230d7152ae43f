#include "PUNIXUniqueIDState.h"

#include "PRandom.h"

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
        const int fd = ::shm_open(fName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        struct stat info;
        // Someone else's object, or one that others may open, could be
        // changed under us: keep a state of our own then.
        if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0
            || ::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return;
        }
        void* memory = MAP_FAILED;
        if ((info.st_size >= off_t(sizeof(SharedState)) || ::ftruncate(fd, sizeof(SharedState)) == 0))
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
        if (fDescriptor >= 0)
            ::close(fDescriptor);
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
