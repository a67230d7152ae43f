// GQUIElidingComboBox: a combo box that can be narrower than its longest
// item. It asks for the width of its longest item, and gives it back when
// that item goes (Qt's own combo box keeps the width it took at its first
// show, and never takes less than its longest item); a maximum width set on
// it bounds it, and the closed box then shows its current text elided as its
// open list does, instead of cutting it off. The open list is as wide as its
// items need, as far as the screen allows.
#pragma once

#include <QComboBox>
#include <QString>

class QPaintEvent;
class QStyleOptionComboBox;

class GQUIElidingComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit GQUIElidingComboBox(QWidget* parent = nullptr);

    // The current text as the closed box shows it: whole when it fits,
    // else elided the way the open list elides.
    QString GetShownText() const;

    // Room for the start of a name and the arrow, or less when every item
    // is shorter.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text the label of this option shows, fitted into its room.
    QString ShownText(const QStyleOptionComboBox& option) const;
};
