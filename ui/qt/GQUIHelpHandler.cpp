/*
 * Keeps one handler per registered help component in a map keyed by the component's address, plus
 * a list of the handlers whose delay is running. Entering a widget pushes its text onto the
 * handler found by walking up the widget's parents, and activates that handler; leaving pops the
 * top text. While any handler is active, a time idler runs Listen on each idle signal; Listen
 * drops stale entries, shows texts whose delay ran out and removes the handlers that no longer
 * wait. ActivateHandler and DeactivateHandler create and delete the idler through
 * UpdateListenState when the active list fills or empties.
 */
#include "GQUIHelpHandler.h"

#include "GQStringSupport.h"
#include "GQUIHelpHandlerListener.h"
#include "GQUIHelpHandlerTimeIdler.h"
#include "GStringPool.h"

#include <QTextEdit>
#include <QWidget>

const int GQUIHelpHandler::cDelay = 500;

GQUIHelpHandlerListener* GQUIHelpHandler::sInternalListener = nullptr;
GQUIHelpHandlerTimeIdler* GQUIHelpHandler::sTimeIdler = nullptr;
const GTimer::Clock* GQUIHelpHandler::sClock = nullptr;

GDict<const QWidget*, GQUIHelpHandler*>& GQUIHelpHandler::PaneToHandler()
{
    static auto* sPaneToHandler = new GDict<const QWidget*, GQUIHelpHandler*>;
    return *sPaneToHandler;
}

GTable<GQUIHelpHandler*>& GQUIHelpHandler::ActiveHandlers()
{
    static auto* sActiveHandlers = new GTable<GQUIHelpHandler*>;
    return *sActiveHandlers;
}

// ---- Start and end ----

void GQUIHelpHandler::Initialize()
{
    // A second Initialize keeps the existing listener and the texts already registered with it.
    if (sInternalListener == nullptr)
        sInternalListener = new GQUIHelpHandlerListener;
}

void GQUIHelpHandler::Finalize()
{
    // Deleting the listener ends its idle-signal subscription, so no enter or leave calls come in
    // while the handlers are cleared.
    delete sInternalListener;
    sInternalListener = nullptr;
    // Nothing may stay subscribed to a signal past the framework's end.
    ActiveHandlers().RemoveAll();
    // With the active list now empty, this deletes the time idler.
    UpdateListenState();
    PaneToHandler().DeleteAll();
}

// ---- Registration ----

void GQUIHelpHandler::RegisterHelpComponent(const QWidget* component, QTextEdit* pane)
{
    if (component == nullptr)
        return;
    // Registering a component again takes its old handler out of both the map and the active list
    // before the new one goes in.
    DeleteHandler(component);
    auto* handler = new GQUIHelpHandler(pane, cDelay);
    handler->fComponent = component;
    PaneToHandler().Put(component, handler);
}

void GQUIHelpHandler::UnregisterHelpComponent(const QWidget* component)
{
    DeleteHandler(component);
}

void GQUIHelpHandler::DeleteHandler(const QWidget* component)
{
    GQUIHelpHandler* handler = nullptr;
    if (component == nullptr || !PaneToHandler().Get(component, handler))
        return;
    DeactivateHandler(handler);
    PaneToHandler().Delete(component);
}

void GQUIHelpHandler::RegisterHelp(QWidget* widget, int stringID)
{
    RegisterHelp(widget, GStringPool::GetString(stringID));
}

void GQUIHelpHandler::RegisterHelp(QWidget* widget, const GString& text)
{
    if (sInternalListener != nullptr)
        sInternalListener->RegisterHelp(widget, text);
}

void GQUIHelpHandler::UnregisterHelp(QWidget* widget)
{
    if (sInternalListener != nullptr)
        sInternalListener->UnregisterHelp(widget);
}

// ---- Entering and leaving ----

void GQUIHelpHandler::SetDelayedHelp(const QWidget* widget, int stringID)
{
    SetDelayedHelp(widget, GStringPool::GetString(stringID));
}

void GQUIHelpHandler::SetDelayedHelp(const QWidget* widget, const GString& text)
{
    GQUIHelpHandler* handler = FindHandler(widget);
    if (handler == nullptr)
        return;
    const QWidget* component = handler->fComponent;
    // The modality of the component's window decides: in a non-modal window the text is pushed and
    // waits for the delay in Listen.
    if (component->window()->windowModality() == Qt::NonModal) {
        handler->AddHelpText(widget, text);
        ActivateHandler(handler);
        return;
    }
    // Idle time does not run during a modal loop.
    DeactivateHandler(handler);
    // Nothing is pushed here, so the handler's stack stays as it was.
    handler->ShowText(text);
}

void GQUIHelpHandler::SetImmediateHelp(const QWidget* widget, int stringID)
{
    SetImmediateHelp(widget, GStringPool::GetString(stringID));
}

void GQUIHelpHandler::SetImmediateHelp(const QWidget* widget, const GString& text)
{
    GQUIHelpHandler* handler = FindHandler(widget);
    if (handler == nullptr)
        return;
    DeactivateHandler(handler);
    handler->ShowText(text);
}

void GQUIHelpHandler::StopDelayedHelp(const QWidget* widget)
{
    GQUIHelpHandler* handler = FindHandler(widget);
    if (handler == nullptr)
        return;
    // When texts remain, the handler stays active so that the new top text is shown after a fresh
    // delay; when none remain, it leaves the active list.
    if (handler->RemoveHelpText() > 0)
        ActivateHandler(handler);
    else
        DeactivateHandler(handler);
}

const QWidget* GQUIHelpHandler::GetHelpfullPane(const QWidget* widget)
{
    GQUIHelpHandler* handler = FindHandler(widget);
    return handler != nullptr ? handler->fComponent.data() : nullptr;
}

GQUIHelpHandler* GQUIHelpHandler::FindHandler(const QWidget* widget)
{
    // Walking up through the parents lets any widget inside a component find that component's
    // handler.
    for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
        GQUIHelpHandler* handler = nullptr;
        if (!PaneToHandler().Get(current, handler))
            continue;
        // The map is keyed by raw address, so the guarded fComponent confirms that the entry still
        // belongs to this widget.
        if (handler->fComponent == current)
            return handler;
        // The registered component died and another widget has its address.
        DeleteHandler(current);
    }
    return nullptr;
}

// ---- The idle step ----

void GQUIHelpHandler::Listen()
{
    // Stale handlers are dropped first, so the loop below only ever sees handlers whose component
    // is alive.
    ForgetDestroyedWidgets();
    // Handlers are removed from ActiveHandlers during this walk.
    GLiveIterator<GQUIHelpHandler*> it(ActiveHandlers());
    while (it.Next()) {
        GQUIHelpHandler* handler = it.Current();
        // A handler answers false once it has shown its text or has nothing left to show, and then
        // leaves the active list.
        if (!handler->CheckAndActivate())
            ActiveHandlers().RemoveItem(handler);
    }
    // Deletes the idle step when nothing waits, even from inside its call.
    UpdateListenState();
}

void GQUIHelpHandler::UpdateListenState()
{
    if (ActiveHandlers().IsEmpty()) {
        // sTimeIdler is cleared before the delete, so IsListening answers false and a later
        // activation makes a new idler rather than touching the deleted one.
        GQUIHelpHandlerTimeIdler* idler = sTimeIdler;
        sTimeIdler = nullptr;
        delete idler;
    } else if (sTimeIdler == nullptr) {
        sTimeIdler = new GQUIHelpHandlerTimeIdler(&GQUIHelpHandler::Listen);
    }
}

void GQUIHelpHandler::ActivateHandler(GQUIHelpHandler* handler)
{
    // A handler already in the list is not added twice, so repeated enters keep one entry.
    if (handler == nullptr || ActiveHandlers().FindItem(handler) >= 0)
        return;
    ActiveHandlers().AddItem(handler);
    // Only the change from an empty list to one handler needs the idler created.
    if (ActiveHandlers().GetCount() == 1)
        UpdateListenState();
}

void GQUIHelpHandler::DeactivateHandler(GQUIHelpHandler* handler)
{
    // RemoveItem answers false for a handler that is not in the list, and nothing else happens
    // then.
    if (!ActiveHandlers().RemoveItem(handler))
        return;
    if (ActiveHandlers().IsEmpty())
        UpdateListenState();
}

void GQUIHelpHandler::ForgetDestroyedWidgets()
{
    GTable<const QWidget*> stale;
    // Keys are collected first and deleted afterwards, because DeleteHandler changes the map being
    // walked.
    for (const auto& entry : PaneToHandler()) {
        if (entry.Value()->fComponent.isNull())
            stale.AddItem(entry.Key());
    }
    for (const QWidget* component : stale)
        DeleteHandler(component);

    for (const auto& entry : PaneToHandler()) {
        GQUIHelpHandler* handler = entry.Value();
        bool changed = false;
        // Walking backwards keeps RemoveItemAt from shifting indices still to be visited; fWidgets
        // and fTexts lose the same index, so position i of one keeps matching position i of the
        // other.
        for (int i = handler->fWidgets.GetCount() - 1; i >= 0; --i) {
            if (handler->fWidgets[i].isNull()) {
                handler->fWidgets.RemoveItemAt(i);
                handler->fTexts.RemoveItemAt(i);
                changed = true;
            }
        }
        if (!changed)
            continue;
        // The text now on top waits for the delay, as after a pop.
        if (handler->fTexts.IsEmpty()) {
            handler->fTimer.Stop();
            DeactivateHandler(handler);
        } else {
            handler->fTimer.Restart();
            ActivateHandler(handler);
        }
    }
}

void GQUIHelpHandler::SetClock(const GTimer::Clock* clock)
{
    sClock = clock;
}

bool GQUIHelpHandler::IsListening()
{
    return sTimeIdler != nullptr;
}

// ---- One handler ----

GQUIHelpHandler::GQUIHelpHandler(QTextEdit* pane, int delay)
    : fPane(pane)
    , fTimer(sClock)
    , fDelay(delay)
{
}

int GQUIHelpHandler::AddHelpText(const QWidget* widget, const GString& text)
{
    // A push always restarts the delay, so a newly entered widget waits the full delay even if an
    // older text was almost due.
    fTimer.Restart();
    fTexts.AddItem(text);
    fWidgets.AddItem(QPointer<const QWidget>(widget));
    return fTexts.GetCount();
}

int GQUIHelpHandler::RemoveHelpText()
{
    if (!fTexts.IsEmpty()) {
        fTexts.RemoveLastItem();
        fWidgets.RemoveLastItem();
    }
    if (fTexts.IsEmpty())
        fTimer.Stop();
    else
        fTimer.Restart();
    return fTexts.GetCount();
}

bool GQUIHelpHandler::CheckAndActivate()
{
    if (fTexts.IsEmpty()) {
        fTimer.Stop();
        return false;
    }
    // Elapsed time is in seconds and fDelay in milliseconds: with cDelay 500, a handler 0.3 s old
    // gives 300 < 500 and keeps waiting, while one 0.6 s old shows its text.
    if (fTimer.GetElapsedSeconds() * 1000.0 < fDelay)
        return true;
    fTimer.Stop();
    // Only the top text is shown; the texts below it appear only after pops.
    ShowText(fTexts.GetLastItem());
    return false;
}

void GQUIHelpHandler::ShowText(const GString& text)
{
    // When the pane was destroyed, the text is dropped.
    if (!fPane.isNull())
        fPane->setText(GQStringSupport::ToQString(text));
}
