#include "GIPMutexBase.h"
#include "PUNIXIPMutexImp.h"
#include "SharedMemoryTestSupport.h"

#include "GException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using shmtest::Bytes;
using shmtest::LittleEndian;
using shmtest::ObjectExists;
using shmtest::Peer;
using shmtest::ReadObject;
using shmtest::WordAt;
using Mutex = GIPMutexBase<PUNIXIPMutexImp>;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new shmtest::FrameworkEnvironment);

int ThrownByOpening(const std::string& name)
{
    try {
        PUNIXIPMutexImp mutex(Bytes(name));
    } catch (const GException& e) {
        return e.GetExceptionID();
    }
    return 0;
}

// Locks with a bound on the wait: the id of the exception that ended it, 0
// when the lock was taken.
template <class Lockable>
int ThrownByLocking(Lockable& mutex, int boundMilliseconds)
{
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(boundMilliseconds);
    int thrown = 0;
    try {
        mutex.Lock();
    } catch (const GException& e) {
        thrown = e.GetExceptionID();
    }
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(0);
    return thrown;
}

// An object laid out as a mutex by another process: magic, version, open
// count, lock word, management word.
std::string MutexBytes(uint32_t magic, int32_t version, int32_t openCount, int32_t holder = 0)
{
    std::string bytes = LittleEndian({magic, uint32_t(version), uint32_t(openCount), uint32_t(holder), 0});
    bytes.resize(PUNIXIPMutexImp::cObjectSize, '\0');
    return bytes;
}

class IPMutexTest : public testsupport::SandboxTest {
};

// The words of a mutex object mapped here, as another program maps them.
class MappedWords {
public:
    explicit MappedWords(const std::string& name)
    {
        const int fd = ::shm_open(shmtest::ObjectName(name).c_str(), O_RDWR, 0);
        if (fd < 0)
            return;
        void* mapped = ::mmap(nullptr, PUNIXIPMutexImp::cObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (mapped != MAP_FAILED)
            fMapping = static_cast<unsigned char*>(mapped);
    }
    ~MappedWords()
    {
        if (fMapping != nullptr)
            ::munmap(fMapping, PUNIXIPMutexImp::cObjectSize);
    }
    MappedWords(const MappedWords&) = delete;
    MappedWords& operator=(const MappedWords&) = delete;

    bool IsMapped() const { return fMapping != nullptr; }
    int32_t* At(int offset) const { return reinterpret_cast<int32_t*>(fMapping + offset); }

private:
    unsigned char* fMapping = nullptr;
};

TEST_F(IPMutexTest, CreatorWritesTheLayoutForTheCurrentUserOnly)
{
    // Whatever the umask allows, only the user's own processes take part.
    const mode_t oldMask = ::umask(0);
    auto mutex = std::make_unique<Mutex>(GIPPrefix::cSharedLock, Bytes("Layout"));
    ::umask(oldMask);

    const std::string bytes = ReadObject("BrvShLLayout");
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("\x58\x54\x55\x4D\x01\0\0\0\x01\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(bytes.substr(16), std::string(64, '\0')) << "management word and reserved bytes";

    struct stat info;
    const int fd = ::shm_open(shmtest::ObjectName("BrvShLLayout").c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    mutex->Lock();
    EXPECT_TRUE(mutex->IsLocked());
    EXPECT_EQ(WordAt(ReadObject("BrvShLLayout"), 12), ::getpid()) << "the lock word holds the holder's process id";
    mutex->Unlock();
    EXPECT_EQ(WordAt(ReadObject("BrvShLLayout"), 12), 0);

    // An object that still holds the lock when it ends releases it.
    mutex->Lock();
    Mutex other(GIPPrefix::cSharedLock, Bytes("Layout"));
    mutex.reset();
    EXPECT_EQ(WordAt(ReadObject("BrvShLLayout"), 12), 0);
    EXPECT_EQ(WordAt(ReadObject("BrvShLLayout"), 8), 1);
}

TEST_F(IPMutexTest, OpenCountOverProcessesAndTheLastCloseRemovesTheObject)
{
    auto mine = std::make_unique<PUNIXIPMutexImp>(Bytes("Count"));
    Peer peer;
    ASSERT_TRUE(peer.IsReady());
    ASSERT_EQ(peer.Do("mutex Count"), "OK");
    EXPECT_EQ(WordAt(ReadObject("Count"), 8), 2);

    ASSERT_EQ(peer.Do("closemutex"), "OK");
    EXPECT_EQ(WordAt(ReadObject("Count"), 8), 1);

    mine.reset();
    EXPECT_FALSE(ObjectExists("Count"));
    EXPECT_EQ(peer.Finish(), 0);
}

TEST_F(IPMutexTest, NamesMustBeShorterThanThirtyBytes)
{
    const struct {
        std::string name;
        int thrown;
    } cases[] = {
        {std::string(29, 'n'), 0},
        {std::string(30, 'n'), 40201},
        {std::string(), 40201},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThrownByOpening(c.name), c.thrown) << c.name.size();
        EXPECT_FALSE(ObjectExists(c.name)) << "nothing is left behind";
    }
}

TEST_F(IPMutexTest, AnotherLayoutVersionIsRefusedAndItsCountKept)
{
    ASSERT_TRUE(shmtest::WriteObject("Version", MutexBytes(PUNIXIPMutexImp::cMagic, 2, 3)));
    EXPECT_EQ(ThrownByOpening("Version"), 40154);
    EXPECT_EQ(WordAt(ReadObject("Version"), 8), 3);
}

TEST_F(IPMutexTest, TryToLockTakesAFreeWordOrOneWhoseHolderIsGone)
{
    PUNIXIPMutexImp mutex(Bytes("Try"));

    // Free.
    EXPECT_TRUE(mutex.TryToLock(0));
    // Held by this process: another thread waits like any other process.
    bool taken = true;
    std::thread([&] { taken = mutex.TryToLock(0); }).join();
    EXPECT_FALSE(taken);
    mutex.Unlock();

    // Held by a running process: neither at once nor after it was looked at.
    Peer holder;
    ASSERT_TRUE(holder.IsReady());
    ASSERT_EQ(holder.Do("mutex Try"), "OK");
    ASSERT_EQ(holder.Do("lock"), "LOCKED");
    EXPECT_FALSE(mutex.TryToLock(0));
    EXPECT_FALSE(mutex.TryToLock(2));
    EXPECT_EQ(WordAt(ReadObject("Try"), 12), holder.Pid());

    // Held by a process that was killed: taken over at once.
    holder.KillHard();
    EXPECT_TRUE(mutex.TryToLock(0));
    EXPECT_EQ(WordAt(ReadObject("Try"), 12), ::getpid());
    mutex.Unlock();
}

TEST_F(IPMutexTest, LockTakesOverFromAKilledHolderButWaitsForALiveOne)
{
    PUNIXIPMutexImp mutex(Bytes("Takeover"));
    Peer live;
    Peer waiter;
    ASSERT_TRUE(live.IsReady() && waiter.IsReady());
    ASSERT_EQ(live.Do("mutex Takeover"), "OK");
    ASSERT_EQ(waiter.Do("mutex Takeover"), "OK");

    // The waiter looks at the live holder at each whole second and must
    // leave it alone.
    ASSERT_EQ(live.Do("lock"), "LOCKED");
    ASSERT_TRUE(waiter.Child().WriteLine("lock"));
    std::string answer;
    EXPECT_FALSE(waiter.Child().ReadLine(answer, 2500)) << "took the lock from a running holder: " << answer;
    EXPECT_EQ(WordAt(ReadObject("Takeover"), 12), live.Pid());
    ASSERT_EQ(live.Do("unlock"), "UNLOCKED");
    ASSERT_TRUE(waiter.Child().ReadLine(answer, 20000));
    EXPECT_EQ(answer, "LOCKED");

    // The holder dies with the lock: the next waiter takes it over.
    waiter.KillHard();
    mutex.Lock();
    EXPECT_EQ(WordAt(ReadObject("Takeover"), 12), ::getpid());
    mutex.Unlock();
}

TEST_F(IPMutexTest, AnOpenerWaitsUntilTheCreatorHasSizedTheObject)
{
    // A creator between its exclusive creation and the sizing: the object
    // has no bytes yet, and touching its mapping would fault.
    const std::string name = shmtest::ObjectName("Sizing");
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    struct stat info;
    ASSERT_EQ(::fstat(fd, &info), 0);
    const uint64_t inode = info.st_ino;
    std::thread creator([fd, inode] {
        // Sized only once the opener has the object open too.
        ASSERT_TRUE(shmtest::WaitUntil([] { return shmtest::IsOpenHere("Sizing", 2); }));
        ASSERT_EQ(::ftruncate(fd, PUNIXIPMutexImp::cObjectSize), 0);
        const std::string bytes = MutexBytes(PUNIXIPMutexImp::cMagic, 1, 1);
        // The magic last, as a creator writes it, once the opener has seen
        // the size and mapped the object.
        ASSERT_EQ(::pwrite(fd, bytes.data() + 4, 76, 4), 76);
        ASSERT_TRUE(shmtest::WaitUntil(
            [inode] { return PUNIXSharedMemoryObject::IsMappedBy(::getpid(), inode) == 1; }));
        ASSERT_EQ(::pwrite(fd, bytes.data(), 4, 0), 4);
    });
    {
        PUNIXIPMutexImp mutex(Bytes("Sizing"));
        EXPECT_EQ(WordAt(ReadObject("Sizing"), 8), 2);
    }
    creator.join();
    ::close(fd);
    EXPECT_EQ(WordAt(ReadObject("Sizing"), 8), 1);
}

TEST_F(IPMutexTest, AnObjectItsCreatorNeverFinishedIsReplacedAfterTheBound)
{
    // A process that condemned an object died before it removed the name,
    // perhaps holding the object's management lock to do so.
    Peer killed;
    ASSERT_TRUE(killed.IsReady());
    const int32_t dead = static_cast<int32_t>(killed.Pid());
    killed.KillHard();
    std::string condemnedWhileRemoving = MutexBytes(PUNIXIPMutexImp::cCondemnedMark, 1, 1);
    shmtest::PutWord(condemnedWhileRemoving, 16, dead);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"never sized", std::string()},
        {"too short", std::string(40, '\0')},
        {"never marked", MutexBytes(0, 1, 1)},
        {"condemned", MutexBytes(PUNIXIPMutexImp::cCondemnedMark, 1, 1)},
        {"condemned, its remover killed holding its management lock", condemnedWhileRemoving},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(shmtest::WriteObject("Unfinished", c.bytes));
        {
            // Its creator, or its condemner, died before finishing it: a
            // fresh object takes the name, and the lock works.
            PUNIXIPMutexImp mutex(Bytes("Unfinished"));
            const std::string now = ReadObject("Unfinished");
            EXPECT_EQ(WordAt(now, 0), static_cast<int32_t>(PUNIXIPMutexImp::cMagic));
            EXPECT_EQ(WordAt(now, 8), 1);
            mutex.Lock();
            EXPECT_EQ(WordAt(ReadObject("Unfinished"), 12), ::getpid());
            mutex.Unlock();
        }
        EXPECT_FALSE(ObjectExists("Unfinished"));
    }
}

// A creator held up between creating the object and finishing it (swapped
// out, stopped) past the openers' wait: an opener takes the object for
// half-made, replaces it and locks the new one. The creator, once it goes
// on, must use the object the name names now, never the one it made: both
// count in it, and a counter raised under the lock by both loses nothing.
TEST_F(IPMutexTest, ACreatorHeldUpWhileAnOpenerReplacesItsObjectUsesTheNewOne)
{
    for (const char* step : {"sizing", "marking"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(shmtest::WriteObject("Counter", std::string(4, '\0')));
        Peer creator;
        Peer opener;
        ASSERT_TRUE(creator.IsReady() && opener.IsReady());
        ASSERT_TRUE(creator.Child().WriteLine(std::string("stalledmutex Stalled ") + step));
        ASSERT_TRUE(shmtest::WaitUntil([&] { return shmtest::IsStopped(creator.Pid()); }));

        ASSERT_EQ(opener.Do("mutex Stalled"), "OK");
        ASSERT_EQ(opener.Do("lock"), "LOCKED");
        ASSERT_EQ(::kill(creator.Pid(), SIGCONT), 0);
        std::string answer;
        ASSERT_TRUE(creator.Child().ReadLine(answer, 20000));
        ASSERT_EQ(answer, "OK");
        EXPECT_EQ(WordAt(ReadObject("Stalled"), 8), 2) << "both count in the object the name names";

        // The creator raises the counter as soon as it has the lock; the
        // opener lets go and joins in.
        ASSERT_TRUE(creator.Child().WriteLine("hammer Counter 400 1"));
        ASSERT_EQ(opener.Do("unlock"), "UNLOCKED");
        ASSERT_TRUE(opener.Child().WriteLine("hammer Counter 400 1"));
        ASSERT_TRUE(creator.Child().ReadLine(answer, 60000));
        EXPECT_EQ(answer, "DONE");
        ASSERT_TRUE(opener.Child().ReadLine(answer, 60000));
        EXPECT_EQ(answer, "DONE");
        EXPECT_EQ(WordAt(ReadObject("Counter"), 0), 800) << "two held the lock at once";
        EXPECT_EQ(creator.Finish(), 0);
        EXPECT_EQ(opener.Finish(), 0);
        EXPECT_FALSE(ObjectExists("Stalled"));
        shmtest::RemoveObject("Counter");
    }
}

// An object that the test keeps open after its name went to another one, as
// a process that still has it open sees it.
class FormerObject {
public:
    explicit FormerObject(const std::string& name)
        : fDescriptor(::shm_open(shmtest::ObjectName(name).c_str(), O_RDWR, 0))
    {
    }
    ~FormerObject()
    {
        if (fDescriptor >= 0)
            ::close(fDescriptor);
    }
    FormerObject(const FormerObject&) = delete;
    FormerObject& operator=(const FormerObject&) = delete;

    bool IsOpen() const { return fDescriptor >= 0; }
    int32_t Word(int offset) const
    {
        int32_t value = 0;
        return ::pread(fDescriptor, &value, sizeof value, offset) == sizeof value ? value : -1;
    }
    bool PutWord(int offset, int32_t value) const
    {
        return ::pwrite(fDescriptor, &value, sizeof value, offset) == sizeof value;
    }
    // Whether the name still names this object.
    bool IsNamedBy(const std::string& name) const
    {
        struct stat mine;
        struct stat named;
        return ::fstat(fDescriptor, &mine) == 0
            && ::stat(("/dev/shm" + shmtest::ObjectName(name)).c_str(), &named) == 0 && mine.st_ino == named.st_ino;
    }

private:
    int fDescriptor;
};

// Three processes meet one object. Its creator is held up before it sizes or
// before it marks the object; an opener has opened the name and is held up
// before it looks whether the object is finished; meanwhile the object
// loses its name: a third process takes it for half-made after its wait and
// replaces it, or a peer removes it (as one that follows only the layout
// may) and the third process creates a new one. Then the creator finishes
// its object and the opener goes on. Neither may join the object that no
// name reaches: all three count in the one the name names, and a counter
// raised under the lock by all three loses nothing. The object left behind
// holds no magic, so that nobody else joins it either.
TEST_F(IPMutexTest, NoProcessJoinsAnObjectItsNameNoLongerNames)
{
    const struct {
        const char* step;
        bool removedByPeer;
    } cases[] = {
        {"marking", false},
        {"sizing", false},
        {"marking", true},
        {"sizing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.removedByPeer ? ", removed by a peer" : ", replaced"));
        ASSERT_TRUE(shmtest::WriteObject("Counter", std::string(4, '\0')));
        Peer creator;
        Peer opener;
        Peer third;
        ASSERT_TRUE(creator.IsReady() && opener.IsReady() && third.IsReady());
        ASSERT_TRUE(creator.Child().WriteLine(std::string("stalledmutex Stalled ") + c.step));
        ASSERT_TRUE(shmtest::WaitUntil([&] { return shmtest::IsStopped(creator.Pid()); }));
        ASSERT_TRUE(opener.Child().WriteLine("stalledmutex Stalled waiting"));
        ASSERT_TRUE(shmtest::WaitUntil([&] { return shmtest::IsStopped(opener.Pid()); }));
        const FormerObject former("Stalled");
        ASSERT_TRUE(former.IsOpen());
        if (c.removedByPeer)
            shmtest::RemoveObject("Stalled");

        ASSERT_EQ(third.Do("mutex Stalled"), "OK");
        ASSERT_EQ(third.Do("lock"), "LOCKED");
        EXPECT_FALSE(former.IsNamedBy("Stalled"));
        std::string answer;
        ASSERT_EQ(::kill(creator.Pid(), SIGCONT), 0);
        ASSERT_TRUE(creator.Child().ReadLine(answer, 20000));
        ASSERT_EQ(answer, "OK");
        ASSERT_EQ(::kill(opener.Pid(), SIGCONT), 0);
        ASSERT_TRUE(opener.Child().ReadLine(answer, 20000));
        ASSERT_EQ(answer, "OK");
        EXPECT_EQ(WordAt(ReadObject("Stalled"), 8), 3) << "all three count in the object the name names";
        EXPECT_NE(static_cast<uint32_t>(former.Word(0)), PUNIXIPMutexImp::cMagic) << "the former object is marked";

        ASSERT_TRUE(creator.Child().WriteLine("hammer Counter 400 1"));
        ASSERT_TRUE(opener.Child().WriteLine("hammer Counter 400 1"));
        ASSERT_EQ(third.Do("unlock"), "UNLOCKED");
        ASSERT_TRUE(third.Child().WriteLine("hammer Counter 400 1"));
        for (Peer* peer : {&creator, &opener, &third}) {
            ASSERT_TRUE(peer->Child().ReadLine(answer, 60000));
            EXPECT_EQ(answer, "DONE");
        }
        EXPECT_EQ(WordAt(ReadObject("Counter"), 0), 1200) << "two held the lock at once";
        EXPECT_EQ(creator.Finish(), 0);
        EXPECT_EQ(opener.Finish(), 0);
        EXPECT_EQ(third.Finish(), 0);
        EXPECT_FALSE(ObjectExists("Stalled"));
        shmtest::RemoveObject("Counter");
    }
}

// A creator that follows only the layout is held up before it marks its
// object; a peer removes the object for half-made meanwhile, and another
// process creates a new one under the name. The creator then marks its
// object without looking whether the name still names it. An opener that
// opened the name before the removal sees the mark, but does not count
// itself into that object: it joins the one the name names.
TEST_F(IPMutexTest, AnOpenerDoesNotCountItselfIntoAMarkedObjectItsNameNoLongerNames)
{
    ASSERT_TRUE(shmtest::WriteObject("Marked", MutexBytes(0, 1, 1)));
    const FormerObject former("Marked");
    ASSERT_TRUE(former.IsOpen());
    Peer opener;
    Peer third;
    ASSERT_TRUE(opener.IsReady() && third.IsReady());
    ASSERT_TRUE(opener.Child().WriteLine("stalledmutex Marked waiting"));
    ASSERT_TRUE(shmtest::WaitUntil([&] { return shmtest::IsStopped(opener.Pid()); }));
    shmtest::RemoveObject("Marked");
    ASSERT_EQ(third.Do("mutex Marked"), "OK");
    ASSERT_EQ(third.Do("lock"), "LOCKED");
    ASSERT_TRUE(former.PutWord(0, static_cast<int32_t>(PUNIXIPMutexImp::cMagic)));

    ASSERT_EQ(::kill(opener.Pid(), SIGCONT), 0);
    std::string answer;
    ASSERT_TRUE(opener.Child().ReadLine(answer, 20000));
    ASSERT_EQ(answer, "OK");
    EXPECT_EQ(former.Word(8), 1) << "the opener counted itself into the object no name reaches";
    EXPECT_EQ(WordAt(ReadObject("Marked"), 8), 2);
    EXPECT_EQ(opener.Do("trylock 0"), "BUSY") << "the opener locks another object than the holder";
    ASSERT_EQ(third.Do("unlock"), "UNLOCKED");
    EXPECT_EQ(opener.Do("lock"), "LOCKED");
    EXPECT_EQ(WordAt(ReadObject("Marked"), 12), static_cast<int32_t>(opener.Pid()));
    EXPECT_EQ(former.Word(12), 0);
    EXPECT_EQ(opener.Finish(), 0);
    EXPECT_EQ(third.Finish(), 0);
    EXPECT_FALSE(ObjectExists("Marked"));
}

// Two processes have joined an object that then loses its name to a peer
// that removes it, and a third creates a new one under the name. A lock
// taken on the old object after a wait is let go at once and fails (40202),
// and the old object is marked so that its other users' locks fail too,
// even when they find it free; opened again, they all lock the object the
// name names.
TEST_F(IPMutexTest, ALockOnAnObjectItsNameNoLongerNamesIsLetGo)
{
    Peer holder;
    Peer waiter;
    Peer third;
    ASSERT_TRUE(holder.IsReady() && waiter.IsReady() && third.IsReady());
    ASSERT_EQ(holder.Do("mutex Orphan"), "OK");
    ASSERT_EQ(waiter.Do("mutex Orphan"), "OK");
    const FormerObject former("Orphan");
    ASSERT_TRUE(former.IsOpen());
    ASSERT_EQ(holder.Do("lock"), "LOCKED");
    shmtest::RemoveObject("Orphan");
    ASSERT_EQ(third.Do("mutex Orphan"), "OK");
    ASSERT_EQ(third.Do("lock"), "LOCKED");

    ASSERT_TRUE(waiter.Child().WriteLine("lock"));
    ASSERT_TRUE(shmtest::WaitUntil([&] { return shmtest::SleepsOnWordHolding(waiter.Pid(), holder.Pid()); }));
    ASSERT_EQ(holder.Do("unlock"), "UNLOCKED");
    std::string answer;
    ASSERT_TRUE(waiter.Child().ReadLine(answer, 20000));
    EXPECT_EQ(answer, "ERR 40202");
    EXPECT_EQ(former.Word(12), 0) << "the lock word of the old object is still held";
    EXPECT_NE(static_cast<uint32_t>(former.Word(0)), PUNIXIPMutexImp::cMagic);
    EXPECT_EQ(holder.Do("lock"), "ERR 40202") << "a free word of the old object was taken";
    EXPECT_EQ(holder.Do("trylock 0"), "ERR 40202");
    EXPECT_EQ(former.Word(12), 0);

    for (Peer* peer : {&holder, &waiter}) {
        ASSERT_EQ(peer->Do("closemutex"), "OK");
        ASSERT_EQ(peer->Do("mutex Orphan"), "OK");
        EXPECT_EQ(peer->Do("trylock 0"), "BUSY");
    }
    EXPECT_EQ(WordAt(ReadObject("Orphan"), 8), 3);
    ASSERT_EQ(third.Do("unlock"), "UNLOCKED");
    EXPECT_EQ(holder.Do("lock"), "LOCKED");
    EXPECT_EQ(holder.Do("unlock"), "UNLOCKED");
    EXPECT_EQ(holder.Finish(), 0);
    EXPECT_EQ(waiter.Finish(), 0);
    EXPECT_EQ(third.Finish(), 0);
    EXPECT_FALSE(ObjectExists("Orphan"));
}

// A holder that died is taken over however short the bound of the wait:
// set by the process, or by the setting in the environment.
TEST_F(IPMutexTest, ADeadHolderIsTakenOverWhateverTheBound)
{
    const struct {
        int milliseconds;
        bool bySetting;
    } cases[] = {
        {300, false},
        {1500, false},
        {800, true},
    };
    PUNIXIPMutexImp mutex(Bytes("Dead"));
    MappedWords words("Dead");
    ASSERT_TRUE(words.IsMapped());
    int32_t* lockWord = words.At(12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        Peer holder;
        ASSERT_TRUE(holder.IsReady());
        ASSERT_EQ(holder.Do("mutex Dead"), "OK");
        ASSERT_EQ(holder.Do("lock"), "LOCKED");
        const int32_t dead = static_cast<int32_t>(holder.Pid());
        holder.KillHard();
        ASSERT_EQ(*lockWord, dead);

        if (c.bySetting) {
            ::setenv(PUNIXIPMutexImp::GetWaitBoundSettingName(), std::to_string(c.milliseconds).c_str(), 1);
            Peer waiter;
            ::unsetenv(PUNIXIPMutexImp::GetWaitBoundSettingName());
            ASSERT_TRUE(waiter.IsReady());
            ASSERT_EQ(waiter.Do("mutex Dead"), "OK");
            EXPECT_EQ(waiter.Do("lock"), "LOCKED");
            EXPECT_EQ(*lockWord, static_cast<int32_t>(waiter.Pid()));
            EXPECT_EQ(waiter.Do("unlock"), "UNLOCKED");
            EXPECT_EQ(waiter.Finish(), 0);
        } else {
            const int thrown = ThrownByLocking(mutex, c.milliseconds);
            EXPECT_EQ(thrown, 0);
            EXPECT_EQ(*lockWord, ::getpid());
            if (thrown == 0)
                mutex.Unlock();
        }
        __atomic_store_n(lockWord, 0, __ATOMIC_RELEASE);
    }
}

TEST_F(IPMutexTest, AnObjectLeftAtCountZeroIsReplacedByAFreshOne)
{
    // Its last user died between setting the count to 0 and removing it.
    ASSERT_TRUE(shmtest::WriteObject("Left", MutexBytes(PUNIXIPMutexImp::cMagic, 1, 0)));
    const int old = ::shm_open(shmtest::ObjectName("Left").c_str(), O_RDONLY, 0);
    ASSERT_GE(old, 0);
    struct stat oldInfo;
    ASSERT_EQ(::fstat(old, &oldInfo), 0);

    PUNIXIPMutexImp mutex(Bytes("Left"));
    const int now = ::shm_open(shmtest::ObjectName("Left").c_str(), O_RDONLY, 0);
    ASSERT_GE(now, 0);
    struct stat nowInfo;
    ASSERT_EQ(::fstat(now, &nowInfo), 0);
    EXPECT_NE(nowInfo.st_ino, oldInfo.st_ino);
    EXPECT_EQ(WordAt(ReadObject("Left"), 8), 1);
    ::close(now);
    ::close(old);
}

TEST_F(IPMutexTest, AnotherUsersObjectIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give an object to another user";
    ASSERT_TRUE(shmtest::WriteObject("Foreign", MutexBytes(PUNIXIPMutexImp::cMagic, 1, 1)));
    ASSERT_EQ(::chown(("/dev/shm" + shmtest::ObjectName("Foreign")).c_str(), 65534, 65534), 0);
    EXPECT_EQ(ThrownByOpening("Foreign"), 30050100);
    EXPECT_EQ(WordAt(ReadObject("Foreign"), 8), 1);
}

TEST_F(IPMutexTest, AHolderWhoseIdWentToAnotherProcessIsTakenOver)
{
    // The holder died and its id now belongs to a running process of this
    // user that has nothing to do with the lock (it does not map it).
    testsupport::ChildProcess stranger("/bin/sleep", {"30"});
    Mutex mutex(GIPPrefix::cSharedLock, Bytes("Reused"));
    MappedWords words("BrvShLReused");
    ASSERT_TRUE(words.IsMapped());
    int32_t* lockWord = words.At(12);
    *lockWord = static_cast<int32_t>(stranger.Pid());
    mutex.Lock();
    EXPECT_EQ(*lockWord, ::getpid());
    mutex.Unlock();

    // A holder that does map it is alive, and holds: the wait ends at the
    // bound with 40202.
    testsupport::ChildProcess holder(testsupport::HelperPath("SharedMemoryPeer"));
    ASSERT_TRUE(holder.WaitForReady());
    std::string answer;
    ASSERT_TRUE(holder.WriteLine("mutex BrvShLReused"));
    ASSERT_TRUE(holder.ReadLine(answer));
    ASSERT_EQ(answer, "OK");
    ASSERT_TRUE(holder.WriteLine("lock"));
    ASSERT_TRUE(holder.ReadLine(answer));
    ASSERT_EQ(answer, "LOCKED");
    EXPECT_EQ(ThrownByLocking(mutex, 1500), 40202);
    EXPECT_EQ(*lockWord, static_cast<int32_t>(holder.Pid()));
}

TEST_F(IPMutexTest, AnOwnObjectOpenToOthersIsNarrowedToTheUser)
{
    for (unsigned mode : {0666u, 0644u, 0660u, 0600u}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(shmtest::WriteObject("Open", MutexBytes(PUNIXIPMutexImp::cMagic, 1, 1)));
        ASSERT_EQ(::chmod(("/dev/shm" + shmtest::ObjectName("Open")).c_str(), mode), 0);
        {
            PUNIXIPMutexImp mutex(Bytes("Open"));
            struct stat info;
            ASSERT_EQ(::stat(("/dev/shm" + shmtest::ObjectName("Open")).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
        shmtest::RemoveObject("Open");
    }
}

// A peer that follows the wire protocol takes the word by a compare-and-swap
// of its process id and frees it by a plain store of 0, without any wake. A
// waiter of ours asleep on the word sees it free anyway (before the bound of
// its wait, else it answers "ERR 40202"), round after round.
TEST_F(IPMutexTest, AWaiterSeesTheWordFreedByAPlainStore)
{
    Peer waiter;
    ASSERT_TRUE(waiter.IsReady());
    ASSERT_EQ(waiter.Do("mutex Plain"), "OK");
    MappedWords words("Plain");
    ASSERT_TRUE(words.IsMapped());
    int32_t* lockWord = words.At(12);

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        int32_t expected = 0;
        ASSERT_TRUE(__atomic_compare_exchange_n(
            lockWord, &expected, static_cast<int32_t>(::getpid()), false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED));
        ASSERT_TRUE(waiter.Child().WriteLine("lock"));
        ASSERT_TRUE(shmtest::WaitUntil([&] {
            return shmtest::SleepsOnWordHolding(waiter.Pid(), ::getpid());
        })) << "the waiter never slept on the word";
        __atomic_store_n(lockWord, 0, __ATOMIC_RELEASE);
        std::string answer;
        ASSERT_TRUE(waiter.Child().ReadLine(answer, 20000));
        ASSERT_EQ(answer, "LOCKED");
        EXPECT_EQ(__atomic_load_n(lockWord, __ATOMIC_ACQUIRE), static_cast<int32_t>(waiter.Pid()));
        ASSERT_EQ(waiter.Do("unlock"), "UNLOCKED");
    }
    EXPECT_EQ(waiter.Finish(), 0);
}

// A waiter shortens its thread's timer slack so that its short sleeps stay
// short; the thread is the caller's (the host's main thread, say), so the
// slack it had comes back whether the wait took the lock or ended at the
// bound.
TEST_F(IPMutexTest, AWaitGivesTheThreadItsTimerSlackBack)
{
    constexpr unsigned long cCallersSlack = 70000;
    const int before = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    ASSERT_EQ(::prctl(PR_SET_TIMERSLACK, cCallersSlack, 0, 0, 0), 0);
    PUNIXIPMutexImp mutex(Bytes("Slack"));
    Peer holder;
    ASSERT_TRUE(holder.IsReady());
    ASSERT_EQ(holder.Do("mutex Slack"), "OK");

    // Taken once the holder lets go.
    ASSERT_EQ(holder.Do("lock"), "LOCKED");
    std::thread release([&] {
        // Once this thread waits, asleep on the word.
        EXPECT_TRUE(
            shmtest::WaitUntil([&] { return shmtest::SleepsOnWordHolding(::getpid(), holder.Pid()); }));
        holder.Do("unlock");
    });
    mutex.Lock();
    release.join();
    EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), static_cast<int>(cCallersSlack));
    mutex.Unlock();

    // Given up at the bound.
    ASSERT_EQ(holder.Do("lock"), "LOCKED");
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(300);
    EXPECT_THROW(mutex.Lock(), GException);
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(0);
    EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), static_cast<int>(cCallersSlack));
    ASSERT_EQ(holder.Do("unlock"), "UNLOCKED");
    EXPECT_EQ(holder.Finish(), 0);
    ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(before), 0, 0, 0);
}

// Two processes, each with one or more threads, raise a counter under the
// lock with a pause between the read and the write, and now and then hold
// on long enough for the other side to sleep for the lock: no raise is lost,
// and the lock is free at the end.
TEST_F(IPMutexTest, NoIncrementIsLostBetweenProcesses)
{
    const struct {
        int times;
        int threads;
    } cases[] = {
        {1500, 1},
        {600, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threads);
        ASSERT_TRUE(shmtest::WriteObject("Counter", std::string(4, '\0')));
        Peer first;
        Peer second;
        ASSERT_TRUE(first.IsReady() && second.IsReady());
        ASSERT_EQ(first.Do("mutex Hammer"), "OK");
        ASSERT_EQ(second.Do("mutex Hammer"), "OK");
        const std::string command = "hammer Counter " + std::to_string(c.times) + " " + std::to_string(c.threads);
        ASSERT_TRUE(first.Child().WriteLine(command));
        ASSERT_TRUE(second.Child().WriteLine(command));
        std::string answer;
        ASSERT_TRUE(first.Child().ReadLine(answer, 60000));
        EXPECT_EQ(answer, "DONE");
        ASSERT_TRUE(second.Child().ReadLine(answer, 60000));
        EXPECT_EQ(answer, "DONE");
        EXPECT_EQ(WordAt(ReadObject("Counter"), 0), 2 * c.times * c.threads);
        EXPECT_EQ(WordAt(ReadObject("Hammer"), 12), 0);
        EXPECT_EQ(first.Finish(), 0);
        EXPECT_EQ(second.Finish(), 0);
        shmtest::RemoveObject("Counter");
    }
}

// A peer hangs holding the open count's lock. Closing gives up once the
// bound has passed, leaves the count as it is and ends (it used to try again
// and again, for good).
TEST_F(IPMutexTest, ClosingEndsWhenAPeerHangsOnTheOpenCountsLock)
{
    Peer holder;
    ASSERT_TRUE(holder.IsReady());
    ASSERT_EQ(holder.Do("mutex Stuck"), "OK");
    auto mutex = std::make_unique<PUNIXIPMutexImp>(Bytes("Stuck"));
    ASSERT_EQ(WordAt(ReadObject("Stuck"), 8), 2);
    MappedWords words("Stuck");
    ASSERT_TRUE(words.IsMapped());
    int32_t* managementWord = words.At(16);
    __atomic_store_n(managementWord, static_cast<int32_t>(holder.Pid()), __ATOMIC_RELEASE);

    PUNIXIPMutexImp::SetWaitBoundMilliseconds(300);
    mutex.reset();
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(0);
    EXPECT_EQ(WordAt(ReadObject("Stuck"), 8), 2);
    EXPECT_EQ(*managementWord, static_cast<int32_t>(holder.Pid()));

    // Once the peer lets go, its own close counts down as usual.
    __atomic_store_n(managementWord, 0, __ATOMIC_RELEASE);
    EXPECT_EQ(holder.Finish(), 0);
    EXPECT_EQ(WordAt(ReadObject("Stuck"), 8), 1);
    shmtest::RemoveObject("Stuck");
}

} // namespace
