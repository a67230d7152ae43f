#include "GQUIPasswordWindow.h"

#include "GASCIIEncoding.h"
#include "GBuffer.h"
#include "GQStringSupport.h"
#include "GQUIPasswordSupport.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "GStringPool.h"
#include "GUserMessage.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// The conversion status of an exact conversion.
const int cExactConversion = 1;

const int cRefusedTitleID = 2444;
const int cRefusedTextID = 2445;

} // namespace

GQUIPasswordWindow::GQUIPasswordWindow(const GString& title, const GString& text)
    : GQUIWindow(title, true)
{
    fPassword = GQUIPasswordSupport::Build(this, text, nullptr, [this] { Accept(); }, [this] { Reject(); });
    GQUIPasswordSupport::Finish(this, fPassword);
}

GQUIPasswordWindow::~GQUIPasswordWindow()
{
    GQUIPasswordSupport::Clear(fPassword);
}

bool GQUIPasswordWindow::GetPassword(GString& password) const
{
    if (!fAccepted) {
        GQUIPasswordSupport::Clear(password);
        return false;
    }
    password = GQStringSupport::ToGString(fPassword->text(), true);
    return true;
}

bool GQUIPasswordWindow::ShowDialog(const GString& title, const GString& text, GString& password)
{
    QPointer<GQUIPasswordWindow> dialog = new GQUIPasswordWindow(title, text);
    dialog->exec();
    bool confirmed = false;
    if (!dialog.isNull()) {
        confirmed = dialog->GetPassword(password);
        delete dialog.data();
    } else {
        GQUIPasswordSupport::Clear(password);
    }
    return confirmed;
}

bool GQUIPasswordWindow::ShowDialog(const GString& title, const GString& text, GBuffer& password)
{
    // A changed password would be a different one, and two typed passwords
    // could give the same bytes: only an exact one is handed on. A password
    // ASCII cannot hold is refused with a message, and the user is asked
    // again.
    for (;;) {
        GString typed;
        const bool confirmed = ShowDialog(title, text, typed);
        const bool exact = confirmed && typed.GetBuffer(password, GASCIIEncoding::GetInstance()) == cExactConversion;
        GQUIPasswordSupport::Clear(typed);
        if (exact)
            return true;
        GQUIPasswordSupport::Clear(password);
        if (!confirmed)
            return false;
        // The password itself is never traced.
        GTraceQuietly("PasswordUI", GCodeLocation {__FILE__, __func__, __LINE__},
            "Password refused: ASCII cannot hold it; asked again");
        GUserMessage::GetInstance()->ShowErrorMessage(
            GStringPool::GetString(cRefusedTitleID), GStringPool::GetString(cRefusedTextID));
    }
}

QSize GQUIPasswordWindow::sizeHint() const
{
    return GQUIPasswordSupport::SizeHint(*this, GQUIWindow::sizeHint());
}

void GQUIPasswordWindow::Accept()
{
    fAccepted = true;
    QDialog::accept();
}

void GQUIPasswordWindow::Reject()
{
    QDialog::reject();
}
