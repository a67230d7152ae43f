/*
 * Watches the pointer on each idle signal and turns its position into enter and leave calls on
 * GQUIHelpHandler. fTexts maps each registered widget's address to a guarded pointer and its text;
 * fUnderPointer lists the registered widgets the pointer is over. Each Receive first drops
 * destroyed widgets, then reports the widgets the pointer left through StopDelayedHelp, then the
 * visible widgets it newly entered through SetDelayedHelp.
 */
#include "GQUIHelpHandlerListener.h"

#include "GQUIHelpHandler.h"

#include <QCursor>
#include <QRect>
#include <QWidget>

namespace {

// The widget's rectangle on the screen; its borders belong to it.
bool IsUnder(const QWidget* widget, const QPoint& point)
{
    // The rectangle is the widget's top-left corner in screen coordinates plus its size; e.g. a
    // 50x20 widget at global (100,200) covers x 100 to 149 and y 200 to 219.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(point);
}

} // namespace

GQUIHelpHandlerListener::GQUIHelpHandlerListener()
{
    Subscribe(cIdleSignalID);
}

GQUIHelpHandlerListener::~GQUIHelpHandlerListener()
{
    UnSubscribeAll();
}

void GQUIHelpHandlerListener::RegisterHelp(const QWidget* widget, const GString& text)
{
    // A widget that already has a live registration keeps its first text.
    if (widget == nullptr || Find(widget) != nullptr)
        return;
    fTexts.Put(widget, Registration {QPointer<const QWidget>(widget), text});
}

void GQUIHelpHandlerListener::UnregisterHelp(const QWidget* widget)
{
    if (widget == nullptr)
        return;
    fTexts.Remove(widget);
    // Once the widget is out of fUnderPointer, no leave call is sent for it later.
    fUnderPointer.RemoveItemAll(QPointer<const QWidget>(widget));
}

bool GQUIHelpHandlerListener::HasHelp(const QWidget* widget) const
{
    return Find(widget) != nullptr;
}

const GQUIHelpHandlerListener::Registration* GQUIHelpHandlerListener::Find(const QWidget* widget) const
{
    const Registration* registration = fTexts.GetPtr(widget);
    // A destroyed widget's entry does not count, whoever has its address now.
    if (registration == nullptr || registration->fWidget != widget)
        return nullptr;
    return registration;
}

void GQUIHelpHandlerListener::ForgetDestroyedWidgets()
{
    GTable<const QWidget*> gone;
    for (const auto& entry : fTexts) {
        if (entry.Value().fWidget.isNull())
            gone.AddItem(entry.Key());
    }
    for (const QWidget* widget : gone)
        fTexts.Remove(widget);

    bool left = false;
    // Walks backwards so that RemoveItemAt does not shift the entries still to be checked.
    for (int i = fUnderPointer.GetCount() - 1; i >= 0; --i) {
        if (fUnderPointer[i].isNull()) {
            fUnderPointer.RemoveItemAt(i);
            left = true;
        }
    }
    // Their texts go from the handlers' stacks.
    if (left)
        GQUIHelpHandler::ForgetDestroyedWidgets();
}

void GQUIHelpHandlerListener::Receive(int id, const GEmptyMessage&)
{
    if (id != cIdleSignalID)
        return;
    ForgetDestroyedWidgets();
    const QPoint point = QCursor::pos();

    // Widgets the pointer left.
    {
        GLiveIterator<QPointer<const QWidget>> it(fUnderPointer);
        while (it.Next()) {
            const QWidget* widget = it.Current();
            if (widget == nullptr || IsUnder(widget, point))
                continue;
            fUnderPointer.RemoveItemAt(it.GetIndex());
            // Leaving pops the top text of the widget's handler, so each widget is reported once
            // per enter.
            GQUIHelpHandler::StopDelayedHelp(widget);
        }
    }

    // Widgets the pointer entered. The handlers never change the texts, so
    // walking them directly is safe.
    for (const auto& entry : fTexts) {
        const QWidget* widget = entry.Value().fWidget;
        // Hidden widgets are skipped, so a widget under the pointer that is not shown never counts
        // as entered.
        if (widget == nullptr || !widget->isVisible() || !IsUnder(widget, point))
            continue;
        const QPointer<const QWidget> guard(widget);
        // A widget already in fUnderPointer was entered on an earlier step; only new entries reach
        // SetDelayedHelp.
        if (fUnderPointer.FindItem(guard) >= 0)
            continue;
        fUnderPointer.AddItem(guard);
        GQUIHelpHandler::SetDelayedHelp(widget, entry.Value().fText);
    }
}
