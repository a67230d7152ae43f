// Drives modal windows in widget tests. Before a blocking call (a dialog's
// exec(), a message box), queue one action per modal window the call will
// open; each runs once, in order, on the next modal window that becomes the
// active one, from the event loop of that window:
//
//     qttest::ModalDriver driver;
//     driver.Then(qttest::ModalDriver::Accept());
//     const int result = driver.Run([&] { return dialog.exec(); });
//
// A watchdog fails the test and closes every modal window when the call has
// not returned in time (default 10 s), and a second one aborts the program
// when even that does not end it, so a dialog that never closes cannot hang
// the run. Actions left unused when the call returns fail the test too.
#pragma once

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QTimer;

namespace qttest {

class HangWatchdog;

class ModalDriver {
public:
    using Action = std::function<void(QWidget* modal)>;

    explicit ModalDriver(int watchdogMs = 10000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    ModalDriver& Then(Action action);

    template <class Call>
    auto Run(Call call) -> decltype(call())
    {
        Arm();
        struct Disarmer {
            ModalDriver* fDriver;
            ~Disarmer() { fDriver->Disarm(); }
        } disarmer {this};
        return call();
    }

    // The watchdog had to close the windows.
    bool TimedOut() const { return fTimedOut; }
    // The modal windows the actions ran on, in order (null once destroyed).
    const std::deque<QPointer<QWidget>>& Seen() const { return fSeen; }

    // Common actions.
    static Action Accept();                 // QDialog::accept
    static Action Reject();                 // QDialog::reject
    static Action PressKey(Qt::Key key);    // a key press to the window's focus
    static Action ClickButton(const QString& text); // the push button with that text

    // Closes every modal window (QDialog::reject, else close).
    static void CloseAllModalWindows();

private:
    void Arm();
    void Disarm();
    void Poll();
    void WatchdogFired();

    int fWatchdogMs;
    std::deque<Action> fActions;
    std::deque<QPointer<QWidget>> fSeen;
    QPointer<QWidget> fCurrent;
    std::unique_ptr<QTimer> fPoll;
    std::unique_ptr<QTimer> fWatchdog;
    std::unique_ptr<HangWatchdog> fHangWatchdog;
    bool fTimedOut = false;
};

} // namespace qttest
