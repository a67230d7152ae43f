#include "GPPIPCManager.h"

#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GMessagingTrace.h"
#include "GPPIPCMessageQueue.h"
#include "GProcessInfo.h"
#include "GSessionInfo.h"
#include "GTimer.h"
#include "GUnicodeEncoding.h"
#include "PSystem.h"
#include "PUNIXTestPause.h"

#include <cstring>
#include <exception>
#include <string>
#include <map>
#include <memory>
#include <utility>

namespace {

// Failures that another process causes and that may pass: the list's lock
// held too long, or the list's name taken by another user.
bool IsBlocked(int exceptionID)
{
    return exceptionID == GIPCExceptionIDs::cLockFailed || exceptionID == GIPCExceptionIDs::cAnotherUsersObject;
}


} // namespace

GBuffer GPPIPCManager::ToUTF8(const GString& text)
{
    if (text.IsEmpty())
        return GBuffer();
    // The units as they are: a decomposed name must go out decomposed.
    GBuffer units = text.GetBuffer(GUnicodeEncoding::GetRequiredInstance());
    const int count = units.GetLength() / 2;
    unsigned char* bytes = units.GetWritePtr();
    auto unitAt = [bytes](int i) {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * i, 2);
        return unit;
    };
    bool replaced = false;
    for (int i = 0; i < count; ++i) {
        const char16_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            const char16_t replacement = 0xFFFD;
            std::memcpy(bytes + 2 * i, &replacement, 2);
            replaced = true;
        }
    }
    if (!replaced)
        return text.GetBuffer(GUTF8Encoding::GetInstance());
    return GString(units, GUnicodeEncoding::GetRequiredInstance(), false).GetBuffer(GUTF8Encoding::GetInstance());
}

GPPIPCManager* GPPIPCManager::sInstance = nullptr;
int32_t GPPIPCManager::sInitialized = 0;

// One message on its way to one registration.
struct GPPIPCManager::Target {
    int fSession = 0;
    int fProcessID = 0;
    int fRegistrationID = 0;
    int fMessageID = 0;
    const GBuffer* fData = nullptr;
    // The waiting message this is a resend of.
    GSmartPtr<MessageData> fResent;
    std::unique_ptr<GPPIPCMessageQueue> fQueue;
    // Added, or looking for its listener's registration, and not settled.
    bool fPending = false;
    // Its entry went from the list before the record went in: the record
    // waits to go to the registration its listener holds now.
    bool fLooking = false;
    // Counted in the batch's holds of the target's flag.
    bool fFlagHeld = false;
    // The end of the wait, from the first attempt on.
    double fDeadline = 0;
    Delivery fDelivery = cNotListening;
};

// The targets of one send. Every message is added first, with its target's
// flag set, then all of them are watched together until each is taken or
// its wait is over. A flag that several targets of the batch share (one
// registration getting several messages) is cleared by the last of them.
class GPPIPCManager::Batch {
public:
    enum Kind {
        // Failures of single targets are counted and the others go on.
        cSend,
        // The first failure ends the adding and is passed on at the end.
        cSendUntilFailure,
        // Resending waiting messages: a failure drops the message without
        // forgetting its process; one still not taken in goes back.
        cResend,
    };

    explicit Batch(Kind kind)
        : fKind(kind)
    {
    }

    Target& Add(int session, int processID, int registrationID, int messageID, const GBuffer& data)
    {
        fTargets.emplace_back();
        Target& target = fTargets.back();
        target.fSession = session;
        target.fProcessID = processID;
        target.fRegistrationID = registrationID;
        target.fMessageID = messageID;
        target.fData = &data;
        return target;
    }

    // Whether another target carries the same message to that registration
    // of the moving target's process.
    bool Carries(const Target& moving, int registrationID) const
    {
        for (const Target& target : fTargets) {
            if (&target != &moving && target.fSession == moving.fSession
                && target.fProcessID == moving.fProcessID && target.fRegistrationID == registrationID
                && target.fMessageID == moving.fMessageID && *target.fData == *moving.fData)
                return true;
        }
        return false;
    }

    // Taken when any target of the range took it, else the most hopeful of
    // the others.
    Delivery Summarize(size_t first, size_t count) const
    {
        static const Delivery cOrder[] = {cTaken, cDelayed, cNotTaken, cFailed};
        for (Delivery wanted : cOrder) {
            for (size_t i = first; i < first + count; ++i) {
                if (fTargets[i].fDelivery == wanted)
                    return wanted;
            }
        }
        return cNotListening;
    }

    Kind fKind;
    std::vector<Target> fTargets;
    std::exception_ptr fFailure;
    bool fTooLarge = false;
    std::map<std::pair<int, int>, int> fFlagHolds;
    // Whether each target process is a running process of this user.
    std::map<int, bool> fRunning;
};

void GPPIPCManager::Initialize()
{
    if (sInitialized++ != 0)
        return;
    try {
        sInstance = new GPPIPCManager;
    } catch (...) {
        --sInitialized;
        throw;
    }
}

void GPPIPCManager::Finalize()
{
    if (sInitialized <= 0) {
        sInitialized = 0;
        return;
    }
    if (--sInitialized != 0)
        return;
    GPPIPCManager* instance = sInstance;
    sInstance = nullptr;
    delete instance;
}

GPPIPCManager::GPPIPCManager()
{
    // A list that another process blocks does not keep the manager from
    // starting: it is opened again when it is needed, and that use fails
    // with the named error then.
    try {
        fQueueMgr.Reset(new GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cDefaultManager));
    } catch (const GException& e) {
        if (!IsBlocked(e.GetExceptionID()))
            throw;
        fLastFailureID = e.GetExceptionID();
        GMessagingTrace(GMESSAGING_HERE, "List of listening processes blocked at start-up");
    }
}

GPPIPCManager::~GPPIPCManager()
{
    // One last try for the waiting messages, and the last drain.
    try {
        SendDelayedMessages();
    } catch (...) {
        GMessagingTrace(GMESSAGING_HERE, "Waiting messages not resent at shut-down");
    }
    if (!fQueueMgr.IsNull()) {
        try {
            ProcessReceivedMessages();
        } catch (...) {
            GMessagingTrace(GMESSAGING_HERE, "Messages not received at shut-down");
        }
    }
    if (fSubscribed) {
        fSubscribed = false;
        try {
            UnSubscribe(cRepeaterSignalID);
        } catch (...) {
        }
    }
    try {
        fQueueMgr.Reset();
    } catch (...) {
        GMessagingTrace(GMESSAGING_HERE, "List of listening processes not left cleanly");
    }
    for (auto& entry : fReceivers)
        delete entry.Value();
    fReceivers.RemoveAll();
    UnSubscribeAll();
}

GPPIPCMessageQueueMgr& GPPIPCManager::GetQueueMgr()
{
    if (fQueueMgr.IsNull()) {
        try {
            fQueueMgr.Reset(new GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cDefaultManager));
        } catch (const GException& e) {
            fLastFailureID = e.GetExceptionID();
            throw;
        }
    }
    return *fQueueMgr;
}

int GPPIPCManager::GetOwnProcessID()
{
    return GProcessInfo::GetInstance()->GetCurrentProcessID();
}

int GPPIPCManager::GetCurrentSession()
{
    return GSessionInfo::GetInstance()->GetCurrentSession();
}

bool GPPIPCManager::IsRunningProcessOfUser(int processID)
{
    GProcessInfo* processes = GProcessInfo::GetInstance();
    return processes != nullptr && processes->IsOfCurrentUser(processID);
}

void GPPIPCManager::DeliverAndCleanUp(Batch& batch)
{
    try {
        Deliver(batch);
    } catch (...) {
        CleanupCorruptedProcesses();
        throw;
    }
    CleanupCorruptedProcesses();
}

void GPPIPCManager::AddCorrupted(int processID)
{
    fCorruptedProcesses.AddUniqueItem(processID);
}

void GPPIPCManager::Deliver(Batch& batch)
{
    // The targets come from the list just read: a test may hold the sender
    // here while the list changes.
    if (batch.fKind != Batch::cResend && !batch.fTargets.empty())
        PUNIXTestPause::PauseIfAsked(GetSendPauseSettingName(), "SEND");
    for (Target& target : batch.fTargets) {
        if (!Add(batch, target) && batch.fKind == Batch::cSendUntilFailure)
            break;
    }
    Wait(batch);
}

bool GPPIPCManager::Add(Batch& batch, Target& target)
{
    if (!IsRunningTarget(batch, target.fProcessID))
        return true;
    if (target.fDeadline == 0)
        target.fDeadline = GTimer::GetSteadySeconds() + cWaitMilliseconds / 1000.0;
    try {
        bool created = false;
        target.fQueue.reset(
            new GPPIPCMessageQueue(target.fSession, target.fProcessID, target.fRegistrationID, created));
        bool listed = true;
        bool added = false;
        {
            // The flag is set and the record added in one step under the
            // queue's lock, so that another sender's look at an empty queue
            // (Settle) never falls between them.
            GPPIPCMessageQueue::Segment::Holder hold(target.fQueue->GetSegment());
            listed = HoldFlag(batch, target);
            if (listed)
                added = AddRepairing(*target.fQueue, target.fMessageID, *target.fData);
        }
        if (!listed) {
            // The entry went from the list: its listener registered again
            // (or stopped listening) and drains this queue only once more,
            // after it saw the entry gone. The record therefore goes in only
            // while the entry is still listed, under the queue's lock, which
            // that last drain must take after us; here nothing went in, and
            // the record goes to the listener's new registration (Relocate),
            // so that the listener gets it once, from one queue.
            target.fQueue.reset();
            target.fLooking = true;
            target.fPending = true;
            return true;
        }
        target.fLooking = false;
        if (added) {
            target.fPending = true;
            return true;
        }
        if (batch.fKind == Batch::cResend) {
            target.fResent->fSessionID = target.fSession;
            target.fResent->fRegistrationID = target.fRegistrationID;
            fDelayedMessages.AddItem(target.fResent);
            Settle(batch, target, cDelayed);
        } else if (target.fQueue->RawDataFitsEmptyQueue(*target.fData)) {
            fDelayedMessages.AddItem(GSmartPtr<MessageData>(new MessageData {target.fSession, target.fProcessID,
                target.fRegistrationID, target.fMessageID, *target.fData}));
            Settle(batch, target, cDelayed);
        } else {
            batch.fTooLarge = true;
            Settle(batch, target, cFailed);
            return false;
        }
    } catch (const GException& e) {
        Fail(batch, target, e.GetExceptionID());
        return false;
    }
    return true;
}

bool GPPIPCManager::IsRunningTarget(Batch& batch, int processID)
{
    auto known = batch.fRunning.find(processID);
    if (known == batch.fRunning.end())
        known = batch.fRunning.emplace(processID, IsRunningProcessOfUser(processID)).first;
    return known->second;
}

bool GPPIPCManager::AddRepairing(GPPIPCMessageQueue& queue, int messageID, const GBuffer& data)
{
    try {
        return queue.TryToAddRawMessageOnce(messageID, data);
    } catch (const GException& e) {
        if (e.GetExceptionID() != GPPIPCMessageQueue::cDamagedException)
            throw;
    }
    // A damaged queue is made whole again rather than its listener
    // forgotten: the listener is alive and would never be asked again.
    queue.Reset();
    return queue.TryToAddRawMessageOnce(messageID, data);
}

void GPPIPCManager::Wait(Batch& batch)
{
    for (;;) {
        bool waiting = false;
        const double now = GTimer::GetSteadySeconds();
        for (Target& target : batch.fTargets) {
            if (!target.fPending)
                continue;
            if (target.fLooking) {
                if (now >= target.fDeadline)
                    Settle(batch, target, cNotTaken);
                else
                    Relocate(batch, target);
                waiting = waiting || target.fPending;
                continue;
            }
            try {
                if (!target.fQueue->ContainsRawMessage(target.fMessageID, *target.fData)) {
                    Settle(batch, target, cTaken);
                    continue;
                }
            } catch (const GException& e) {
                if (e.GetExceptionID() != GPPIPCMessageQueue::cDamagedException) {
                    Fail(batch, target, e.GetExceptionID());
                    continue;
                }
                // Damaged since the record went in: it is lost with the
                // rest, and the queue made whole for the next sender.
                try {
                    target.fQueue->Reset();
                    Settle(batch, target, cNotTaken);
                } catch (const GException& again) {
                    Fail(batch, target, again.GetExceptionID());
                }
                continue;
            }
            if (now >= target.fDeadline)
                Settle(batch, target, cNotTaken);
            else
                waiting = true;
        }
        if (!waiting)
            break;
        PSystem::MilliSleep(cPollMilliseconds);
    }
}

bool GPPIPCManager::HoldFlag(Batch& batch, Target& target)
{
    GPPIPCMessageQueueMgr* list = fQueueMgr.Get();
    if (list == nullptr)
        return true;
    if (!list->SetFlag(target.fProcessID, target.fRegistrationID, true))
        return false;
    ++batch.fFlagHolds[{target.fProcessID, target.fRegistrationID}];
    target.fFlagHeld = true;
    return true;
}

void GPPIPCManager::Relocate(Batch& batch, Target& target)
{
    GPPIPCMessageQueueMgr* list = fQueueMgr.Get();
    if (list == nullptr) {
        Settle(batch, target, cNotTaken);
        return;
    }
    try {
        int session = target.fSession;
        GTable<int> registrationIDs;
        list->GetRegistered(target.fProcessID, session, registrationIDs);
        if (session == target.fSession) {
            // A registration that no target of the batch sends this message
            // to: one that does already delivers it there.
            for (int registrationID : registrationIDs) {
                if (!batch.Carries(target, registrationID)) {
                    GMessagingTrace(GMESSAGING_HERE,
                        "Message sent to the new registration of a listener that registered again");
                    target.fRegistrationID = registrationID;
                    Add(batch, target);
                    return;
                }
            }
        }
        // Not registered again yet: looked for again on the next round,
        // unless nobody is left to register.
        if (registrationIDs.IsEmpty() && !IsRunningProcessOfUser(target.fProcessID))
            Settle(batch, target, cNotListening);
    } catch (const GException& e) {
        Fail(batch, target, e.GetExceptionID());
    }
}

void GPPIPCManager::Settle(Batch& batch, Target& target, Delivery delivery)
{
    target.fDelivery = delivery;
    target.fPending = false;
    target.fLooking = false;
    if (target.fFlagHeld) {
        target.fFlagHeld = false;
        if (--batch.fFlagHolds[{target.fProcessID, target.fRegistrationID}] == 0)
            ClearFlagIfDrained(target, delivery == cNotTaken);
    }
    target.fQueue.reset();
}

void GPPIPCManager::ClearFlagIfDrained(Target& target, bool ownRecordLeft)
{
    GPPIPCMessageQueueMgr* list = fQueueMgr.Get();
    if (list == nullptr || !target.fQueue)
        return;
    // Another sender's record may still wait: the flag stays set until the
    // queue is empty (but for this sender's own record, when it was not
    // taken), looked at under the queue's lock, which every sender holds
    // while it adds a record and sets the flag. A record taken leaves no
    // record of its own behind, so then the queue must be empty.
    try {
        GPPIPCMessageQueue::Segment::Holder hold(target.fQueue->GetSegment());
        const bool drained = ownRecordLeft ? target.fQueue->HoldsOnly(target.fMessageID, *target.fData)
                                           : target.fQueue->IsEmpty();
        if (drained)
            list->SetFlag(target.fProcessID, target.fRegistrationID, false);
    } catch (const GException&) {
        GMessagingTrace(GMESSAGING_HERE, "Message-waiting flag left set: the queue could not be read");
    }
}

void GPPIPCManager::Fail(Batch& batch, Target& target, int exceptionID)
{
    // The flag stays as it is: the process is about to be forgotten.
    fLastFailureID = exceptionID;
    target.fDelivery = cFailed;
    target.fPending = false;
    target.fLooking = false;
    target.fQueue.reset();
    if (!batch.fFailure)
        batch.fFailure = std::current_exception();
    if (batch.fKind != Batch::cResend)
        AddCorrupted(target.fProcessID);
}

GPPIPCManager::Delivery GPPIPCManager::SendOnceRaw(
    int session, int processID, int registrationID, int messageID, const GBuffer& data)
{
    Batch batch(Batch::cSendUntilFailure);
    batch.Add(session, processID, registrationID, messageID, data);
    Deliver(batch);
    if (batch.fFailure)
        std::rethrow_exception(batch.fFailure);
    if (batch.fTooLarge)
        throw GSimpleException(GIPCExceptionIDs::cTooLarge);
    return batch.fTargets.front().fDelivery;
}

GPPIPCManager::Delivery GPPIPCManager::SendOnceRaw(int processID, int messageID, const GBuffer& data)
{
    GPPIPCMessageQueueMgr& list = GetQueueMgr();
    if (!list.IsRegistered(processID))
        return cNotListening;
    int session = GetCurrentSession();
    GTable<int> registrationIDs;
    list.GetRegistered(processID, session, registrationIDs);
    Batch batch(Batch::cSendUntilFailure);
    for (int registrationID : registrationIDs)
        batch.Add(session, processID, registrationID, messageID, data);
    DeliverAndCleanUp(batch);
    if (batch.fFailure)
        std::rethrow_exception(batch.fFailure);
    if (batch.fTooLarge)
        throw GSimpleException(GIPCExceptionIDs::cTooLarge);
    return batch.Summarize(0, batch.fTargets.size());
}

void GPPIPCManager::SendOnceRaw(
    const GTable<int>& processIDs, int messageID, const GBuffer& data, GTable<Delivery>& deliveries)
{
    deliveries.RemoveAll();
    GPPIPCMessageQueueMgr& list = GetQueueMgr();
    Batch batch(Batch::cSend);
    std::vector<size_t> counts;
    for (int processID : processIDs) {
        int session = GetCurrentSession();
        GTable<int> registrationIDs;
        list.GetRegistered(processID, session, registrationIDs);
        for (int registrationID : registrationIDs)
            batch.Add(session, processID, registrationID, messageID, data);
        counts.push_back(static_cast<size_t>(registrationIDs.GetCount()));
    }
    DeliverAndCleanUp(batch);
    if (batch.fTooLarge)
        throw GSimpleException(GIPCExceptionIDs::cTooLarge);
    size_t first = 0;
    for (size_t count : counts) {
        deliveries.AddItem(batch.Summarize(first, count));
        first += count;
    }
}

GPPIPCManager::BroadcastOutcome GPPIPCManager::BroadcastOnceRaw(int messageID, const GBuffer& data)
{
    GTable<GPPIPCMessageQueueMgr::Registration> entries;
    GetQueueMgr().GetRegistered(entries);
    const int session = GetCurrentSession();
    Batch batch(Batch::cSend);
    for (const GPPIPCMessageQueueMgr::Registration& entry : entries) {
        if (entry.first == session)
            batch.Add(entry.first, entry.second.first, entry.second.second, messageID, data);
    }
    DeliverAndCleanUp(batch);
    BroadcastOutcome outcome;
    outcome.fTargetCount = static_cast<int>(batch.fTargets.size());
    for (const Target& target : batch.fTargets) {
        if (target.fDelivery == cTaken)
            ++outcome.fTakenCount;
    }
    return outcome;
}

int GPPIPCManager::GetListeningState(int processID)
{
    int session = GetCurrentSession();
    GTable<int> registrationIDs;
    GetQueueMgr().GetRegistered(processID, session, registrationIDs);
    if (registrationIDs.IsEmpty())
        return 0;
    if (!IsRunningProcessOfUser(processID))
        return 1;
    if (session != GetCurrentSession())
        return 0;
    return 2;
}

void GPPIPCManager::FindListeningPrograms(
    const GString& programName, bool includeSelf, GTable<int>& out, int* registeredCount)
{
    out.RemoveAll();
    if (registeredCount != nullptr)
        *registeredCount = 0;
    GTable<GPPIPCMessageQueueMgr::Registration> entries;
    GetQueueMgr().GetRegistered(entries);
    GProcessInfo* processes = GProcessInfo::GetInstance();
    if (processes == nullptr)
        return;
    const int session = GetCurrentSession();
    const int self = GetOwnProcessID();
    GTable<int> named;
    for (const GPPIPCMessageQueueMgr::Registration& entry : entries) {
        const int processID = entry.second.first;
        if (entry.first == session && (includeSelf || processID != self))
            named.AddUniqueItem(processID);
    }
    if (registeredCount != nullptr)
        *registeredCount = named.GetCount();
    for (int processID : named) {
        if (processes->IsProgramOfCurrentUser(processID, programName))
            out.AddItem(processID);
    }
}

void GPPIPCManager::WaitTillListening(int processID)
{
    GPPIPCMessageQueueMgr& list = GetQueueMgr();
    while (IsRunningProcessOfUser(processID) && !list.IsRegistered(processID))
        PSystem::MilliSleep(cListeningPollMilliseconds);
    if (!IsRunningProcessOfUser(processID))
        throw GSimpleException(GIPCExceptionIDs::cNotRunning);
}

void GPPIPCManager::CleanupCorruptedProcesses()
{
    GPPIPCMessageQueueMgr* list = fQueueMgr.Get();
    if (list == nullptr && !fCorruptedProcesses.IsEmpty()) {
        try {
            list = &GetQueueMgr();
        } catch (const GException&) {
            GMessagingTrace(GMESSAGING_HERE, "Failed listeners not removed: the list cannot be opened");
        }
    }
    for (int i = fCorruptedProcesses.GetCount() - 1; i >= 0; --i) {
        const int processID = fCorruptedProcesses[i];
        if (list != nullptr)
            list->Unregister(processID);
        for (int m = fDelayedMessages.GetCount() - 1; m >= 0; --m) {
            if (fDelayedMessages[m]->fProcessID == processID)
                fDelayedMessages.RemoveItemAt(m);
        }
    }
    fCorruptedProcesses.RemoveAll();
}

void GPPIPCManager::Register(int messageID, GPPIPCReceiver* receiver)
{
    if (fReceivers.IsEmpty()) {
        const int registrationID = GetQueueMgr().Register(GetOwnProcessID());
        if (registrationID == 0)
            throw GSimpleException(GIPCExceptionIDs::cNotRegistered);
        fRegistrationID = registrationID;
        if (!fSubscribed) {
            Subscribe(cRepeaterSignalID);
            fSubscribed = true;
        }
    }
    GTable<GPPIPCReceiver*>** receivers = fReceivers.GetPtr(messageID);
    if (receivers == nullptr) {
        std::unique_ptr<GTable<GPPIPCReceiver*>> table(new GTable<GPPIPCReceiver*>);
        table->AddItem(receiver);
        fReceivers.Put(messageID, table.get());
        table.release();
        return;
    }
    (*receivers)->AddItem(receiver);
}

void GPPIPCManager::Unregister(int messageID, GPPIPCReceiver* receiver)
{
    GTable<GPPIPCReceiver*>** receivers = fReceivers.GetPtr(messageID);
    if (receivers != nullptr) {
        GTable<GPPIPCReceiver*>* table = *receivers;
        table->RemoveItem(receiver);
        if (table->IsEmpty()) {
            fReceivers.Remove(messageID);
            // A dispatch running over the table sees it gone and stops.
            delete table;
        }
    }
    if (fReceivers.IsEmpty())
        StopListening();
}

void GPPIPCManager::StopListening()
{
    if (fSubscribed) {
        fSubscribed = false;
        UnSubscribe(cRepeaterSignalID);
    }
    // Its release takes this process's registrations out of the list.
    fQueueMgr.Reset();
    fRegistrationID = 0;
    fRegisterAgainFailed = false;
}

void GPPIPCManager::Receive(int signalID, const GEmptyMessage&)
{
    if (signalID != cRepeaterSignalID)
        return;
    SendDelayedMessages();
    ProcessReceivedMessages();
}

void GPPIPCManager::ForceProcessPendingMessages()
{
    SendDelayedMessages();
    ProcessReceivedMessages();
}

void GPPIPCManager::SendDelayedMessages()
{
    if (fDelayedMessages.IsEmpty())
        return;
    const GTable<GSmartPtr<MessageData>> waiting(fDelayedMessages);
    fDelayedMessages.RemoveAll();
    Batch batch(Batch::cResend);
    for (const GSmartPtr<MessageData>& message : waiting) {
        Target& target = batch.Add(message->fSessionID, message->fProcessID, message->fRegistrationID,
            message->fMessageID, message->fData);
        target.fResent = message;
    }
    Deliver(batch);
}

void GPPIPCManager::ProcessReceivedMessages()
{
    if (fQueueMgr.IsNull() || fRegistrationID == 0)
        return;
    const int flag = fQueueMgr->GetEntryFlag(GetOwnProcessID(), fRegistrationID);
    if (flag < 0) {
        // Without its entry nobody sends here again: the process would stay
        // deaf until it restarts.
        const int missing = fRegistrationID;
        RegisterAgain();
        if (fRegistrationID != missing)
            Drain(missing);
        return;
    }
    if (flag == 1)
        Drain(fRegistrationID);
}

void GPPIPCManager::RegisterAgain()
{
    const int registrationID = fQueueMgr->RegisterAgain(GetOwnProcessID(), fRegistrationID);
    if (registrationID == 0) {
        if (!fRegisterAgainFailed)
            GMessagingTrace(GMESSAGING_HERE,
                "This process went from the list of listening processes and could not register again");
        fRegisterAgainFailed = true;
        return;
    }
    fRegistrationID = registrationID;
    fRegisterAgainFailed = false;
    GMessagingTrace(
        GMESSAGING_HERE, "This process went from the list of listening processes and registered again");
}

void GPPIPCManager::Drain(int registrationID)
{
    GTable<GSmartPtr<GPPIPCMessage>> messages;
    try {
        GPPIPCMessageQueue queue(GetCurrentSession(), GetOwnProcessID(), registrationID);
        queue.ReadPendingMessages(messages);
    } catch (const GException&) {
        return;
    }
    for (int i = 0; i < messages.GetCount(); ++i)
        Dispatch(*messages[i]);
}

void GPPIPCManager::Dispatch(const GPPIPCMessage& message)
{
    GTable<GPPIPCReceiver*>** receivers = fReceivers.GetPtr(message.GetMessageID());
    if (receivers == nullptr)
        return;
    // Receivers may register and unregister while they are called: the live
    // iteration calls neither a removed one nor anyone twice.
    GLiveIterator<GPPIPCReceiver*> it(**receivers);
    while (it.Next())
        it.Current()->ReceiveIPCMessage(message);
}
