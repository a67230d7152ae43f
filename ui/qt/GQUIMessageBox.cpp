/*
 * Runs a message box with plain text, no quit on close and centred, framing exec with the host's
 * modal hooks, and answers the clicked standard button.
 */
#include "GQUIMessageBox.h"

#include "GQUIModalLoopGuard.h"
#include "GQUISupport.h"

#include <QAbstractButton>

QMessageBox::StandardButton GQUIMessageBox::Run(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    box.setAttribute(Qt::WA_QuitOnClose, false);

    {
        GQUIModalLoopGuard loop(reinterpret_cast<void*>(static_cast<quintptr>(box.winId())));
        GQUISupport::MoveToMiddleOfScreen(box);
        box.exec();
    }

    QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
}
