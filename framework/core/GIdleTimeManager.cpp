#include "GIdleTimeManager.h"

#include "GIdleTimeClient.h"

namespace {

GIdleTimeManager* sIdleTimeManager = nullptr;

// Restores the executing flag however the run ends.
class GExecutingScope {
public:
    explicit GExecutingScope(bool& flag)
        : fFlag(flag)
        , fSaved(flag)
    {
        fFlag = true;
    }
    ~GExecutingScope() { fFlag = fSaved; }
    GExecutingScope(const GExecutingScope&) = delete;
    GExecutingScope& operator=(const GExecutingScope&) = delete;

private:
    bool& fFlag;
    const bool fSaved;
};

} // namespace

GIdleTimeManager::GIdleTimeManager(const GTimer::Clock* clock)
    : fTimer(clock)
{
}

GIdleTimeManager::~GIdleTimeManager()
{
    // Before this part is gone, in case the tick is sent on another thread.
    UnSubscribeAll();
}

void GIdleTimeManager::Initialize(const GTimer::Clock* clock)
{
    if (sIdleTimeManager == nullptr)
        sIdleTimeManager = new GIdleTimeManager(clock);
}

void GIdleTimeManager::Finalize()
{
    GIdleTimeManager* manager = sIdleTimeManager;
    sIdleTimeManager = nullptr;
    delete manager;
}

GIdleTimeManager* GIdleTimeManager::GetInstance()
{
    return sIdleTimeManager;
}

void GIdleTimeManager::RegisterClient(GIdleTimeClient* client)
{
    if (fClients.FindItem(client) >= 0)
        return;
    fClients.AddItem(client);
    UpdateRepeaterSubscription();
}

void GIdleTimeManager::UnRegisterClient(GIdleTimeClient* client)
{
    const int index = fClients.FindItem(client);
    if (index >= 0) {
        fClients.RemoveItemAt(index);
        // The index names the client that ran last; when it or one before it
        // goes, step back so that the next client in line is not skipped.
        if (index <= fRotationIndex)
            --fRotationIndex;
    }
    UpdateRepeaterSubscription();
}

void GIdleTimeManager::UpdateRepeaterSubscription()
{
    if (!fClients.IsEmpty() && !fSubscribed) {
        Subscribe(cRepeaterSignalID);
        fSubscribed = true;
        // Restart, not Start: time counted before an earlier unsubscription
        // must not let the first tick run at once.
        fTimer.Restart();
    } else if (fClients.IsEmpty() && fSubscribed) {
        fTimer.Stop();
        UnSubscribe(cRepeaterSignalID);
        fSubscribed = false;
    }
}

void GIdleTimeManager::Receive(int id, const GEmptyMessage&)
{
    if (id != cRepeaterSignalID)
        return;
    if (fTimer.GetElapsedSeconds() < cMinimumInterval)
        return;
    GExecutingScope executing(fExecuting);
    fTimer.Restart();
    if (RunNextClient()) {
        while (!fClients.IsEmpty() && fTimer.GetElapsedSeconds() < cTimeBudget)
            RunNextClient();
    }
    UpdateRepeaterSubscription();
}

bool GIdleTimeManager::Execute()
{
    RunNextClient();
    return NeedsNextRun();
}

GIdleTimeClient* GIdleTimeManager::ScheduleIdleTimeClient()
{
    if (fClients.IsEmpty())
        return nullptr;
    // ">=": removals can leave the index past the end.
    if (++fRotationIndex >= fClients.GetCount() || fRotationIndex < 0)
        fRotationIndex = 0;
    return fClients[fRotationIndex];
}

bool GIdleTimeManager::RunNextClient()
{
    GIdleTimeClient* client = ScheduleIdleTimeClient();
    if (client == nullptr)
        return false;
    if (!client->DoIdleTime())
        UnRegisterClient(client);
    return true;
}
