#include "GPPJobNotifier.h"

#include "GBuffer.h"
#include "GPPIPCManager.h"
#include "GProcessInfo.h"
#include "GString.h"
#include "GUTF8Encoding.h"

namespace {


// The listening Ostrelets of this user, the own process left out unless
// asked for: only the processes the list names are looked at.
void FindListeners(bool includeSelf, GPPIPCManager& manager, GTable<int>& listeners,
    GPPJobNotifier::Outcome& outcome)
{
    // Only the current user's processes: the record names the user's files.
    manager.FindListeningPrograms(
        GString(GPPJobNotifier::cReceiverName), includeSelf, listeners, &outcome.fCandidateCount);
    outcome.fListeningCount = listeners.GetCount();
}

bool Send(bool includeSelf, int messageID, const GBuffer* data, const GPPJobInfo* job,
    GPPJobNotifier::Outcome& outcome)
{
    outcome = GPPJobNotifier::Outcome();
    try {
        GPPIPCManager* manager = GPPIPCManager::GetInstance();
        if (manager == nullptr)
            return false;
        GTable<int> listeners;
        FindListeners(includeSelf, *manager, listeners, outcome);
        if (listeners.IsEmpty())
            return false;
        GTable<GPPIPCManager::Delivery> deliveries;
        if (job != nullptr)
            manager->SendOnce(listeners, messageID, *job, deliveries);
        else
            manager->SendOnceRaw(listeners, messageID, *data, deliveries);
        for (int i = 0; i < listeners.GetCount(); ++i) {
            // Queued for a later resend, or still waiting in the queue, is
            // not delivered yet.
            if (i < deliveries.GetCount() && deliveries[i] == GPPIPCManager::cTaken)
                ++outcome.fTakenCount;
            else
                outcome.fNotTaken.AddItem(listeners[i]);
            if (i < deliveries.GetCount() && deliveries[i] == GPPIPCManager::cFailed && outcome.fErrorID == 0)
                outcome.fErrorID = manager->GetLastFailureID();
        }
    } catch (const GException& e) {
        GMessagingTrace(GMESSAGING_HERE, "Message to the Ostrelets not sent");
        outcome.fFailed = true;
        if (outcome.fErrorID == 0)
            outcome.fErrorID = e.GetExceptionID();
    } catch (...) {
        GMessagingTrace(GMESSAGING_HERE, "Message to the Ostrelets not sent");
        outcome.fFailed = true;
    }
    return outcome.fTakenCount > 0;
}

} // namespace

GPPJobNotifier::GPPJobNotifier(const GPPJobInfo& job)
    : fJob(job)
{
}

bool GPPJobNotifier::TrySendNotification()
{
    return Send(false, GPPJobInfo::cJobInfoMessageID, nullptr, &fJob, fOutcome);
}

bool GPPJobNotifier::TrySendTerminateNotification(bool includeSelf, Outcome* outcome)
{
    Outcome local;
    const GBuffer empty;
    return Send(includeSelf, GPPJobInfo::cTerminateMessageID, &empty, nullptr, outcome ? *outcome : local);
}
