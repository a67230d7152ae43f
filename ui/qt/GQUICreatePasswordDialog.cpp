/*
 * Builds the two fields through GQUIPasswordSupport, which wires them to Accept and Reject.
 * ShowDialog runs one fresh dialog per round and deletes it, reading the outcome through
 * GetPassword, which checks fAccepted and then that the fields match. The destructor clears both
 * fields, so typed text goes when each dialog is deleted.
 */
#include "GQUICreatePasswordDialog.h"

#include "GQStringSupport.h"
#include "GQUIPasswordSupport.h"
#include "GString.h"
#include "GStringPool.h"
#include "GUserMessage.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// String pool ids of the title and text of the mismatch message.
const int cMismatchTitleID = 2442;
const int cMismatchTextID = 2443;

} // namespace

GQUICreatePasswordDialog::GQUICreatePasswordDialog(const GString& title, const GString& text)
    : GQUIWindow(title, true)
{
    // Build returns the first field and fills fConfirm with the second; the lambdas capture this,
    // which lives as long as the dialog.
    fPassword = GQUIPasswordSupport::Build(this, text, &fConfirm, [this] { Accept(); }, [this] { Reject(); });
    GQUIPasswordSupport::Finish(this, fPassword);
}

GQUICreatePasswordDialog::~GQUICreatePasswordDialog()
{
    GQUIPasswordSupport::Clear(fPassword);
    GQUIPasswordSupport::Clear(fConfirm);
}

bool GQUICreatePasswordDialog::ArePasswordsEqual() const
{
    return fPassword->text() == fConfirm->text();
}

bool GQUICreatePasswordDialog::GetPassword(GString& password, bool& valid) const
{
    valid = false;
    // Only Accept sets fAccepted, so Cancel or closing the window lands here.
    if (!fAccepted) {
        GQUIPasswordSupport::Clear(password);
        return false;
    }
    if (!ArePasswordsEqual()) {
        GUserMessage::GetInstance()->ShowErrorMessage(
            GStringPool::GetString(cMismatchTitleID), GStringPool::GetString(cMismatchTextID));
        return true;
    }
    password = GQStringSupport::ToGString(fPassword->text(), true);
    valid = true;
    return true;
}

bool GQUICreatePasswordDialog::ShowDialog(const GString& title, const GString& text, GString& password)
{
    // Each round is a fresh dialog with empty fields.
    for (;;) {
        // The QPointer turns null if the dialog is destroyed during exec, so that case returns
        // false instead of touching freed memory.
        QPointer<GQUICreatePasswordDialog> dialog = new GQUICreatePasswordDialog(title, text);
        dialog->exec();
        if (dialog.isNull()) {
            GQUIPasswordSupport::Clear(password);
            return false;
        }
        bool valid = false;
        const bool answered = dialog->GetPassword(password, valid);
        // The dialog is deleted before the decision, so its fields are cleared on every path.
        // Cancel returns false, a mismatch loops after the error message, and a match returns
        // true.
        delete dialog.data();
        if (!answered || valid)
            return answered;
    }
}

QSize GQUICreatePasswordDialog::sizeHint() const
{
    return GQUIPasswordSupport::SizeHint(*this, GQUIWindow::sizeHint());
}

void GQUICreatePasswordDialog::Accept()
{
    fAccepted = true;
    // The flag is set first because accept ends exec.
    QDialog::accept();
}

void GQUICreatePasswordDialog::Reject()
{
    QDialog::reject();
}
