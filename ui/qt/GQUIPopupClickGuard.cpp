#include "GQUIPopupClickGuard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

GQUIPopupClickGuard::GQUIPopupClickGuard(QObject* parent)
    : QObject(parent)
{
}

bool GQUIPopupClickGuard::FollowsPopupClose(const QWindow& window, const QMouseEvent& press) const
{
    if (fPopup.isNull() || !fClosed || window.type() == Qt::Popup)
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

bool GQUIPopupClickGuard::IsPopup(const QObject& watched) const
{
    if (fPopup.isNull())
        return false;
    if (&watched == fPopup.data())
        return true;
    return watched.isWidgetType() && static_cast<const QWidget&>(watched).windowHandle() == fPopup.data();
}

bool GQUIPopupClickGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
        // Closed by the click, unless a key came between them.
        if (IsPopup(*watched))
            fClosed = true;
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (!fClosed)
            fPopup.clear();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    // Windows only: a widget's mouse events come from its window's, after
    // the focus was given.
    if (!watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Only the first press after a popup's release is weighed.
        const bool swallow = FollowsPopupClose(*window, *mouse);
        fPopup.clear();
        fSwallowed.setFlag(button, swallow);
        return swallow;
    }
    case QEvent::MouseButtonDblClick:
        return fSwallowed.testFlag(button);
    default:
        if (fSwallowed.testFlag(button)) {
            fSwallowed.setFlag(button, false);
            return true;
        }
        if (window->type() == Qt::Popup && window->isVisible()) {
            fPopup = window;
            fClosed = false;
            fReleasePosition = mouse->globalPos();
            fReleaseTime = mouse->timestamp();
            fReleaseButton = button;
        } else {
            fPopup.clear();
        }
        return false;
    }
}
