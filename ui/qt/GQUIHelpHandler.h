// GQUIHelpHandler: hover help. A window (a help component) registers a text
// pane; widgets register their help texts. While the pointer rests on a
// registered widget, its text appears in the pane of the widget's component:
// after a delay in a floating window, at once in a modal one (idle time does
// not run during a modal loop). The pointer is polled on the framework's
// idle signal (100).
//
// One handler per component keeps a stack of the texts of the widgets the
// pointer entered, the top one shown; leaving a widget pops the top text,
// whichever widget it belongs to, and the text below waits for the delay
// again.
//
// Widgets, panes and components may be destroyed without unregistering: all
// of them are held through guarded pointers, and what they leave behind is
// dropped at the next idle step. Main thread only.
#pragma once

#include "GDict.h"
#include "GQPointerRelocatable.h"
#include "GString.h"
#include "GTable.h"
#include "GTimer.h"

#include <QPointer>

class GQUIHelpHandlerListener;
class GQUIHelpHandlerTimeIdler;
class QTextEdit;
class QWidget;

class GQUIHelpHandler {
public:
    // The delay of every handler of a registered component, in milliseconds.
    static const int cDelay;

    // Creates the pointer watcher when there is none.
    static void Initialize();
    // Deletes the watcher, every handler and the idle-time step.
    static void Finalize();

    // A new handler showing texts in `pane` for the component (one that was
    // registered before for it is replaced).
    static void RegisterHelpComponent(const QWidget* component, QTextEdit* pane);
    static void UnregisterHelpComponent(const QWidget* component);
    // The widget's help text; the first one registered stays. Nothing
    // happens outside Initialize/Finalize.
    static void RegisterHelp(QWidget* widget, int stringID);
    static void RegisterHelp(QWidget* widget, const GString& text);
    static void UnregisterHelp(QWidget* widget);

    // The pointer entered the widget: its text waits for the delay in a
    // floating window and is shown at once in a modal one.
    static void SetDelayedHelp(const QWidget* widget, int stringID);
    static void SetDelayedHelp(const QWidget* widget, const GString& text);
    // Shows the text in the widget's pane at once.
    static void SetImmediateHelp(const QWidget* widget, int stringID);
    static void SetImmediateHelp(const QWidget* widget, const GString& text);
    // The pointer left the widget: the top text of its handler goes.
    static void StopDelayedHelp(const QWidget* widget);

    // The widget, or its nearest ancestor, that is a registered component;
    // null when there is none.
    static const QWidget* GetHelpfullPane(const QWidget* widget);

    // The idle step: shows the texts whose delay ran out.
    static void Listen();
    // Keeps the idle-time step present exactly while some handler waits.
    static void UpdateListenState();
    static void ActivateHandler(GQUIHelpHandler* handler);
    static void DeactivateHandler(GQUIHelpHandler* handler);

    // Drops the handlers of destroyed components and the texts of destroyed
    // widgets; a handler whose stack changed waits for its new top text.
    static void ForgetDestroyedWidgets();

    // The clock of handlers made from now on; null: the steady clock.
    static void SetClock(const GTimer::Clock* clock);
    // Whether the idle-time step exists (some handler waits).
    static bool IsListening();

    GQUIHelpHandler(QTextEdit* pane, int delay);
    GQUIHelpHandler(const GQUIHelpHandler&) = delete;
    GQUIHelpHandler& operator=(const GQUIHelpHandler&) = delete;

    // Pushes the text (timer restarted); returns the number of texts.
    int AddHelpText(const QWidget* widget, const GString& text);
    // Pops the top text; the timer restarts when texts remain and stops
    // when none do. Returns the number left.
    int RemoveHelpText();
    // True while the delay runs; otherwise shows the top text and answers
    // false.
    bool CheckAndActivate();

    int GetTextCount() const { return fTexts.GetCount(); }

private:
    // Both live until the process ends (never destroyed at exit, where the
    // framework's allocator may be gone).
    static GDict<const QWidget*, GQUIHelpHandler*>& PaneToHandler();
    static GTable<GQUIHelpHandler*>& ActiveHandlers();
    static GQUIHelpHandler* FindHandler(const QWidget* widget);
    static void DeleteHandler(const QWidget* component);
    void ShowText(const GString& text);

    QPointer<QTextEdit> fPane;
    GTable<GString> fTexts;
    GTable<QPointer<const QWidget>> fWidgets;
    GTimer fTimer;
    int fDelay;
    // The component the handler was registered for; a handler whose
    // component is gone is stale even when a new widget takes its address.
    QPointer<const QWidget> fComponent;

    static GQUIHelpHandlerListener* sInternalListener;
    static GQUIHelpHandlerTimeIdler* sTimeIdler;
    static const GTimer::Clock* sClock;
};
