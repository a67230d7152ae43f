/*
 * childEvent hooks each widget child into eventFilter, closeEvent sets the flag that the filter
 * reads, and the filter schedules the wrapper's deletion.
 */
#include "GQUIWidgetWrapper.h"

#include <QChildEvent>
#include <QCloseEvent>

GQUIWidgetWrapper::GQUIWidgetWrapper()
    : QWidget(nullptr)
{
}

bool GQUIWidgetWrapper::eventFilter(QObject* watched, QEvent* event)
{
    // A child is destroyed from ~QWidget, which still knows it as a widget.
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if ((fClosed || event->type() == QEvent::Destroy) && widget != nullptr
        && widget->testAttribute(Qt::WA_DeleteOnClose)) {
        deleteLater();
        // Removing the filter keeps this child from asking for deletion again; deleteLater goes
        // through the event loop, so the wrapper outlives this call.
        watched->removeEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

void GQUIWidgetWrapper::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

void GQUIWidgetWrapper::closeEvent(QCloseEvent* event)
{
    fClosed = true;
    QWidget::closeEvent(event);
}
