#include "GQUIModalLoopGuard.h"

#include "GQUILayer.h"

#include <utility>

GQUIModalLoopGuard::GQUIModalLoopGuard(void* windowId)
    : GQUIModalLoopGuard([windowId] { GQUILayer::HandleStartModalLoop(windowId); },
          [windowId] { GQUILayer::HandleStopModalLoop(windowId); })
{
}

GQUIModalLoopGuard::GQUIModalLoopGuard(const std::function<void()>& start, std::function<void()> stop)
{
    start();
    fStop = std::move(stop);
}

GQUIModalLoopGuard::~GQUIModalLoopGuard()
{
    try {
        fStop();
    } catch (...) {
        // The host's hook must not throw out of the window's end.
    }
}
