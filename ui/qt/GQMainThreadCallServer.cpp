#include "GQMainThreadCallServer.h"

#include "PMacXMainThreadCalls.h"

#include <QSocketNotifier>

GQMainThreadCallServer::GQMainThreadCallServer()
{
    const int wake = PMacXMainThreadCalls::GetWakeDescriptor();
    if (wake < 0)
        return;
    fNotifier = new QSocketNotifier(wake, QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &GQMainThreadCallServer::RunPendingCalls);
    // A call queued before the notifier existed finds the descriptor readable
    // already, so the loop's first pass serves it.
}

GQMainThreadCallServer::~GQMainThreadCallServer() = default;

void GQMainThreadCallServer::RunPendingCalls()
{
    // The queue reads the descriptor empty before it runs the calls, so a
    // call queued meanwhile wakes the loop again.
    PMacXMainThreadCalls::RunPending();
}
