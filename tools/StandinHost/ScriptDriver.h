// Drives the plug-in's modal windows without a person, from a small script,
// and records what they showed.
//
// A script holds one step per line (blank lines and lines starting with '#'
// are skipped); each step is used once, in order, on the next modal window
// of its kind:
//
//   dialog [choose <shown name>] [range <text> | all] [package on|off] [screenshot <file>] [hold <file>] ok|cancel|remove
//   box ok|cancel|<button text>
//
// "choose" picks an Ostrelet in the export dialog by the name it shows,
// "range" checks "Range:" and types the text, "package" sets the package
// box, "screenshot" saves a picture of the whole screen as PNG once the
// dialog is on it and filled in (on a real display; the step waits until
// the dialog's window is exposed), "hold" keeps the dialog open, filled in,
// after writing the line "HOLDING" to standard output, until the file
// exists (so that a test can line up what several hosts do while the
// plug-in has its Ostrelet's job options out; the watchdog bounds the
// wait), and the last word presses OK, Cancel, or OK with the Alt key held
// (which removes the chosen Ostrelet; the dialog stays open for the next
// step). Names with blanks are written in double quotes. A message box with
// no step of its own is recorded and answered with its default button; a
// dialog with no step left is cancelled.
//
// A watchdog closes every modal window when the run takes too long, and ends
// the process when even that does not help. In showing mode nothing is
// pressed: a person answers the windows, and the boxes are only recorded.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>

class QTimer;
class Transcript;

class ScriptDriver : public QObject {
    Q_OBJECT
public:
    struct Step {
        bool fDialog = true;
        QString fChoose;
        bool fHasRange = false;
        bool fAllPages = false;
        QString fRange;
        int fPackage = -1; // -1: leave as it is
        QString fButton;   // ok, cancel, remove; for boxes the button
        QString fScreenshot;
        QString fHold;
        QString fLine;
    };

    ScriptDriver(Transcript& transcript, bool showing);
    ~ScriptDriver() override;

    // Reads the script; false with an error text on a line it cannot read.
    bool Load(const QString& path, QString& error);
    static bool ParseLine(const QString& line, Step& step, QString& error);

    // Starts watching for modal windows; after `seconds` the watchdog acts.
    void Start(int seconds);
    void Stop();

    bool TimedOut() const { return fTimedOut; }
    int UnusedSteps() const { return static_cast<int>(fSteps.size()); }
    // The line of the first step left unused; empty when none is.
    QString FirstUnusedStep() const { return fSteps.empty() ? QString() : fSteps.front().fLine; }

private:
    void Poll();
    void DriveDialog(QWidget* dialog);
    void AnswerBox(QWidget* box);
    void AnswerOther(QWidget* window);
    void SaveScreenshot(QWidget* dialog, const QString& path, QJsonObject& record);
    // Waits, the events going on, until the file exists; false when the
    // dialog went first (the watchdog).
    bool Hold(QWidget* dialog, const QString& file);
    void WatchdogFired();
    // Runs `action` from the event loop, so that modal windows it opens are
    // driven too.
    void Later(std::function<void()> action);

    Transcript& fTranscript;
    bool fShowing;
    std::deque<Step> fSteps;
    QTimer* fPoll = nullptr;
    QTimer* fWatchdog = nullptr;
    QPointer<QWidget> fBusy;
    bool fTimedOut = false;
};
