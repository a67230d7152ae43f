/*
 * Run arms a 5 ms polling timer, a single-shot Qt watchdog and a thread-based hang watchdog, then
 * makes the blocking call; Disarm tears them down and reports unused actions. Each poll hands the
 * front action to a newly active, visible modal window through a zero-delay timer. When the Qt
 * watchdog fires it drops the queue and closes the modal windows.
 */
#include "ModalDriver.h"

#include "HangWatchdog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QTest>
#include <QTimer>

#include <string>

namespace qttest {

ModalDriver::ModalDriver(int watchdogMs)
    : fWatchdogMs(watchdogMs)
{
}

ModalDriver::~ModalDriver() = default;

ModalDriver& ModalDriver::Then(Action action)
{
    fActions.push_back(std::move(action));
    return *this;
}

void ModalDriver::Arm()
{
    fTimedOut = false;
    fCurrent.clear();
    fPoll.reset(new QTimer);
    fPoll->setInterval(5);
    QObject::connect(fPoll.get(), &QTimer::timeout, [this] { Poll(); });
    fPoll->start();
    fWatchdog.reset(new QTimer);
    fWatchdog->setSingleShot(true);
    QObject::connect(fWatchdog.get(), &QTimer::timeout, [this] { WatchdogFired(); });
    fWatchdog->start(fWatchdogMs);
    // The limit is twice the Qt limit plus 5 s, e.g. 25000 ms for the default 10000, so the Qt
    // watchdog acts first; this one catches a call stuck where no event loop runs.
    fHangWatchdog.reset(new HangWatchdog("a modal window that the watchdog could not close", 2 * fWatchdogMs + 5000));
}

void ModalDriver::Disarm()
{
    fHangWatchdog.reset();
    fWatchdog.reset();
    fPoll.reset();
    if (!fActions.empty()) {
        ADD_FAILURE() << fActions.size() << " modal-window action(s) never ran: the window did not open";
        fActions.clear();
    }
}

void ModalDriver::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Forgets the window once it stops being the active modal one, so each window gets one action
    // however many polls see it. When an action's nested window closes and the first becomes
    // active again, that window gets the next action.
    if (modal == nullptr || modal != fCurrent.data())
        fCurrent.clear();
    if (modal == nullptr || !fCurrent.isNull() || fActions.empty() || !modal->isVisible())
        return;
    fCurrent = modal;
    fSeen.push_back(modal);
    Action action = std::move(fActions.front());
    fActions.pop_front();
    // From a fresh event-loop pass, so that a window the action opens gets
    // the polling too.
    QPointer<QWidget> guard(modal);
    // The guard skips the action when the window was destroyed before the deferred call ran.
    QTimer::singleShot(0, [guard, action] {
        if (!guard.isNull())
            action(guard.data());
    });
}

void ModalDriver::WatchdogFired()
{
    fTimedOut = true;
    ADD_FAILURE() << "a modal window was still open after " << fWatchdogMs << " ms; the watchdog closed it";
    fActions.clear();
    CloseAllModalWindows();
}

void ModalDriver::CloseAllModalWindows()
{
    QList<QWidget*> closed;
    // The closed list ends the loop when a window stays active after being closed, instead of
    // spinning on it.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (closed.contains(modal))
            break;
        closed.append(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

ModalDriver::Action ModalDriver::Accept()
{
    return [](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "the modal window is not a dialog";
        dialog->accept();
    };
}

ModalDriver::Action ModalDriver::Reject()
{
    return [](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "the modal window is not a dialog";
        dialog->reject();
    };
}

ModalDriver::Action ModalDriver::PressKey(Qt::Key key)
{
    return [key](QWidget* modal) {
        QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
        QTest::keyClick(target, key);
    };
}

ModalDriver::Action ModalDriver::ClickButton(const QString& text)
{
    return [text](QWidget* modal) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in the modal window";
    };
}

} // namespace qttest
