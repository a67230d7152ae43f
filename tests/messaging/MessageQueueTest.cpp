// test-resource-lock: GIPC_PP
#include "GPPIPCMessageQueue.h"

#include "GBinaryShMemUtils.h"
#include "GException.h"
#include "MessagingTestSupport.h"
#include "PathProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testsupport::ThrownID;

using msgtest::QueueObject;
using msgtest::Text;
using shmtest::Bytes;
using shmtest::LittleEndian;
using shmtest::ObjectExists;
using shmtest::PutWord;
using shmtest::ReadObject;
using shmtest::WordAt;
using Messages = GTable<GSmartPtr<GPPIPCMessage>>;

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new msgtest::OstrelCoreEnvironment);

// The queue's data area also begins 4108 bytes into the object; cPid and cRegistration name the
// queue the tests use.
constexpr int cData = 4108;
constexpr int cPid = 812;
constexpr int cRegistration = 7;

// This form creates the queue when none exists and reports through created whether it did; the
// three-argument constructor only opens one and throws 40165 when there is none.
std::unique_ptr<GPPIPCMessageQueue> Create(
    int pid = cPid, int registrationID = cRegistration, bool* createdOut = nullptr)
{
    bool created = false;
    auto queue = std::make_unique<GPPIPCMessageQueue>(-1, pid, registrationID, created);
    if (createdOut)
        *createdOut = created;
    return queue;
}

// The data area of the test queue as the object holds it.
std::string QueueData()
{
    const std::string object = ReadObject(QueueObject(cPid, cRegistration));
    return object.size() > size_t(cData) ? object.substr(cData) : std::string();
}

int32_t EndOffset()
{
    // Word 4 of the data area is the end offset, 8 for an empty queue.
    return WordAt(QueueData(), 4);
}

// Writes words into the data area through the queue's own segment.
void Poke(GPPIPCMessageQueue& queue, int offset, std::initializer_list<int32_t> words)
{
    auto& segment = queue.GetSegment();
    segment.SetPosition(offset);
    for (int32_t word : words)
        GBinaryShMemUtils::Write(segment, word);
}

// Builds one record's expected bytes: version 1, the length of the rest (data plus 12), sender,
// message ID and data length, then the data; 20 bytes plus the data in all.
std::string Record(int32_t sender, int32_t id, const std::string& data)
{
    return LittleEndian(
               {1, uint32_t(data.size() + 12), uint32_t(sender), uint32_t(id), uint32_t(data.size())})
        + data;
}

class MessageQueueTest : public testsupport::SandboxTest { };

TEST_F(MessageQueueTest, ANewQueueHasItsHeaderAndARecordIsLaidOutAsOstreletsReadIt)
{
    // The memory ID is made from pid and registration ID; a negative pid throws 40162.
    EXPECT_EQ(Text(GPPIPCMessageQueue::ConvertToMemoryID(cPid, cRegistration)), "P812MQ7");
    EXPECT_EQ(ThrownID([] { GPPIPCMessageQueue::ConvertToMemoryID(-5, 1); }), 40162);

    bool created = false;
    auto queue = Create(cPid, cRegistration, &created);
    EXPECT_TRUE(created);
    const std::string object = ReadObject(QueueObject(cPid, cRegistration));
    // 36876 = 4108-byte header + 32768-byte data area; word 0 of the object repeats the size.
    ASSERT_EQ(object.size(), 36876u);
    EXPECT_EQ(WordAt(object, 0), 36876);
    EXPECT_EQ(object.substr(cData, 8), LittleEndian({1, 8}));

    ASSERT_TRUE(queue->TryToAddRawMessage(500, 145, Bytes("abc")));
    // 0x0F = 15 = 3 + 12 for the rest, 0x1F4 = 500 for the sender, 0x91 = 145 for the ID, 3 bytes
    // of data, then "abc"; the record runs from 8 to 31.
    const std::string golden(
        "\x01\x00\x00\x00\x0F\x00\x00\x00\xF4\x01\x00\x00\x91\x00\x00\x00\x03\x00\x00\x00"
        "abc",
        23);
    EXPECT_EQ(QueueData().substr(8, 23), golden);
    EXPECT_EQ(EndOffset(), 31);

    // The sender of the short forms is this process.
    ASSERT_TRUE(queue->TryToAddRawMessage(9, Bytes("")));
    // The form without a sender uses this process's pid; an empty record takes only its 20 header
    // bytes, 31 to 51.
    EXPECT_EQ(QueueData().substr(31, 20), Record(::getpid(), 9, ""));
    EXPECT_EQ(EndOffset(), 51);
}

TEST_F(MessageQueueTest, RecordsAreAddedWhileTheyFit)
{
    struct Case {
        const char* name;
        int first; // data of a record added first; -1 for none
        int length; // data of the record tried then
        bool fits;
    };
    // An empty queue has room for 32768 − 8 − 20 = 32740 bytes of data; after "abc" ends at 31,
    // 32768 − 31 − 20 = 32717 = 32748 − 31 still fit.
    const Case cases[] = {
        {"empty queue, largest record", -1, 32740, true},
        {"empty queue, one byte more", -1, 32741, false},
        {"after abc, what is left", 3, 32748 - 31, true},
        {"after abc, one byte more", 3, 32748 - 31 + 1, false},
        {"empty record", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = Create();
        if (c.first >= 0) {
            ASSERT_TRUE(queue->TryToAddRawMessage(1, 1, Bytes(std::string(size_t(c.first), 'a'))));
        }
        const int32_t before = EndOffset();
        const GBuffer data = Bytes(std::string(size_t(c.length), 'x'));
        EXPECT_EQ(queue->TryToAddRawMessage(2, 2, data), c.fits);
        // A record that does not fit is refused and the end offset stays where it was.
        EXPECT_EQ(EndOffset(), c.fits ? before + 20 + c.length : before);
        if (c.fits) {
            EXPECT_TRUE(queue->ContainsRawMessage(2, data));
        }
        // Destroying the only handle removes the object, so each case starts with a new queue.
        queue.reset();
        EXPECT_FALSE(ObjectExists(QueueObject(cPid, cRegistration)));
    }

    auto queue = Create();
    EXPECT_TRUE(queue->RawDataFitsEmptyQueue(Bytes(std::string(32740, 'x'))));
    EXPECT_FALSE(queue->RawDataFitsEmptyQueue(Bytes(std::string(32741, 'x'))));
    ASSERT_TRUE(queue->TryToAddRawMessage(1, 1, Bytes(std::string(32740, 'x'))));
    // The largest record fills the data area exactly, up to 32768.
    EXPECT_EQ(EndOffset(), 32768);
    // The room test is about an empty queue, whatever this one holds.
    EXPECT_TRUE(queue->RawDataFitsEmptyQueue(Bytes("abc")));
}

TEST_F(MessageQueueTest, AMessageQueuedAlreadyIsNotAddedTwice)
{
    auto queue = Create();
    ASSERT_TRUE(queue->TryToAddRawMessage(500, 145, Bytes("job")));
    const int32_t end = EndOffset();

    // Same id and bytes from another sender: there already.
    EXPECT_TRUE(queue->TryToAddRawMessageOnce(600, 145, Bytes("job")));
    EXPECT_EQ(EndOffset(), end);
    EXPECT_TRUE(queue->TryToAddRawMessageOnce(145, Bytes("job")));
    EXPECT_EQ(EndOffset(), end);

    struct Case {
        int id;
        const char* data;
    };
    // Each differs from ID 145 with "job" in its ID, by one byte less or more, or by being empty,
    // so each is added at 20 + length bytes.
    const Case others[] = {{146, "job"}, {145, "jo"}, {145, "jobs"}, {145, ""}};
    int32_t expected = end;
    for (const Case& c : others) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.data);
        EXPECT_FALSE(queue->ContainsRawMessage(c.id, Bytes(c.data)));
        EXPECT_TRUE(queue->TryToAddRawMessageOnce(600, c.id, Bytes(c.data)));
        expected += 20 + int32_t(std::string(c.data).size());
        EXPECT_EQ(EndOffset(), expected);
        EXPECT_TRUE(queue->ContainsRawMessage(c.id, Bytes(c.data)));
    }
}

TEST_F(MessageQueueTest, DrainingHandsOutTheRecordsInOrderAndEmptiesTheQueue)
{
    auto queue = Create();
    ASSERT_TRUE(queue->TryToAddRawMessage(500, 145, Bytes("first")));
    // A record of another version, skipped by its length.
    const int32_t foreign = EndOffset();
    // A planted record with version 2 and a rest length of 16; a reader steps over 8 + 16 = 24
    // bytes, so the end offset is set just past it.
    Poke(*queue, foreign, {2, 16, 1, 2, 3, 4});
    Poke(*queue, 4, {foreign + 24});
    ASSERT_TRUE(queue->TryToAddRawMessage(501, 146, Bytes("")));
    ASSERT_TRUE(queue->TryToAddRawMessage(502, 145, Bytes("third")));
    // The foreign record's contents are never matched as a message.
    EXPECT_FALSE(queue->ContainsRawMessage(2, Bytes("")));

    Messages messages;
    // The stale item placed beforehand is gone afterwards, so ReadPendingMessages replaces the
    // table's contents rather than appending to them.
    messages.AddItem(GSmartPtr<GPPIPCMessage>(new GPPIPCMessage(1, 1, Bytes("stale"))));
    queue->ReadPendingMessages(messages);
    ASSERT_EQ(messages.GetCount(), 3);
    EXPECT_EQ(messages[0]->GetSenderProcessID(), 500);
    EXPECT_EQ(messages[0]->GetMessageID(), 145);
    EXPECT_EQ(Text(messages[0]->GetData()), "first");
    EXPECT_EQ(messages[1]->GetSenderProcessID(), 501);
    EXPECT_EQ(messages[1]->GetMessageID(), 146);
    EXPECT_EQ(messages[1]->GetData().GetLength(), 0);
    EXPECT_EQ(Text(messages[2]->GetData()), "third");

    // Empty again; the bytes themselves are left as they were.
    EXPECT_EQ(EndOffset(), 8);
    EXPECT_EQ(QueueData().substr(8, 25), Record(500, 145, "first"));
    queue->ReadPendingMessages(messages);
    EXPECT_EQ(messages.GetCount(), 0);
}

TEST_F(MessageQueueTest, ADamagedQueueEndsTheWalkAndIsEmptiedByTheDrain)
{
    struct Case {
        const char* name;
        // Words written over the second record (at offset 30), and the end
        // offset then; 0 keeps the end offset.
        std::vector<int32_t> words;
        int32_t end;
    };
    // The second record runs from 30 to 54; cases break its rest length, its data length, its
    // version and length together, or the end offset (past the area, inside the header, or inside
    // the second record at 40).
    const Case cases[] = {
        {"length of the rest -8", {1, -8}, 0},
        {"length of the rest -100", {1, -100}, 0},
        {"length of the rest too short for a message", {1, 3}, 0},
        {"length of the rest past the end", {1, 40000}, 0},
        {"data length past the record", {1, 16, 7, 9, 5000}, 0},
        {"negative data length", {1, 16, 7, 9, -1}, 0},
        {"foreign record running past the end", {3, 32000}, 0},
        {"end offset past the queue", {}, 40000},
        {"end offset inside the header", {}, 4},
        {"record cut short by the end offset", {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = Create();
        ASSERT_TRUE(queue->TryToAddRawMessage(500, 145, Bytes("ok"))); // 8 to 30
        ASSERT_TRUE(queue->TryToAddRawMessage(501, 146, Bytes("next"))); // 30 to 54
        ASSERT_TRUE(queue->TryToAddRawMessage(502, 147, Bytes("last"))); // 54 to 78
        if (!c.words.empty()) {
            auto& segment = queue->GetSegment();
            segment.SetPosition(30);
            for (int32_t word : c.words)
                GBinaryShMemUtils::Write(segment, word);
        }
        if (c.end != 0)
            Poke(*queue, 4, {c.end});

        // A walk that meets the damage throws 40163, even when the record sought lies after it.
        EXPECT_EQ(ThrownID([&] { queue->ContainsRawMessage(147, Bytes("last")); }), 40163);
        Messages messages;
        queue->ReadPendingMessages(messages);
        // What lay before the damage comes out; the queue is usable again.
        const bool firstReadable = c.end == 0 || c.end == 40;
        ASSERT_EQ(messages.GetCount(), firstReadable ? 1 : 0);
        if (firstReadable) {
            EXPECT_EQ(Text(messages[0]->GetData()), "ok");
        }
        // After the drain the queue is empty and accepts and finds new records again.
        EXPECT_EQ(EndOffset(), 8);
        EXPECT_TRUE(queue->TryToAddRawMessage(503, 148, Bytes("again")));
        EXPECT_TRUE(queue->ContainsRawMessage(148, Bytes("again")));
    }
}

TEST_F(MessageQueueTest, AQueueOfAnotherVersionOrNoneIsRefused)
{
    EXPECT_EQ(ThrownID([] { GPPIPCMessageQueue(-1, cPid, cRegistration); }), 40165);

    auto queue = Create();
    Poke(*queue, 0, {2});
    // Version 2 makes both a plain open and a create throw 40154.
    EXPECT_EQ(ThrownID([] { GPPIPCMessageQueue(-1, cPid, cRegistration); }), 40154);
    EXPECT_EQ(ThrownID([] { Create(); }), 40154);
    // Refused openers leave the segment and its lock as they found them.
    const std::string object = ReadObject(QueueObject(cPid, cRegistration));
    EXPECT_EQ(WordAt(object, 8), 4);
    EXPECT_EQ(WordAt(ReadObject("BrvShL" + msgtest::QueueID(cPid, cRegistration)), 8), 1);
    EXPECT_EQ(WordAt(ReadObject("BrvShL" + msgtest::QueueID(cPid, cRegistration)), 12), 0);

    // Restoring version 1 lets a create call open the existing queue, with created false, and lets
    // a plain opener add to it.
    Poke(*queue, 0, {1});
    bool created = true;
    auto second = Create(cPid, cRegistration, &created);
    EXPECT_FALSE(created);
    GPPIPCMessageQueue opened(-1, cPid, cRegistration);
    EXPECT_TRUE(opened.TryToAddRawMessage(1, Bytes("x")));
    // A message added through one handle is found through another, since both use the same object.
    EXPECT_TRUE(queue->ContainsRawMessage(1, Bytes("x")));
}

TEST_F(MessageQueueTest, ProcessesRacingToCreateAQueueNeverMeetItWithoutItsHeader)
{
    // Every cycle of a peer opens or creates the queue and closes it again;
    // the last to close removes it, so the peers keep creating it afresh
    // while the others open it.
    std::vector<std::unique_ptr<msgtest::ListeningPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<msgtest::ListeningPeer>());
        ASSERT_TRUE(peers.back()->IsReady());
    }
    for (auto& peer : peers)
        ASSERT_TRUE(peer->Start("churn 812 7 300"));
    for (auto& peer : peers)
        EXPECT_EQ(peer->NextAnswer(60000), "CHURNED 0");
    // The last close has removed the queue.
    EXPECT_FALSE(ObjectExists(QueueObject(cPid, cRegistration)));
}

TEST_F(MessageQueueTest, EveryRecordOfConcurrentSendersIsDrainedOnce)
{
    constexpr int cCount = 400;
    auto queue = Create(::getpid(), 1);
    std::vector<std::unique_ptr<msgtest::ListeningPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<msgtest::ListeningPeer>());
        ASSERT_TRUE(peers.back()->IsReady());
    }
    for (auto& peer : peers)
        ASSERT_TRUE(peer->Start("append " + std::to_string(::getpid()) + " 1 9 " + std::to_string(cCount)));

    // Per sender, the numbers must come one after the other.
    std::map<int, int> next;
    int received = 0;
    Messages messages;
    while (received < 3 * cCount) {
        queue->ReadPendingMessages(messages);
        for (int i = 0; i < messages.GetCount(); ++i) {
            const std::string text = Text(messages[i]->GetData());
            const int sender = messages[i]->GetSenderProcessID();
            // Per sender, records must come in sending order with none lost or doubled: each text
            // must be that sender's next number.
            ASSERT_EQ(text, std::to_string(sender) + ":" + std::to_string(next[sender]));
            ++next[sender];
            ++received;
        }
        if (messages.IsEmpty())
            ::usleep(500);
    }
    for (auto& peer : peers)
        EXPECT_EQ(peer->NextAnswer(), "APPENDED");
    EXPECT_EQ(next.size(), 3u);
    // Once all 1200 have been received, the queue holds nothing more.
    queue->ReadPendingMessages(messages);
    EXPECT_EQ(messages.GetCount(), 0);
}

} // namespace
