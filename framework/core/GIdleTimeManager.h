// Runs the registered idle-time clients on the repeating idle tick
// (cRepeaterSignalID): on a tick that comes at least cMinimumInterval after
// the previous run, clients run one after another, in rotation, until
// cTimeBudget has passed. The manager listens to the tick only while it has
// clients.
//
// It runs on the thread that sends the tick; clients are registered and
// removed on that thread too.
#pragma once

#include "GSignal.h"
#include "GTable.h"
#include "GTimer.h"

class GIdleTimeClient;

class GIdleTimeManager : private GReceiver<GEmptyMessage> {
public:
    static constexpr double cMinimumInterval = 0.25;
    static constexpr double cTimeBudget = 0.05;

    // Not subscribed to anything. The clock, when given, must outlive the
    // manager (tests pass one they can move).
    explicit GIdleTimeManager(const GTimer::Clock* clock = nullptr);
    ~GIdleTimeManager() override;

    // Creates the instance; nothing when there is one already.
    static void Initialize(const GTimer::Clock* clock = nullptr);
    // Deletes the instance, which leaves the tick.
    static void Finalize();
    static GIdleTimeManager* GetInstance();

    // Appends the client unless it is registered already.
    void RegisterClient(GIdleTimeClient* client);
    // Removes the client when registered; the rotation goes on with the
    // client that followed it.
    void UnRegisterClient(GIdleTimeClient* client);

    // Listens to the tick while there are clients, and only then.
    void UpdateRepeaterSubscription();

    // The tick: runs clients as described above. Other ids are ignored. An
    // exception from a client propagates.
    void Receive(int id, const GEmptyMessage& message) override;

    // Runs the next client once, unregistering it when it is done. Returns
    // whether any client is left.
    bool Execute();
    // The next client in rotation (the rotation advances), or null.
    GIdleTimeClient* ScheduleIdleTimeClient();

    bool NeedsNextRun() const { return !fClients.IsEmpty(); }
    bool IsExecuting() const { return fExecuting; }

    // Inspection, for diagnostics and tests.
    int GetClientCount() const { return fClients.GetCount(); }
    bool IsSubscribed() const { return fSubscribed; }

private:
    // Runs the next client; false when there was none.
    bool RunNextClient();

    GTimer fTimer;
    int32_t fRotationIndex = 0;
    GTable<GIdleTimeClient*> fClients;
    bool fExecuting = false;
    // Our own record of the subscription to the tick: the receiver's list of
    // ids is its own business.
    bool fSubscribed = false;
};
