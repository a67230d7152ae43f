// GQUIExpandCollapseButton: the borderless disclosure button of a
// collapsible frame; it paints a triangle pointing down (expanded) or right
// (collapsed). A click does not change its state: its owner decides.
#pragma once

#include <QToolButton>

class GQUIExpandCollapseButton : public QToolButton {
    Q_OBJECT

public:
    GQUIExpandCollapseButton(bool expanded, QWidget* parent);

    void SetExpanded(bool expanded);
    void ToggleState();
    bool IsExpanded() const { return fExpanded; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool fExpanded;
};
