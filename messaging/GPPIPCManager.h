// GPPIPCManager: the one object through which a process takes part in local
// messaging.
//
// As a sender it appends a message to the queue of every registration of a
// listening process, holds the registration's message-waiting flag set and
// waits (at most 3.3 s per message) until the receiver has taken it. A
// message that finds the queue full is kept for a resend; a process whose
// queue fails is forgotten. A send reports what became of the message, so
// that a caller can tell the user when nobody took it. Several targets are
// waited for together: a broadcast takes about as long as its slowest
// receiver, not the sum of them. A sender that finds the entry it read
// gone from the list when it comes to add the message (its listener
// registered again meanwhile) adds nothing there and, within the same wait,
// sends to the registration the listener holds now: the listener gets the
// message once.
//
// As a receiver it registers the process in the list of listening processes
// and, on every repeater tick (signal 101), resends its waiting messages,
// drains its own queue when its flag is set and hands each message to the
// receivers registered for its id. A receiver that finds its entry gone
// from the list (a damaged list was emptied, or a sender dropped it over a
// failing queue) registers again, for the same receivers.
//
// Messages go only to running processes of the current user. All of it runs
// on the thread that owns the manager.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GDict.h"
#include "GNonCopyable.h"
#include "GPPIPCMessage.h"
#include "GPPIPCMessageQueue.h"
#include "GPPIPCMessageQueueMgr.h"
#include "GPPIPCReceiver.h"
#include "GSignal.h"
#include "GSmartPtr.h"
#include "GString.h"
#include "GTable.h"
#include "GUTF8Encoding.h"

#include <cstdint>
#include <vector>

class GPPIPCManager : private GNonCopyable, private GReceiver<GEmptyMessage> {
public:
    // What became of a message sent to a target.
    enum Delivery : int32_t {
        // Not registered, or no running process of this user under the id:
        // nothing was sent.
        cNotListening = 0,
        // The receiver took it within the wait.
        cTaken = 1,
        // Queued, but the receiver did not take it within the wait; it is
        // gone once nobody holds the queue open any more.
        cNotTaken = 2,
        // The queue was full: the message waits for a resend on a later
        // repeater tick.
        cDelayed = 3,
        // The target's queue failed; the process is forgotten.
        cFailed = 4,
    };

    struct BroadcastOutcome {
        // Registrations of the current session the message was meant for.
        int fTargetCount = 0;
        // Those that took it within the wait.
        int fTakenCount = 0;
        bool AllTaken() const { return fTakenCount == fTargetCount; }
    };

    // How long a sender waits for each message to be taken, and how often it
    // looks.
    static constexpr int cWaitMilliseconds = 3300;
    static constexpr int cPollMilliseconds = 2;
    // How often WaitTillListening looks.
    static constexpr int cListeningPollMilliseconds = 100;
    // A test hook (PUNIXTestPause): the socket at which a sender pauses,
    // once per send, after it read the list and before it opens the queues.
    static const char* GetSendPauseSettingName() { return "OSTREL_SEND_PAUSE"; }

    // Counted: the first call makes the instance; a failure leaves the count
    // as it was and passes on.
    static void Initialize();
    // The call that brings the count back to 0 deletes the instance; never
    // throws, and a count below 0 is set back to 0.
    static void Finalize();
    static GPPIPCManager* GetInstance() { return sInstance; }
    static int32_t GetInitializeCount() { return sInitialized; }

    // Sending.

    // To one registration: opens its queue (creating it when missing), adds
    // the message unless the same message is queued already, and waits for
    // it to be taken. A message that does not fit an empty queue throws
    // 40153 (the target is not forgotten); a failing queue forgets the
    // process and passes the GException on.
    Delivery SendOnceRaw(int session, int processID, int registrationID, int messageID, const GBuffer& data);
    // To every registration of one process, waiting for all of them at once;
    // cNotListening at once when the process is not registered. Taken when
    // any registration took it. The first failure ends the sending and is
    // passed on, after the registrations already sent to were waited for.
    Delivery SendOnceRaw(int processID, int messageID, const GBuffer& data);
    // To every registration of each of the processes, all waited for at
    // once; one outcome per process, in order. A failing process counts as
    // cFailed and the others go on; 40153 when the message is too large.
    void SendOnceRaw(
        const GTable<int>& processIDs, int messageID, const GBuffer& data, GTable<Delivery>& deliveries);
    // To every registration of the current session, all waited for at once.
    // Failures of single targets count as not taken.
    BroadcastOutcome BroadcastOnceRaw(int messageID, const GBuffer& data);

    // The value's ToGString text, as UTF-8.
    template <class T> Delivery SendOnce(int processID, int messageID, const T& value)
    {
        return SendOnceRaw(processID, messageID, Render(value));
    }
    template <class T>
    void SendOnce(const GTable<int>& processIDs, int messageID, const T& value, GTable<Delivery>& deliveries)
    {
        SendOnceRaw(processIDs, messageID, Render(value), deliveries);
    }

    // 0 not registered; 1 registered, but no running process of this user
    // under the id; 2 listening. Its queues are left as they are: the send
    // opens them (and makes them when missing).
    int GetListeningState(int processID);
    // The processes of this user running the program `programName` that
    // hold a registration in the current session's list, each once, in list
    // order, the own process left out unless asked for. Only the processes
    // the list names are looked at, and no queue is touched.
    // `registeredCount`, when given, gets how many processes the list named
    // (the own one left out unless asked for) before they were looked at.
    void FindListeningPrograms(
        const GString& programName, bool includeSelf, GTable<int>& out, int* registeredCount = nullptr);
    // Returns once the process is registered; 40152 when it does not run
    // (or is not this user's).
    void WaitTillListening(int processID);
    // Removes every registration of the processes whose queues failed, and
    // their waiting messages.
    void CleanupCorruptedProcesses();

    // Receiving.

    // The first receiver registers the process in the list and starts
    // listening to the repeater tick; 30050101 when the list takes no
    // registration (full, or failing), with nothing registered.
    void Register(int messageID, GPPIPCReceiver* receiver);
    // Removes one registration of the receiver; the last one removed stops
    // listening and takes the process out of the list.
    void Unregister(int messageID, GPPIPCReceiver* receiver);
    // Signal 101: resends, then drains. Other signals do nothing.
    void Receive(int signalID, const GEmptyMessage& message) override;
    void ForceProcessPendingMessages();
    // Resends every waiting message once; one still not taken in goes back
    // to the end of the list, one whose queue fails is dropped.
    void SendDelayedMessages();
    // Drains the own queue when the list shows its flag set, and hands the
    // messages on in queue order. When the list no longer holds the own
    // entry, registers again under a new id and drains the old queue once
    // more (a sender may wait for a message in it). Once is enough: senders
    // add to a queue only while its entry is listed.
    void ProcessReceivedMessages();

    // The exception id of the last failure of a target's queue or of the
    // list (40202: a lock held too long; 30050100: another user's object), so
    // that a caller can name it to the user; 0 when none yet.
    int GetLastFailureID() const { return fLastFailureID; }

    // For tests.
    int GetRegistrationID() const { return fRegistrationID; }
    int GetDelayedMessageCount() const { return fDelayedMessages.GetCount(); }
    const GTable<int>& GetCorruptedProcesses() const { return fCorruptedProcesses; }
    bool HasQueueMgr() const { return !fQueueMgr.IsNull(); }

private:
    // A message waiting for a resend.
    struct MessageData {
        int fSessionID;
        int fProcessID;
        int fRegistrationID;
        int fMessageID;
        GBuffer fData;
    };
    struct Target;
    class Batch;

    GPPIPCManager();
    ~GPPIPCManager() override;

    template <class T> static GBuffer Render(const T& value)
    {
        T copy(value);
        GString text;
        copy.ToGString(text);
        return ToUTF8(text);
    }
    // The text as UTF-8; a lone surrogate (no character, so it has no
    // UTF-8 form) becomes U+FFFD, so that the receiver gets valid UTF-8.
    static GBuffer ToUTF8(const GString& text);

    // The list, made again when the last Unregister let it go.
    GPPIPCMessageQueueMgr& GetQueueMgr();
    // Sends to all targets at once and waits for them (see Batch): every
    // message is added first, then all are waited for together, and each
    // target is settled once its message was taken or its wait is over.
    void Deliver(Batch& batch);
    // Adds the target's message with its flag held; false when the batch
    // should stop adding (a failure, or a message too large).
    bool Add(Batch& batch, Target& target);
    // IsRunningProcessOfUser, asked once per process and batch.
    bool IsRunningTarget(Batch& batch, int processID);
    bool AddRepairing(GPPIPCMessageQueue& queue, int messageID, const GBuffer& data);
    void Wait(Batch& batch);
    // Sets the target's flag and counts the hold; false, with nothing held,
    // when the list no longer holds the target's entry.
    bool HoldFlag(Batch& batch, Target& target);
    // A target whose entry went from the list: sends to a registration of
    // its process that no target of the batch sends the message to, once
    // the list holds one; not listening once the process has ended.
    void Relocate(Batch& batch, Target& target);
    // The target's outcome; the last hold of its flag clears the flag when
    // its queue is empty.
    void Settle(Batch& batch, Target& target, Delivery delivery);
    void ClearFlagIfDrained(Target& target, bool ownRecordLeft);
    // A target whose queue failed: its process is forgotten (not on a
    // resend), and the first failure is kept for the caller.
    void Fail(Batch& batch, Target& target, int exceptionID);
    // Deliver, then the failed listeners removed, whether it threw or not.
    void DeliverAndCleanUp(Batch& batch);
    void AddCorrupted(int processID);
    void StopListening();
    // Takes the messages of the own queue of that registration and hands
    // them on; a queue that cannot be read gives nothing.
    void Drain(int registrationID);
    // Registers again after the own entry went from the list; a failure is
    // traced once and tried again on the next tick.
    void RegisterAgain();
    void Dispatch(const GPPIPCMessage& message);
    // A running process of this user: the only ones messages go to.
    static bool IsRunningProcessOfUser(int processID);
    static int GetOwnProcessID();
    static int GetCurrentSession();

    static GPPIPCManager* sInstance;
    static int32_t sInitialized;

    GAutoPtr<GPPIPCMessageQueueMgr, GDeletePtr> fQueueMgr;
    int fRegistrationID = 0;
    GTable<int> fCorruptedProcesses;
    GTable<GSmartPtr<MessageData>> fDelayedMessages;
    // Message id to its receivers, in registration order. The tables live
    // on their own, so that a dispatch running over one survives receivers
    // registering other ids (which moves the dictionary's slots).
    GDict<int, GTable<GPPIPCReceiver*>*> fReceivers;
    bool fSubscribed = false;
    // Registering again failed, and was traced.
    bool fRegisterAgainFailed = false;
    int fLastFailureID = 0;
};
