#include "PUNIXIPMutexImp.h"

#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GProcessInfo.h"
#include "GTimer.h"
#include "PSystem.h"
#include "PUNIXSharedMemoryObject.h"

#include <CarbonCore/DriverSynchronization.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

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
        throw GSimpleException(GIPCExceptionIDs::cNoLayer);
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
std::atomic<PUNIXIPMutexImp::CreationPause> sCreationPause {nullptr};

void PauseCreation(PUNIXIPMutexImp::CreationStep step)
{
    const PUNIXIPMutexImp::CreationPause pause = sCreationPause.load(std::memory_order_acquire);
    if (pause != nullptr)
        pause(step);
}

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

// A wait first looks at the word this many times, a pause apart: a holder
// inside a short section frees it within microseconds, sooner than a sleep
// and a wake would take.
constexpr int cSpins = 100;
// Then it sleeps on the word in spells that start short and grow up to a
// cap, so that a holder that frees the word by a plain store, without any
// wake, is seen well within a millisecond. Sections under this lock last
// microseconds, so while the wait is young the spells stay short and a
// release is seen within tens of microseconds; a holder that keeps the word
// for milliseconds is stalled, and the waiter then sleeps longer.
constexpr long cFirstSleepMicroseconds = 10;
constexpr long cBriskSleepMicroseconds = 40;
constexpr double cBriskSeconds = 0.002;
constexpr long cMaxSleepMicroseconds = 200;
// How many of its unlocks that wake nobody a process goes on waking after
// it met the lock contended.
constexpr int cWakeCredit = 64;

// A thread's timer slack (50 us by default) stretches every timed sleep,
// which would turn a spell of 10 us into one of 60 us. While a thread waits
// for the word its sleeps keep their length; the slack it had is given back
// when the wait ends.
class ShortTimerSlack {
public:
    ShortTimerSlack() : fOldNanoseconds(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))
    {
        if (fOldNanoseconds > cNanoseconds)
            ::prctl(PR_SET_TIMERSLACK, cNanoseconds, 0, 0, 0);
    }
    ~ShortTimerSlack()
    {
        if (fOldNanoseconds > cNanoseconds)
            ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(fOldNanoseconds), 0, 0, 0);
    }
    ShortTimerSlack(const ShortTimerSlack&) = delete;
    ShortTimerSlack& operator=(const ShortTimerSlack&) = delete;

private:
    static constexpr long cNanoseconds = 1000;
    const long fOldNanoseconds;
};

// Sleeps while the word holds `value`, at most `microseconds`: a wake, a
// change of the word, a signal or the time ends the sleep. The word lies in
// a mapping other processes share, so the futex is not a private one.
void SleepWhileHolds(int32_t* word, int32_t value, long microseconds)
{
    struct timespec spell = {0, microseconds * 1000};
    ::syscall(SYS_futex, word, FUTEX_WAIT, value, &spell, nullptr, 0);
}

// Wakes one sleeper on the word; whether there was one.
bool WakeOne(int32_t* word)
{
    return ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0) > 0;
}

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

void PUNIXIPMutexImp::SetCreationPause(CreationPause pause)
{
    sCreationPause.store(pause, std::memory_order_release);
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
    // Its creator may only have been held up and have finished it since the
    // wait ended: looked at once more, just before the name goes. A creator
    // that finishes later finds its name gone and starts over; only one
    // that finishes between this look and the unlink is not caught.
    uint32_t magic = 0;
    const bool finished = PUNIXSharedMemoryObject::GetSize(fDescriptor) >= cObjectSize
        && PUNIXSharedMemoryObject::ReadAt(fDescriptor, cMagicOffset, &magic, sizeof magic)
        && magic == cMagic;
    if (!finished)
        PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
    PUNIXSharedMemoryObject::Unmap(fMapping, cObjectSize);
    fMapping = nullptr;
    PUNIXSharedMemoryObject::Close(fDescriptor);
    fDescriptor = -1;
}

bool PUNIXIPMutexImp::IsStillNamed() const
{
    return PUNIXSharedMemoryObject::Names(fName, fDescriptor);
}

void PUNIXIPMutexImp::LetGoOfReplaced()
{
    fUnfinished = false;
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
        throw GSimpleException(GIPCExceptionIDs::cMutexInvalidName);
    }
    GetOwnProcessID();

    GTimer timer;
    timer.Start();
    double deadline = cOpenWaitMilliseconds / 1000.0;
    int replacements = 0;
    for (;;) {
        bool created = false;
        Create(created);
        if (created) {
            // A creator held up past the openers' wait finds its object
            // taken for half-made and the name given to a new one: it must
            // not lock an object nobody else can open, so it starts over on
            // the name. Looked at once sized and once marked.
            if (IsStillNamed()) {
                Map();
                *Word(cManagementWordOffset) = 0;
                *Word(cVersionOffset) = cVersion;
                *Word(cOpenCountOffset) = 1;
                *Word(cLockWordOffset) = 0;
                PauseCreation(cBeforeMarking);
                // The magic last: whoever sees it sees the other words too.
                __atomic_store_n(reinterpret_cast<uint32_t*>(Word(cMagicOffset)), cMagic, __ATOMIC_RELEASE);
                if (IsStillNamed()) {
                    fUnfinished = false;
                    fCounted = true;
                    return;
                }
            }
            LetGoOfReplaced();
            if (replacements++ == cMaxReplacements)
                throw GSimpleException(GIPCExceptionIDs::cMutexCreateFailed);
            deadline = timer.GetElapsedSeconds() + cOpenWaitMilliseconds / 1000.0;
            continue;
        }
        // One still unsized or unmarked after the wait was left by a creator
        // that died on the way: it is replaced, as long as the name still
        // names it.
        if (!WaitUntilFinished(deadline, timer)) {
            if (replacements++ == cMaxReplacements) {
                Cleanup(false);
                throw GSimpleException(GIPCExceptionIDs::cMutexCreateFailed);
            }
            DropHalfMade();
            deadline = timer.GetElapsedSeconds() + cOpenWaitMilliseconds / 1000.0;
            continue;
        }
        if (Load(Word(cVersionOffset)) != cVersion) {
            Cleanup(false);
            throw GSimpleException(GIPCExceptionIDs::cUnknownVersion);
        }
        LockManagementLockOrLetGo();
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
            throw GSimpleException(GIPCExceptionIDs::cMutexCreateFailed);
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
        PauseCreation(cBeforeSizing);
        if (!PUNIXSharedMemoryObject::Resize(fDescriptor, cObjectSize)) {
            Cleanup(false);
            throw GSimpleException(GIPCExceptionIDs::cResizeFailed);
        }
        return;
    }
    // Another process created it in between.
    if (errno == EEXIST)
        fDescriptor = PUNIXSharedMemoryObject::OpenExisting(fName);
    if (fDescriptor < 0) {
        const bool anotherUsers = errno == EACCES;
        Cleanup(false);
        throw GSimpleException(anotherUsers ? GIPCExceptionIDs::cAnotherUsersObject : GIPCExceptionIDs::cMutexCreateFailed);
    }
}

void PUNIXIPMutexImp::Map()
{
    fMapping = PUNIXSharedMemoryObject::Map(fDescriptor, cObjectSize);
    if (fMapping == nullptr) {
        Cleanup(false);
        throw GSimpleException(GIPCExceptionIDs::cMapFailed);
    }
    PUNIXSharedMemoryObject::GetIdentity(fDescriptor, fDevice, fInode);
}

void PUNIXIPMutexImp::Cleanup(bool managementLockHeld)
{
    // Only an object that counts itself among the open ones leaves the
    // count: an opener that gave up before has nothing to take back.
    if (fMapping != nullptr && fCounted && Load(Word(cVersionOffset)) == cVersion) {
        // Left once at the most: an object that cannot have the count's lock
        // leaves the count as it is (the object then outlives its users)
        // rather than wait again.
        fCounted = false;
        if (!managementLockHeld)
            LockManagementLockOrLetGo();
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

bool PUNIXIPMutexImp::WaitUntilFinished(double deadline, const GTimer& timer)
{
    // An object another process has just created may not be sized yet;
    // touching its mapping before would fault.
    if (!WaitUntilSized(deadline, timer))
        return false;
    Map();
    return WaitForMagic(deadline, timer);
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

void PUNIXIPMutexImp::LockManagementLockOrLetGo()
{
    try {
        LockManagementLock();
    } catch (...) {
        Cleanup(false);
        throw;
    }
}

void PUNIXIPMutexImp::Lock(int32_t* word)
{
    const int32_t self = PUNIXIPMutexImp::GetOwnProcessID();
    if (Swap(0, self, word))
        return;
    if (!WaitToTake(word, self, GetWaitBoundMilliseconds() / 1000.0))
        throw GSimpleException(GIPCExceptionIDs::cLockFailed);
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

PUNIXIPMutexImp::WakeHint& PUNIXIPMutexImp::HintFor(const int32_t* word) const
{
    return word == Word(cManagementWordOffset) ? fManagementHint : fLockHint;
}

bool PUNIXIPMutexImp::WaitToTake(int32_t* word, int32_t self, double boundSeconds) const
{
    for (int spin = 0; spin < cSpins; ++spin) {
        __builtin_ia32_pause();
        if (Load(word) == 0 && Swap(0, self, word))
            return true;
    }
    // The lock is contended: this process's unlocks wake for a while, as
    // the other side may sleep on the word too.
    WakeHint& hint = HintFor(word);
    hint.fCredit.store(cWakeCredit, std::memory_order_relaxed);
    const ShortTimerSlack slack;
    GTimer timer;
    timer.Start();
    long spell = cFirstSleepMicroseconds;
    // The holder is looked at every second, or every half of a shorter
    // bound, never in the first pass, and once more before the wait gives
    // up: a dead holder is taken over whatever the bound.
    const double lookEvery = std::min(1.0, boundSeconds / 2);
    double nextLook = lookEvery;
    for (;;) {
        const double elapsed = timer.GetElapsedSeconds();
        const bool last = elapsed >= boundSeconds;
        const int32_t holder = Load(word);
        int32_t expected = 0;
        if (elapsed >= nextLook || last) {
            nextLook = elapsed + lookEvery;
            if (holder != 0 && HolderIsGone(holder))
                expected = holder;
        }
        if ((expected != 0 || holder == 0) && Swap(expected, self, word))
            return true;
        if (last || IsInterrupted())
            return false;
        if (holder == 0)
            continue;
        hint.fSleepers.fetch_add(1, std::memory_order_relaxed);
        SleepWhileHolds(word, holder, spell);
        hint.fSleepers.fetch_sub(1, std::memory_order_relaxed);
        const long cap = elapsed < cBriskSeconds ? cBriskSleepMicroseconds : cMaxSleepMicroseconds;
        spell = spell * 2 > cap ? cap : spell * 2;
    }
}

void PUNIXIPMutexImp::Unlock(int32_t* word)
{
    // A release store: the changes made under the lock are seen by the next
    // holder before it sees the word free. The wake is only a shortcut: the
    // look at the hint is not fenced against a sleeper that counts itself
    // at the same moment (a fence would double the cost of an uncontended
    // unlock), and a sleeper that misses its wake sees the word free when
    // its spell ends, as with a peer that wakes nobody.
    __atomic_store_n(word, 0, __ATOMIC_RELEASE);
    WakeHint& hint = HintFor(word);
    const int credit = hint.fCredit.load(std::memory_order_relaxed);
    if (credit <= 0 && hint.fSleepers.load(std::memory_order_relaxed) == 0)
        return;
    if (WakeOne(word))
        hint.fCredit.store(cWakeCredit, std::memory_order_relaxed);
    else if (credit > 0)
        hint.fCredit.store(credit - 1, std::memory_order_relaxed);
}
