// GQUIPopupClickGuard: keeps the second click of a double-click that closed
// a popup (a combo box's open list, a menu) from reaching what lay beneath
// the popup. The first click chooses an entry and the popup closes at once;
// the second click would land on the window underneath, on whatever control
// lies where the entry was, and act there (tick a box, switch a radio, open
// the list again). So a mouse press that follows a click closing a popup
// within the double-click interval and distance, with the same button, is
// swallowed together with its double-click and release. A popup closes by
// the click when it goes after the click's release with no key between
// them (at once, or after its entry flashed). Only that one press is
// weighed: any other click goes through as ever, and a press whose release
// never comes is forgotten at the next press.
//
// An application event filter that the toolkit layer installs; it watches
// the mouse events of the windows (not of single widgets), so a swallowed
// press neither moves the keyboard focus nor activates anything. Main
// thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>

class QMouseEvent;

class GQUIPopupClickGuard : public QObject {
    Q_OBJECT

public:
    explicit GQUIPopupClickGuard(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the press is the second click of a double-click that closed
    // the popup.
    bool FollowsPopupClose(const QWindow& window, const QMouseEvent& press) const;
    // The popup of the release, or one of its widgets.
    bool IsPopup(const QObject& watched) const;

    // The release last seen in a popup: where, when and which button, and
    // whether the popup went since.
    QPointer<QWindow> fPopup;
    bool fClosed = false;
    QPoint fReleasePosition;
    ulong fReleaseTime = 0;
    Qt::MouseButton fReleaseButton = Qt::NoButton;
    // The buttons whose press was swallowed; their double-click and release
    // go too.
    Qt::MouseButtons fSwallowed;
};
