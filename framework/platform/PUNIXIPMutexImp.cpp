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

// How often an opening starts over on the name (after it condemned a
// half-made object, met a condemned one, or found its object replaced)
// before it gives up.
constexpr int cMaxStartsOver = 4;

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

// Opening, and what keeps every process on the object the name names.
//
// The magic word decides. A creator (the one whose exclusive creation of
// the name succeeded) sizes the object, writes version, open count 1 and
// lock word, and marks it by a compare-and-swap of the magic word from 0 to
// the magic. An opener waits, within a bound, until the object is sized
// and marked; one still unfinished then is condemned by a compare-and-swap
// of the magic word from whatever else it holds to cCondemnedMark (sized
// first when it is too short to be mapped). So an object is either marked
// or condemned, never both, and a condemned one never becomes marked:
// there is no moment between the condemner's look and its removal in which
// the creator could still mark it.
//
// A condemned object's name is removed only under its management lock and
// only while the name names it, by whoever meets it first (its condemner,
// its creator, an opener): of all of them one removes it, and none removes
// a newer object under the name. Then they start over on the name. A
// creator whose mark fails, or whose object the name no longer names once
// marked (a peer removed it without condemning it), lets go of it; in the
// second case it condemns it first, taking its mark back out.
//
// An opener counts itself in only under the management lock, only while
// the object holds the magic and the name still names it; a marked object
// it finds the name no longer names, it condemns. As long as anyone is
// counted in, nobody who keeps to this removes the name: the last one out
// does, under the management lock, and nobody counts into an object at
// count 0. The lock word taken after a wait (one that slept for it, or took
// it over from a dead holder) is kept only while the object still holds
// the magic and the name names it (condemned when not). A word had at once,
// or within the first looks of a wait, is kept on the magic alone, read on
// the line the swap has just fetched: asking the name there would cost
// more than the lock. So an object found replaced stops every user's lock.
//
// A process killed at any point leaves an object that is unfinished (the
// openers condemn it after their wait), condemned (the next to meet it
// removes its name), counted (it outlives its users, as before) or no
// longer named; a management lock it held is taken over from the dead
// holder like the lock.

void PUNIXIPMutexImp::LetGo()
{
    fUnfinished = false;
    fCounted = false;
    PUNIXSharedMemoryObject::Unmap(fMapping, cObjectSize);
    fMapping = nullptr;
    PUNIXSharedMemoryObject::Close(fDescriptor);
    fDescriptor = -1;
}

uint32_t* PUNIXIPMutexImp::MagicWord() const
{
    return static_cast<uint32_t*>(fMapping);
}

bool PUNIXIPMutexImp::IsMarked() const
{
    return __atomic_load_n(MagicWord(), __ATOMIC_ACQUIRE) == cMagic;
}

int PUNIXIPMutexImp::Naming() const
{
    return PUNIXSharedMemoryObject::Naming(fName, fDescriptor);
}

bool PUNIXIPMutexImp::Mark()
{
    // Release: whoever sees the magic sees the other words too.
    uint32_t expected = 0;
    return __atomic_compare_exchange_n(MagicWord(), &expected, cMagic, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

bool PUNIXIPMutexImp::CondemnUnlessMarked()
{
    uint32_t* magic = MagicWord();
    uint32_t seen = __atomic_load_n(magic, __ATOMIC_ACQUIRE);
    while (seen != cMagic && seen != cCondemnedMark) {
        if (__atomic_compare_exchange_n(magic, &seen, cCondemnedMark, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return false;
    }
    return seen == cMagic;
}

void PUNIXIPMutexImp::CondemnReplaced()
{
    __atomic_store_n(MagicWord(), cCondemnedMark, __ATOMIC_RELEASE);
}

void PUNIXIPMutexImp::DropCondemned()
{
    // Without the management lock in time the name stays: whoever opens it
    // next meets the condemned object and tries again.
    int32_t* management = Word(cManagementWordOffset);
    const int32_t self = GetOwnProcessID();
    if (Swap(0, self, management) || WaitToTake(management, self, GetWaitBoundMilliseconds() / 1000.0)) {
        PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
        Unlock(management);
    }
    LetGo();
}

PUNIXIPMutexImp::Finish PUNIXIPMutexImp::CondemnHalfMade()
{
    if (fMapping == nullptr) {
        if (PUNIXSharedMemoryObject::GetSize(fDescriptor) < cObjectSize
            && !PUNIXSharedMemoryObject::Resize(fDescriptor, cObjectSize)) {
            Cleanup(false);
            throw GSimpleException(GIPCExceptionIDs::cResizeFailed);
        }
        Map();
    }
    return CondemnUnlessMarked() ? cFinished : cCondemned;
}

bool PUNIXIPMutexImp::FinishCreated()
{
    Map();
    // The management word stays as the sizing left it, 0: whoever drops
    // the object, should it be condemned meanwhile, holds it.
    *Word(cVersionOffset) = cVersion;
    *Word(cOpenCountOffset) = 1;
    *Word(cLockWordOffset) = 0;
    PauseCreation(cBeforeMarking);
    if (!Mark()) {
        // Taken for half-made by an opener while this process was held up.
        fUnfinished = false;
        DropCondemned();
        return false;
    }
    fUnfinished = false;
    fCounted = true;
    const int naming = Naming();
    if (naming == 1)
        return true;
    // A peer removed it without condemning it: the mark comes out again
    // before this process leaves, so that nobody who opened the object
    // before joins it.
    if (naming == 0)
        CondemnReplaced();
    Cleanup(false);
    return false;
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
    int startsOver = 0;
    // Everything is let go before this: the name is opened afresh, with a
    // fresh wait.
    const auto startOver = [&] {
        if (startsOver++ == cMaxStartsOver)
            throw GSimpleException(GIPCExceptionIDs::cMutexCreateFailed);
        deadline = timer.GetElapsedSeconds() + cOpenWaitMilliseconds / 1000.0;
    };
    for (;;) {
        bool created = false;
        Create(created);
        if (created) {
            if (FinishCreated())
                return;
            startOver();
            continue;
        }
        PauseCreation(cBeforeWaiting);
        Finish finish = WaitUntilFinished(deadline, timer);
        // Still unsized or unmarked after the wait: its creator died on the
        // way, or is held up.
        if (finish == cUnfinished)
            finish = CondemnHalfMade();
        if (finish == cCondemned) {
            DropCondemned();
            startOver();
            continue;
        }
        if (Load(Word(cVersionOffset)) != cVersion) {
            Cleanup(false);
            throw GSimpleException(GIPCExceptionIDs::cUnknownVersion);
        }
        LockManagementLockOrLetGo();
        const bool marked = IsMarked();
        const int naming = marked ? Naming() : 0;
        if (naming != 1) {
            // Its creator took the mark back out (the name is then removed
            // here, as by anyone who meets a condemned object), or the name
            // went to another object: not to be joined.
            if (!marked)
                PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
            else if (naming == 0)
                CondemnReplaced();
            UnlockManagementLock();
            LetGo();
            startOver();
            continue;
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
        LetGo();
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
    // An object created here and never marked would keep every opener
    // waiting for its magic: it is condemned and dropped. One that could
    // not even be mapped is left to the openers, which condemn it after
    // their wait; removing its name here could remove a newer object,
    // should one of them have done so meanwhile.
    if (fUnfinished) {
        fUnfinished = false;
        if (fMapping != nullptr && !CondemnUnlessMarked())
            DropCondemned();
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

PUNIXIPMutexImp::Finish PUNIXIPMutexImp::WaitUntilFinished(double deadline, const GTimer& timer)
{
    // An object another process has just created may not be sized yet;
    // touching its mapping before would fault.
    if (!WaitUntilSized(deadline, timer))
        return cUnfinished;
    Map();
    return WaitForMark(deadline, timer);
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

PUNIXIPMutexImp::Finish PUNIXIPMutexImp::WaitForMark(double deadline, const GTimer& timer) const
{
    for (;;) {
        const uint32_t magic = __atomic_load_n(MagicWord(), __ATOMIC_ACQUIRE);
        if (magic == cMagic)
            return cFinished;
        if (magic == cCondemnedMark)
            return cCondemned;
        if (timer.GetElapsedSeconds() >= deadline)
            return cUnfinished;
        PSystem::MilliSleep(1);
    }
}

int32_t* PUNIXIPMutexImp::Word(int offset) const
{
    return reinterpret_cast<int32_t*>(static_cast<unsigned char*>(fMapping) + offset);
}

void PUNIXIPMutexImp::Lock()
{
    int32_t* word = Word(cLockWordOffset);
    const int32_t self = GetOwnProcessID();
    if (Swap(0, self, word)) {
        if (IsMarked())
            return;
        LetGoOfLock(word);
    }
    bool waited = false;
    if (!WaitToTake(word, self, GetWaitBoundMilliseconds() / 1000.0, &waited))
        throw GSimpleException(GIPCExceptionIDs::cLockFailed);
    KeepLockWhileNamed(word, waited);
}

void PUNIXIPMutexImp::Unlock()
{
    Unlock(Word(cLockWordOffset));
}

bool PUNIXIPMutexImp::TryToLock(int seconds)
{
    int32_t* word = Word(cLockWordOffset);
    const int32_t self = GetOwnProcessID();
    if (Swap(0, self, word)) {
        if (IsMarked())
            return true;
        LetGoOfLock(word);
    }
    bool waited = false;
    if (!TakeOverOrWait(word, self, seconds, &waited))
        return false;
    KeepLockWhileNamed(word, waited);
    return true;
}

void PUNIXIPMutexImp::KeepLockWhileNamed(int32_t* word, bool waited)
{
    if (IsMarked()) {
        // Asking the name takes some microseconds of system calls, spent
        // while the lock is held: only after a wait long enough that the
        // name may have changed meanwhile and that the cost is small beside
        // it. A word had within the first looks is kept on the mark, as by
        // the uncontended lock.
        if (!waited)
            return;
        const int naming = Naming();
        if (naming == 1)
            return;
        if (naming == 0)
            CondemnReplaced();
    }
    LetGoOfLock(word);
}

void PUNIXIPMutexImp::LetGoOfLock(int32_t* word)
{
    Unlock(word);
    throw GSimpleException(GIPCExceptionIDs::cLockFailed);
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
    return Swap(0, self, word) || TakeOverOrWait(word, self, seconds, nullptr);
}

bool PUNIXIPMutexImp::TakeOverOrWait(int32_t* word, int32_t self, int seconds, bool* waited) const
{
    const int32_t holder = Load(word);
    if (holder != 0 && HolderIsGone(holder) && Swap(holder, self, word)) {
        if (waited != nullptr)
            *waited = true;
        return true;
    }
    return seconds > 0 && WaitToTake(word, self, seconds, waited);
}

PUNIXIPMutexImp::WakeHint& PUNIXIPMutexImp::HintFor(const int32_t* word) const
{
    return word == Word(cManagementWordOffset) ? fManagementHint : fLockHint;
}

bool PUNIXIPMutexImp::WaitToTake(int32_t* word, int32_t self, double boundSeconds, bool* waited) const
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
        if ((expected != 0 || holder == 0) && Swap(expected, self, word)) {
            if (waited != nullptr)
                *waited = true;
            return true;
        }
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
