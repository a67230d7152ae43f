/*
 * An event filter that draws layout guides on a watched widget when it receives a paint event. It
 * draws red outlines around every nested layout, dotted red rectangles around each grid cell, and
 * blue outlines around the widget and each visible child widget. It recurses into the layouts of
 * child widgets with the painter shifted to each child's position.
 */
#include "GBQLayoutDebugger.h"

#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QPen>
#include <QWidget>

bool GBQLayoutDebugger::eventFilter(QObject* watched, QEvent* event)
{
    // The base result, false by default, is returned, so the widget's own paint handling still
    // runs.
    const bool result = QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        QWidget* widget = static_cast<QWidget*>(watched);
        QPainter painter(widget);
        painter.setPen(QPen(Qt::red));
        PaintGuides(painter, widget->layout());
        painter.setPen(QPen(Qt::blue));
        painter.drawRect(0, 0, widget->width(), widget->height());
    }
    return result;
}

void GBQLayoutDebugger::PaintGuides(QPainter& painter, QLayoutItem* item)
{
    if (item == nullptr)
        return;
    if (QLayout* layout = item->layout()) {
        if (QGridLayout* grid = qobject_cast<QGridLayout*>(layout)) {
            painter.save();
            QPen dotted = painter.pen();
            dotted.setStyle(Qt::DotLine);
            painter.setPen(dotted);
            for (int row = 0; row < grid->rowCount(); ++row) {
                for (int column = 0; column < grid->columnCount(); ++column)
                    painter.drawRect(grid->cellRect(row, column));
            }
            painter.restore();
        }
        for (int i = 0; i < layout->count(); ++i)
            PaintGuides(painter, layout->itemAt(i));
        painter.drawRect(layout->geometry());
        return;
    }
    QWidget* widget = item->widget();
    if (widget != nullptr && widget->isVisible()) {
        painter.save();
        // Child geometry is in the parent's coordinates; translating by pos places the child's
        // layout rectangles and its outline at 0,0 where the child sits.
        painter.translate(widget->pos());
        PaintGuides(painter, widget->layout());
        painter.setPen(QPen(Qt::blue));
        painter.drawRect(0, 0, widget->width(), widget->height());
        painter.restore();
    }
}
