// PUNIXIPMutexImp: a lock that processes share, kept in a small named POSIX
// shared-memory object.
//
// The lock word holds the process id of the holder (0 when free); a waiter
// takes the lock over once the holder no longer runs. A management word,
// locked the same way, guards the count of open mutex objects over all
// processes; the last one to close removes the object. The Ostrelet
// processes open the same objects, so the layout is fixed (80 bytes, native
// 32-bit words):
//   0 magic 0x4D555458, 4 version 1, 8 open count, 12 lock word,
//   16 management word, 20..79 reserved (zero).
// An object that lost its name, or was given up unfinished, has
// cCondemnedMark in the magic word instead; every peer reads a value other
// than the magic as an object not yet finished, so nobody joins it. How
// the mark keeps every process on the object the name names is told
// beside the constructor.
//
// The lock is not re-entrant and serves threads too: a second thread of the
// holding process waits like any other process. A holder that died is
// replaced once a waiter looks at it, every second or every half of a
// shorter bound, and once more before the wait gives up; so is one whose
// process id now belongs to a process of this user that has the object no
// longer mapped (the id was reused). Every wait is bounded (GetWaitBoundMilliseconds, settable), and
// a process may cut waits short (SetWaitInterruption): the wait then fails
// with GSimpleException 40202, so that a hung peer holding the lock cannot
// hang a process for good.
//
// A waiter looks at the word for a few microseconds, then sleeps on it
// (a futex on the shared word) for short, growing spells. Our unlock wakes
// a sleeper when it may have one: a thread of this process sleeps on the
// word, or this process met the lock contended a short while ago (nothing
// in the layout tells of sleepers in other processes). A peer that frees
// the word by a plain store wakes nobody; its waiters see the word free
// when their spell ends, well within a millisecond.
#pragma once

#include "GBuffer.h"

#include <atomic>
#include <cstdint>

class PUNIXIPMutexImp {
public:
    // The shared layout.
    static constexpr uint32_t cMagic = 0x4D555458;
    // Never marked again (bytes 47 4F 4E 45, "GONE").
    static constexpr uint32_t cCondemnedMark = 0x454E4F47;
    static constexpr int32_t cVersion = 1;
    static constexpr int cObjectSize = 80;
    static constexpr int cMagicOffset = 0;
    static constexpr int cVersionOffset = 4;
    static constexpr int cOpenCountOffset = 8;
    static constexpr int cLockWordOffset = 12;
    static constexpr int cManagementWordOffset = 16;
    // A name must be shorter than this (without the leading "/").
    static constexpr int cMaxNameLength = 30;
    // How long an opener waits for the creator of an object to size and
    // mark it before it takes the object for half-made and replaces it.
    static constexpr int cOpenWaitMilliseconds = 2000;
    // The bound of a lock wait unless set otherwise, and the environment
    // setting that changes it.
    static constexpr int cDefaultWaitBoundMilliseconds = 5000;
    static const char* GetWaitBoundSettingName() { return "OSTREL_LOCK_WAIT_MS"; }

    // Opens the object named "/" + name, creating it when there is none, and
    // counts itself in only while the name names it. An object whose
    // creator never finished it is condemned (unless the creator marks it
    // first), removed while the name still names it and made afresh. A
    // creator whose object was condemned or removed while it was held up,
    // and an opener whose object met that fate, start over on the name.
    // Throws GSimpleException 40201 (empty name, or 30 bytes or more), 40200
    // (no object to be had), 30050100 (the name is another user's object),
    // 40170, 40167, 40154 (another layout version) or 40202 (the open
    // count's lock not had in time), with nothing left open.
    explicit PUNIXIPMutexImp(const GBuffer& name);
    PUNIXIPMutexImp(const PUNIXIPMutexImp&) = delete;
    PUNIXIPMutexImp& operator=(const PUNIXIPMutexImp&) = delete;
    // Closes; the last object open on the name removes it.
    virtual ~PUNIXIPMutexImp();

    // Waits at most the bound; 40202 when the lock was not had in time or
    // the wait was cut short, or when the object is found condemned or
    // (after a wait) no longer named: the word is then let go again, and
    // the lock is to be had only by opening the name afresh.
    void Lock();
    void Unlock();
    // Waits up to `seconds` whole seconds; 0 or less makes two immediate
    // tries. 40202 as Lock when the object is found replaced.
    bool TryToLock(int seconds);
    void LockManagementLock();
    void UnlockManagementLock();

    // The lock algorithms on any word of the mapping.
    void Lock(int32_t* word);
    bool TryToLock(int32_t* word, int seconds);
    // Frees the word whoever holds it.
    void Unlock(int32_t* word);

    static int GetMaxIDSize() { return 28; }

    // The bound of every lock wait of this process, in milliseconds: the
    // setting's value (when a positive number), else the default, until set.
    static int GetWaitBoundMilliseconds();
    // 0 or less goes back to the setting's value.
    static void SetWaitBoundMilliseconds(int milliseconds);
    // Asked while a lock wait goes on; true cuts the wait short (40202).
    // Must be safe to call at any time (a signal flag, say). Null: never.
    using WaitInterruption = bool (*)();
    static void SetWaitInterruption(WaitInterruption interruption);

    // The id that marks this process as holder; throws 40169 before the
    // platform layer is up.
    static int32_t GetOwnProcessID();

    // The POSIX name of the object.
    const GBuffer& GetObjectName() const { return fName; }

    // The points of opening where a process may be held up (stopped,
    // swapped out) while others go on: a creator between creating an object
    // and marking it, an opener between opening the name and looking
    // whether its object is finished. A pause set here runs at each of
    // them, so that a test can stall a process there; null (the default):
    // none.
    enum CreationStep { cBeforeSizing, cBeforeMarking, cBeforeWaiting };
    using CreationPause = void (*)(CreationStep step);
    static void SetCreationPause(CreationPause pause);

protected:
    // The steps of opening and closing. Create opens or creates the object
    // (created tells which); Map maps its 80 bytes; Cleanup leaves the open
    // count (unless the caller already holds the management lock, it takes
    // it), unmaps and closes.
    void Create(bool& created);
    void Map();
    void Cleanup(bool managementLockHeld);
    // Takes the management lock; when it is not had in time, cleans up
    // (leaving the open count as it is) and throws 40202.
    void LockManagementLockOrLetGo();

private:
    int32_t* Word(int offset) const;
    // Whether the process whose id the word holds no longer holds anything:
    // it does not run, or it is a process that does not map this object.
    bool HolderIsGone(int32_t pid) const;
    // Waits for the word to be free (or its holder gone) and takes it for
    // `self`; false past the bound or when the wait is interrupted.
    // `waited` (when given) is set when the word was had only after the
    // first looks at it, in the part of the wait that sleeps.
    bool WaitToTake(int32_t* word, int32_t self, double boundSeconds, bool* waited = nullptr) const;
    // After a failed first try: takes the word over from a holder that is
    // gone (that counts as waited), else waits up to `seconds` (0 or less:
    // not at all).
    bool TakeOverOrWait(int32_t* word, int32_t self, int seconds, bool* waited) const;
    // Keeps the lock word just taken only while the object holds the magic
    // and, after a wait, the name names it; else condemns the object when
    // it is replaced for sure, lets the word go and throws 40202.
    void KeepLockWhileNamed(int32_t* word, bool waited);
    [[noreturn]] void LetGoOfLock(int32_t* word);

    // The state of an object that another process created.
    enum Finish { cFinished, cUnfinished, cCondemned };
    // Waits until the creator of an object opened here has sized it (then
    // maps it) and marked it, or until it is condemned; cUnfinished past
    // the deadline.
    Finish WaitUntilFinished(double deadline, const class GTimer& timer);
    bool WaitUntilSized(double deadline, const class GTimer& timer) const;
    Finish WaitForMark(double deadline, const class GTimer& timer) const;
    // Condemns an object left unfinished past the wait, unless its creator
    // marks it first (sizing and mapping it when it is too short).
    Finish CondemnHalfMade();
    // Writes the words of an object created here and marks it; true when
    // this process is then counted in the object the name names, false
    // when it let go of it (condemned meanwhile, or no longer named).
    bool FinishCreated();

    uint32_t* MagicWord() const;
    bool IsMarked() const;
    // PUNIXSharedMemoryObject::Naming for the object open here.
    int Naming() const;
    // The creator's mark: the magic word from 0 to the magic.
    bool Mark();
    // Condemns the object unless it is marked (whatever else its magic word
    // holds); whether it is marked.
    bool CondemnUnlessMarked();
    // Condemns a marked object that the name no longer names.
    void CondemnReplaced();
    // Removes the name of a condemned object under its management lock,
    // while the name still names it, and lets go of the object.
    void DropCondemned();
    // Unmaps and closes without touching the object.
    void LetGo();

    // What this process knows of the sleepers on one word.
    struct WakeHint {
        // Threads of this process asleep on the word.
        std::atomic<int> fSleepers{0};
        // Unlocks that still wake, though no thread here sleeps: set when
        // this process had to sleep for the word or woke a sleeper, used up
        // by wakes that found nobody.
        std::atomic<int> fCredit{0};
    };
    WakeHint& HintFor(const int32_t* word) const;

    GBuffer fName;
    int fDescriptor;
    void* fMapping;
    // Created here and neither marked nor condemned yet.
    bool fUnfinished;
    // Counted in the open count.
    bool fCounted;
    // The object's identity, to know it in another process's mappings.
    uint64_t fDevice;
    uint64_t fInode;
    // For the lock word and the management word.
    mutable WakeHint fLockHint;
    mutable WakeHint fManagementHint;
};
