// Stands in for the host's hooks around toolkit windows: while it lives, the
// toolkit layer's start/stop-modal, start/stop-floating and window-event
// hooks record every call (hook, window id, event code), and it counts the
// modal state as a host would.
//
// Window ids are the native window ids as the toolkit passes them: IdOf(w).
#pragma once

#include <QWidget>

#include <vector>

namespace qttest {

class HostHookRecorder {
public:
    enum class Hook { StartModal, StopModal, StartFloating, StopFloating, WindowEvent };

    struct Call {
        Hook fHook;
        void* fWindow;
        int fCode;  // window events only; -1 for the others
    };

    HostHookRecorder();
    ~HostHookRecorder();
    HostHookRecorder(const HostHookRecorder&) = delete;
    HostHookRecorder& operator=(const HostHookRecorder&) = delete;

    const std::vector<Call>& Calls() const { return fCalls; }
    void Clear() { fCalls.clear(); }

    int Count(Hook hook) const;
    int Count(Hook hook, void* window) const;
    // The codes of the window events of one window, in order.
    std::vector<int> EventCodes(void* window) const;
    // Start-modal calls minus stop-modal calls: 0 when every loop ended.
    int ModalDepth() const;

    static void* IdOf(QWidget* widget);

private:
    static void Record(Hook hook, void* window, int code);

    std::vector<Call> fCalls;
    static HostHookRecorder* sCurrent;
};

const char* HookName(HostHookRecorder::Hook hook);

} // namespace qttest
