/*
 * Drives the plug-in's modal windows from a queue of script steps. Load parses each line with
 * ParseLine into the queue. Start sets a 20 ms poll, a watchdog timer and the process-wide hard
 * deadline, and Stop halts all three. Each poll looks at the active modal widget and hands it to
 * AnswerBox, DriveDialog or AnswerOther. These record what the window shows, take the next step of
 * the matching kind and queue the press through Later, so that it runs from the event loop. fBusy
 * keeps a window whose press is already queued from being driven again.
 */
#include "ScriptDriver.h"

#include "Transcript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Compared with the class name of the active modal widget's meta-object. Only a window of this
// class is filled in by DriveDialog; any other modal window that is not a message box is closed by
// AnswerOther.
const char cExportDialogClass[] = "GCSPUSaveAsQuillonPDFDialog";

// Marks a message box once it has been answered or recorded. The mark goes
// with the box: a later box made where an earlier one stood is a new one.
const char cSeenProperty[] = "standinHostSeen";

// Words of a line; text in double quotes is one word.
QStringList Words(const QString& line, bool& ok)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    // A quote toggles quoting and is dropped from the word; a blank outside quotes ends a word.
    // Example: dialog choose "Two words" ok gives four words, the third being Two words. A bare
    // pair of quotes gives an empty word, since the quote itself sets inWord.
    for (const QChar c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    // An odd number of quotes leaves quoted set, so ok is false; the words read so far are still
    // returned.
    ok = !quoted;
    return words;
}

// The last resort when the modal windows cannot be closed: the process
// ends, so that no run hangs.
class HardDeadline {
public:
    // Starts a thread that waits up to `seconds` for Disarm. The predicate form of wait_for
    // returns early only once fDisarmed is true, so a spurious wakeup does not end the wait. When
    // the time runs out, _exit ends the process at once, without destructors or exit handlers,
    // even while the main thread is stuck in a modal loop.
    void Arm(int seconds)
    {
        fThread = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(fMutex);
            if (!fDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return fDisarmed; })) {
                std::fprintf(stderr, "StandinHost: the watchdog could not end the modal windows; giving up\n");
                ::_exit(124);
            }
        });
    }
    // fDisarmed is set under the mutex before the notify, so the waiting thread cannot test the
    // flag and then miss the wakeup; the join then waits for the thread to end. With no thread
    // running, only the flag is set.
    void Disarm()
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fDisarmed = true;
        }
        fDone.notify_all();
        if (fThread.joinable())
            fThread.join();
    }
    // A std::thread still joinable when it is destroyed would end the program, so the destructor
    // disarms and joins.
    ~HardDeadline() { Disarm(); }

private:
    std::thread fThread;
    std::mutex fMutex;
    std::condition_variable fDone;
    bool fDisarmed = false;
};

// One deadline for the whole process, shared by every driver; Start arms it, Stop and the
// destructor disarm it.
HardDeadline sHardDeadline;

// Only widgets whose parent is `parent` itself; widgets inside child widgets of the dialog are not
// counted.
template <class Widget>
QList<Widget*> DirectChildren(QWidget* parent)
{
    return parent->findChildren<Widget*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

ScriptDriver::ScriptDriver(Transcript& transcript, bool showing)
    : fTranscript(transcript)
    , fShowing(showing)
{
}

ScriptDriver::~ScriptDriver()
{
    // Stopping here disarms the hard deadline, so a driver that goes away does not leave the
    // process to be ended later.
    Stop();
}

bool ScriptDriver::ParseLine(const QString& line, Step& step, QString& error)
{
    bool ok = true;
    const QStringList words = Words(line, ok);
    // The step is reset first, so a failed parse leaves no options from an earlier line; fLine
    // keeps the trimmed text for the transcript.
    step = Step();
    step.fLine = line.trimmed();
    if (!ok || words.isEmpty()) {
        error = "unfinished quotes";
        return false;
    }
    if (words[0] == "box") {
        step.fDialog = false;
        // A box step is exactly two words, as in box "Replace All".
        if (words.size() != 2) {
            error = "a box step names one button";
            return false;
        }
        step.fButton = words[1];
        return true;
    }
    if (words[0] != "dialog") {
        error = "a step starts with \"dialog\" or \"box\"";
        return false;
    }
    // Options are read up to, but not including, the last word, which is kept for the button. An
    // option that takes a value needs that value before the last word. In dialog hold ok the test
    // index + 1 < words.size() - 1 fails (2 < 2), so hold falls through to the error instead of
    // taking ok as its file. A repeated option replaces the earlier value.
    int index = 1;
    for (; index < words.size() - 1; ++index) {
        const QString& word = words[index];
        if (word == "choose" && index + 1 < words.size() - 1) {
            step.fChoose = words[++index];
        } else if (word == "range" && index + 1 < words.size() - 1) {
            step.fHasRange = true;
            step.fRange = words[++index];
        } else if (word == "screenshot" && index + 1 < words.size() - 1) {
            step.fScreenshot = words[++index];
        } else if (word == "hold" && index + 1 < words.size() - 1) {
            step.fHold = words[++index];
        } else if (word == "all") {
            step.fAllPages = true;
        } else if (word == "package" && index + 1 < words.size() - 1
            && (words[index + 1] == "on" || words[index + 1] == "off")) {
            step.fPackage = words[++index] == "on" ? 1 : 0;
        } else {
            error = "cannot read \"" + word + "\"";
            return false;
        }
    }
    // The line dialog alone ends here, index being 1 and the last index 0.
    if (index != words.size() - 1
        || (words.last() != "ok" && words.last() != "cancel" && words.last() != "remove")) {
        error = "a dialog step ends with ok, cancel or remove";
        return false;
    }
    step.fButton = words.last();
    return true;
}

bool ScriptDriver::Load(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = "cannot read the script " + path;
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    // number counts every line read, skipped ones too, so the number in an error is the line's
    // place in the file.
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++number;
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#'))
            continue;
        Step step;
        if (!ParseLine(line, step, error)) {
            error = path + ":" + QString::number(number) + ": " + error;
            return false;
        }
        // Steps are appended to any already queued, in file order.
        fSteps.push_back(step);
    }
    return true;
}

void ScriptDriver::Start(int seconds)
{
    // The poll finds the modal window every 20 ms, and the single-shot watchdog fires after
    // `seconds`. The hard deadline, 10 seconds later, ends the process unless Stop or the
    // destructor disarms it first.
    fPoll = new QTimer(this);
    connect(fPoll, &QTimer::timeout, this, &ScriptDriver::Poll);
    fPoll->start(20);
    fWatchdog = new QTimer(this);
    fWatchdog->setSingleShot(true);
    connect(fWatchdog, &QTimer::timeout, this, &ScriptDriver::WatchdogFired);
    fWatchdog->start(seconds * 1000);
    sHardDeadline.Arm(seconds + 10);
}

void ScriptDriver::Stop()
{
    // Either timer is null when Start was never called.
    if (fPoll)
        fPoll->stop();
    if (fWatchdog)
        fWatchdog->stop();
    sHardDeadline.Disarm();
}

void ScriptDriver::Later(std::function<void()> action)
{
    // A zero-delay timer tied to this driver: the action runs once control is back in an event
    // loop, a nested modal one included, and never if the driver is destroyed first.
    QTimer::singleShot(0, this, std::move(action));
}

void ScriptDriver::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // No modal window, or one not yet shown, waits for the next tick.
    if (!modal || !modal->isVisible())
        return;
    // Message boxes come before the showing and busy checks. They are recorded in showing mode and
    // answered even while a dialog press is pending. The seen mark keeps each box from being
    // handled again in the ticks before its queued answer runs.
    if (QMessageBox* box = qobject_cast<QMessageBox*>(modal)) {
        if (!box->property(cSeenProperty).toBool())
            AnswerBox(box);
        return;
    }
    // In showing mode a person answers the dialogs; fBusy is the window whose press is already
    // queued.
    if (fShowing || fBusy == modal)
        return;
    if (qstrcmp(modal->metaObject()->className(), cExportDialogClass) == 0) {
        // A picture needs the dialog on the screen: until its window is
        // exposed, the next poll looks again (the watchdog bounds the wait).
        const bool wantsPicture = !fSteps.empty() && fSteps.front().fDialog && !fSteps.front().fScreenshot.isEmpty();
        if (wantsPicture && !(modal->windowHandle() && modal->windowHandle()->isExposed()))
            return;
        DriveDialog(modal);
    }
    else
        AnswerOther(modal);
}

void ScriptDriver::DriveDialog(QWidget* dialog)
{
    // The record keeps what the dialog showed before the step changes it; the values after the
    // step are added later as chosen and package_sent.
    QJsonObject record {{"title", dialog->windowTitle()}};
    QComboBox* list = nullptr;
    // The Ostrelet list is the first combo box whose parent is the dialog itself.
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (combo->parentWidget() == dialog) {
            list = combo;
            break;
        }
    }
    QJsonArray shown;
    if (list) {
        for (int index = 0; index < list->count(); ++index)
            shown.append(list->itemText(index));
        record.insert("selected", list->currentText());
    }
    record.insert("listed", shown);
    QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
    QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    record.insert("ok_enabled", ok && ok->isEnabled());
    record.insert("ok_text", ok ? ok->text() : QString());
    record.insert("cancel_text", cancel ? cancel->text() : QString());
    QStringList labels;
    for (QLabel* label : DirectChildren<QLabel>(dialog)) {
        if (label->isVisible() && !label->text().isEmpty())
            labels << label->text();
    }
    record.insert("labels", QJsonArray::fromStringList(labels));
    // These loops keep the last match: the last direct check box, the last two-button group with
    // ids 0 and 1, and the last direct line edit.
    QCheckBox* package = nullptr;
    for (QCheckBox* box : DirectChildren<QCheckBox>(dialog))
        package = box;
    if (package) {
        record.insert("package_visible", package->isVisible());
        record.insert("package_checked", package->isChecked());
    }
    // The page radios: the button group of "All" (id 0) and "Range:" (id 1).
    QButtonGroup* pages = nullptr;
    for (QButtonGroup* group : dialog->findChildren<QButtonGroup*>()) {
        if (group->buttons().size() == 2 && group->button(0) && group->button(1))
            pages = group;
    }
    QLineEdit* rangeText = nullptr;
    for (QLineEdit* edit : DirectChildren<QLineEdit>(dialog))
        rangeText = edit;
    if (pages)
        record.insert("range_enabled", pages->button(1)->isEnabled());

    // With no steps left, or a box step next, the dialog is rejected and the queue is left as it
    // is; fBusy keeps the next polls off it.
    if (fSteps.empty() || !fSteps.front().fDialog) {
        record.insert("step", "(none: cancelled)");
        fTranscript.Add("dialogs", record, dialog->windowTitle() + ": no step, cancelled");
        fBusy = dialog;
        Later([dialog = QPointer<QWidget>(dialog)] {
            if (QDialog* shownDialog = qobject_cast<QDialog*>(dialog.data()))
                shownDialog->reject();
        });
        return;
    }
    // The step leaves the queue before it is tried, so a step that cannot be done is used up, not
    // retried on the next dialog.
    const Step step = fSteps.front();
    fSteps.pop_front();
    record.insert("step", step.fLine);
    QString problem;
    // Each check below that cannot be done sets problem, a later one replacing an earlier one.
    // Choices already made stay on the dialog, which is then cancelled.
    if (!step.fChoose.isEmpty()) {
        const int index = list ? list->findText(step.fChoose) : -1;
        if (index < 0)
            problem = "no Ostrelet shown as \"" + step.fChoose + "\"";
        else
            list->setCurrentIndex(index);
    }
    if (step.fAllPages && pages)
        pages->button(0)->click();
    if (step.fHasRange) {
        // A range needs the group, the line edit and an enabled Range radio; the radio is clicked
        // before the text is typed.
        if (!pages || !rangeText || !pages->button(1)->isEnabled()) {
            problem = "no page range to type into";
        } else {
            pages->button(1)->click();
            rangeText->setText(step.fRange);
        }
    }
    if (step.fPackage >= 0) {
        if (!package)
            problem = "no package box";
        else
            package->setChecked(step.fPackage == 1);
    }
    if (package)
        record.insert("package_sent", package->isChecked());
    if (list)
        record.insert("chosen", list->currentText());
    if (!problem.isEmpty()) {
        // A step that cannot be done cancels, so the run does not act on a
        // choice it did not make.
        record.insert("problem", problem);
        fTranscript.Add("dialogs", record, step.fLine + ": " + problem + ", cancelled");
        fBusy = dialog;
        Later([cancel = QPointer<QPushButton>(cancel)] {
            if (cancel)
                cancel->click();
        });
        return;
    }
    // The picture comes before the hold, so it shows the dialog filled in.
    if (!step.fScreenshot.isEmpty())
        SaveScreenshot(dialog, step.fScreenshot, record);
    // fBusy is set before Hold, whose nested event loop keeps polling; without it, the same dialog
    // would be driven again while it is held.
    fBusy = dialog;
    // When the dialog goes during the hold, no button is pressed and the record carries the
    // problem.
    if (!step.fHold.isEmpty() && !Hold(dialog, step.fHold)) {
        record.insert("problem", "the dialog went while it was held");
        fTranscript.Add("dialogs", record, step.fLine + ": the dialog went while it was held");
        return;
    }
    // Alt is pressed synchronously, so the OK text shown while it is down can be recorded at once.
    if (step.fButton == "remove") {
        QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(dialog, &altDown);
        record.insert("ok_text_while_alt", ok ? ok->text() : QString());
        // The click and the release come from the event loop in this order,
        // with Alt still down for the click.
        Later([ok = QPointer<QPushButton>(ok)] {
            if (ok)
                ok->click();
        });
        Later([dialog = QPointer<QWidget>(dialog)] {
            if (dialog) {
                QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
                QCoreApplication::sendEvent(dialog, &altUp);
            }
        });
    } else {
        // Any button word other than ok here means cancel; remove was handled above.
        QPushButton* pressed = step.fButton == "ok" ? ok : cancel;
        Later([pressed = QPointer<QPushButton>(pressed)] {
            if (pressed)
                pressed->click();
        });
    }
    fTranscript.Add("dialogs", record, step.fLine);
    // Once the press has been handled (and the dialog may still be open
    // after a removal), the dialog takes the next step.
    Later([this] { fBusy = nullptr; });
}

namespace {

// How a box presents itself: an error is "critical", a question the user may
// stop at is a "warning".
QString IconName(QMessageBox::Icon icon)
{
    // Icons other than these four, such as NoIcon, give none.
    switch (icon) {
    case QMessageBox::Critical:
        return "critical";
    case QMessageBox::Warning:
        return "warning";
    case QMessageBox::Information:
        return "information";
    case QMessageBox::Question:
        return "question";
    default:
        return "none";
    }
}

} // namespace

void ScriptDriver::AnswerBox(QWidget* widget)
{
    QMessageBox* box = static_cast<QMessageBox*>(widget);
    // The box is marked before anything else, so polls that come before the queued answer skip it.
    box->setProperty(cSeenProperty, true);
    QJsonArray buttons;
    for (QAbstractButton* button : box->buttons())
        buttons.append(button->text());
    QJsonObject record {{"title", box->windowTitle()}, {"text", box->text()},
        {"informative", box->informativeText()}, {"buttons", buttons}, {"icon", IconName(box->icon())}};
    // In showing mode the box is recorded without a step or an answer, and is left to the person.
    if (fShowing) {
        fTranscript.Add("boxes", record, box->windowTitle() + ": " + box->text());
        return;
    }
    QAbstractButton* answer = nullptr;
    QString step = "(none: default button)";
    // Only a box step at the front is used; a dialog step waits for its dialog. The step is
    // consumed even when no button matches it, and the box then falls back to its own buttons.
    if (!fSteps.empty() && !fSteps.front().fDialog) {
        step = fSteps.front().fLine;
        const QString wanted = fSteps.front().fButton;
        fSteps.pop_front();
        // ok and cancel name the standard buttons. Otherwise, or when the box lacks that standard
        // button, the first button whose text without '&' equals the word is taken: box Replace
        // matches a button shown as &Replace.
        if (wanted == "ok")
            answer = box->button(QMessageBox::Ok);
        else if (wanted == "cancel")
            answer = box->button(QMessageBox::Cancel);
        for (QAbstractButton* button : box->buttons()) {
            if (!answer && button->text().remove('&') == wanted)
                answer = button;
        }
    }
    // Fallback order: default button, then escape button, then first button; a box with none of
    // these is rejected.
    if (!answer)
        answer = box->defaultButton();
    if (!answer)
        answer = box->escapeButton();
    if (!answer && !box->buttons().isEmpty())
        answer = box->buttons().first();
    record.insert("step", step);
    record.insert("answer", answer ? answer->text() : QString("(closed)"));
    fTranscript.Add("boxes", record, box->windowTitle() + ": " + box->text());
    // Both pointers are guarded, since the box may be gone by the time the event loop runs this.
    Later([box = QPointer<QMessageBox>(box), answer = QPointer<QAbstractButton>(answer)] {
        if (answer)
            answer->click();
        else if (box)
            box->reject();
    });
}

void ScriptDriver::SaveScreenshot(QWidget* dialog, const QString& path, QJsonObject& record)
{
    // The dialog is painted now, with the choices just made; the picture is
    // taken after that on the same connection to the display.
    dialog->repaint();
    // The screen of the dialog's window, or the primary screen when the dialog has no window
    // handle yet.
    QScreen* screen = dialog->windowHandle() ? dialog->windowHandle()->screen() : QGuiApplication::primaryScreen();
    // Window id 0 grabs the whole screen. Without a screen, or when the grab fails, the pixmap is
    // null: nothing is saved, and width and height are recorded as 0.
    const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
    const bool saved = !picture.isNull() && picture.save(path, "PNG");
    record.insert("screenshot", QJsonObject {{"file", path}, {"saved", saved}, {"width", picture.width()},
                                    {"height", picture.height()}, {"platform", QGuiApplication::platformName()}});
    fTranscript.Event("screenshot " + path + (saved ? " saved" : " not saved"));
}

bool ScriptDriver::Hold(QWidget* dialog, const QString& file)
{
    // HOLDING is flushed at once, so a test reading the pipe sees it while the dialog is held.
    std::printf("HOLDING\n");
    std::fflush(stdout);
    fTranscript.Event("holding the dialog until " + file + " exists");
    const QPointer<QWidget> shown(dialog);
    // The nested loop keeps events, polls and the watchdog running while this call waits.
    QEventLoop loop;
    QTimer look;
    // Every 5 ms the loop ends when the watchdog has fired, the dialog is destroyed or hidden, or
    // the file exists.
    connect(&look, &QTimer::timeout, &loop, [&] {
        if (fTimedOut || !shown || !shown->isVisible() || QFileInfo::exists(file))
            loop.quit();
    });
    look.start(5);
    loop.exec();
    // True only when the file ended the wait: the watchdog has not fired and the dialog is still
    // shown.
    return !fTimedOut && shown && shown->isVisible();
}

void ScriptDriver::AnswerOther(QWidget* window)
{
    // fBusy keeps the next polls off the window until its close has run.
    fBusy = window;
    fTranscript.Add("other_windows",
        QJsonObject {{"class", window->metaObject()->className()}, {"title", window->windowTitle()}},
        QString(window->metaObject()->className()) + " closed");
    Later([window = QPointer<QWidget>(window)] {
        // A QDialog is rejected, so a running exec returns; other windows are closed.
        if (QDialog* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else if (window)
            window->close();
    });
    Later([this] { fBusy = nullptr; });
}

void ScriptDriver::WatchdogFired()
{
    // fTimedOut also ends any Hold loop at its next check.
    fTimedOut = true;
    fTranscript.Event("watchdog: the run took too long; closing every modal window");
    fTranscript.Set("watchdog", true);
    // The transcript is written before anything is closed, so it holds the watchdog mark even if
    // the hard deadline then ends the process.
    fTranscript.Write();
    fShowing = true; // stop acting on the windows
    // Each pass rejects or closes the active modal widget and lets events run. When the same
    // widget is still the active modal one afterwards, the pass stops instead of spinning.
    auto closeAll = [] {
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (QDialog* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            QCoreApplication::processEvents();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
    };
    closeAll();
    // The closing is repeated every 200 ms for windows that did not go or that open later.
    QTimer* again = new QTimer(this);
    connect(again, &QTimer::timeout, this, closeAll);
    again->start(200);
}
