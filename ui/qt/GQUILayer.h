// GQUILayer: brings the Qt toolkit up inside a host application that may or
// may not run Qt already, and keeps what every toolkit window needs: the
// host's hooks around modal and floating windows, the widget that parents
// toolkit windows, and the name of the window-geometry file.
//
// A layer in the framework's sense: static, counted Initialize and Finalize,
// of which only the first and the last do the work. The first Initialize
// starts the framework layer beneath, creates, joins or shares the Qt
// application (several plug-ins in one host share one, counting their shares
// in a property of it, see GBQCSharedObject), keeps the second click of a
// double-click that closed a popup from the controls beneath it
// (GQUIPopupClickGuard), applies the toolkit's look,
// starts the hover help, registers the toolkit's English texts and installs
// the toolkit's user-message service. It also lets the Qt event loop serve
// the calls other threads hand to the main thread.
//
// A first Initialize that fails undoes what it did and leaves the count as it
// was, so that the next one tries again. Finalize never throws: a failing
// step is traced and the others still run. Main thread only.
#pragma once

#include "GPathName.h"
#include "GString.h"

#include <cstdint>

class GUserMessage;
class QWidget;

class GQUILayer {
public:
    GQUILayer() = delete;

    static void Initialize();
    static void Finalize();
    static int32_t GetInitializeCount();

    // ---- The host's hooks (null removes one) ----

    using WindowHandler = void (*)(void* windowId);
    using WindowEventHandler = void (*)(void* windowId, int code);
    using MainWindowHandler = void* (*)();

    static void SetStartModalLoopHandler(WindowHandler handler);
    static void SetStopModalLoopHandler(WindowHandler handler);
    static void SetStartFloatingLoopHandler(WindowHandler handler);
    static void SetStopFloatingLoopHandler(WindowHandler handler);
    static void SetWindowEventFloatingHandler(WindowEventHandler handler);
    // Non-null: calls the handler once and creates a new hidden wrapper
    // widget, replacing the previous one (a Qt application with widgets
    // must exist). Null: deletes the wrapper.
    static void SetMainWindowHandler(MainWindowHandler handler);

    // Call the stored hook with the window id; nothing when none is stored.
    static void HandleStartModalLoop(void* windowId);
    static void HandleStopModalLoop(void* windowId);
    static void HandleStartFloatingLoop(void* windowId);
    static void HandleStopFloatingLoop(void* windowId);
    static void HandleWindowEventFloating(void* windowId, int code);

    // ---- Parents, files and options ----

    // The parent of every toolkit window and message box without one: the
    // application's active window (unless switched off), else the wrapper
    // (null before a main-window handler was set, or after the wrapper went).
    static QWidget* GetWidgetWrapper();
    static void SetUseActiveWindowAsParent(bool use);

    // The folder added to Qt's library paths before the application is
    // created; by default the folder of the plug-in's executable.
    static void SetQtPluginsFolder(const GPathName& folder);

    // The window-geometry file: sPrefFileName when set, else
    // "UIGeometrySettingsQt5.ini" in the plug-in's preference folder.
    static GPathName sPrefFileName;
    static void SetPrefFileName(const GPathName& file);
    static void GetPrefFileName(GPathName& file);

    // Read by the next first Initialize.
    static void SetUseBrevaneStyle(bool use);
    // Non-modal toolkit windows become tool windows.
    static void SetDefaultFloatingIsTool(bool tool);
    static bool GetDefaultFloatingIsTool();

    // The interface language (a string-pool code such as "deDE"): Qt's own
    // texts, the standard buttons among them, follow it from now on; a later
    // call replaces it. Without Qt's translation for the language they stay
    // English (traced, no error). True when Qt's texts are in that language
    // now. The last Finalize takes the translation out again.
    static bool SetInterfaceLanguage(const GString& language);

    // Makes the toolkit's user-message service, which the first Initialize
    // installs when no other service is installed and the last Finalize takes
    // back. By default the toolkit's Qt service (GQUIUserMessage); null:
    // none is installed.
    using UserMessageFactory = GUserMessage* (*)();
    static void SetUserMessageFactory(UserMessageFactory factory);

private:
    enum Step : int {
        cNoStep = 0,
        cFrameworkStep,
        cApplicationStep,
        cDebuggerStep,
        cClickGuardStep,
        cLookStep,
        cHelpStep,
        cStringsStep,
        cUserMessageStep,
    };

    static void CreateApplication(unsigned shares);
    static void ApplyLook();
    static void InstallUserMessage();
    static void WithdrawUserMessage();
    // Undoes the steps of a first Initialize up to `reached`, last first.
    static void RollBack(int reached);
};
