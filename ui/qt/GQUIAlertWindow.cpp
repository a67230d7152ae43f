/*
 * Each public overload passes its arguments to Show, which builds a plain QMessageBox over the
 * layer's widget wrapper from framework strings converted to Qt text. Show sets the buttons, then
 * the icon, then relabels the buttons, and finally maps the clicked standard button to a small
 * integer. The order matters because a button can be relabelled only after setStandardButtons has
 * created it.
 */
#include "GQUIAlertWindow.h"

#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GQUIMessageBox.h"
#include "GQUISupport.h"
#include "GString.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPixmap>

namespace {

// QMessageBox::button gives a button only for standard buttons already on the box, so callers
// relabel only buttons whose flag they set; an empty text keeps Qt's own label.
void Relabel(QMessageBox& box, QMessageBox::StandardButton which, const GString& text)
{
    if (!text.IsEmpty())
        box.button(which)->setText(GQStringSupport::ToQString(text));
}

} // namespace

int GQUIAlertWindow::ShowDialog(
    const GString& title, const GString& text, IconType icon, const GString& yesText, const GString& noText,
    const GString& yesToAllText, const GString& cancelText)
{
    // The built-in icon types pass an empty icon name, which Show reads only for cCustomIcon.
    return Show(title, text, icon, GString::cEmptyString, yesText, noText, yesToAllText, cancelText);
}

int GQUIAlertWindow::ShowDialog(
    const GString& title, const GString& text, const GString& iconName, const GString& yesText,
    const GString& noText, const GString& yesToAllText, const GString& cancelText)
{
    return Show(title, text, cCustomIcon, iconName, yesText, noText, yesToAllText, cancelText);
}

int GQUIAlertWindow::Show(
    const GString& title, const GString& text, int icon, const GString& iconName, const GString& yesText,
    const GString& noText, const GString& yesToAllText, const GString& cancelText)
{
    QMessageBox box(GQUILayer::GetWidgetWrapper());
    // With plain text, characters that look like markup show as typed instead of being read as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(GQStringSupport::ToQString(title));
    box.setText(GQStringSupport::ToQString(text));

    // Yes is always on the box, so the Yes relabel and default-button calls below always find a
    // button.
    QMessageBox::StandardButtons buttons = QMessageBox::Yes;
    if (!noText.IsEmpty())
        buttons |= QMessageBox::No;
    if (!yesToAllText.IsEmpty())
        buttons |= QMessageBox::YesToAll;
    if (!cancelText.IsEmpty())
        buttons |= QMessageBox::Cancel;
    box.setStandardButtons(buttons);

    // An icon value outside the four types, such as 0, falls to the default case and leaves the
    // box without an icon.
    switch (icon) {
    case cCriticalIcon:
        box.setIcon(QMessageBox::Critical);
        break;
    case cWarningIcon:
        box.setIcon(QMessageBox::Warning);
        break;
    case cInformationIcon:
        box.setIcon(QMessageBox::Information);
        break;
    case cCustomIcon:
        box.setIconPixmap(QPixmap(GQUISupport::CreateIconString(GQStringSupport::ToQString(iconName))));
        break;
    default:
        break;
    }

    Relabel(box, QMessageBox::Yes, yesText);
    // Enter answers Yes. When there is no No button, no escape button is set here.
    box.setDefaultButton(QMessageBox::Yes);
    if (!noText.IsEmpty()) {
        Relabel(box, QMessageBox::No, noText);
        box.setEscapeButton(QMessageBox::No);
    }
    if (!yesToAllText.IsEmpty())
        Relabel(box, QMessageBox::YesToAll, yesToAllText);
    if (!cancelText.IsEmpty())
        Relabel(box, QMessageBox::Cancel, cancelText);

    // Each case mirrors a flag set above, so 3 can come back only when a yes-to-all text was
    // given.
    switch (GQUIMessageBox::Run(box)) {
    case QMessageBox::Yes:
        return 1;
    case QMessageBox::No:
        return 2;
    case QMessageBox::YesToAll:
        return 3;
    case QMessageBox::Cancel:
        return 4;
    default:
        return 0;
    }
}
