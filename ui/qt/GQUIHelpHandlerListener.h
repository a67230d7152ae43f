// GQUIHelpHandlerListener: the hover help's pointer watcher. It keeps the
// registered help texts and the registered widgets the pointer is over, and
// on every idle signal (100) tells the handlers which widgets the pointer
// entered and left.
#pragma once

#include "GDict.h"
#include "GQPointerRelocatable.h"
#include "GSignal.h"
#include "GString.h"
#include "GTable.h"

#include <QPointer>

class QWidget;

class GQUIHelpHandlerListener : public GReceiver<GEmptyMessage> {
public:
    // Subscribes to the idle signal.
    GQUIHelpHandlerListener();
    ~GQUIHelpHandlerListener() override;

    void Receive(int id, const GEmptyMessage& message) override;

    // The first text registered for a widget stays.
    void RegisterHelp(const QWidget* widget, const GString& text);
    void UnregisterHelp(const QWidget* widget);
    bool HasHelp(const QWidget* widget) const;
    int GetWidgetsUnderPointerCount() const { return fUnderPointer.GetCount(); }

private:
    // A widget's text with a guard, so that a widget destroyed without
    // unregistering is recognised (also when a new one takes its address).
    struct Registration {
        using GRelocatableTag = void;
        QPointer<const QWidget> fWidget;
        GString fText;
    };

    void ForgetDestroyedWidgets();
    const Registration* Find(const QWidget* widget) const;

    GDict<const QWidget*, Registration> fTexts;
    GTable<QPointer<const QWidget>> fUnderPointer;
};
