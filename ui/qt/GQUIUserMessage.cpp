/*
 * Puts the user-message service on Qt windows. Plain info, error, warning and yes/no messages
 * share one helper, which builds a modal QMessageBox in plain-text format on the toolkit layer's
 * widget wrapper and runs it through GQUIMessageBox. Other requests go to the toolkit's alert,
 * preference, open/save and password dialogs. Box and alert answers are compared with the
 * confirming button, and the open panels' results are negated, so that true means the user held
 * back; save and password results pass through unchanged.
 */
#include "GQUIUserMessage.h"

#include "GPathName.h"
#include "GQStringSupport.h"
#include "GQUIAlertWindow.h"
#include "GQUICreatePasswordDialog.h"
#include "GQUILayer.h"
#include "GQUIMessageBox.h"
#include "GQUIOpenSavePanel.h"
#include "GQUIPasswordWindow.h"
#include "GQUIPrefAlertDialog.h"
#include "GString.h"
#include "GStringPool.h"

#include <QMessageBox>

namespace {

// String-pool IDs, looked up with GStringPool::GetString for the Yes and No button texts and the
// "don't show again" text of the preference dialog.
const int cYesTextID = 15;
const int cNoTextID = 16;
const int cDontShowAgainTextID = 1100;

// The box lives on the stack for this call only; the result is the button that ended it. Plain
// text keeps any markup in the message from being rendered.
QMessageBox::StandardButton ShowBox(
    const GString& title, const GString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(GQUILayer::GetWidgetWrapper());
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(GQStringSupport::ToQString(title));
    box.setText(GQStringSupport::ToQString(text));
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    return GQUIMessageBox::Run(box);
}

} // namespace

GQUIUserMessage::~GQUIUserMessage() = default;

const GUserMessage* GQUIUserMessage::GetInstance()
{
    return GUserMessage::GetInstance();
}

bool GQUIUserMessage::ShowMessage(const GString& title, const GString& text) const
{
    // Goes through the current service, so an installed service other than this one answers it.
    return GUserMessage::GetInstance()->ShowWarningMessage(title, text);
}

void GQUIUserMessage::ShowInfoMessage(const GString& title, const GString& text) const
{
    ShowBox(title, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
}

void GQUIUserMessage::ShowErrorMessage(const GString& title, const GString& text) const
{
    ShowBox(title, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
}

bool GQUIUserMessage::ShowWarningMessage(const GString& title, const GString& text) const
{
    // Any result other than Ok counts as holding back, Cancel included.
    return ShowBox(title, text, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) !=
           QMessageBox::Ok;
}

bool GQUIUserMessage::ShowYesNoMessage(const GString& title, const GString& text) const
{
    return ShowBox(title, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
           QMessageBox::Yes;
}

bool GQUIUserMessage::ShowYesNoMessage(const GString& title, const GString& text, const GString& iconName) const
{
    // Only an answer of 1 counts as confirmed; the two empty strings leave the remaining dialog
    // slots unused.
    return GQUIAlertWindow::ShowDialog(
               title, text, iconName, GStringPool::GetString(cYesTextID), GStringPool::GetString(cNoTextID),
               GString::cEmptyString, GString::cEmptyString) != 1;
}

bool GQUIUserMessage::ShowFileChooserDialog(const GString& title, const GFileType* type, GPathName& chosen) const
{
    // Starts from an empty path; ChooseOpen's result is negated, so a chosen file gives false.
    return !GQUIOpenSavePanel::ChooseOpen(chosen, title, type, GPathName::cEmptyPathName);
}

bool GQUIUserMessage::ShowFileChooserDialog(
    const GString& title, const GTable<const GFileType*>& types, GPathName& chosen) const
{
    return !GQUIOpenSavePanel::ChooseOpen(chosen, title, types, GPathName::cEmptyPathName);
}

bool GQUIUserMessage::ChooseSave(
    const GString& title, const GString& defaultName, const GFileType* type, GPathName& chosen) const
{
    return GQUIOpenSavePanel::ChooseSave(chosen, title, defaultName, type);
}

bool GQUIUserMessage::ShowPreferenceMessage(
    const GString& title, const GString& text, bool& dontShowAgain, bool withCancel) const
{
    // Once the flag is set, nothing is shown and the answer is false, the same as a confirmation.
    if (dontShowAgain)
        return false;
    // Only the "always yes" state sets the caller's flag, so the dialog never clears a flag that
    // is already set.
    GTriState state = cTriStateAsk;
    const int answer = GQUIPrefAlertDialog::ShowDialog(
        title, text, GString::cEmptyString, GString::cEmptyString, GStringPool::GetString(cDontShowAgainTextID),
        withCancel, true, false, state);
    if (state == cTriStateAlwaysYes)
        dontShowAgain = true;
    return answer != 1;
}

bool GQUIUserMessage::ShowPasswordDialog(const GString& title, const GString& text, GBuffer& password) const
{
    return GQUIPasswordWindow::ShowDialog(title, text, password);
}

bool GQUIUserMessage::CreatePasswordDialog(const GString& title, const GString& text, GString& password) const
{
    return GQUICreatePasswordDialog::ShowDialog(title, text, password);
}
