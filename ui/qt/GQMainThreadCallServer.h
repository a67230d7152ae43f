// GQMainThreadCallServer: lets the Qt event loop serve the calls that other
// threads hand to the main thread (SafeMPRemoteCall), as soon as they are
// queued, instead of only when the main thread sleeps.
#pragma once

#include <QObject>

class QSocketNotifier;

class GQMainThreadCallServer : public QObject {
public:
    // Watches the queue's wake descriptor on the calling thread, which must
    // be the main thread and have an event dispatcher (a Qt application).
    GQMainThreadCallServer();
    ~GQMainThreadCallServer() override;

private:
    void RunPendingCalls();

    QSocketNotifier* fNotifier = nullptr;
};
