/*
 * Builds a fixed-size modal message window: an icon and wrapping text in one row, an optional
 * check box, then the buttons. Accept and reject first record the answer, then hand the state it
 * calls for to DoSetPreference, and only then close the window, so the subclass's store already
 * holds it when exec returns.
 */
#include "GQUIPrefAlertDialogBase.h"

#include "GQStringSupport.h"
#include "GString.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

GQUIPrefAlertDialogBase::GQUIPrefAlertDialogBase(
    const GString& title, const GString& text, const GString& okText, const GString& cancelText,
    const GString& checkText, bool withCancel, bool rememberAccept, bool rememberReject)
    : GQUIWindow(title, true)
    , fRememberAccept(rememberAccept)
    , fRememberReject(rememberReject)
{
    // The message may name a file or a document: shown as typed.
    auto* textLabel = new QLabel(this);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setText(GQStringSupport::ToQString(text));
    textLabel->setWordWrap(true);
    auto* iconLabel = new QLabel(this);
    // A Cancel button makes it a question, shown with the warning icon; a lone OK gets the
    // information icon.
    const QStyle::StandardPixmap icon = withCancel ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    iconLabel->setPixmap(style()->standardIcon(icon).pixmap(40, 40));

    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok;
    if (withCancel)
        buttons |= QDialogButtonBox::Cancel;
    fButtonBox = new QDialogButtonBox(buttons, this);
    connect(fButtonBox, &QDialogButtonBox::accepted, this, &GQUIPrefAlertDialogBase::accept);
    if (!okText.IsEmpty())
        fButtonBox->button(QDialogButtonBox::Ok)->setText(GQStringSupport::ToQString(okText));
    if (withCancel) {
        if (!cancelText.IsEmpty())
            fButtonBox->button(QDialogButtonBox::Cancel)->setText(GQStringSupport::ToQString(cancelText));
        // Without Cancel the button box's rejected signal stays unconnected.
        connect(fButtonBox, &QDialogButtonBox::rejected, this, &GQUIPrefAlertDialogBase::reject);
    }

    if (!checkText.IsEmpty())
        fCheckBox = new QCheckBox(GQStringSupport::ToQString(checkText), this);

    auto* row = new QHBoxLayout;
    row->addWidget(iconLabel);
    row->addWidget(textLabel, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    if (fCheckBox != nullptr)
        column->addWidget(fCheckBox);
    column->addWidget(fButtonBox);

    setSizeGripEnabled(false);
    // Fixed to the size the layout proposes once every widget is in it.
    setFixedSize(sizeHint());
}

GQUIPrefAlertDialogBase::~GQUIPrefAlertDialogBase() = default;

GTriState GQUIPrefAlertDialogBase::StateToRemember() const
{
    // An absent or unchecked box gives "ask", and accept and reject write that back too; a checked
    // box with answer 1 but rememberAccept off also gives "ask".
    if (fCheckBox == nullptr || !fCheckBox->isChecked())
        return cTriStateAsk;
    if (fRememberAccept && fAnswer == 1)
        return cTriStateAlwaysYes;
    if (fRememberReject && fAnswer == 0)
        return cTriStateAlwaysNo;
    return cTriStateAsk;
}

void GQUIPrefAlertDialogBase::RememberAnswerIfChecked()
{
    DoSetPreference(StateToRemember());
}

void GQUIPrefAlertDialogBase::accept()
{
    // The answer is set before StateToRemember reads it.
    fAnswer = 1;
    DoSetPreference(StateToRemember());
    QDialog::accept();
}

void GQUIPrefAlertDialogBase::reject()
{
    fAnswer = 0;
    DoSetPreference(StateToRemember());
    QDialog::reject();
}
