/*
 * Draws a combo box whose closed label is elided to fit the width the style gives its text field,
 * and lets the box shrink below its longest item. paintEvent and GetShownText both build the style
 * option and pass it through ShownText, so the painted label and the reported text always agree.
 * minimumSizeHint asks the style for a box holding eight 'x' widths and takes the smaller of that
 * and sizeHint.
 */
#include "GQUIElidingComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// The gap the style's combo-box label leaves between the icon and the text,
// and at either end of the text.
const int cIconGap = 4;
const int cTextInset = 1;
// The characters the narrowest box still shows.
const int cFewestCharacters = 8;

} // namespace

GQUIElidingComboBox::GQUIElidingComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QString GQUIElidingComboBox::ShownText(const QStyleOptionComboBox& option) const
{
    // An editable box shows its text in its line edit, not in the label, so it is returned
    // unchanged; an empty text needs no fitting.
    if (option.editable || option.currentText.isEmpty())
        return option.currentText;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Example: a 120-pixel field with a 16-pixel icon leaves 120 - 2 - (16 + 4) = 98 pixels for
    // the text.
    int room = field.width() - 2 * cTextInset;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + cIconGap;
    // qMax stops a field narrower than its icon and insets from passing a negative width, so the
    // result then elides down to nothing.
    return fontMetrics().elidedText(option.currentText, view()->textElideMode(), qMax(room, 0));
}

QSize GQUIElidingComboBox::minimumSizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * cFewestCharacters, metrics.height());
    const QSize least = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    const QSize wanted = sizeHint();
    // The height stays the full hint; only the width may drop to the eight-character box, and
    // never above what the items need.
    return QSize(qMin(least.width(), wanted.width()), wanted.height());
}

QString GQUIElidingComboBox::GetShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return ShownText(option);
}

void GQUIElidingComboBox::paintEvent(QPaintEvent*)
{
    // QComboBox::paintEvent, with the label's text fitted into its room.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The placeholder stands in for the text only when no item is current, and it is then fitted
    // like any other text.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    option.currentText = ShownText(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
