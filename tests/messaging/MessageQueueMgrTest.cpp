// test-resource-lock: GIPC_PP
#include "GPPIPCMessageQueueMgr.h"

#include "GBinaryShMemUtils.h"
#include "GException.h"
#include "MessagingTestSupport.h"
#include "PathProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ThrownID;

using msgtest::Text;
using shmtest::LittleEndian;
using shmtest::ObjectExists;
using shmtest::ReadObject;
using shmtest::WordAt;
using List = GPPIPCMessageQueueMgr;

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new msgtest::OstrelCoreEnvironment);

// The list's data area begins 4108 bytes into the shared object; offsets read by WordAt on
// ListData and written by Poke count from there.
constexpr int cData = 4108;
const char* const cListObject = "BrvShDGIPCTest_PP";

std::string ListData()
{
    const std::string object = ReadObject(cListObject);
    // An object no larger than its header gives an empty string, so callers see no data rather
    // than a bad substring.
    return object.size() > size_t(cData) ? object.substr(cData) : std::string();
}

// One list entry as stored: process ID, registration ID and flag, 12 bytes in all.
struct Entry {
    int32_t pid;
    int32_t id;
    int32_t flag;
    bool operator==(const Entry& other) const
    {
        return pid == other.pid && id == other.id && flag == other.flag;
    }
};

// Lets gtest print entries when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.pid << ", " << e.id << ", " << e.flag << "}";
}

// The entries as the list holds them.
std::vector<Entry> Entries()
{
    const std::string data = ListData();
    std::vector<Entry> entries;
    // Word 8 is the end offset; entries start at 12 and take 12 bytes each, so an end of 36 means
    // two entries, at 12 and 24.
    for (int32_t offset = 12; offset < WordAt(data, 8); offset += 12)
        entries.push_back({WordAt(data, offset), WordAt(data, offset + 4), WordAt(data, offset + 8)});
    return entries;
}

void Poke(List& list, int offset, int32_t value)
{
    // Writes straight into the shared segment, outside the list's own methods, so tests can plant
    // a bad version or end offset.
    list.GetSegment().SetPosition(offset);
    GBinaryShMemUtils::Write(list.GetSegment(), value);
}

// A process that runs until it is stopped, and then is reaped.
class Sleeper {
public:
    Sleeper()
    {
        // The child never leaves this loop, so it stays alive until Stop kills it.
        fPid = ::fork();
        if (fPid == 0) {
            for (;;)
                ::pause();
        }
    }
    ~Sleeper() { Stop(); }
    int Pid() const { return fPid; }
    // Kills and then reaps, so the pid no longer names a running process when the list next checks
    // it; setting fPid to -1 makes a second call, such as the destructor's, do nothing.
    void Stop()
    {
        if (fPid <= 0)
            return;
        ::kill(fPid, SIGKILL);
        ::waitpid(fPid, nullptr, 0);
        fPid = -1;
    }

private:
    pid_t fPid = -1;
};

class MessageQueueMgrTest : public testsupport::SandboxTest { };

TEST_F(MessageQueueMgrTest, ListNamesFollowTheManagerType)
{
    EXPECT_EQ(Text(List::GetSpecialID(List::cDefaultManager)), "GIPC_PP");
    EXPECT_EQ(Text(List::GetSpecialID(List::cTestManager)), "GIPCTest_PP");
    // 5 is neither named manager type, and it too yields the test list's name.
    EXPECT_EQ(Text(List::GetSpecialID(static_cast<List::ManagerType>(5))), "GIPCTest_PP");
    EXPECT_EQ(Text(List::GetQueueFootPrint(false, List::cDefaultManager)), "GIPC_PP");
    EXPECT_EQ(Text(List::GetQueueFootPrint(true, List::cTestManager)), "GIPCTest_PP");
}

TEST_F(MessageQueueMgrTest, ANewListHasItsHeaderAndARegistrationIsLaidOutAsOstreletsReadIt)
{
    List list(false, List::cTestManager);
    const std::string object = ReadObject(cListObject);
    // 7192 bytes is the 4108-byte header plus a 3084-byte data area; word 0 of the object repeats
    // the total size.
    ASSERT_EQ(object.size(), 7192u);
    EXPECT_EQ(WordAt(object, 0), 7192);
    EXPECT_EQ(WordAt(ListData(), 0), 1);
    // Data word 0 is the version, 1, and word 8 the end offset, 12 for an empty list; word 4 is a
    // counter whose starting value varies, so only its change is checked.
    EXPECT_EQ(WordAt(ListData(), 8), 12);
    const int32_t counter = WordAt(ListData(), 4);

    const int self = ::getpid();
    const int id = list.Register(self);
    EXPECT_GT(id, 0);
    // Each registration adds one to the counter.
    EXPECT_EQ(WordAt(ListData(), 4), counter + 1);
    // One entry moves the end to 24: pid at 12, id at 16 and flag 0 at 20.
    EXPECT_EQ(ListData().substr(8, 16), LittleEndian({24, uint32_t(self), uint32_t(id), 0}));
    EXPECT_TRUE(list.IsRegistered(self));
    EXPECT_FALSE(list.IsRegistered(1));

    list.SetFlag(self, id, true);
    EXPECT_EQ(WordAt(ListData(), 20), 1);
    EXPECT_TRUE(list.GetFlag(self, id));
    // The flag is found by pid and id together, so a wrong id or a wrong pid reads false.
    EXPECT_FALSE(list.GetFlag(self, id + 1));
    EXPECT_FALSE(list.GetFlag(1, id));
    // Setting the flag of an unknown id changes nothing; clearing the real one writes 0 back at
    // offset 20.
    list.SetFlag(self, id + 1, true);
    list.SetFlag(self, id, false);
    EXPECT_EQ(WordAt(ListData(), 20), 0);
    EXPECT_FALSE(list.GetFlag(self, id));
}

TEST_F(MessageQueueMgrTest, RemovalMovesTheLastEntryIntoTheGap)
{
    const int self = ::getpid();
    const int parent = ::getppid();
    List list(false, List::cTestManager);
    const int a = list.Register(self);
    const int b = list.Register(1);
    const int c = list.Register(parent);
    ASSERT_TRUE(a != 0 && b != 0 && c != 0);

    list.Unregister(self, a);
    // Removing the first of [self,a], [1,b], [parent,c] moves the last entry into the gap, giving
    // [parent,c], [1,b] instead of keeping the order.
    EXPECT_EQ(Entries(), (std::vector<Entry> {{parent, c, 0}, {1, b, 0}}));
    list.Unregister(1, b);
    EXPECT_EQ(Entries(), (std::vector<Entry> {{parent, c, 0}}));
    // Removing an entry that is already gone leaves the list as it was.
    list.Unregister(1, b);
    EXPECT_EQ(Entries(), (std::vector<Entry> {{parent, c, 0}}));

    // One process three times among four entries: only the other is left.
    list.Unregister(parent, c);
    const int d = list.Register(self);
    const int e = list.Register(1);
    const int f = list.Register(self);
    const int g = list.Register(self);
    ASSERT_EQ(Entries().size(), 4u);
    // Unregister with only a pid removes all of that pid's entries, here three of the four.
    list.Unregister(self);
    EXPECT_EQ(Entries(), (std::vector<Entry> {{1, e, 0}}));
    (void)d;
    (void)f;
    (void)g;
}

TEST_F(MessageQueueMgrTest, ProcessesAreFoundByTheirRegistrations)
{
    const int self = ::getpid();
    List list(false, List::cTestManager);
    const int a = list.Register(self);
    const int b = list.Register(1);
    const int c = list.Register(self);

    int session = 99;
    GTable<int> ids;
    list.GetRegistered(self, session, ids);
    // When the pid has entries, session is set to -1; with none it keeps its old value and ids
    // comes back empty.
    EXPECT_EQ(session, -1);
    ASSERT_EQ(ids.GetCount(), 2);
    EXPECT_EQ(ids[0], a);
    EXPECT_EQ(ids[1], c);

    session = 99;
    list.GetRegistered(::getppid(), session, ids);
    EXPECT_EQ(session, 99);
    EXPECT_TRUE(ids.IsEmpty());

    GTable<List::Registration> all;
    list.GetRegistered(all);
    // The full listing keeps list order; each item pairs a session value with (pid, registration
    // ID).
    ASSERT_EQ(all.GetCount(), 3);
    EXPECT_EQ(all[1].first, -1);
    EXPECT_EQ(all[1].second.first, 1);
    EXPECT_EQ(all[1].second.second, b);
}

TEST_F(MessageQueueMgrTest, AFullListRegistersNothingMore)
{
    const int self = ::getpid();
    List list(false, List::cTestManager);
    std::set<int> ids;
    for (int i = 0; i < List::cMaxEntries; ++i)
        ids.insert(list.Register(self));
    EXPECT_EQ(ids.size(), size_t(List::cMaxEntries));
    EXPECT_EQ(ids.count(0), 0u);
    const std::string before = ListData();
    // 3084 = 12 + 256 × 12, so the full list holds 256 entries, all with distinct non-zero IDs.
    EXPECT_EQ(WordAt(before, 8), 3084);

    // A full list answers 0; the counter still advances, but the entries and end offset stay byte
    // for byte the same.
    EXPECT_EQ(list.Register(self), 0);
    const std::string after = ListData();
    EXPECT_EQ(WordAt(after, 4), WordAt(before, 4) + 1);
    EXPECT_EQ(after.substr(8), before.substr(8));
}

TEST_F(MessageQueueMgrTest, EntriesOfEndedProcessesArePurgedAtRegistration)
{
    const int self = ::getpid();
    List list(false, List::cTestManager);
    Sleeper first;
    Sleeper second;
    const int a = list.Register(first.Pid());
    const int b = list.Register(self);
    const int c = list.Register(second.Pid());
    ASSERT_TRUE(a != 0 && b != 0 && c != 0);

    // Ended processes stay listed until someone registers.
    first.Stop();
    second.Stop();
    EXPECT_EQ(Entries().size(), 3u);
    const int d = list.Register(self);
    // That registration purges the two ended processes before adding d; what is left comes out as
    // b followed by d.
    EXPECT_EQ(Entries(), (std::vector<Entry> {{self, b, 0}, {self, d, 0}}));

    // A list full of ended processes has room again.
    {
        Sleeper gone;
        // Fills the list to its limit with the pid of a child that is killed when this block ends.
        for (int i = int(Entries().size()); i < List::cMaxEntries; ++i)
            ASSERT_NE(list.Register(gone.Pid()), 0);
    }
    // The next registration purges all of those entries, so it succeeds and leaves b, d and the
    // new one.
    EXPECT_NE(list.Register(self), 0);
    EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(MessageQueueMgrTest, DestroyingTheManagerTakesBackItsRegistrationsOnly)
{
    auto mine = std::make_unique<List>(false, List::cTestManager);
    List other(false, List::cTestManager);
    const int self = ::getpid();
    const int a = mine->Register(self);
    const int b = other.Register(self);
    const int c = mine->Register(1);
    ASSERT_TRUE(a != 0 && b != 0 && c != 0);

    // Destroying a manager removes just the entries it registered, a and c, whatever pid they
    // carry; the other manager's b stays.
    mine.reset();
    EXPECT_EQ(Entries(), (std::vector<Entry> {{self, b, 0}}));
    // The list stays while a manager has it open, and goes with the last.
    EXPECT_TRUE(ObjectExists(cListObject));
    other.Unregister(self, b);
}

TEST_F(MessageQueueMgrTest, AListOfAnotherVersionIsRefused)
{
    auto list = std::make_unique<List>(false, List::cTestManager);
    // With version word 2, the next opener throws 40154 instead of using the list.
    Poke(*list, 0, 2);
    EXPECT_EQ(ThrownID([] { List(false, List::cTestManager); }), 40154);
    EXPECT_EQ(WordAt(ReadObject(cListObject), 8), 4);
    list.reset();
    // Once the only manager is gone, the shared object is removed.
    EXPECT_FALSE(ObjectExists(cListObject));
}

TEST_F(MessageQueueMgrTest, ADamagedEndOffsetIsResetWithoutReachingPastTheList)
{
    const int self = ::getpid();
    // Each end value is invalid: negative, below the first entry (0, 11), off the 12-byte grid
    // (13), one entry past the full list's 3084 (3096), or far beyond the object (100000).
    for (int32_t end : {-12, 0, 11, 13, 3096, 100000}) {
        SCOPED_TRACE(end);
        List list(false, List::cTestManager);
        const int id = list.Register(self);
        ASSERT_NE(id, 0);
        Poke(list, 8, end);
        // The first walk finds the damage and empties the list; the
        // entries it held cannot be trusted.
        EXPECT_FALSE(list.IsRegistered(self));
        EXPECT_EQ(WordAt(ListData(), 8), 12);
        EXPECT_FALSE(list.GetFlag(self, id));
        // Registration goes on instead of failing for good.
        const int again = list.Register(self);
        EXPECT_NE(again, 0);
        EXPECT_TRUE(list.IsRegistered(self));
        // One fresh entry puts the end at 24 again, and unregistering it brings the end back to
        // 12.
        EXPECT_EQ(WordAt(ListData(), 8), 24);
        list.Unregister(self);
        EXPECT_EQ(WordAt(ListData(), 8), 12);
    }
}

TEST_F(MessageQueueMgrTest, ConcurrentRegistrationsAreAllKept)
{
    std::vector<std::unique_ptr<msgtest::ListeningPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<msgtest::ListeningPeer>());
        ASSERT_TRUE(peers.back()->IsReady());
    }
    List list(false, List::cTestManager);
    // Each peer registers 60 times while the others do the same, so the 180 entries are written
    // concurrently.
    for (auto& peer : peers)
        ASSERT_TRUE(peer->Start("listreg 60"));
    for (auto& peer : peers) {
        // The answer is "REGISTERED" followed by one non-zero ID per registration.
        std::istringstream answer(peer->NextAnswer());
        std::string word;
        answer >> word;
        EXPECT_EQ(word, "REGISTERED");
        int id = 0;
        int count = 0;
        while (answer >> id) {
            EXPECT_NE(id, 0);
            ++count;
        }
        EXPECT_EQ(count, 60);
    }
    const std::vector<Entry> entries = Entries();
    EXPECT_EQ(entries.size(), 180u);
    for (auto& peer : peers) {
        int session = 0;
        GTable<int> ids;
        list.GetRegistered(peer->Pid(), session, ids);
        EXPECT_EQ(ids.GetCount(), 60);
    }
    for (auto& peer : peers)
        EXPECT_EQ(peer->Do("listclose"), "CLOSED");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(MessageQueueMgrTest, ProcessesRacingToCreateTheListNeverMeetItWithoutItsHeader)
{
    std::vector<std::unique_ptr<msgtest::ListeningPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<msgtest::ListeningPeer>());
        ASSERT_TRUE(peers.back()->IsReady());
    }
    for (auto& peer : peers)
        ASSERT_TRUE(peer->Start("listchurn 300"));
    for (auto& peer : peers)
        EXPECT_EQ(peer->NextAnswer(60000), "CHURNED 0");
    EXPECT_FALSE(ObjectExists(cListObject));
}

} // namespace
