#include "GQUIMessageBox.h"

#include "GQUILayer.h"
#include "GQUISupport.h"

#include <QAbstractButton>

QMessageBox::StandardButton GQUIMessageBox::Run(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    box.setAttribute(Qt::WA_QuitOnClose, false);

    void* windowId = reinterpret_cast<void*>(static_cast<quintptr>(box.winId()));
    GQUILayer::HandleStartModalLoop(windowId);
    try {
        GQUISupport::MoveToMiddleOfScreen(box);
        box.exec();
    } catch (...) {
        try {
            GQUILayer::HandleStopModalLoop(windowId);
        } catch (...) {
        }
        throw;
    }
    GQUILayer::HandleStopModalLoop(windowId);

    QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
}
