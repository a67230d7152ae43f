/*
 * Tests segments built over POSIX shared memory: a data object holding a header and the data, and
 * a mutex object of the same identifier guarding it. The support helpers read and write the
 * objects byte for byte, so the tests pin down the header layout, the list of attached process
 * ids, the sweep of dead processes, the refusal of damaged headers, cursor-bounded transfers and
 * nested holds. Peer processes open, hold and count through the segment to test sharing; the last
 * process to close removes both objects.
 */
#include "GBinaryShMemUtils.h"
#include "GBufferShMemUtils.h"
#include "GSharedMemoryBase.h"
#include "PUNIXSharedMemory.h"
#include "SharedMemoryTestSupport.h"

#include "GException.h"
#include "PathProbes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ThrownID;

using shmtest::Bytes;
using shmtest::LittleEndian;
using shmtest::ObjectExists;
using shmtest::Peer;
using shmtest::PutWord;
using shmtest::ReadObject;
using shmtest::WordAt;
using Segment = GSharedMemoryBase<PUNIXSharedMemory>;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new shmtest::FrameworkEnvironment);

// The first test shows the header is 4108 bytes, since 3084 data bytes make a 7192-byte object;
// that is three words plus 1024 process-id slots.
constexpr int cHeader = PUNIXSharedMemory::cHeaderSize;

// Makes a segment with `size` data bytes or attaches to an existing one, reporting through
// `createdOut` whether it made it.
std::unique_ptr<Segment> Create(const std::string& id, int size, bool* createdOut = nullptr)
{
    bool created = false;
    auto segment = std::make_unique<Segment>(GBuffer(), Bytes(id), size, created);
    if (createdOut)
        *createdOut = created;
    return segment;
}

// Attaches only to a segment that already exists, throwing otherwise.
std::unique_ptr<Segment> Open(const std::string& id)
{
    return std::make_unique<Segment>(GBuffer(), Bytes(id));
}

// The attached process ids of a segment, as its header lists them.
std::vector<int32_t> Attached(const std::string& id)
{
    const std::string bytes = ReadObject("BrvShD" + id);
    std::vector<int32_t> pids;
    // The word at offset 8 counts list bytes, four per id; a count of 12 lists three ids at
    // offsets 12, 16 and 20.
    for (int32_t i = 0; i < WordAt(bytes, 8) / 4; ++i)
        pids.push_back(WordAt(bytes, 12 + 4 * size_t(i)));
    return pids;
}

// A segment header laid out by hand: total length, version, byte count and
// the attached ids, in an object of `size` bytes.
std::string SegmentBytes(size_t size, int32_t total, int32_t version, int32_t count, std::vector<int32_t> pids = {})
{
    std::string bytes(size, '\0');
    PutWord(bytes, 0, total);
    PutWord(bytes, 4, version);
    PutWord(bytes, 8, count);
    for (size_t i = 0; i < pids.size(); ++i)
        PutWord(bytes, 12 + 4 * i, pids[i]);
    // PutWord grows the string to reach a word, so this cuts it back to `size`, truncating any ids
    // that do not fit as a damaged object would.
    bytes.resize(size);
    return bytes;
}

class SharedMemoryTest : public testsupport::SandboxTest {
};

TEST_F(SharedMemoryTest, TheCreatorWritesTheHeaderAndAttachesItself)
{
    const mode_t oldMask = ::umask(0);
    bool created = false;
    auto segment = Create("List", 3084, &created);
    ::umask(oldMask);
    EXPECT_TRUE(created);
    EXPECT_EQ(segment->GetLength(), 3084);
    EXPECT_EQ(segment->GetHoldCount(), 0);

    const std::string bytes = ReadObject("BrvShDList");
    ASSERT_EQ(bytes.size(), 7192u);
    // Total length 7192, version 1, a list of 4 bytes and this process's id; everything past these
    // 16 bytes is zero.
    EXPECT_EQ(bytes.substr(0, 16), LittleEndian({7192, 1, 4, uint32_t(::getpid())}));
    EXPECT_EQ(bytes.substr(16), std::string(7192 - 16, '\0'));

    struct stat info;
    ASSERT_EQ(::stat(("/dev/shm" + shmtest::ObjectName("BrvShDList")).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The guarding mutex of the same identifier, open once and free.
    const std::string lock = ReadObject("BrvShLList");
    // The mutex object is 80 bytes; its word at offset 8 counts the processes that opened it and
    // the word at offset 12 holds the holder's process id, 0 when free.
    ASSERT_EQ(lock.size(), 80u);
    EXPECT_EQ(WordAt(lock, 8), 1);
    EXPECT_EQ(WordAt(lock, 12), 0);

    // As the only attached process, closing removes both the data and the mutex object.
    segment.reset();
    EXPECT_FALSE(ObjectExists("BrvShDList"));
    EXPECT_FALSE(ObjectExists("BrvShLList"));
}

TEST_F(SharedMemoryTest, TheAttachedListFollowsTheProcessesThatOpenAndClose)
{
    auto mine = Create("Multi", 64);
    Peer first;
    Peer second;
    ASSERT_TRUE(first.IsReady() && second.IsReady());
    ASSERT_EQ(first.Do("open Multi"), "OPENED");
    // The creating form on an existing segment of the same size attaches and answers OPENED rather
    // than CREATED.
    ASSERT_EQ(second.Do("create Multi 64"), "OPENED");
    EXPECT_EQ(Attached("Multi"), (std::vector<int32_t>{::getpid(), first.Pid(), second.Pid()}));
    EXPECT_EQ(WordAt(ReadObject("BrvShLMulti"), 8), 3) << "each process opened the mutex";

    // The last slot moves into the gap.
    mine.reset();
    // Removing the first of three ids moves the last into its slot: self, first, second becomes
    // second, first.
    EXPECT_EQ(Attached("Multi"), (std::vector<int32_t>{second.Pid(), first.Pid()}));
    ASSERT_EQ(second.Do("close"), "CLOSED");
    EXPECT_EQ(Attached("Multi"), (std::vector<int32_t>{first.Pid()}));

    // The last one out removes the segment and its mutex.
    ASSERT_EQ(first.Do("close"), "CLOSED");
    EXPECT_FALSE(ObjectExists("BrvShDMulti"));
    EXPECT_FALSE(ObjectExists("BrvShLMulti"));
    EXPECT_EQ(first.Finish(), 0);
    EXPECT_EQ(second.Finish(), 0);
}

TEST_F(SharedMemoryTest, ASegmentOfAnotherSizeIsRefused)
{
    auto queue = Create("Sized", 32768);
    // A 3084-byte creating call against a 32768-byte segment is refused before it attaches.
    EXPECT_EQ(ThrownID([] { Create("Sized", 3084); }), 40168);
    EXPECT_EQ(Attached("Sized"), (std::vector<int32_t>{::getpid()})) << "the refusal leaves the list alone";
}

TEST_F(SharedMemoryTest, ASegmentWhoseProcessesDiedIsRemovedByTheNextOpener)
{
    Peer dead;
    ASSERT_TRUE(dead.IsReady());
    ASSERT_EQ(dead.Do("create Stale 64"), "CREATED");
    ASSERT_EQ(dead.Do("hold"), "HELD");
    // Dies holding the mutex and still listed, so both objects stay behind.
    dead.KillHard();
    ASSERT_TRUE(ObjectExists("BrvShDStale"));

    // The opening form finds nothing (after taking the dead holder's lock
    // over); the segment is gone.
    EXPECT_EQ(ThrownID([] { Open("Stale"); }), 40165);
    EXPECT_FALSE(ObjectExists("BrvShDStale"));

    // Again, with one process still alive: only the dead one leaves the list.
    Peer alive;
    Peer dying;
    ASSERT_TRUE(alive.IsReady() && dying.IsReady());
    ASSERT_EQ(dying.Do("create Stale 64"), "CREATED");
    ASSERT_EQ(alive.Do("open Stale"), "OPENED");
    dying.KillHard();
    {
        auto segment = Open("Stale");
        // Only the dead id is dropped; the live peer keeps its slot and this process is appended
        // after it.
        EXPECT_EQ(Attached("Stale"), (std::vector<int32_t>{alive.Pid(), ::getpid()}));
    }
    alive.KillHard();

    // The creating form makes a fresh segment.
    bool created = false;
    // With the last live attacher killed as well, the creating form sweeps the stale segment and
    // makes a new one listing only this process.
    auto fresh = Create("Stale", 64, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(Attached("Stale"), (std::vector<int32_t>{::getpid()}));
}

TEST_F(SharedMemoryTest, DamagedHeadersAreRefusedWithoutReachingPastTheObject)
{
    const int32_t self = ::getpid();
    const size_t size = cHeader + 64;
    // Each damaged layout is tried with both forms: `opening` and `creating` are the IDs each
    // throws, 0 meaning success, and `removed` is true only for objects shorter than the header,
    // which the sweep deletes so that the creating form can start afresh.
    const struct {
        const char* what;
        std::string bytes;
        int opening;   // thrown by the opening form
        int creating;  // by the creating form for 64 data bytes
        bool removed;  // by the sweep before either
    } cases[] = {
        {"empty object", std::string(), 40165, 0, true},
        {"shorter than the header", SegmentBytes(100, int32_t(size), 1, 4, {self}), 40165, 0, true},
        {"total length below the header", SegmentBytes(size, 4000, 1, 4, {self}), 40154, 40168, false},
        {"total length past the object", SegmentBytes(size, 1 << 30, 1, 4, {self}), 40154, 40168, false},
        {"object shorter than its total length", SegmentBytes(cHeader + 16, int32_t(size), 1, 4, {self}), 40154,
            40154, false},
        {"another version", SegmentBytes(size, int32_t(size), 2, 4, {self}), 40154, 40154, false},
        {"negative count", SegmentBytes(size, int32_t(size), 1, -4, {self}), 40154, 40154, false},
        {"count not a multiple of 4", SegmentBytes(size, int32_t(size), 1, 6, {self, self}), 40154, 40154, false},
        {"count past the list", SegmentBytes(size, int32_t(size), 1, 1 << 20, {self}), 40171, 40171, false},
        {"huge negative count", SegmentBytes(size, int32_t(size), 1, INT32_MIN, {self}), 40154, 40154, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool creating : {false, true}) {
            ASSERT_TRUE(shmtest::WriteObject("BrvShDBad", c.bytes));
            // The lambda drops the segment at once, so a successful create is closed again and,
            // with nobody else attached, both objects go.
            const int thrown = ThrownID([creating] { creating ? Create("Bad", 64) : Open("Bad"); });
            EXPECT_EQ(thrown, creating ? c.creating : c.opening) << (creating ? "creating" : "opening");
            if (thrown != 0) {
                EXPECT_EQ(ObjectExists("BrvShDBad"), !c.removed);
                if (!c.removed) {
                    EXPECT_EQ(ReadObject("BrvShDBad"), c.bytes) << "a refused segment is left as it was";
                }
            }
            EXPECT_FALSE(ObjectExists("BrvShLBad")) << "the mutex went with the refused segment";
            shmtest::RemoveObject("BrvShDBad");
        }
    }
}

TEST_F(SharedMemoryTest, AtMostOneThousandAndTwentyFourProcessesAttach)
{
    const int32_t self = ::getpid();
    const size_t size = cHeader + 16;
    // Running processes all (this one, listed again and again).
    ASSERT_TRUE(
        shmtest::WriteObject("BrvShDFull", SegmentBytes(size, int32_t(size), 1, 4092, std::vector<int32_t>(1023, self))));
    {
        // A list of 4092 bytes holds 1023 ids; this open adds one, reaching 4096 bytes or 1024
        // ids, the last free slot.
        auto last = Open("Full");
        EXPECT_EQ(WordAt(ReadObject("BrvShDFull"), 8), 4096);
        EXPECT_EQ(ThrownID([] { Open("Full"); }), 40171);
        EXPECT_EQ(ThrownID([] { Create("Full", 16); }), 40171);
    }
    EXPECT_EQ(WordAt(ReadObject("BrvShDFull"), 8), 4092) << "closing detached one entry";
}

TEST_F(SharedMemoryTest, ReadsAndWritesStayInsideTheDataAtTheCursor)
{
    auto segment = Create("Cursor", 16);
    unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    unsigned char out[10] = {};

    // The data is 16 bytes, so from position 10 only 6 of the 10 bytes fit.
    segment->SetPosition(10);
    EXPECT_EQ(segment->Write(ten, 10), 6) << "only what is left";
    EXPECT_EQ(segment->GetPosition(), 16);
    EXPECT_EQ(segment->Write(ten, 10), 0) << "at the end";
    segment->SetPosition(40);
    EXPECT_EQ(segment->Read(out, 10), 0) << "past the end";
    segment->SetPosition(-1);
    EXPECT_EQ(segment->Write(ten, 10), 0) << "before the start";
    EXPECT_EQ(segment->GetPosition(), -1);
    segment->SetPosition(10);
    EXPECT_EQ(segment->Read(out, 10), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string("\1\2\3\4\5\6", 6));
    EXPECT_EQ(ReadObject("BrvShDCursor").size(), size_t(cHeader + 16)) << "nothing written past the object";

    // Ints: 4 bytes need 4 left.
    segment->SetPosition(13);
    // At 13 only 3 bytes remain, so writing or reading a 4-byte int throws and leaves the cursor
    // where it was.
    EXPECT_EQ(ThrownID([&] { GBinaryShMemUtils::Write(*segment, 7); }), 40160);
    EXPECT_EQ(segment->GetPosition(), 13);
    int value = 0;
    EXPECT_EQ(ThrownID([&] { GBinaryShMemUtils::Read(*segment, value); }), 40161);
    EXPECT_EQ(segment->GetPosition(), 13);
    segment->SetPosition(12);
    GBinaryShMemUtils::Write(*segment, 0x01020304);
    EXPECT_EQ(segment->GetPosition(), 16);
    // Ints are written little-endian: 0x01020304 lands as 4, 3, 2, 1.
    EXPECT_EQ(ReadObject("BrvShDCursor").substr(cHeader + 12), std::string("\4\3\2\1", 4));

    // Length-prefixed bytes.
    segment->SetPosition(0);
    GBufferShMemUtils::Write(*segment, GBuffer("abc"));
    // A 4-byte length word plus three bytes leaves the cursor at 7.
    EXPECT_EQ(segment->GetPosition(), 7);
    EXPECT_EQ(ReadObject("BrvShDCursor").substr(cHeader, 7), std::string("\3\0\0\0abc", 7));
    segment->SetPosition(0);
    GBuffer read;
    GBufferShMemUtils::Read(*segment, read);
    EXPECT_EQ(read, GBuffer("abc"));
    EXPECT_EQ(segment->GetPosition(), 7);

    // A string whose length word fits but whose bytes do not writes nothing.
    const std::string before = ReadObject("BrvShDCursor");
    segment->SetPosition(8);
    // From 8 the length word would end at 12 but the five bytes at 17, past 16, so the write is
    // refused before the length word goes out.
    EXPECT_EQ(ThrownID([&] { GBufferShMemUtils::Write(*segment, GBuffer("12345")); }), 40160);
    EXPECT_EQ(segment->GetPosition(), 8);
    EXPECT_EQ(ReadObject("BrvShDCursor"), before);

    // Lengths that a damaged segment may hold.
    const struct {
        int32_t length;
        int thrown;
    } lengths[] = {{-5, 40163}, {9, 40161}, {8, 0}};
    // Each length is planted at 4 and read back: -5 is refused outright, 9 would need bytes up to
    // 17, while 8 ends exactly at 16 and succeeds.
    for (const auto& l : lengths) {
        segment->SetPosition(4);
        GBinaryShMemUtils::Write(*segment, l.length);
        segment->SetPosition(4);
        EXPECT_EQ(ThrownID([&] { GBufferShMemUtils::Read(*segment, read); }), l.thrown) << l.length;
        // A failed read rewinds to 4; the successful one stops after the 4-byte word and 8 bytes,
        // at 16.
        EXPECT_EQ(segment->GetPosition(), l.thrown ? 4 : 16);
    }
}

TEST_F(SharedMemoryTest, HoldsNestAndTheMutexIsLockedOnce)
{
    auto segment = Create("Holds", 16);
    auto lockWord = [] { return WordAt(ReadObject("BrvShLHolds"), 12); };

    // Two holds, yet the lock word shows a single owner: only the outermost Lock takes the mutex.
    segment->Lock();
    segment->Lock();
    EXPECT_EQ(lockWord(), ::getpid());
    // Operations inside a hold nest too.
    GBinaryShMemUtils::Write(*segment, 5);
    segment->Unlock();
    EXPECT_EQ(lockWord(), ::getpid()) << "one hold is left";
    segment->Unlock();
    EXPECT_EQ(lockWord(), 0);
    segment->Unlock();
    EXPECT_EQ(segment->GetHoldCount(), 0) << "a release without a hold does nothing";
    segment->Lock();
    EXPECT_EQ(lockWord(), ::getpid());

    // Closing releases every hold, whatever the nesting. The peer waits for
    // the mutex until then, and so finds the segment gone and makes its own.
    Peer peer;
    ASSERT_TRUE(peer.IsReady());
    segment->Lock();
    // The peer blocks on the held mutex, so its answer is read only after the segment is closed.
    ASSERT_TRUE(peer.Child().WriteLine("create Holds 16"));
    segment.reset();
    std::string answer;
    ASSERT_TRUE(peer.Child().ReadLine(answer));
    EXPECT_EQ(answer, "CREATED");
    // The peer made its own segment and then let go of the mutex, so the lock word is free again.
    EXPECT_EQ(lockWord(), 0);
    EXPECT_EQ(Attached("Holds"), (std::vector<int32_t>{peer.Pid()}));
}

TEST_F(SharedMemoryTest, ContendingProcessesLoseNoIncrement)
{
    auto segment = Create("Counter", 16);
    constexpr int cTimes = 300;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<Peer>());
        ASSERT_TRUE(peers.back()->IsReady());
        ASSERT_EQ(peers.back()->Do("open Counter"), "OPENED");
    }
    for (auto& peer : peers)
        ASSERT_TRUE(peer->Child().WriteLine("count " + std::to_string(cTimes)));
    for (auto& peer : peers) {
        std::string answer;
        ASSERT_TRUE(peer->Child().ReadLine(answer, 120000));
        EXPECT_EQ(answer, "DONE");
    }
    int total = 0;
    segment->SetPosition(0);
    GBinaryShMemUtils::Read(*segment, total);
    // Each of the 3 peers adds 300, so any lost update would leave less than 900.
    EXPECT_EQ(total, 3 * cTimes);
}

TEST_F(SharedMemoryTest, ExistsLooksUnderTheMutexAndLeavesTheListAsItWas)
{
    EXPECT_FALSE(Segment::Exists(GBuffer(), Bytes("Nothing")));
    // Exists opens the mutex to look, and removes it again when there is no segment.
    EXPECT_FALSE(ObjectExists("BrvShLNothing")) << "the mutex it opened is gone again";
    // An identifier with a hyphen gives false rather than an exception.
    EXPECT_FALSE(Segment::Exists(GBuffer(), Bytes("not-an-id")));

    Peer peer;
    ASSERT_TRUE(peer.IsReady());
    ASSERT_EQ(peer.Do("create There 16"), "CREATED");
    EXPECT_TRUE(Segment::Exists(GBuffer(), Bytes("There")));
    EXPECT_EQ(Attached("There"), (std::vector<int32_t>{peer.Pid()}));

    // While the peer holds the segment, Exists waits for it.
    ASSERT_EQ(peer.Do("hold"), "HELD");
    std::atomic<bool> done{false};
    bool exists = false;
    std::thread looker([&] {
        exists = Segment::Exists(GBuffer(), Bytes("There"));
        done = true;
    });
    // After 300 milliseconds the looker must still be blocked on the peer's hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done) << "looked at the list without the mutex";
    ASSERT_EQ(peer.Do("release"), "RELEASED");
    looker.join();
    EXPECT_TRUE(exists);
    EXPECT_EQ(Attached("There"), (std::vector<int32_t>{peer.Pid()}));
}

TEST_F(SharedMemoryTest, ANewSegmentIsInitialisedUnderTheCreatingHold)
{
    int calls = 0;
    // Runs as the initialiser: it must see one hold and the mutex owned by this process, then
    // writes 1 and 8 as the first two data ints.
    auto writeHeader = [&calls](Segment& segment) {
        ++calls;
        EXPECT_EQ(segment.GetHoldCount(), 1);
        EXPECT_EQ(WordAt(ReadObject("BrvShLInit"), 12), ::getpid()) << "no other process can look yet";
        GBinaryShMemUtils::Write(segment, 1);
        GBinaryShMemUtils::Write(segment, 8);
    };
    bool created = false;
    Segment first(GBuffer(), Bytes("Init"), 64, created, writeHeader);
    EXPECT_TRUE(created);
    EXPECT_EQ(ReadObject("BrvShDInit").substr(cHeader, 8), LittleEndian({1, 8}));
    EXPECT_EQ(first.GetHoldCount(), 0);
    EXPECT_EQ(WordAt(ReadObject("BrvShLInit"), 12), 0);

    // Same identifier and size, so this attaches and skips the initialiser.
    Segment second(GBuffer(), Bytes("Init"), 64, created, writeHeader);
    EXPECT_FALSE(created);
    EXPECT_EQ(calls, 1) << "only the creator initialises";

    // A failing initialisation leaves no segment behind.
    EXPECT_EQ(ThrownID([] {
        bool made = false;
        // The initialiser throws; the constructor passes the exception on and both objects it made
        // are gone.
        Segment failed(GBuffer(), Bytes("Failed"), 64, made, [](Segment&) { throw GSimpleException(40164); });
    }),
        40164);
    EXPECT_FALSE(ObjectExists("BrvShDFailed"));
    EXPECT_FALSE(ObjectExists("BrvShLFailed"));
}

TEST_F(SharedMemoryTest, IdentifiersMustLeaveTheNameShorterThanThirtyBytes)
{
    // Counting the slash and a six-letter prefix such as BrvShD, 22 characters make a 29-byte name
    // and 23 make 30, the first length refused.
    EXPECT_EQ(ThrownID([] { Create(std::string(22, 'i'), 16); }), 0);
    EXPECT_EQ(ThrownID([] { Create(std::string(23, 'i'), 16); }), 40162);
    EXPECT_EQ(ThrownID([] { Open(std::string(23, 'i')); }), 40162);
    EXPECT_EQ(ThrownID([] { PUNIXSharedMemory segment{GBuffer(), GBuffer()}; }), 40162);
    EXPECT_FALSE(ObjectExists("BrvShL" + std::string(23, 'i')));
}

TEST_F(SharedMemoryTest, AnEmptyIdentifierNamesNoSegment)
{
    EXPECT_EQ(ThrownID([] { Create("", 16); }), 40162);
    EXPECT_EQ(ThrownID([] { Open(""); }), 40162);
    // Exists answers false for an empty identifier instead of throwing.
    EXPECT_FALSE(Segment::Exists(GBuffer(), GBuffer()));
    // Nothing was made under the bare prefixes.
    EXPECT_FALSE(ObjectExists("BrvShD"));
    EXPECT_FALSE(ObjectExists("BrvShL"));
}

TEST_F(SharedMemoryTest, ExistsDoesNotWaitForALockItsCallerHolds)
{
    auto segment = Create("Held", 16);
    Segment::Holder hold(*segment);
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(60000);
    // The lock is not re-entrant: taking it again would wait for ourselves.
    EXPECT_TRUE(Segment::Exists(GBuffer(), Bytes("Held"), segment.get()));
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(0);
}

} // namespace
