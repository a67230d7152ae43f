// GBQLayoutDebugger: an application event filter that paints the layout
// guides of every widget over it (layouts and grid cells in red, widgets in
// blue), switched on by the preference "ShowQtLayoutDebugGuides".
#pragma once

#include <QObject>

class QLayoutItem;
class QPainter;

class GBQLayoutDebugger : public QObject {
public:
    GBQLayoutDebugger() = default;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void PaintGuides(QPainter& painter, QLayoutItem* item);
};
