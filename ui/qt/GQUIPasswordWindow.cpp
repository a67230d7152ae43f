#include "GQUIPasswordWindow.h"

#include "GASCIIEncoding.h"
#include "GBuffer.h"
#include "GQStringSupport.h"
#include "GQUIPasswordSupport.h"
#include "GString.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// The conversion status of an exact conversion.
const int cExactConversion = 1;

} // namespace

GQUIPasswordWindow::GQUIPasswordWindow(const GString& title, const GString& text)
    : GQUIWindow(title, true)
{
    fPassword = GQUIPasswordSupport::Build(this, text, nullptr, SLOT(Accept()), SLOT(Reject()));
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
    GString typed;
    bool confirmed = ShowDialog(title, text, typed);
    if (confirmed) {
        // A changed password would be a different one, and two typed
        // passwords could give the same bytes: only an exact one is handed on.
        if (typed.GetBuffer(password, GASCIIEncoding::GetInstance()) != cExactConversion)
            confirmed = false;
    }
    if (!confirmed)
        GQUIPasswordSupport::Clear(password);
    GQUIPasswordSupport::Clear(typed);
    return confirmed;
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
