// GQUINativeLookingApplication: the application the toolkit creates when the
// host runs none. Widgets that chose no control size of their own get the
// small one, tab widgets, tab bars and menus the normal one, as the host's
// own controls look.
#pragma once

#include <QEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

template <class Application>
class GQUINativeLookingApplication : public Application {
public:
    GQUINativeLookingApplication(int& argc, char** argv)
        : Application(argc, argv)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && receiver->isWidgetType())
            ChooseControlSize(static_cast<QWidget*>(receiver));
        return Application::notify(receiver, event);
    }

private:
    static void ChooseControlSize(QWidget* widget)
    {
        if (widget->testAttribute(Qt::WA_MacMiniSize) || widget->testAttribute(Qt::WA_MacSmallSize)
            || widget->testAttribute(Qt::WA_MacNormalSize) || widget->testAttribute(Qt::WA_MacVariableSize))
            return;
        const bool normal = qobject_cast<QTabWidget*>(widget) != nullptr || qobject_cast<QTabBar*>(widget) != nullptr
            || qobject_cast<QMenu*>(widget) != nullptr;
        widget->setAttribute(normal ? Qt::WA_MacNormalSize : Qt::WA_MacSmallSize);
    }
};
