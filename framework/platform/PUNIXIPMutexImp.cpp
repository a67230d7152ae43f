#include "PUNIXIPMutexImp.h"

#include "GException.h"
#include "GProcessInfo.h"
#include "GTimer.h"
#include "PSystem.h"
#include "PUNIXSharedMemoryObject.h"

#include <CarbonCore/DriverSynchronization.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {

constexpr int cUnknownVersionException = 40154;
constexpr int cMapException = 40167;
constexpr int cNoLayerException = 40169;
constexpr int cResizeException = 40170;
constexpr int cCreateException = 40200;
constexpr int cInvalidNameException = 40201;
constexpr int cLockException = 40202;
constexpr int cAnotherUserException = 40210;
// How often an opener replaces a half-made object before it gives up.
constexpr int cMaxReplacements = 2;

// The own process id is asked once: every lock and unlock needs it, and
// asking the system each time would cost more than the lock itself. A
// forked child forgets it.
std::atomic<int32_t> sOwnProcessID{0};
std::once_flag sForkHandlerInstalled;

void ForgetOwnProcessID()
{
    sOwnProcessID.store(0, std::memory_order_relaxed);
}

int32_t CachedProcessID()
{
    int32_t pid = sOwnProcessID.load(std::memory_order_relaxed);
    if (pid != 0)
        return pid;
    GProcessInfo* processes = GProcessInfo::GetInstance();
    if (processes == nullptr)
        throw GSimpleException(cNoLayerException);
    std::call_once(sForkHandlerInstalled, [] { ::pthread_atfork(nullptr, nullptr, &ForgetOwnProcessID); });
    pid = processes->GetCurrentProcessID();
    sOwnProcessID.store(pid, std::memory_order_relaxed);
    return pid;
}

} // namespace

int32_t PUNIXIPMutexImp::GetOwnProcessID()
{
    return CachedProcessID();
}

namespace {

std::atomic<int> sWaitBound{0};
std::atomic<PUNIXIPMutexImp::WaitInterruption> sInterruption{nullptr};

int WaitBoundSetting()
{
    const char* text = std::getenv(PUNIXIPMutexImp::GetWaitBoundSettingName());
    if (text != nullptr) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value > 0 && value <= 3600000)
            return static_cast<int>(value);
    }
    return PUNIXIPMutexImp::cDefaultWaitBoundMilliseconds;
}

bool Swap(int32_t expected, int32_t desired, int32_t* word)
{
    return CompareAndSwap(static_cast<UInt32>(expected), static_cast<UInt32>(desired), reinterpret_cast<UInt32*>(word))
        != 0;
}

int32_t Load(const int32_t* word)
{
    return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}

bool IsInterrupted()
{
    const PUNIXIPMutexImp::WaitInterruption interruption = sInterruption.load(std::memory_order_acquire);
    return interruption != nullptr && interruption();
}

// The pauses between the tries of a wait: a few quick looks first (a lock
// held for a moment is had at once), then sleeps that start short and grow
// to a millisecond, so that a holder that frees the word without any other
// sign is seen within a millisecond.
class Backoff {
public:
    void Pause()
    {
        if (fTries < cSpins) {
            ++fTries;
            for (int i = 0; i < 64; ++i)
                __builtin_ia32_pause();
            return;
        }
        if (fTries < cSpins + cYields) {
            ++fTries;
            ::sched_yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(fSleepMicroseconds));
        fSleepMicroseconds = fSleepMicroseconds * 2 > cMaxSleepMicroseconds ? cMaxSleepMicroseconds
                                                                            : fSleepMicroseconds * 2;
    }

private:
    static constexpr int cSpins = 50;
    static constexpr int cYields = 20;
    static constexpr int cMaxSleepMicroseconds = 1000;
    int fTries = 0;
    int fSleepMicroseconds = 20;
};

} // namespace

int PUNIXIPMutexImp::GetWaitBoundMilliseconds()
{
    int bound = sWaitBound.load(std::memory_order_relaxed);
    if (bound <= 0) {
        bound = WaitBoundSetting();
        sWaitBound.store(bound, std::memory_order_relaxed);
    }
    return bound;
}

void PUNIXIPMutexImp::SetWaitBoundMilliseconds(int milliseconds)
{
    sWaitBound.store(milliseconds > 0 ? milliseconds : 0, std::memory_order_relaxed);
}

void PUNIXIPMutexImp::SetWaitInterruption(WaitInterruption interruption)
{
    sInterruption.store(interruption, std::memory_order_release);
}

bool PUNIXIPMutexImp::HolderIsGone(int32_t pid) const
{
    // Without the process information nobody is known to be gone.
    GProcessInfo* processes = GProcessInfo::GetInstance();
    if (processes == nullptr)
        return false;
    if (!processes->IsRunning(pid))
        return true;
    // A running process that does not map the object cannot hold its lock:
    // the holder died and its id went to another process. Mappings that
    // cannot be read (another user's process) say nothing.
    return fMapping != nullptr && PUNIXSharedMemoryObject::IsMappedBy(pid, fInode) == 0;
}

void PUNIXIPMutexImp::DropHalfMade()
{
    PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
    PUNIXSharedMemoryObject::Unmap(fMapping, cObjectSize);
    fMapping = nullptr;
    PUNIXSharedMemoryObject::Close(fDescriptor);
    fDescriptor = -1;
}

PUNIXIPMutexImp::PUNIXIPMutexImp(const GBuffer& name)
    : fName(PUNIXSharedMemoryObject::MakeObjectName(name))
    , fDescriptor(-1)
    , fMapping(nullptr)
    , fUnfinished(false)
    , fCounted(false)
    , fDevice(0)
    , fInode(0)
{
    if (name.GetLength() == 0 || name.GetLength() >= cMaxNameLength) {
        Cleanup(false);
        throw GSimpleException(cInvalidNameException);
    }
    GetOwnProcessID();

    GTimer timer;
    timer.Start();
    double deadline = cOpenWaitMilliseconds / 1000.0;
    int replacements = 0;
    for (;;) {
        bool created = false;
        Create(created);
        // An object another process has just created may not be sized yet;
        // touching it before would fault. One still unsized or unmarked
        // after the wait was left by a creator that died on the way: it is
        // replaced, as long as the name still names it.
        if (!created && !WaitUntilSized(deadline, timer)) {
            if (replacements++ == cMaxReplacements) {
                Cleanup(false);
                throw GSimpleException(cCreateException);
            }
            DropHalfMade();
            deadline = timer.GetElapsedSeconds() + cOpenWaitMilliseconds / 1000.0;
            continue;
        }
        Map();
        if (created) {
            *Word(cManagementWordOffset) = 0;
            *Word(cVersionOffset) = cVersion;
            *Word(cOpenCountOffset) = 1;
            *Word(cLockWordOffset) = 0;
            // The magic last: whoever sees it sees the other words too.
            __atomic_store_n(reinterpret_cast<uint32_t*>(Word(cMagicOffset)), cMagic, __ATOMIC_RELEASE);
            fUnfinished = false;
            fCounted = true;
            return;
        }
        if (!WaitForMagic(deadline, timer)) {
            if (replacements++ == cMaxReplacements) {
                Cleanup(false);
                throw GSimpleException(cCreateException);
            }
            DropHalfMade();
            deadline = timer.GetElapsedSeconds() + cOpenWaitMilliseconds / 1000.0;
            continue;
        }
        if (Load(Word(cVersionOffset)) != cVersion) {
            Cleanup(false);
            throw GSimpleException(cUnknownVersionException);
        }
        try {
            LockManagementLock();
        } catch (...) {
            Cleanup(false);
            throw;
        }
        int32_t* openCount = Word(cOpenCountOffset);
        if (*openCount > 0) {
            ++*openCount;
            fCounted = true;
            UnlockManagementLock();
            return;
        }
        // The last user is removing this object. It has unlinked the name
        // already, unless it died on the way; the name may meanwhile belong to
        // a new object of another process, which must stay.
        *openCount = 0;
        PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
        UnlockManagementLock();
        PUNIXSharedMemoryObject::Unmap(fMapping, cObjectSize);
        fMapping = nullptr;
        PUNIXSharedMemoryObject::Close(fDescriptor);
        fDescriptor = -1;
        if (timer.GetElapsedSeconds() >= deadline)
            throw GSimpleException(cCreateException);
        PSystem::MilliSleep(1);
    }
}

PUNIXIPMutexImp::~PUNIXIPMutexImp()
{
    try {
        Cleanup(false);
    } catch (...) {
        // Nothing leaves a destructor; the mapping goes with the process.
    }
}

void PUNIXIPMutexImp::Create(bool& created)
{
    created = false;
    fDescriptor = PUNIXSharedMemoryObject::OpenExisting(fName);
    if (fDescriptor >= 0)
        return;
    fDescriptor = PUNIXSharedMemoryObject::CreateExclusive(fName);
    if (fDescriptor >= 0) {
        created = true;
        fUnfinished = true;
        if (!PUNIXSharedMemoryObject::Resize(fDescriptor, cObjectSize)) {
            Cleanup(false);
            throw GSimpleException(cResizeException);
        }
        return;
    }
    // Another process created it in between.
    if (errno == EEXIST)
        fDescriptor = PUNIXSharedMemoryObject::OpenExisting(fName);
    if (fDescriptor < 0) {
        const bool anotherUsers = errno == EACCES;
        Cleanup(false);
        throw GSimpleException(anotherUsers ? cAnotherUserException : cCreateException);
    }
}

void PUNIXIPMutexImp::Map()
{
    fMapping = PUNIXSharedMemoryObject::Map(fDescriptor, cObjectSize);
    if (fMapping == nullptr) {
        Cleanup(false);
        throw GSimpleException(cMapException);
    }
    PUNIXSharedMemoryObject::GetIdentity(fDescriptor, fDevice, fInode);
}

void PUNIXIPMutexImp::Cleanup(bool managementLockHeld)
{
    // Only an object that counts itself among the open ones leaves the
    // count: an opener that gave up before has nothing to take back.
    if (fMapping != nullptr && fCounted && Load(Word(cVersionOffset)) == cVersion) {
        if (!managementLockHeld)
            try {
            LockManagementLock();
        } catch (...) {
            Cleanup(false);
            throw;
        }
        int32_t* openCount = Word(cOpenCountOffset);
        if (*openCount >= 2) {
            --*openCount;
        } else {
            *openCount = 0;
            PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
        }
        UnlockManagementLock();
    }
    fCounted = false;
    // An object created here and never finished would keep every opener
    // waiting for its magic.
    if (fUnfinished) {
        PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
        fUnfinished = false;
    }
    if (fMapping != nullptr) {
        PUNIXSharedMemoryObject::Unmap(fMapping, cObjectSize);
        fMapping = nullptr;
    }
    if (fDescriptor >= 0) {
        PUNIXSharedMemoryObject::Close(fDescriptor);
        fDescriptor = -1;
    }
}

bool PUNIXIPMutexImp::WaitUntilSized(double deadline, const GTimer& timer) const
{
    while (PUNIXSharedMemoryObject::GetSize(fDescriptor) < cObjectSize) {
        if (timer.GetElapsedSeconds() >= deadline)
            return false;
        PSystem::MilliSleep(1);
    }
    return true;
}

bool PUNIXIPMutexImp::WaitForMagic(double deadline, const GTimer& timer) const
{
    const uint32_t* magic = reinterpret_cast<const uint32_t*>(Word(cMagicOffset));
    while (__atomic_load_n(magic, __ATOMIC_ACQUIRE) != cMagic) {
        if (timer.GetElapsedSeconds() >= deadline)
            return false;
        PSystem::MilliSleep(1);
    }
    return true;
}

int32_t* PUNIXIPMutexImp::Word(int offset) const
{
    return reinterpret_cast<int32_t*>(static_cast<unsigned char*>(fMapping) + offset);
}

void PUNIXIPMutexImp::Lock()
{
    Lock(Word(cLockWordOffset));
}

void PUNIXIPMutexImp::Unlock()
{
    Unlock(Word(cLockWordOffset));
}

bool PUNIXIPMutexImp::TryToLock(int seconds)
{
    return TryToLock(Word(cLockWordOffset), seconds);
}

void PUNIXIPMutexImp::LockManagementLock()
{
    Lock(Word(cManagementWordOffset));
}

void PUNIXIPMutexImp::UnlockManagementLock()
{
    Unlock(Word(cManagementWordOffset));
}

void PUNIXIPMutexImp::Lock(int32_t* word)
{
    const int32_t self = PUNIXIPMutexImp::GetOwnProcessID();
    if (Swap(0, self, word))
        return;
    if (!WaitToTake(word, self, GetWaitBoundMilliseconds() / 1000.0))
        throw GSimpleException(cLockException);
}

bool PUNIXIPMutexImp::TryToLock(int32_t* word, int seconds)
{
    const int32_t self = PUNIXIPMutexImp::GetOwnProcessID();
    if (Swap(0, self, word))
        return true;
    const int32_t holder = Load(word);
    if (holder != 0 && HolderIsGone(holder) && Swap(holder, self, word))
        return true;
    return seconds > 0 && WaitToTake(word, self, seconds);
}

bool PUNIXIPMutexImp::WaitToTake(int32_t* word, int32_t self, double boundSeconds) const
{
    GTimer timer;
    timer.Start();
    Backoff backoff;
    // The holder is looked at once per whole second of waiting, never in
    // the first pass.
    int lastSecond = 0;
    for (;;) {
        backoff.Pause();
        const double elapsed = timer.GetElapsedSeconds();
        const int seconds = static_cast<int>(elapsed);
        int32_t expected = 0;
        if (seconds != lastSecond) {
            lastSecond = seconds;
            const int32_t holder = Load(word);
            if (holder != 0 && HolderIsGone(holder))
                expected = holder;
        }
        if ((expected != 0 || Load(word) == 0) && Swap(expected, self, word))
            return true;
        if (elapsed >= boundSeconds || IsInterrupted())
            return false;
    }
}

void PUNIXIPMutexImp::Unlock(int32_t* word)
{
    // A release store: the changes made under the lock are seen by the next
    // holder before it sees the word free.
    __atomic_store_n(word, 0, __ATOMIC_RELEASE);
}
