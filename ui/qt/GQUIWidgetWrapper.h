// GQUIWidgetWrapper: the hidden, parentless widget that parents toolkit
// windows when the host shows no Qt window of its own. It watches its
// children and goes away (later, from the event loop) once it was closed or
// a child that deletes itself on close is destroyed.
#pragma once

#include <QWidget>

class GQUIWidgetWrapper : public QWidget {
public:
    GQUIWidgetWrapper();

    bool IsClosed() const { return fClosed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool fClosed = false;
};
