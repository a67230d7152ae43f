#include "PUNIXIPMutexImp.h"

#include "GException.h"
#include "GProcessInfo.h"
#include "GTimer.h"
#include "PSystem.h"
#include "PUNIXSharedMemoryObject.h"

#include <CarbonCore/DriverSynchronization.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <pthread.h>

namespace {

constexpr int cUnknownVersionException = 40154;
constexpr int cMapException = 40167;
constexpr int cNoLayerException = 40169;
constexpr int cResizeException = 40170;
constexpr int cCreateException = 40200;
constexpr int cInvalidNameException = 40201;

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

// A holder that is gone may be replaced. Without the process information
// nobody is known to be gone.
bool HolderIsGone(int32_t pid)
{
    GProcessInfo* processes = GProcessInfo::GetInstance();
    return processes != nullptr && !processes->IsRunning(pid);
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

int WholeSeconds(const GTimer& timer)
{
    return static_cast<int>(timer.GetElapsedSeconds());
}

// One pass of a wait: looks at the holder once per whole second (never in
// the first pass) and takes over from one that is gone, else tries to take
// a free word. Sleeps a millisecond after every try.
bool WaitPass(int32_t self, int32_t* word, int& lastSecond, int& seconds, const GTimer& timer)
{
    int32_t expected = 0;
    if (seconds != lastSecond) {
        lastSecond = seconds;
        const int32_t holder = Load(word);
        if (holder != 0 && HolderIsGone(holder))
            expected = holder;
    }
    const bool taken = Swap(expected, self, word);
    PSystem::MilliSleep(1);
    seconds = WholeSeconds(timer);
    return taken;
}

} // namespace

PUNIXIPMutexImp::PUNIXIPMutexImp(const GBuffer& name)
    : fName(PUNIXSharedMemoryObject::MakeObjectName(name))
    , fDescriptor(-1)
    , fMapping(nullptr)
    , fUnfinished(false)
    , fCounted(false)
{
    if (name.GetLength() == 0 || name.GetLength() >= cMaxNameLength) {
        Cleanup(false);
        throw GSimpleException(cInvalidNameException);
    }
    GetOwnProcessID();

    GTimer timer;
    timer.Start();
    const double deadline = cOpenWaitMilliseconds / 1000.0;
    for (;;) {
        bool created = false;
        Create(created);
        // An object another process has just created may not be sized yet;
        // touching it before would fault.
        if (!created && !WaitUntilSized(deadline, timer)) {
            Cleanup(false);
            throw GSimpleException(cCreateException);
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
            Cleanup(false);
            throw GSimpleException(cCreateException);
        }
        if (Load(Word(cVersionOffset)) != cVersion) {
            Cleanup(false);
            throw GSimpleException(cUnknownVersionException);
        }
        LockManagementLock();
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
        Cleanup(false);
        throw GSimpleException(cCreateException);
    }
}

void PUNIXIPMutexImp::Map()
{
    fMapping = PUNIXSharedMemoryObject::Map(fDescriptor, cObjectSize);
    if (fMapping == nullptr) {
        Cleanup(false);
        throw GSimpleException(cMapException);
    }
}

void PUNIXIPMutexImp::Cleanup(bool managementLockHeld)
{
    // Only an object that counts itself among the open ones leaves the
    // count: an opener that gave up before has nothing to take back.
    if (fMapping != nullptr && fCounted && Load(Word(cVersionOffset)) == cVersion) {
        if (!managementLockHeld)
            LockManagementLock();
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
    GTimer timer;
    timer.Start();
    int lastSecond = 0;
    int seconds = lastSecond;
    while (!WaitPass(self, word, lastSecond, seconds, timer)) {
    }
}

bool PUNIXIPMutexImp::TryToLock(int32_t* word, int seconds)
{
    const int32_t self = PUNIXIPMutexImp::GetOwnProcessID();
    if (Swap(0, self, word))
        return true;
    bool taken = false;
    const int32_t holder = Load(word);
    if (holder != 0 && HolderIsGone(holder))
        taken = Swap(holder, self, word);
    GTimer timer;
    timer.Start();
    if (taken)
        return true;
    int lastSecond = 0;
    int elapsed = lastSecond;
    if (elapsed >= seconds)
        return false;
    for (;;) {
        taken = WaitPass(self, word, lastSecond, elapsed, timer);
        if (elapsed >= seconds || taken)
            return taken;
    }
}

void PUNIXIPMutexImp::Unlock(int32_t* word)
{
    // A release store: the changes made under the lock are seen by the next
    // holder before it sees the word free.
    __atomic_store_n(word, 0, __ATOMIC_RELEASE);
}
