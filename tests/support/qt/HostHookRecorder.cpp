/*
 * Installs captureless handlers into the toolkit layer's five host hooks, and each one forwards to
 * whichever recorder is current. The destructor removes all five handlers again. Record appends to
 * the current recorder's call list, and the query methods scan that list linearly, filtering by
 * hook and optionally by window.
 */
#include "HostHookRecorder.h"

#include "GQUILayer.h"

#include <gtest/gtest.h>

namespace qttest {

// Record drops calls while no recorder is current.
HostHookRecorder* HostHookRecorder::sCurrent = nullptr;

HostHookRecorder::HostHookRecorder()
{
    // A second recorder still takes over as current, so the first one stops receiving calls.
    if (sCurrent != nullptr)
        ADD_FAILURE() << "two host-hook recorders at once";
    sCurrent = this;
    // The lambdas capture nothing, since the recorder is reached through sCurrent; -1 fills the
    // code slot of the hooks that carry no event code.
    GQUILayer::SetStartModalLoopHandler([](void* window) { Record(Hook::StartModal, window, -1); });
    GQUILayer::SetStopModalLoopHandler([](void* window) { Record(Hook::StopModal, window, -1); });
    GQUILayer::SetStartFloatingLoopHandler([](void* window) { Record(Hook::StartFloating, window, -1); });
    GQUILayer::SetStopFloatingLoopHandler([](void* window) { Record(Hook::StopFloating, window, -1); });
    GQUILayer::SetWindowEventFloatingHandler([](void* window, int code) { Record(Hook::WindowEvent, window, code); });
}

HostHookRecorder::~HostHookRecorder()
{
    GQUILayer::SetStartModalLoopHandler(nullptr);
    GQUILayer::SetStopModalLoopHandler(nullptr);
    GQUILayer::SetStartFloatingLoopHandler(nullptr);
    GQUILayer::SetStopFloatingLoopHandler(nullptr);
    GQUILayer::SetWindowEventFloatingHandler(nullptr);
    if (sCurrent == this)
        sCurrent = nullptr;
}

void HostHookRecorder::Record(Hook hook, void* window, int code)
{
    if (sCurrent != nullptr)
        sCurrent->fCalls.push_back(Call {hook, window, code});
}

int HostHookRecorder::Count(Hook hook) const
{
    int count = 0;
    for (const Call& call : fCalls)
        count += call.fHook == hook ? 1 : 0;
    return count;
}

int HostHookRecorder::Count(Hook hook, void* window) const
{
    int count = 0;
    for (const Call& call : fCalls)
        count += call.fHook == hook && call.fWindow == window ? 1 : 0;
    return count;
}

std::vector<int> HostHookRecorder::EventCodes(void* window) const
{
    std::vector<int> codes;
    for (const Call& call : fCalls) {
        if (call.fHook == Hook::WindowEvent && call.fWindow == window)
            codes.push_back(call.fCode);
    }
    return codes;
}

// Three start-modal and two stop-modal calls give 1, a loop still open; a negative result means
// more stops than starts.
int HostHookRecorder::ModalDepth() const
{
    return Count(Hook::StartModal) - Count(Hook::StopModal);
}

void* HostHookRecorder::IdOf(QWidget* widget)
{
    // Converts the native id through quintptr into a pointer, the form in which the hooks pass
    // windows; winId() gives the widget a native window if it had none.
    return reinterpret_cast<void*>(static_cast<quintptr>(widget->winId()));
}

const char* HookName(HostHookRecorder::Hook hook)
{
    switch (hook) {
    case HostHookRecorder::Hook::StartModal:
        return "start-modal";
    case HostHookRecorder::Hook::StopModal:
        return "stop-modal";
    case HostHookRecorder::Hook::StartFloating:
        return "start-floating";
    case HostHookRecorder::Hook::StopFloating:
        return "stop-floating";
    case HostHookRecorder::Hook::WindowEvent:
        return "window-event";
    }
    return "?";
}

} // namespace qttest
