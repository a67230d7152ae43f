// GIDCSPWindowSupport: the host window hooks that the Qt toolkit calls
// around its windows.
//
// While a modal toolkit window runs, the host is held in its modal-dialog
// state. Modal windows may nest (a message box over the export dialog), so
// every start acquires a state of its own and every stop releases the one
// acquired last: the host is never left modal by a lost handle.
#pragma once

#include "IDTypes.h"

#include <vector>

class GIDCSPWindowSupport {
public:
    GIDCSPWindowSupport() = delete;

    // The start- and stop-modal-loop handlers; the window id is not used.
    static void StartModalLoop(void* windowId);
    static void StopModalLoop(void* windowId);
    // The main-window handler: the host has no window to offer, so the
    // toolkit parents its windows to a widget of its own.
    static void* GetMainWindowHandle();

    // The modal-dialog states held, acquired last at the back.
    static const std::vector<ModalStateHandle>& GetHeldModalStates() { return sAcquireModalDialogState; }

private:
    static std::vector<ModalStateHandle> sAcquireModalDialogState;
};
