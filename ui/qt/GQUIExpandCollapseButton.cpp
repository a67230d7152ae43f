/*
 * Paints a borderless tool button with a small dark-gray triangle at its left edge, pointing down
 * when fExpanded is set and right otherwise; SetExpanded and ToggleState change the flag and
 * schedule a repaint.
 */
#include "GQUIExpandCollapseButton.h"

#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QStyleOptionToolButton>

GQUIExpandCollapseButton::GQUIExpandCollapseButton(bool expanded, QWidget* parent)
    : QToolButton(parent)
    , fExpanded(expanded)
{
    setStyleSheet(QStringLiteral("QToolButton { border: none }"));
}

void GQUIExpandCollapseButton::SetExpanded(bool expanded)
{
    fExpanded = expanded;
    update();
}

void GQUIExpandCollapseButton::ToggleState()
{
    SetExpanded(!fExpanded);
}

void GQUIExpandCollapseButton::paintEvent(QPaintEvent* event)
{
    // The base class paints the button first, so the triangle is drawn on top of it.
    QToolButton::paintEvent(event);

    QPainter painter(this);
    QStyleOptionToolButton option;
    option.initFrom(this);
    const int x = option.rect.left();
    // c is the vertical centre; e.g. a 20-pixel-high button at top 0 gives c = 10, so the expanded
    // triangle's corners are (4,6), (12,6) and (8,14).
    const int c = option.rect.top() + option.rect.height() / 2;

    QPolygon triangle;
    if (fExpanded)
        triangle << QPoint(x + 4, c - 4) << QPoint(x + 12, c - 4) << QPoint(x + 8, c + 4);
    else
        triangle << QPoint(x + 4, c + 4) << QPoint(x + 12, c) << QPoint(x + 4, c - 4);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
    painter.drawPolygon(triangle);
}
