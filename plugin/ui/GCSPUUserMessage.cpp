#include "GCSPUUserMessage.h"

#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GString.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {

// What Qt's static helpers (information, critical, warning) do, but with the
// texts plain: the helpers let Qt guess, and a text that looks like markup
// would be shown formatted.
QMessageBox::StandardButton ShowBox(
    QMessageBox::Icon icon, const GString& title, const GString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, GQStringSupport::ToQString(title), GQStringSupport::ToQString(text), buttons,
        GQUILayer::GetWidgetWrapper());
    box.setTextFormat(Qt::PlainText);
    // Closing it must not end a host that runs Qt's main loop.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
}

} // namespace

GCSPUUserMessage::~GCSPUUserMessage() = default;

void GCSPUUserMessage::ShowInfoMessage(const GString& title, const GString& text) const
{
    ShowBox(QMessageBox::Information, title, text, QMessageBox::Ok);
}

void GCSPUUserMessage::ShowErrorMessage(const GString& title, const GString& text) const
{
    ShowBox(QMessageBox::Critical, title, text, QMessageBox::Ok);
}

bool GCSPUUserMessage::ShowWarningMessage(const GString& title, const GString& text) const
{
    return ShowBox(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok;
}
