#include "GQUIPopupClickGuard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

GQUIPopupClickGuard::GQUIPopupClickGuard(QObject* parent)
    : QObject(parent)
{
}

bool GQUIPopupClickGuard::FollowsPopupClose(const QWindow& window, const QMouseEvent& press) const
{
    // Still open: the release did not close it, and clicks in it are its own.
    if (fPopup.isNull() || fPopup->isVisible() || window.type() == Qt::Popup)
        return false;
    if (press.button() != fReleaseButton)
        return false;
    const QStyleHints* hints = QGuiApplication::styleHints();
    // Event times are the window system's milliseconds; a time before the
    // release (a clock that went back) reads as a long wait.
    const ulong waited = press.timestamp() - fReleaseTime;
    if (waited > static_cast<ulong>(qMax(hints->mouseDoubleClickInterval(), 0)))
        return false;
    return (press.globalPos() - fReleasePosition).manhattanLength() <= hints->mouseDoubleClickDistance();
}

bool GQUIPopupClickGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseButtonRelease)
        return false;
    // Windows only: a widget's mouse events come from its window's, after
    // the focus was given.
    if (!watched->isWindowType())
        return false;
    const auto* window = static_cast<const QWindow*>(watched);
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();

    switch (type) {
    case QEvent::MouseButtonPress: {
        // Only the first press after a popup's release is weighed.
        const bool swallow = FollowsPopupClose(*window, *mouse);
        fPopup.clear();
        fSwallowed.setFlag(button, swallow);
        return swallow;
    }
    case QEvent::MouseButtonDblClick:
        return fSwallowed.testFlag(button);
    case QEvent::MouseButtonRelease:
        if (fSwallowed.testFlag(button)) {
            fSwallowed.setFlag(button, false);
            return true;
        }
        if (window->type() == Qt::Popup) {
            fPopup = const_cast<QWindow*>(window);
            fReleasePosition = mouse->globalPos();
            fReleaseTime = mouse->timestamp();
            fReleaseButton = button;
        } else {
            fPopup.clear();
        }
        return false;
    default:
        return false;
    }
}
