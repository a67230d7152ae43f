// GIDCSPActionComponent: the plug-in's action component. The host makes it
// once; its constructor brings the whole system up (framework, the plug-in's
// folders and preference file, messaging, the plug-in's interface with the
// Qt toolkit, the host window hooks and the two export actions) and its
// destructor takes it down again, writing the plug-in's preference file.
// In between it tells the host when each "Export to Ostrelet..." command is
// enabled and runs the commands.
//
// A start-up that fails stops, last first, what it had started, traces why
// and tells the user in a message of its own (an unknown layout of the
// Ostrelets' list, messaging that did not start, any other step); nothing
// goes into the host, the export commands stay disabled, and the next start
// begins afresh. The shut-down never throws into the host either: a step
// that fails is traced and the others still run.
#pragma once

#include "CActionComponent.h"

#include <memory>

class GCPTFeatureConfiguration;
class GCPTSaveAsAction;
class GIDCSPExportBookAction;
class GIDCSPSaveAsAction;
class InterfaceFactory;

class GIDCSPActionComponent : public CActionComponent {
public:
    explicit GIDCSPActionComponent(IPMUnknown* boss);
    ~GIDCSPActionComponent() override;

    void UpdateActionStates(
        IActiveContext* context, IActionStateList* list, SysPoint mousePoint, IPMUnknown* widget) override;
    void DoAction(IActiveContext* context, ActionID action, SysPoint mousePoint, IPMUnknown* widget) override;

    // The document and the book action.
    const GCPTSaveAsAction* GetSaveAsAction() const;
    const GCPTSaveAsAction* GetBookAction() const;

    void DoAbout();
    void DoDialog();
    void DoBookExport();
    void EnsureMainWindowHandlerSet();
    // Whether the start-up ran to its end.
    bool IsStarted() const { return fReached == cActionsStep; }

    // The unit code of the user interface for a unit id of the host's
    // measurement preferences (points for any unit it does not list).
    static int GetUnitCodeForHostUnit(ClassID hostUnit);

    // The steps of the start-up and the shut-down, in their order.
    enum Step : int {
        cFrameworkStep = 1,
        cStringsFolderStep,
        cPreferenceFolderStep,
        cPreferenceFileStep,
        cMessagingStep,
        cInterfaceStep,
        cModalLoopHandlersStep,
        cMainWindowHandlerStep,
        cActionsStep,
        cDeleteSaveAsActionStep,
        cDeleteBookActionStep,
        cFinalizeInterfaceStep,
        cFinalizeMessagingStep,
        cFinalizeFrameworkStep,
    };
    // For tests: called before (`done` false) and after (`done` true) the
    // work of each start-up step, and after the work of each shut-down
    // step; what it throws counts as that step's failure. Null: none.
    using StepProbe = void (*)(Step step, bool done);
    static void SetStepProbeForTest(StepProbe probe);

    // The special paths of the plug-in's string files and preference folder.
    enum : int {
        cStringsPathID = 22,
        cPluginPrefsFolderPathID = 36,
    };

private:
    // Runs the dialog of `action` with `features`; the action is enabled
    // only while its dialog runs.
    void RunDialog(GCPTSaveAsAction& action, const GCPTFeatureConfiguration& features);
    // Stops, last first, what the start-up steps up to `reached` started.
    void StopFrom(int reached) noexcept;

    std::unique_ptr<GIDCSPSaveAsAction> fSaveAsAction;
    std::unique_ptr<GIDCSPExportBookAction> fBookAction;
    bool fMainWindowHandlerSet = false;
    // The last start-up step reached; 0 when the start-up failed.
    int fReached = 0;
};

// The factory of kGIDCSPActionComponentImpl.
const InterfaceFactory& GetkGIDCSPActionComponentImpl_InterfaceFactory();
