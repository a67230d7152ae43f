// GQUIMessageBox: runs a message box the way every toolkit message window
// runs: its texts plain (a file or document name that looks like markup is
// shown as typed), closing it never ends the application, centred on the
// screen under the mouse cursor, and its modal loop framed by the host's
// start- and stop-modal hooks. Main thread only.
#pragma once

#include <QMessageBox>

class GQUIMessageBox {
public:
    GQUIMessageBox() = delete;

    // The standard button the box was closed with; NoButton when it was
    // closed another way.
    static QMessageBox::StandardButton Run(QMessageBox& box);
};
