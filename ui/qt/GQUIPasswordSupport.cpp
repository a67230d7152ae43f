/*
 * Builds and finishes the toolkit's password dialogs and clears typed secrets. Build lays out an
 * information icon beside the plain-text explanation, one masked field or two when a confirm slot
 * is given, and OK and Cancel buttons wired to the caller's accept and reject calls. Finish, used
 * once Build has filled the dialog, fixes the dialog to its size hint and focuses the password
 * field. SizeHint widens a proposed size so the window title fits. The Clear overloads overwrite
 * text or bytes with zeros before emptying them.
 */
#include "GQUIPasswordSupport.h"

#include "GBuffer.h"
#include "GQStringSupport.h"
#include "GString.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// String-pool ids of the two field labels, read through GQStringSupport::StringIDToQString.
const int cPasswordLabelID = 2440;
const int cConfirmLabelID = 2441;

// Password echo mode shows mask characters instead of the typed text.
QLineEdit* NewMaskedField(QDialog* dialog)
{
    auto* field = new QLineEdit(dialog);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

QLineEdit* GQUIPasswordSupport::Build(QDialog* dialog, const GString& text, QLineEdit** confirm,
    std::function<void()> accept, std::function<void()> reject)
{
    // Every widget gets the dialog as parent, and the dialog deletes it with itself.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, std::move(accept));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, std::move(reject));

    // The explanation may name a file or a document: shown as typed.
    auto* textLabel = new QLabel(dialog);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setText(GQStringSupport::ToQString(text));
    textLabel->setWordWrap(true);
    auto* iconLabel = new QLabel(dialog);
    iconLabel->setPixmap(
        dialog->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(40, 40, QIcon::Normal, QIcon::Off));

    auto* row = new QHBoxLayout;
    row->addWidget(iconLabel);
    row->addWidget(textLabel, 1);

    auto* grid = new QGridLayout;
    QLineEdit* password = NewMaskedField(dialog);
    grid->addWidget(new QLabel(GQStringSupport::StringIDToQString(cPasswordLabelID), dialog), 0, 0);
    grid->addWidget(password, 0, 1);
    // Null confirm gives a single field and one grid row. Otherwise the second field is handed
    // back through the pointer.
    if (confirm != nullptr) {
        *confirm = NewMaskedField(dialog);
        grid->addWidget(new QLabel(GQStringSupport::StringIDToQString(cConfirmLabelID), dialog), 1, 0);
        grid->addWidget(*confirm, 1, 1);
    }
    grid->setColumnStretch(1, 1);

    // Passing the dialog makes this column the dialog's top layout, holding the explanation row,
    // the fields and the buttons.
    auto* column = new QVBoxLayout(dialog);
    column->addLayout(row);
    column->addLayout(grid);
    column->addWidget(buttons);
    return password;
}

void GQUIPasswordSupport::Finish(QDialog* dialog, QLineEdit* password)
{
    dialog->setSizeGripEnabled(false);
    // The hint comes from the layout Build installed. Fixing the size to it keeps the user from
    // resizing the dialog.
    dialog->setFixedSize(dialog->sizeHint());
    password->setFocus(Qt::OtherFocusReason);
}

QSize GQUIPasswordSupport::SizeHint(const QDialog& dialog, const QSize& proposed)
{
    // E.g. a title 200 pixels wide needs 280, so a proposed 250x120 becomes 280x120, while a
    // proposed 300 wide is kept.
    const int titleWidth = QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle()) + 80;
    return QSize(std::max(titleWidth, proposed.width()), proposed.height());
}

void GQUIPasswordSupport::Clear(QLineEdit* field)
{
    if (field == nullptr)
        return;
    QString typed = field->text();
    field->setText(QString());
    // Once the field let go, this copy is the text's only holder and can be
    // overwritten in place.
    if (!typed.isEmpty())
        std::fill(typed.data(), typed.data() + typed.size(), QChar(0));
}

void GQUIPasswordSupport::Clear(GString& text)
{
    // Counted in encoded bytes, so the block of zeros is exactly as long as the stored text.
    const int length = text.GetEncodedBuffer().GetLength();
    if (length > 0) {
        // Setting bytes of the same length reuses the string's block.
        GBuffer zeros;
        zeros.SetLength(length);
        std::memset(zeros.GetWritePtr(), 0, static_cast<size_t>(length));
        text.Set(zeros, text.GetEncoding(), true);
    }
    // Emptied only after the zeros have overwritten the text in place.
    text.Clear();
}

void GQUIPasswordSupport::Clear(GBuffer& bytes)
{
    // A buffer that does not own its bytes is only emptied, never overwritten.
    if (bytes.GetLength() > 0 && bytes.IsOwned())
        std::memset(bytes.GetWritePtr(), 0, static_cast<size_t>(bytes.GetLength()));
    bytes.SetLength(0);
}
