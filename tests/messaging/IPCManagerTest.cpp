// test-resource-lock: GIPC_PP
#include "GPPIPCManager.h"

#include "GException.h"
#include "GPPIPCMessageQueue.h"
#include "GPPIPCMessageQueueMgr.h"
#include "GPPPrinterProcessorLayer.h"
#include "MessagingTestSupport.h"
#include "PathProbes.h"
#include "SendPause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ThrownID;

using msgtest::ListeningPeer;
using msgtest::QueueObject;
using msgtest::Text;
using shmtest::Bytes;
using shmtest::ObjectExists;
using Manager = GPPIPCManager;
using List = GPPIPCMessageQueueMgr;

constexpr int cJob = 145;

int RegistrationOf(const std::string& answer)
{
    return answer.compare(0, 10, "LISTENING ") == 0 ? std::stoi(answer.substr(10)) : 0;
}

// Every test brings the messaging layer up in its own sandbox, so that the
// list and the queues are its own.
class IPCManagerTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
        fManager = Manager::GetInstance();
        ASSERT_NE(fManager, nullptr);
        // A look at the list of its own, beside the manager's.
        fList = std::make_unique<List>(false, List::cDefaultManager);
    }
    void TearDown() override
    {
        fList.reset();
        GPPPrinterProcessorLayer::Finalize();
    }

    // A peer that listens for the job message and drains on a tick.
    std::unique_ptr<ListeningPeer> StartListener(int tickMs, int* registrationOut = nullptr)
    {
        auto peer = std::make_unique<ListeningPeer>();
        EXPECT_TRUE(peer->IsReady());
        const int id = RegistrationOf(peer->Do("listen " + std::to_string(cJob)));
        EXPECT_NE(id, 0);
        if (registrationOut)
            *registrationOut = id;
        if (tickMs > 0) {
            EXPECT_EQ(peer->Do("tick " + std::to_string(tickMs)), "TICKING");
        }
        return peer;
    }

    std::string FromUs(int id, const std::string& text) const
    {
        return std::to_string(::getpid()) + " " + std::to_string(id) + " " + std::to_string(text.size()) + " "
            + text;
    }

    Manager* fManager = nullptr;
    std::unique_ptr<List> fList;
};

TEST_F(IPCManagerTest, AListeningProcessReceivesTheMessageOnItsTick)
{
    int id = 0;
    auto peer = StartListener(10, &id);
    EXPECT_EQ(fManager->GetListeningState(peer->Pid()), 2);

    EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("record")), Manager::cTaken);
    EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "record"));
    // The flag was held only for the wait, and the message is not kept.
    EXPECT_FALSE(fList->GetFlag(peer->Pid(), id));
    EXPECT_FALSE(ObjectExists(QueueObject(peer->Pid(), id)));

    // Messages of an id nobody listens for are dropped by the receiver.
    EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), 99, Bytes("nobody")), Manager::cTaken);
    EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("second")), Manager::cTaken);
    EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "second"));
    EXPECT_EQ(peer->Finish(), 0);
    EXPECT_FALSE(fList->IsRegistered(peer->Pid()));
}

TEST_F(IPCManagerTest, AProcessThatDoesNotListenIsSentNothing)
{
    ListeningPeer peer;
    ASSERT_TRUE(peer.IsReady());
    EXPECT_EQ(fManager->GetListeningState(peer.Pid()), 0);
    EXPECT_EQ(fManager->SendOnceRaw(peer.Pid(), cJob, Bytes("record")), Manager::cNotListening);
    GTable<int> targets;
    targets.AddItem(peer.Pid());
    GTable<Manager::Delivery> deliveries;
    fManager->SendOnceRaw(targets, cJob, Bytes("record"), deliveries);
    ASSERT_EQ(deliveries.GetCount(), 1);
    EXPECT_EQ(deliveries[0], Manager::cNotListening);
    EXPECT_EQ(fManager->BroadcastOnceRaw(cJob, Bytes("record")).fTargetCount, 0);
    EXPECT_FALSE(peer.HasMessages());
}

TEST_F(IPCManagerTest, AMessageNotTakenWithinTheWaitIsReportedAsNotTaken)
{
    int id = 0;
    auto peer = StartListener(0, &id);
    EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("record")), Manager::cNotTaken);
    EXPECT_FALSE(fList->GetFlag(peer->Pid(), id));
    // Nobody held the queue open: the message went with it.
    EXPECT_FALSE(ObjectExists(QueueObject(peer->Pid(), id)));
    EXPECT_EQ(peer->Do("drain"), "DRAINED");
    EXPECT_FALSE(peer->HasMessages());
    // Not taken is no failure of the listener: it stays registered.
    EXPECT_EQ(fManager->GetListeningState(peer->Pid()), 2);
    EXPECT_TRUE(fManager->GetCorruptedProcesses().IsEmpty());
}

TEST_F(IPCManagerTest, AMessageThatFindsTheQueueFullIsResentLater)
{
    int id = 0;
    auto peer = StartListener(0, &id);
    ASSERT_EQ(peer->Do("holdqueue"), "HELD");
    bool created = true;
    GPPIPCMessageQueue queue(-1, peer->Pid(), id, created);
    ASSERT_FALSE(created);
    ASSERT_TRUE(queue.TryToAddRawMessage(1, Bytes(std::string(GPPIPCMessageQueue::cMaxDataSize, 'f'))));

    EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("record")), Manager::cDelayed);
    EXPECT_EQ(fManager->GetDelayedMessageCount(), 1);
    // Records wait: the flag stays set, so that the listener drains them.
    EXPECT_TRUE(fList->GetFlag(peer->Pid(), id));

    // Still full: it goes back to the waiting messages.
    fManager->SendDelayedMessages();
    EXPECT_EQ(fManager->GetDelayedMessageCount(), 1);

    GTable<GSmartPtr<GPPIPCMessage>> filler;
    queue.ReadPendingMessages(filler);
    ASSERT_EQ(filler.GetCount(), 1);
    ASSERT_EQ(peer->Do("tick 10"), "TICKING");
    fManager->ForceProcessPendingMessages();
    EXPECT_EQ(fManager->GetDelayedMessageCount(), 0);
    EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "record"));
    EXPECT_FALSE(fList->GetFlag(peer->Pid(), id));
}

TEST_F(IPCManagerTest, AMessageTooLargeForAnyQueueIsRefusedWithoutForgettingTheListener)
{
    auto peer = StartListener(10);
    const GBuffer tooLarge = Bytes(std::string(GPPIPCMessageQueue::cMaxDataSize + 1, 'x'));
    EXPECT_EQ(ThrownID([&] { fManager->SendOnceRaw(peer->Pid(), cJob, tooLarge); }), 40153);
    GTable<int> targets;
    targets.AddItem(peer->Pid());
    GTable<Manager::Delivery> deliveries;
    EXPECT_EQ(ThrownID([&] { fManager->SendOnceRaw(targets, cJob, tooLarge, deliveries); }), 40153);
    // A broadcast drops it quietly.
    const Manager::BroadcastOutcome outcome = fManager->BroadcastOnceRaw(cJob, tooLarge);
    EXPECT_EQ(outcome.fTargetCount, 1);
    EXPECT_EQ(outcome.fTakenCount, 0);
    EXPECT_EQ(fManager->GetDelayedMessageCount(), 0);
    EXPECT_EQ(fManager->GetListeningState(peer->Pid()), 2);

    const GBuffer largest = Bytes(std::string(GPPIPCMessageQueue::cMaxDataSize, 'y'));
    EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, largest), Manager::cTaken);
    EXPECT_EQ(peer->WaitForMessage(), std::to_string(::getpid()) + " 145 32740 " + std::string(40, 'y'));
}

// The sender forgets the registration whose queue fails; the listener, still
// running, finds itself missing on its next tick and registers again under
// a new id, with a new queue, and is sent to again.
TEST_F(IPCManagerTest, AListenerWhoseQueueFailsIsForgottenAndRegistersAgain)
{
    int id = 0;
    auto peer = StartListener(10, &id);
    // A segment of another size under the queue's name, held by a running
    // process.
    std::string foreign(4108 + 64, '\0');
    shmtest::PutWord(foreign, 0, 4108 + 64);
    shmtest::PutWord(foreign, 4, 1);
    shmtest::PutWord(foreign, 8, 4);
    shmtest::PutWord(foreign, 12, ::getpid());
    ASSERT_TRUE(shmtest::WriteObject(QueueObject(peer->Pid(), id), foreign));

    EXPECT_EQ(ThrownID([&] { fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("record")); }), 40168);
    EXPECT_TRUE(fManager->GetCorruptedProcesses().IsEmpty());
    auto registrations = [&] {
        int session = 0;
        GTable<int> ids;
        fList->GetRegistered(peer->Pid(), session, ids);
        return std::vector<int>(ids.begin(), ids.end());
    };
    std::vector<int> now = registrations();
    EXPECT_TRUE(std::find(now.begin(), now.end(), id) == now.end())
        << "the failing registration is forgotten";

    ASSERT_TRUE(shmtest::WaitUntil([&] {
        now = registrations();
        return now.size() == 1 && now.front() != id;
    })) << "the listener never registered again";
    EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("again")), Manager::cTaken);
    EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "again"));
    EXPECT_EQ(fManager->GetListeningState(peer->Pid()), 2);
    shmtest::RemoveObject(QueueObject(peer->Pid(), id));
}

// A sender holds after reading the list (the send pause hook) while the
// entry of one of two listeners goes from the list: another sender dropped
// it, or a damaged end offset emptied the list (and both entries went). A
// listener that lost its entry registers again, with a new queue, and
// drains its old queue once more, before the held sender goes on. The
// sender puts nothing into an old queue, which nobody reads any more, and
// sends to the new one; the listener whose entry stayed gets it in its own
// queue. Each gets the message exactly once.
TEST_F(IPCManagerTest, ASenderHeldWhileAListenerRegistersAgainReachesEachListenerOnce)
{
    enum Change { cOneDropped, cListEmptied };
    for (const Change change : {cOneDropped, cListEmptied}) {
        SCOPED_TRACE(change == cOneDropped ? "one entry dropped" : "damaged list emptied");
        int movingID = 0;
        int stayingID = 0;
        auto moving = StartListener(5, &movingID);
        auto staying = StartListener(5, &stayingID);
        msgtest::SendPause pause(fSandbox.Path("send.sock"));
        ASSERT_TRUE(pause.IsListening());
        pause.Enable();
        ListeningPeer sender;
        pause.Disable();
        ASSERT_TRUE(sender.IsReady());
        ASSERT_TRUE(sender.Start("broadcast " + std::to_string(cJob) + " record"));
        ASSERT_EQ(pause.WaitForSender(), sender.Pid());

        if (change == cOneDropped) {
            fList->Unregister(moving->Pid(), movingID);
        } else {
            List::Segment& segment = fList->GetSegment();
            segment.SetPosition(List::cEndOffsetOffset);
            const int32_t damaged = 13;
            ASSERT_EQ(segment.Write(reinterpret_cast<const unsigned char*>(&damaged), 4), 4);
        }
        auto registrations = [&](ListeningPeer& peer) {
            int session = 0;
            GTable<int> ids;
            fList->GetRegistered(peer.Pid(), session, ids);
            return std::vector<int>(ids.begin(), ids.end());
        };
        const auto registeredAgain = [&](ListeningPeer& peer, int old) {
            const std::vector<int> now = registrations(peer);
            return now.size() == 1 && now.front() != old;
        };
        ASSERT_TRUE(shmtest::WaitUntil([&] {
            return registeredAgain(*moving, movingID)
                && (change == cOneDropped || registeredAgain(*staying, stayingID));
        })) << "the listener never registered again";
        // A message taken through the new queues: the ticks that registered
        // again, and drained the old queues, are over.
        for (ListeningPeer* peer : {moving.get(), staying.get()}) {
            EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("marker")), Manager::cTaken);
            EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "marker"));
        }

        pause.Release();
        EXPECT_EQ(sender.NextAnswer(), "BROADCAST 2 2");
        const std::string record = std::to_string(sender.Pid()) + " 145 6 record";
        // Nothing twice: the next message after it is the next one sent.
        for (ListeningPeer* peer : {moving.get(), staying.get()}) {
            EXPECT_EQ(peer->WaitForMessage(), record);
            EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("end")), Manager::cTaken);
            EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "end"));
            EXPECT_FALSE(peer->HasMessages());
        }
        if (change == cOneDropped) {
            EXPECT_EQ(registrations(*staying), std::vector<int> {stayingID});
        }
        EXPECT_EQ(sender.Finish(), 0);
        EXPECT_EQ(moving->Finish(), 0);
        EXPECT_EQ(staying->Finish(), 0);
    }
}

TEST_F(IPCManagerTest, AListenerThatEndedWithoutLeavingIsNotSentToAndIsPurged)
{
    int id = 0;
    auto peer = StartListener(0, &id);
    const int pid = peer->Pid();
    peer->Die();
    EXPECT_TRUE(fList->IsRegistered(pid));

    EXPECT_EQ(fManager->GetListeningState(pid), 1);
    EXPECT_EQ(fManager->SendOnceRaw(pid, cJob, Bytes("record")), Manager::cNotListening);
    EXPECT_EQ(fManager->SendOnceRaw(-1, pid, id, cJob, Bytes("record")), Manager::cNotListening);
    EXPECT_FALSE(ObjectExists(QueueObject(pid, id)));
    EXPECT_EQ(ThrownID([&] { fManager->WaitTillListening(pid); }), 40152);

    // The next process to register clears the entry away.
    auto listener = StartListener(0);
    EXPECT_FALSE(fList->IsRegistered(pid));
    EXPECT_EQ(fManager->GetListeningState(pid), 0);
}

// The listeners of a program are looked for among the processes the list
// names, each by its own entry: a process that ended, a thread's id and the
// own process (unless asked for) are not listeners, and no queue is made.
TEST_F(IPCManagerTest, ListenersAreFoundAmongTheProcessesTheListNamesOnly)
{
    int id = 0;
    auto peer = StartListener(0, &id);
    auto gone = StartListener(0);
    // A live thread of this process, registered under its own id.
    std::atomic<bool> stop(false);
    std::atomic<int> tid(0);
    std::thread thread([&] {
        tid = static_cast<int>(::gettid());
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (tid == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(fList->Register(::getpid()), 0);
    // The last registration: a later one would purge the thread's entry.
    ASSERT_NE(fList->Register(tid), 0);
    gone->Die();

    char path[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", path, sizeof path - 1), 0);
    const std::string self = std::string(path).substr(std::string(path).rfind('/') + 1);
    const struct {
        std::string program;
        bool includeSelf;
        std::vector<int> found;
        int registered;
    } cases[] = {
        {"MessagingPeer", false, {peer->Pid()}, 3},
        {"PrinterProcessor", false, {}, 3},
        {self, false, {}, 3},
        {self, true, {static_cast<int>(::getpid())}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + (c.includeSelf ? " with the own process" : ""));
        GTable<int> found;
        int registered = -1;
        fManager->FindListeningPrograms(GString(c.program.c_str()), c.includeSelf, found, &registered);
        EXPECT_EQ(std::vector<int>(found.begin(), found.end()), c.found);
        EXPECT_EQ(registered, c.registered);
    }
    EXPECT_FALSE(ObjectExists(QueueObject(peer->Pid(), id)));
    stop = true;
    thread.join();
}

TEST_F(IPCManagerTest, AnotherUsersProcessIsNeverSentTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a process of another user";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        const bool changed = ::setuid(65534) == 0;
        (void)!::write(ready[1], changed ? "y" : "n", 1);
        for (;;)
            ::pause();
    }
    char changed = 0;
    ASSERT_EQ(::read(ready[0], &changed, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    const int id = fList->Register(other);
    ASSERT_NE(id, 0);
    EXPECT_EQ(changed, 'y');
    EXPECT_EQ(fManager->GetListeningState(other), 1);
    EXPECT_EQ(fManager->SendOnceRaw(other, cJob, Bytes("record")), Manager::cNotListening);
    EXPECT_EQ(fManager->BroadcastOnceRaw(cJob, Bytes("record")).fTakenCount, 0);
    EXPECT_FALSE(ObjectExists(QueueObject(other, id)));
    EXPECT_EQ(ThrownID([&] { fManager->WaitTillListening(other); }), 40152);

    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST_F(IPCManagerTest, ABroadcastWaitsForAllItsTargetsAtOnce)
{
    // Two listeners that never drain: with one wait for all, both flags are
    // held set together.
    int first = 0;
    int second = 0;
    auto slow = StartListener(0, &first);
    auto slower = StartListener(0, &second);
    std::atomic<bool> done {false};
    Manager::BroadcastOutcome outcome;
    std::thread sender([&] {
        outcome = fManager->BroadcastOnceRaw(cJob, Bytes("record"));
        done = true;
    });
    bool together = false;
    while (!done && !together)
        together = fList->GetFlag(slow->Pid(), first) && fList->GetFlag(slower->Pid(), second);
    sender.join();
    EXPECT_TRUE(together);
    EXPECT_EQ(outcome.fTargetCount, 2);
    EXPECT_EQ(outcome.fTakenCount, 0);
    EXPECT_FALSE(fList->GetFlag(slow->Pid(), first));
    EXPECT_FALSE(fList->GetFlag(slower->Pid(), second));

    // Listeners that drain all take it.
    auto quick = StartListener(10);
    ASSERT_EQ(slow->Do("tick 10"), "TICKING");
    ASSERT_EQ(slower->Do("tick 10"), "TICKING");
    outcome = fManager->BroadcastOnceRaw(cJob, Bytes("all"));
    EXPECT_EQ(outcome.fTargetCount, 3);
    EXPECT_TRUE(outcome.AllTaken());
    for (ListeningPeer* peer : {slow.get(), slower.get(), quick.get()})
        EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "all"));

    GTable<int> targets;
    targets.AddItem(quick->Pid());
    targets.AddItem(::getpid());
    targets.AddItem(slow->Pid());
    GTable<Manager::Delivery> deliveries;
    fManager->SendOnceRaw(targets, cJob, Bytes("some"), deliveries);
    ASSERT_EQ(deliveries.GetCount(), 3);
    EXPECT_EQ(deliveries[0], Manager::cTaken);
    EXPECT_EQ(deliveries[1], Manager::cNotListening);
    EXPECT_EQ(deliveries[2], Manager::cTaken);
    EXPECT_EQ(quick->WaitForMessage(), FromUs(cJob, "some"));
    EXPECT_EQ(slow->WaitForMessage(), FromUs(cJob, "some"));
}

// The receiving half in this process: messages are laid into the own queue
// by hand, as a sender would.
class Recorder : public GPPIPCReceiver {
public:
    explicit Recorder(std::vector<std::string>& log, const char* name)
        : fLog(log)
        , fName(name)
    {
    }
    void ReceiveIPCMessage(const GPPIPCMessage& message) override
    {
        fLog.push_back(fName + ":" + std::to_string(message.GetMessageID()) + ":" + Text(message.GetData()));
        if (fOnReceive)
            fOnReceive();
    }
    std::function<void()> fOnReceive;

private:
    std::vector<std::string>& fLog;
    std::string fName;
};

TEST_F(IPCManagerTest, ReceivedMessagesGoToTheirReceiversOnTheRepeaterTick)
{
    std::vector<std::string> log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    fManager->Register(7, &a);
    fManager->Register(7, &b);
    fManager->Register(8, &a);
    fManager->Register(8, &a);
    const int self = ::getpid();
    const int id = fManager->GetRegistrationID();
    ASSERT_NE(id, 0);
    EXPECT_TRUE(fList->IsRegistered(self));

    bool created = false;
    GPPIPCMessageQueue own(-1, self, id, created);
    ASSERT_TRUE(own.TryToAddRawMessage(7, Bytes("one")));
    ASSERT_TRUE(own.TryToAddRawMessage(9, Bytes("nobody")));
    ASSERT_TRUE(own.TryToAddRawMessage(8, Bytes("two")));

    // Without the flag the queue is not looked at; other signals do nothing.
    GSignal<GEmptyMessage>::GetSignal(cRepeaterSignalID)->Send(GEmptyMessage());
    fList->SetFlag(self, id, true);
    fManager->Receive(cIdleSignalID, GEmptyMessage());
    EXPECT_TRUE(log.empty());

    GSignal<GEmptyMessage>::GetSignal(cRepeaterSignalID)->Send(GEmptyMessage());
    EXPECT_EQ(log, (std::vector<std::string> {"a:7:one", "b:7:one", "a:8:two", "a:8:two"}));
    // The receiver leaves the flag to the sender.
    EXPECT_TRUE(fList->GetFlag(self, id));

    // A receiver that leaves while it is called is not called again; the
    // one after it still is.
    log.clear();
    a.fOnReceive = [&] { fManager->Unregister(8, &a); };
    ASSERT_TRUE(own.TryToAddRawMessage(8, Bytes("three")));
    fManager->ForceProcessPendingMessages();
    EXPECT_EQ(log, (std::vector<std::string> {"a:8:three", "a:8:three"}));
    a.fOnReceive = nullptr;

    // The last receiver to leave takes the process out of the list.
    fManager->Unregister(7, &a);
    EXPECT_TRUE(fList->IsRegistered(self));
    fManager->Unregister(7, &b);
    EXPECT_FALSE(fList->IsRegistered(self));
    EXPECT_EQ(fManager->GetRegistrationID(), 0);
    EXPECT_FALSE(fManager->HasQueueMgr());

    // Listening again brings the list back.
    log.clear();
    fManager->Register(7, &b);
    EXPECT_TRUE(fManager->HasQueueMgr());
    EXPECT_NE(fManager->GetRegistrationID(), 0);
    fManager->Unregister(7, &b);
}

TEST_F(IPCManagerTest, ADispatchSurvivesReceiversChangingTheTable)
{
    std::vector<std::string> log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    Recorder c(log, "c");
    fManager->Register(7, &a);
    fManager->Register(7, &b);
    const int self = ::getpid();
    const int id = fManager->GetRegistrationID();
    bool created = false;
    GPPIPCMessageQueue own(-1, self, id, created);

    // b removes every receiver of id 7 and registers others: the table of 7
    // goes away under the dispatch, which stops there.
    b.fOnReceive = [&] {
        fManager->Register(11, &c);
        fManager->Register(12, &c);
        fManager->Register(13, &c);
        fManager->Unregister(7, &b);
        fManager->Unregister(7, &a);
    };
    ASSERT_TRUE(own.TryToAddRawMessage(7, Bytes("x")));
    ASSERT_TRUE(own.TryToAddRawMessage(7, Bytes("y")));
    ASSERT_TRUE(own.TryToAddRawMessage(11, Bytes("z")));
    fList->SetFlag(self, id, true);
    fManager->ForceProcessPendingMessages();
    EXPECT_EQ(log, (std::vector<std::string> {"a:7:x", "b:7:x", "c:11:z"}));
    for (int message : {11, 12, 13})
        fManager->Unregister(message, &c);
    EXPECT_FALSE(fList->IsRegistered(self));
}

// The seed of a test's random rounds: the setting OSTREL_TEST_SEED (to
// replay a failed run), else a fresh one.
unsigned RoundsSeed()
{
    if (const char* text = std::getenv("OSTREL_TEST_SEED")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        if (end != text && *end == '\0')
            return static_cast<unsigned>(value);
    }
    return std::random_device {}();
}

TEST_F(IPCManagerTest, TwoSendersAtOnceBothHaveTheirRecordTakenAndReceivedOnce)
{
    // The first sender's record is taken while the second's still waits:
    // the flag must stay set for it.
    auto listener = StartListener(20);
    ListeningPeer first;
    ListeningPeer second;
    ASSERT_TRUE(first.IsReady());
    ASSERT_TRUE(second.IsReady());
    const std::string to = "send " + std::to_string(listener->Pid()) + " " + std::to_string(cJob) + " ";
    const unsigned seed = RoundsSeed();
    SCOPED_TRACE("random gaps from seed " + std::to_string(seed)
        + " (OSTREL_TEST_SEED=" + std::to_string(seed) + " replays them)");
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gap(0, 30);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::string a = "a" + std::to_string(round);
        const std::string b = "b" + std::to_string(round);
        ASSERT_TRUE(first.Start(to + a));
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        ASSERT_TRUE(second.Start(to + b));
        EXPECT_EQ(first.NextAnswer(), "SENT 1");
        EXPECT_EQ(second.NextAnswer(), "SENT 1");
        // In either order.
        std::vector<std::string> received = {listener->WaitForMessage(), listener->WaitForMessage()};
        std::vector<std::string> expected = {std::to_string(first.Pid()) + " 145 " + std::to_string(a.size()) + " " + a,
            std::to_string(second.Pid()) + " 145 " + std::to_string(b.size()) + " " + b};
        std::sort(received.begin(), received.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(received, expected);
    }
    // Nothing came twice: the next message is the last one sent.
    EXPECT_EQ(fManager->SendOnceRaw(listener->Pid(), cJob, Bytes("end")), Manager::cTaken);
    EXPECT_EQ(listener->WaitForMessage(), FromUs(cJob, "end"));
    EXPECT_FALSE(listener->HasMessages());
}

TEST_F(IPCManagerTest, ADamagedQueueIsResetAndItsListenerKept)
{
    const struct {
        const char* what;
        int offset;
        int32_t value;
    } cases[] = {
        {"end offset before the records", 4, 3},
        {"end offset past the queue", 4, 40000},
        {"record longer than the queue", 12, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int id = 0;
        auto peer = StartListener(10, &id);
        {
            bool created = false;
            GPPIPCMessageQueue queue(-1, peer->Pid(), id, created);
            ASSERT_TRUE(queue.TryToAddRawMessage(1, Bytes("old")));
            GPPIPCMessageQueue::Segment& segment = queue.GetSegment();
            segment.SetPosition(c.offset);
            const int32_t value = c.value;
            ASSERT_EQ(segment.Write(reinterpret_cast<const unsigned char*>(&value), 4), 4);
            EXPECT_EQ(fManager->SendOnceRaw(peer->Pid(), cJob, Bytes("record")), Manager::cTaken);
        }
        EXPECT_EQ(peer->WaitForMessage(), FromUs(cJob, "record"));
        EXPECT_TRUE(fList->IsRegistered(peer->Pid()));
        EXPECT_EQ(fManager->GetListeningState(peer->Pid()), 2);
        EXPECT_TRUE(fManager->GetCorruptedProcesses().IsEmpty());
    }
}

TEST_F(IPCManagerTest, TheQueueObjectsOfAListenerThatEndedAreRemovedWithItsEntry)
{
    int id = 0;
    auto peer = StartListener(0, &id);
    const int pid = peer->Pid();
    // Its queue open when it dies: the segment and the mutex stay behind.
    ASSERT_EQ(peer->Do("holdqueue"), "HELD");
    peer->Die();
    const std::string data = QueueObject(pid, id);
    const std::string lock = "BrvShL" + msgtest::QueueID(pid, id);
    ASSERT_TRUE(ObjectExists(data));
    ASSERT_TRUE(ObjectExists(lock));
    // An object of a like name stays: only the exact names go.
    const std::string unrelated = "BrvShL" + msgtest::QueueID(pid, id) + "0";
    ASSERT_TRUE(shmtest::WriteObject(unrelated, std::string(80, '\0')));

    auto listener = StartListener(0);
    EXPECT_FALSE(fList->IsRegistered(pid));
    EXPECT_FALSE(ObjectExists(data));
    EXPECT_FALSE(ObjectExists(lock));
    EXPECT_TRUE(ObjectExists(unrelated));
    shmtest::RemoveObject(unrelated);
}

} // namespace
