/*
 * Tests GSignal's registry of signals keyed by id and its three delivery modes: direct Receive
 * calls during Send, delayed messages queued until GSignalBase::SendDelayedSignals, and
 * consolidated receivers called once by SendDelayedSignals for signals sent since. The SignalTest
 * fixture finalizes and reinitializes the global registry around each test, so every id starts
 * with no signal. Recorder logs each delivery into a shared string and can run one action
 * mid-delivery, which drives cases where receivers subscribe, unsubscribe or are destroyed while a
 * Send walks the list. Other tests cover message-type mismatches, exceptions thrown by receivers,
 * first use from many threads at once, and what Finalize removes.
 */
#include "GBasicSignals.h"
#include "GException.h"
#include "GSignal.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The tests also use cTestID + 1 and cTestID + 2 as separate ids.
constexpr int cTestID = 900;

// Appends its name to a shared log on every message, then runs its action
// (once, unless told to repeat). The action may destroy the receiver.
class Recorder : public GReceiver<GEmptyMessage> {
public:
    // Keeps only a reference to log, so the log must outlive the recorder.
    Recorder(std::string name, std::string& log)
        : fName(std::move(name))
        , fLog(log)
    {
    }

    // The action is cleared before it runs, so it fires on one delivery only unless the action
    // sets a new one.
    void Receive(int, const GEmptyMessage&) override
    {
        fLog += fName;
        if (!fAction)
            return;
        // The action may delete this receiver, and with it fAction.
        std::function<void()> action = std::move(fAction);
        // A moved-from std::function is valid but unspecified, so it is emptied explicitly to keep
        // the next delivery from running it again.
        fAction = nullptr;
        // Nothing of this object is touched after the call, since the action may have deleted it.
        action();
    }

    // Public so a test can set it after the recorder has subscribed.
    std::function<void()> fAction;

private:
    std::string fName;
    std::string& fLog;
};

// Every test starts with no signals and an empty delayed queue.
class SignalTest : public ::testing::Test {
protected:
    // Clears any signals and queued messages left by code run before this test.
    void SetUp() override
    {
        GSignalBase::Finalize();
        GSignalBase::Initialize();
    }
    // Receivers made in the test body are already destroyed here, so the registry is left empty
    // and fresh for the next test.
    void TearDown() override
    {
        GSignalBase::Finalize();
        GSignalBase::Initialize();
    }

    // Both helpers go through GSignal<GEmptyMessage>::GetSignal, which creates the signal for the
    // id on first use.
    static void Send(int id = cTestID) { GSignal<GEmptyMessage>::GetSignal(id)->Send(GEmptyMessage()); }
    static int ReceiverCount(int id = cTestID)
    {
        return GSignal<GEmptyMessage>::GetSignal(id)->GetReceiverCount();
    }

    // Shared log for tests whose recorders live in the test body.
    std::string fLog;
};

// A, B and C subscribe in that order; B acts during the first delivery.
struct DeliveryCase {
    const char* what;
    // Gets the whole array of four recorders, so it can reset entries or fill the empty fourth
    // slot; log is passed for a new recorder to write into.
    std::function<void(std::unique_ptr<Recorder>* r, std::string& log)> action;  // r[0..3] = A, B, C, D
    // first is the log of the Send during which B acts, second that of the following Send.
    const char* first;
    const char* second;
};

TEST_F(SignalTest, DeliveryWhileReceiversChange)
{
    // Worked cases: when B removes C, C is gone before the walk reaches it, so the first log is
    // "AB"; when B subscribes again, the new entry goes to the end and is reached in the same
    // Send, giving "ABCB". Unsubscribing removes one of B's entries, so "subscribes anew" leaves a
    // single B at the end, and the second log is "ACB".
    const DeliveryCase cases[] = {
        {"nothing", [](auto*, auto&) {}, "ABC", "ABC"},
        {"B unsubscribes itself", [](auto* r, auto&) { r[1]->UnSubscribe(cTestID); }, "ABC", "AC"},
        {"B unsubscribes C", [](auto* r, auto&) { r[2]->UnSubscribe(cTestID); }, "AB", "AB"},
        {"B unsubscribes A", [](auto* r, auto&) { r[0]->UnSubscribe(cTestID); }, "ABC", "BC"},
        {"B destroys itself", [](auto* r, auto&) { r[1].reset(); }, "ABC", "AC"},
        {"B destroys C", [](auto* r, auto&) { r[2].reset(); }, "AB", "AB"},
        {"B destroys A", [](auto* r, auto&) { r[0].reset(); }, "ABC", "BC"},
        {"B subscribes D",
         [](auto* r, auto& log) {
             r[3] = std::make_unique<Recorder>("D", log);
             r[3]->Subscribe(cTestID);
         },
         "ABCD", "ABCD"},
        {"B subscribes again", [](auto* r, auto&) { r[1]->Subscribe(cTestID); }, "ABCB", "ABCB"},
        {"B subscribes anew",
         [](auto* r, auto&) {
             r[1]->UnSubscribe(cTestID);
             r[1]->Subscribe(cTestID);
         },
         "ABCB", "ACB"},
        {"B unsubscribes everybody",
         [](auto* r, auto&) {
             for (int i = 0; i < 3; ++i)
                 r[i]->UnSubscribe(cTestID);
         },
         "AB", ""},
    };
    // Each case starts from fresh recorders; destroying the previous array took its recorders off
    // the signal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        // The fourth slot stays empty unless the "B subscribes D" case fills it.
        std::unique_ptr<Recorder> r[4];
        for (int i = 0; i < 3; ++i) {
            r[i] = std::make_unique<Recorder>(std::string(1, char('A' + i)), log);
            r[i]->Subscribe(cTestID);
        }
        // The lambda holds r and log by reference; when B is reset, Receive has already moved it
        // out of B, so it outlives B's destruction.
        r[1]->fAction = [&r, &log, &c] { c.action(r, log); };
        Send();
        EXPECT_EQ(log, c.first);
        log.clear();
        Send();
        EXPECT_EQ(log, c.second);
    }
}

TEST_F(SignalTest, SubscribedTwiceReceivesTwice)
{
    // Subscribing twice adds two entries: one Send logs "AA", and UnSubscribe removes only one of
    // them, leaving a count of 1.
    Recorder a("A", fLog);
    a.Subscribe(cTestID);
    a.Subscribe(cTestID);
    Send();
    EXPECT_EQ(fLog, "AA");
    a.UnSubscribe(cTestID);
    Send();
    EXPECT_EQ(fLog, "AAA");
    EXPECT_EQ(ReceiverCount(), 1);
}

TEST_F(SignalTest, UnSubscribeOfAnIdNeverSubscribedChangesNothing)
{
    Recorder a("A", fLog);
    Recorder b("B", fLog);
    a.Subscribe(cTestID);
    b.Subscribe(cTestID);
    ASSERT_EQ(GSignalBase::GetSignal(cTestID + 1), nullptr);

    // Leaving an id never joined creates that id's signal with no receivers and does not touch
    // cTestID.
    a.UnSubscribe(cTestID + 1);

    EXPECT_NE(GSignalBase::GetSignal(cTestID + 1), nullptr);
    EXPECT_EQ(ReceiverCount(cTestID + 1), 0);
    Send();
    EXPECT_EQ(fLog, "AB");
}

TEST_F(SignalTest, DestroyedReceiverLeavesEverySignal)
{
    Recorder stays("S", fLog);
    stays.Subscribe(cTestID + 1);
    {
        // The two subscriptions on cTestID count as two entries; destruction must remove both as
        // well as the others.
        Recorder gone("G", fLog);
        gone.Subscribe(cTestID);
        gone.Subscribe(cTestID + 1);
        gone.Subscribe(cTestID);
        gone.Subscribe(cTestID + 2);
        EXPECT_EQ(ReceiverCount(cTestID), 2);
    }
    for (int id = cTestID; id <= cTestID + 2; ++id) {
        Send(id);
        // Only the surviving receiver remains, on cTestID + 1, and only it logs.
        EXPECT_EQ(ReceiverCount(id), id == cTestID + 1 ? 1 : 0);
    }
    EXPECT_EQ(fLog, "S");
}

// Each basic send creates its signal on first use and sends to no one without throwing.
TEST_F(SignalTest, BasicSignalsCreateTheirSignalAndSendOnTheirId)
{
    struct Case {
        void (*send)();
        int id;
    };
    const Case cases[] = {
        {&GBasicSignals::DevoteTimeToIdlers, cIdleSignalID},
        {&GBasicSignals::DevoteTimeToRepeaters, cRepeaterSignalID},
        {&GBasicSignals::SendPreferencesChanged, cPreferencesChangedSignalID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(GSignalBase::GetSignal(c.id), nullptr);
        EXPECT_NO_THROW(c.send());
        EXPECT_NE(GSignalBase::GetSignal(c.id), nullptr);
        EXPECT_EQ(ReceiverCount(c.id), 0);
    }

    // Records the id each message arrived on, in delivery order.
    class IdRecorder : public GReceiver<GEmptyMessage> {
    public:
        void Receive(int id, const GEmptyMessage&) override { fIDs.push_back(id); }
        std::vector<int> fIDs;
    } receiver;
    for (const auto& c : cases)
        receiver.Subscribe(c.id);
    for (const auto& c : cases)
        c.send();
    // The ids arrive in send order, and the test also pins their values.
    EXPECT_EQ(receiver.fIDs, (std::vector<int>{100, 101, 105}));
}

// Records each int message in arrival order.
class IntReceiver : public GReceiver<int> {
public:
    void Receive(int, const int& message) override { fMessages.push_back(message); }
    std::vector<int> fMessages;
};

// A signal is tied to its message type: asking for the id with another type throws, whether
// through GetSignal or through Subscribe.
TEST_F(SignalTest, AskingWithAnotherMessageTypeThrows)
{
    GSignal<GEmptyMessage>* signal = GSignal<GEmptyMessage>::GetSignal(cTestID);
    Recorder a("A", fLog);
    a.Subscribe(cTestID);

    try {
        GSignal<int>::GetSignal(cTestID);
        FAIL() << "no exception";
    } catch (const GSimpleException& e) {
        EXPECT_EQ(e.GetExceptionID(), 40017);
    }
    {
        IntReceiver wrong;
        EXPECT_THROW(wrong.Subscribe(cTestID), GSimpleException);
        // The failed subscription left no id behind for the destructor.
    }
    // The failed calls leave the original signal registered under the id, still delivering to A.
    EXPECT_EQ(GSignalBase::GetSignal(cTestID), signal);
    Send();
    EXPECT_EQ(fLog, "A");

    // The same holds the other way round.
    IntReceiver numbers;
    // Subscribing first makes cTestID + 1 an int signal, so the empty-message request is the
    // mismatched one.
    numbers.Subscribe(cTestID + 1);
    EXPECT_THROW(GSignal<GEmptyMessage>::GetSignal(cTestID + 1), GSimpleException);
    GSignal<int>::GetSignal(cTestID + 1)->Send(7);
    EXPECT_EQ(numbers.fMessages, std::vector<int>{7});
}

// Lets a test see from another thread whether the signal's lock is free.
class ProbeSignal : public GSignal<GEmptyMessage> {
public:
    using GSignal::GSignal;
    // The try runs on a new thread and the result waits on get(), so a lock still held by this
    // thread shows as taken.
    bool IsLockFreeForOthers()
    {
        return std::async(std::launch::async, [this] {
            if (!fMutex.TryToLock())
                return false;
            fMutex.Unlock();
            return true;
        }).get();
    }
};

TEST_F(SignalTest, ReceiverExceptionLeavesTheSignalUsable)
{
    // Registered before anything asks for cTestID, so every Send below goes to this probe.
    auto* probe = new ProbeSignal(cTestID);
    GSignalBase::RegisterSignal(probe);
    Recorder a("A", fLog);
    Recorder b("B", fLog);
    Recorder c("C", fLog);
    a.Subscribe(cTestID);
    b.Subscribe(cTestID);
    c.Subscribe(cTestID);
    // B logs its name, then throws, so C is never reached in the first Send.
    b.fAction = [] { throw std::runtime_error("B failed"); };

    EXPECT_THROW(Send(), std::runtime_error);
    EXPECT_EQ(fLog, "AB");
    // The exception left Send with the signal's lock released.
    EXPECT_TRUE(probe->IsLockFreeForOthers());

    // The iterator of the failed delivery is gone from the table: removals
    // and insertions no longer reach it (AddressSanitizer would report it).
    a.UnSubscribe(cTestID);
    // D is added after the failed delivery and joins the end of the list.
    Recorder d("D", fLog);
    d.Subscribe(cTestID);
    fLog.clear();
    Send();
    EXPECT_EQ(fLog, "BCD");
}

TEST_F(SignalTest, ConcurrentFirstUseCreatesOneSignal)
{
    std::vector<std::future<GSignal<GEmptyMessage>*>> results;
    // Eight threads ask for the same unseen id at once; all must get back the same signal pointer.
    for (int i = 0; i < 8; ++i)
        results.push_back(
            std::async(std::launch::async, [] { return GSignal<GEmptyMessage>::GetSignal(cTestID); }));
    GSignal<GEmptyMessage>* first = results[0].get();
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i].get(), first);
}

// Leaves its signals before its own part is destroyed, as a receiver must
// when other threads may be sending.
class ThreadReceiver : public GReceiver<GEmptyMessage> {
public:
    // Runs before GReceiver's destructor, while Receive still dispatches to this class.
    ~ThreadReceiver() override { UnSubscribeAll(); }
    void Receive(int, const GEmptyMessage&) override { ++fCount; }
    int fCount = 0;  // written under the signal's lock only
};

// Four threads, 200 rounds each: every round subscribes to two ids, sends on one, leaves one
// explicitly and leaves the other through the destructor, so both counts end at zero.
TEST_F(SignalTest, ThreadsSubscribeSendAndLeaveTogether)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                ThreadReceiver r;
                r.Subscribe(cTestID);
                r.Subscribe(cTestID + 1);
                Send(cTestID);
                r.UnSubscribe(cTestID + 1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ReceiverCount(cTestID), 0);
    EXPECT_EQ(ReceiverCount(cTestID + 1), 0);
}

TEST_F(SignalTest, FinalizeStartsAfresh)
{
    Recorder a("A", fLog);
    a.Subscribe(cIdleSignalID);
    GSignalBase* before = GSignalBase::GetSignal(cIdleSignalID);
    ASSERT_NE(before, nullptr);

    // Finalize removes every signal; the receiver is not told and still lists the id.
    GSignalBase::Finalize();
    EXPECT_EQ(GSignalBase::GetSignal(cIdleSignalID), nullptr);
    // The new signal created by this send has no receivers, so nothing is logged.
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_NE(GSignalBase::GetSignal(cIdleSignalID), nullptr);
    EXPECT_EQ(fLog, "");

    // The receiver still lists the id; leaving the fresh signal is harmless,
    // and it can subscribe again.
    a.UnSubscribe(cIdleSignalID);
    // Subscribing to the fresh signal works as usual, and the next send reaches A.
    a.Subscribe(cIdleSignalID);
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(fLog, "A");
}

// Records delayed messages; unsubscribes itself when it goes.
class DelayedRecorder : public GDelayedReceiver<int> {
public:
    // Gets the int signal for the id, creating it if needed, and keeps its pointer to leave it
    // later.
    explicit DelayedRecorder(int id)
        : fID(id)
        , fSignal(GSignal<int>::GetSignal(id))
    {
        fSignal->SubscribeDelayed(this);
    }
    ~DelayedRecorder() override
    {
        // The signal may have been finalized away in the meantime.
        if (GSignalBase::GetSignal(fID) == fSignal)
            fSignal->UnSubscribeDelayed(this);
    }
    // Records id and message first, so a callback that throws still leaves the message recorded.
    void ReceiveDelayed(int id, const int& message) override
    {
        fMessages.push_back({id, message});
        if (fOnReceive)
            fOnReceive(message);
    }

    int fID;
    GSignal<int>* fSignal;
    std::vector<std::pair<int, int>> fMessages;
    // Optional hook a test uses to send again or throw during delayed delivery.
    std::function<void(int)> fOnReceive;
};

// Counts calls only; it is not told which signals were pending.
class ConsolidatedRecorder : public GConsolidatedReceiver {
public:
    void ReceiveConsolidated() override { ++fCalls; }
    int fCalls = 0;
};

TEST_F(SignalTest, DelayedAndConsolidatedDeliveryWaitsForSendDelayedSignals)
{
    const int first = cTestID;
    const int second = cTestID + 1;
    DelayedRecorder delayed(first);
    ConsolidatedRecorder consolidated;
    GSignal<int>* a = GSignal<int>::GetSignal(first);
    GSignal<int>* b = GSignal<int>::GetSignal(second);
    a->SubscribeConsolidated(&consolidated);
    b->SubscribeConsolidated(&consolidated);
    IntReceiver direct;
    direct.Subscribe(first);

    // Direct receivers get each message during Send, while delayed and consolidated delivery waits
    // and the pending flag is set.
    a->Send(1);
    a->Send(2);
    b->Send(3);
    EXPECT_EQ(direct.fMessages, (std::vector<int>{1, 2}));
    EXPECT_TRUE(delayed.fMessages.empty());
    EXPECT_EQ(consolidated.fCalls, 0);
    EXPECT_TRUE(a->IsConsolidatePending());

    // A message sent during the delayed delivery waits for the next call.
    delayed.fOnReceive = [a](int message) {
        if (message == 2)
            a->Send(4);
    };
    // One call delivers both queued messages in order and calls the consolidated receiver once for
    // both pending signals.
    GSignalBase::SendDelayedSignals();
    const std::vector<std::pair<int, int>> expected{{first, 1}, {first, 2}};
    EXPECT_EQ(delayed.fMessages, expected);
    EXPECT_EQ(consolidated.fCalls, 1);
    EXPECT_FALSE(a->IsConsolidatePending());
    EXPECT_FALSE(b->IsConsolidatePending());

    // The first call consumed the pending flag that this send set again.
    delayed.fOnReceive = nullptr;
    // Message 4 is delivered now, but no consolidated call follows it.
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(delayed.fMessages.back(), std::make_pair(first, 4));
    EXPECT_EQ(consolidated.fCalls, 1);

    // A send on the second signal, which has no delayed receiver, marks it pending again and
    // brings a second consolidated call.
    b->Send(6);
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(delayed.fMessages.size(), 3u);
    EXPECT_EQ(consolidated.fCalls, 2);

    // Without consolidated receivers the signals are no longer watched.
    a->UnSubscribeConsolidated(&consolidated);
    b->UnSubscribeConsolidated(&consolidated);
    // With no consolidated receiver left, sends no longer set the pending flag.
    a->Send(5);
    EXPECT_FALSE(a->IsConsolidatePending());
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(consolidated.fCalls, 2);
}

TEST_F(SignalTest, DelayedReceiverExceptionDropsTheRestOfTheQueue)
{
    DelayedRecorder delayed(cTestID);
    // Throws on message 1 after recording it, so message 2 is never delivered.
    delayed.fOnReceive = [](int message) {
        if (message == 1)
            throw std::runtime_error("delayed failed");
    };
    GSignal<int>::GetSignal(cTestID)->Send(1);
    GSignal<int>::GetSignal(cTestID)->Send(2);
    // The exception leaves SendDelayedSignals, and message 2 is dropped with the queue.
    EXPECT_THROW(GSignalBase::SendDelayedSignals(), std::runtime_error);
    // The failed queue is gone (its messages deleted); the next call starts
    // with what was sent since.
    GSignal<int>::GetSignal(cTestID)->Send(3);
    GSignalBase::SendDelayedSignals();
    // Message 1 recorded before the throw, then only message 3.
    const std::vector<std::pair<int, int>> expected{{cTestID, 1}, {cTestID, 3}};
    EXPECT_EQ(delayed.fMessages, expected);
}

TEST_F(SignalTest, AfterFinalizeDelayedMessagesAreNotQueued)
{
    // The recorder below still creates its signal and subscribes after Finalize; only the queue is
    // missing.
    GSignalBase::Finalize();
    {
        DelayedRecorder delayed(cTestID);
        // Not queued, and not leaked either (the leak checker would say so).
        GSignal<int>::GetSignal(cTestID)->Send(1);
        GSignalBase::SendDelayedSignals();
        EXPECT_TRUE(delayed.fMessages.empty());

        // The subscription made before Initialize still holds, so message 2 is queued and
        // delivered.
        GSignalBase::Initialize();
        GSignal<int>::GetSignal(cTestID)->Send(2);
        GSignalBase::SendDelayedSignals();
        EXPECT_EQ(delayed.fMessages, (std::vector<std::pair<int, int>>{{cTestID, 2}}));
    }

    // Messages still queued when Finalize runs are deleted unsent.
    DelayedRecorder delayed(cTestID);
    GSignal<int>::GetSignal(cTestID)->Send(3);
    GSignalBase::Finalize();
    GSignalBase::Initialize();
    GSignalBase::SendDelayedSignals();
    EXPECT_TRUE(delayed.fMessages.empty());
}

TEST_F(SignalTest, FinalizedSignalIsNoLongerWatchedForConsolidation)
{
    ConsolidatedRecorder consolidated;
    // Sending with a consolidated receiver puts the signal on the watched list.
    GSignal<int>* signal = GSignal<int>::GetSignal(cTestID);
    signal->SubscribeConsolidated(&consolidated);
    signal->Send(1);
    ASSERT_TRUE(signal->IsConsolidatePending());

    // The deleted signal must not stay in the list that SendDelayedSignals
    // walks (AddressSanitizer would report the use after free).
    GSignalBase::Finalize();
    GSignalBase::Initialize();
    GSignalBase::SendDelayedSignals();
    // The consolidated receiver is not called for the deleted signal.
    EXPECT_EQ(consolidated.fCalls, 0);
}

}  // namespace
