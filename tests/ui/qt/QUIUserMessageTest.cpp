// The toolkit's user-message service, answered like a user would: which box
// each request shows (icon, buttons, default), the inverted answers the
// service gives (true when the user held back, but true for a confirmed
// save or password), texts shown as typed, the host's hooks around every
// box, the remembered answer of a preference message across two calls, the
// layer installing the service, and Qt's own button texts following the
// interface language the toolkit is given.
#include "GQUIUserMessage.h"

#include "GBuffer.h"
#include "GFileType.h"
#include "GMemoryOutStream.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GString.h"
#include "GTrace.h"
#include "GUserMessage.h"

#include "HostHookRecorder.h"
#include "ModalDriver.h"
#include "QtTestSupport.h"
#include "Sandbox.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using qttest::HostHookRecorder;
using qttest::ModalDriver;
using qttest::Q;
using Hook = HostHookRecorder::Hook;

// Each test gets its own GQUIUserMessage in fService, built with the fixture; the message boxes it
// shows are answered through a ModalDriver rather than by a person.
class UserMessageTest : public qttest::ToolkitTest {
protected:
    void TearDown() override
    {
        // A test may make another service current, as the RecordingMessages one below. Unless a
        // default instance exists, such a service is replaced by null here, before the base
        // teardown, so it does not stay current for the next test; a GQUIUserMessage that is
        // current is left alone.
        if (!GUserMessage::HasDefaultInstance() && dynamic_cast<const GQUIUserMessage*>(GUserMessage::GetInstance()) == nullptr)
            GUserMessage::SetInstance(nullptr);
        qttest::ToolkitTest::TearDown();
    }

    GQUIUserMessage fService;
};

// Builds a driver action that checks the open modal is a QMessageBox offering the given standard
// button, then clicks it. A failed ASSERT only returns from the lambda, so the box is then left
// unanswered.
ModalDriver::Action ClickStandard(QMessageBox::StandardButton which)
{
    // The button is captured by value, so the action can outlive the call that made it.
    return [which](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "not a message box";
        ASSERT_NE(box->button(which), nullptr) << "the box has no such button";
        box->button(which)->click();
    };
}

// What a message box looked like while it was open.
struct BoxSeen {
    // The defaults stand for "nothing seen": a box that was never observed fails the icon, button
    // and default checks against each case.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Starts true so the quitOnClose check at the end of each case fails unless a box was really
    // observed with the attribute cleared.
    bool quitOnClose = true;
    Qt::TextFormat format = Qt::AutoText;
    // The box's id as the hook recorder reports it, used to count the start and stop hooks that
    // belong to this very window.
    void* window = nullptr;
};

// Wraps another action: it first copies what the box shows into seen, then lets then answer it.
// seen is captured by reference and must outlive the run.
ModalDriver::Action Observe(BoxSeen& seen, ModalDriver::Action then)
{
    return [&seen, then](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "not a message box";
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // A box with no default button is recorded as NoButton instead of passing null to
        // standardButton.
        seen.defaultButton = box->defaultButton() != nullptr ? box->standardButton(box->defaultButton())
                                                              : QMessageBox::NoButton;
        seen.quitOnClose = box->testAttribute(Qt::WA_QuitOnClose);
        seen.format = box->textFormat();
        seen.window = HostHookRecorder::IdOf(box);
        then(modal);
    };
}

TEST_F(UserMessageTest, TheLayerInstallsTheService)
{
    EXPECT_NE(dynamic_cast<const GQUIUserMessage*>(GUserMessage::GetInstance()), nullptr);
    // The toolkit's own accessor and the generic one must return the same object.
    EXPECT_EQ(GQUIUserMessage::GetInstance(), GUserMessage::GetInstance());
}

TEST_F(UserMessageTest, PlainBoxesShowTheirButtonsAndAnswerTrueWhenNotConfirmed)
{
    using Call = std::function<bool(const GQUIUserMessage&)>;
    const GString title("Title");
    const GString text("Text");
    // Info and error boxes give no answer, so their calls return false and every case for them
    // expects false.
    const Call info = [&](const GQUIUserMessage& s) { s.ShowInfoMessage(title, text); return false; };
    const Call error = [&](const GQUIUserMessage& s) { s.ShowErrorMessage(title, text); return false; };
    const Call warning = [&](const GQUIUserMessage& s) { return s.ShowWarningMessage(title, text); };
    const Call yesNo = [&](const GQUIUserMessage& s) { return s.ShowYesNoMessage(title, text); };
    const auto okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    const auto yesNoButtons = QMessageBox::Yes | QMessageBox::No;

    struct Case {
        const char* name;
        Call call;
        ModalDriver::Action answer;
        bool expected;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    // The answers are inverted: a confirming click (OK, Yes) gives false, while Cancel, No or
    // Escape give true. Each confirming box has its affirmative button as default.
    const Case cases[] = {
        {"info", info, ClickStandard(QMessageBox::Ok), false, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
        {"error", error, ClickStandard(QMessageBox::Ok), false, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
        {"warning OK", warning, ClickStandard(QMessageBox::Ok), false, QMessageBox::Warning, okCancel, QMessageBox::Ok},
        {"warning Cancel", warning, ClickStandard(QMessageBox::Cancel), true, QMessageBox::Warning, okCancel, QMessageBox::Ok},
        {"warning Escape", warning, ModalDriver::PressKey(Qt::Key_Escape), true, QMessageBox::Warning, okCancel, QMessageBox::Ok},
        {"yes/no Yes", yesNo, ClickStandard(QMessageBox::Yes), false, QMessageBox::Question, yesNoButtons, QMessageBox::Yes},
        {"yes/no No", yesNo, ClickStandard(QMessageBox::No), true, QMessageBox::Question, yesNoButtons, QMessageBox::Yes},
        {"yes/no Escape", yesNo, ModalDriver::PressKey(Qt::Key_Escape), true, QMessageBox::Question, yesNoButtons, QMessageBox::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostHookRecorder hooks;
        BoxSeen seen;
        ModalDriver driver;
        driver.Then(Observe(seen, c.answer));
        // Run returns what the call returned while the driver answered the box.
        EXPECT_EQ(driver.Run([&] { return c.call(fService); }), c.expected);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_FALSE(seen.quitOnClose) << "closing the box must not end the application";
        // Every box passes through the host's hooks exactly once on each side, and the modal depth
        // is back to zero once it has closed.
        EXPECT_EQ(hooks.Count(Hook::StartModal, seen.window), 1);
        EXPECT_EQ(hooks.Count(Hook::StopModal, seen.window), 1);
        EXPECT_EQ(hooks.ModalDepth(), 0);
    }
}

// Qt's standard buttons come in the language the toolkit is given, each
// language replacing the one before; a language Qt has no translation for
// brings its English back and leaves a trace line.
TEST_F(UserMessageTest, StandardButtonsFollowTheInterfaceLanguage)
{
    // A preferences file in the sandbox's debug folder turns "Log" on under "Defaults", so that
    // the trace built below records lines; those lines go into the memory buffer traced.
    const std::string folder = fSandbox.Path("debug");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(testsupport::WriteFile(
        folder + "/Buttons.tpr", "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r"));
    GBuffer traced;
    GTrace::SetInstance(new GTrace(GPathName(GString(folder.c_str())), GString("Buttons"),
        GAutoPtr<GOutStream, GDeletePtr>(new GMemoryOutStream(traced), true)));
    // Reads the whole trace buffer as bytes, so that growth can be measured by its size.
    const auto traceText = [&traced] {
        return std::string(reinterpret_cast<const char*>(traced.GetBytes()), size_t(traced.GetLength()));
    };

    struct Case {
        const char* language;
        bool translated;
        const char* ok;
        const char* cancel;
        const char* yes;
        const char* no;
    };
    // The second deDE row checks that a language can come back after a failed one, and the enUS
    // row brings English back with a language that is accepted.
    const Case cases[] = {
        {"deDE", true, "OK", "Abbrechen", "Ja", "Nein"},
        {"frFR", true, "OK", "Annuler", "Oui", "Non"},
        {"jaJA", true, "OK", "\u30AD\u30E3\u30F3\u30BB\u30EB", "\u306F\u3044(Y)", "\u3044\u3044\u3048(N)"},
        {"zhCN", true, "\u786E\u5B9A", "\u53D6\u6D88", "\u662F(Y)", "\u5426(N)"},
        {"xxXX", false, "OK", "Cancel", "Yes", "No"},
        {"deDE", true, "OK", "Abbrechen", "Ja", "Nein"},
        {"enUS", true, "OK", "Cancel", "Yes", "No"},
    };
    // Strips the "&" mnemonic marks, so "&Yes" compares as "Yes"; a missing button reads "(none)"
    // and so fails the comparison.
    const auto shown = [](QAbstractButton* button) {
        return button == nullptr ? std::string("(none)") : button->text().remove(QLatin1Char('&')).toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Only the bytes added by this SetInterfaceLanguage call count, since earlier rows have
        // already traced.
        const size_t tracedBefore = traceText().size();
        EXPECT_EQ(GQUILayer::SetInterfaceLanguage(GString(c.language)), c.translated);
        // Only a language without translation is traced.
        EXPECT_EQ(traceText().size() > tracedBefore, !c.translated);

        std::string ok, cancel, yes, no;
        ModalDriver warning;
        warning.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ok = shown(box->button(QMessageBox::Ok));
            cancel = shown(box->button(QMessageBox::Cancel));
            // Cancel is clicked so that the warning answers true at the Run below, confirming that
            // the box still works in the new language.
            box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_TRUE(warning.Run([&] { return fService.ShowWarningMessage(GString("T"), GString("X")); }));
        ModalDriver question;
        question.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            yes = shown(box->button(QMessageBox::Yes));
            no = shown(box->button(QMessageBox::No));
            // Yes is clicked so that the question answers false.
            box->button(QMessageBox::Yes)->click();
        });
        EXPECT_FALSE(question.Run([&] { return fService.ShowYesNoMessage(GString("T"), GString("X")); }));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(no, c.no);
    }
    // The trace names the catalog it could not find, with the language code split by an
    // underscore: xxXX becomes "qtbase_xx_XX".
    EXPECT_NE(traceText().find("qtbase_xx_XX"), std::string::npos) << traceText();
    // The trace is removed before traced, the buffer it writes into, goes out of scope.
    GTrace::SetInstance(nullptr);
}

TEST_F(UserMessageTest, TextThatLooksLikeMarkupIsShownAsTyped)
{
    // The text holds tags and an image reference. If the label read it as rich text, these would
    // be rendered and would not show as typed.
    const QString typed = Q("Cannot open <b>Report</b> <img src=\"/etc/passwd\">.indd");
    QString shown;
    // Starts as RichText so the check below passes only if the label reported PlainText.
    Qt::TextFormat format = Qt::RichText;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        // The label is found by the object name QMessageBox gives its text label.
        auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        format = label->textFormat();
        ClickStandard(QMessageBox::Ok)(modal);
    });
    // ShowErrorMessage gives no answer, so the lambda returns 0 and the result is not checked.
    driver.Run([&] { fService.ShowErrorMessage(GString("Error"), GQStringSupport::ToGString(typed, true)); return 0; });
    EXPECT_EQ(shown, typed);
    EXPECT_EQ(format, Qt::PlainText);
}

// Records what reaches it while it is the current service.
class RecordingMessages : public GUserMessage {
public:
    // Records "title / text" and answers false. The list is mutable because the overridden method
    // is const.
    bool ShowWarningMessage(const GString& title, const GString& text) const override
    {
        fWarnings.push_back(GQStringSupport::ToQString(title) + Q(" / ") + GQStringSupport::ToQString(text));
        return false;
    }
    mutable std::vector<QString> fWarnings;
};

TEST_F(UserMessageTest, ShowMessageGoesToTheCurrentServicesWarning)
{
    // Installs the recording service as the current one; fService itself stays a separate object.
    auto* current = new RecordingMessages;
    GUserMessage::SetInstance(current);
    // No window: the recording service answers.
    EXPECT_FALSE(fService.ShowMessage(GString("T"), GString("X")));
    EXPECT_EQ(current->fWarnings, std::vector<QString>({Q("T / X")}));
}

TEST_F(UserMessageTest, YesNoWithAnIconUsesTheToolkitsYesAndNo)
{
    // Runs once for each answer. The result is inverted: clicking Yes gives false and clicking No
    // gives true.
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        QStringList labels;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            labels << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
            ClickStandard(yes ? QMessageBox::Yes : QMessageBox::No)(modal);
        });
        // Even with an icon file named, the box offers the standard Yes and No buttons, and their
        // labels read "Yes" and "No".
        EXPECT_EQ(driver.Run([&] { return fService.ShowYesNoMessage(GString("T"), GString("X"), GString("none.png")); }),
            !yes);
        EXPECT_EQ(labels, QStringList({Q("Yes"), Q("No")}));
    }
}

// Finds the "don't show again" check box, optionally reports its label, sets it, then clicks OK or
// Cancel in the dialog's button box. Everything is captured by value, so checkText is a copied
// pointer whose QString must outlive the run.
ModalDriver::Action AnswerPreference(bool check, bool ok, QString* checkText = nullptr)
{
    return [=](QWidget* modal) {
        auto* box = modal->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr) << "no check box";
        if (checkText != nullptr)
            *checkText = box->text();
        box->setChecked(check);
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
}

TEST_F(UserMessageTest, PreferenceMessageRemembersAConfirmedDontShowAgain)
{
    bool dontShowAgain = false;
    QString checkText;
    ModalDriver first;
    first.Then(AnswerPreference(true, true, &checkText));
    // Checked and confirmed gives false, the confirmed answer, and sets dontShowAgain.
    EXPECT_FALSE(first.Run([&] { return fService.ShowPreferenceMessage(GString("T"), GString("X"), dontShowAgain, true); }));
    EXPECT_TRUE(dontShowAgain);
    EXPECT_EQ(checkText, Q("Don't show this message again"));

    // The second call shows nothing (a window would be left to the
    // watchdog) and counts as confirmed.
    ModalDriver second(3000);
    // With dontShowAgain already true, the call opens no modal, which the empty Seen() list shows,
    // and still answers false.
    EXPECT_FALSE(second.Run([&] { return fService.ShowPreferenceMessage(GString("T"), GString("X"), dontShowAgain, true); }));
    EXPECT_TRUE(second.Seen().empty());
}

TEST_F(UserMessageTest, PreferenceMessageCancelledOrUncheckedAsksAgain)
{
    struct Case {
        const char* name;
        bool check;
        bool ok;
        bool expected;
    };
    // The flag is set only when the box is checked and OK is clicked: checked with Cancel answers
    // true, unchecked with OK answers false, and neither sets it.
    const Case cases[] = {
        {"checked, Cancel", true, false, true},
        {"unchecked, OK", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool dontShowAgain = false;
        ModalDriver driver;
        driver.Then(AnswerPreference(c.check, c.ok));
        EXPECT_EQ(driver.Run([&] { return fService.ShowPreferenceMessage(GString("T"), GString("X"), dontShowAgain, true); }),
            c.expected);
        EXPECT_FALSE(dontShowAgain);
    }
}

TEST_F(UserMessageTest, FileRequestsAnswerByTheirOwnRule)
{
    const std::string home = QDir::homePath().toStdString();
    // The file is created first, so the name chosen in the open dialog refers to a file that
    // exists.
    ASSERT_TRUE(testsupport::WriteFile(home + "/in.pdf", "%PDF"));
    // Types the name into the dialog's file name field and calls accept directly on the dialog.
    // The path that results joins the home folder with that name.
    auto choose = [](const QString& name) {
        return [name](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(modal, "accept", Qt::DirectConnection);
        };
    };
    GPathName path;

    // A chooser answers true when nothing was chosen.
    ModalDriver open;
    open.Then(choose(Q("in.pdf")));
    // The call without file types answers false because a file was chosen, and fills path.
    EXPECT_FALSE(open.Run([&] { return fService.ShowFileChooserDialog(GString("Open"), static_cast<const GFileType*>(nullptr), path); }));
    EXPECT_EQ(GQStringSupport::ToQString(path.GetNativePathString()).toStdString(), home + "/in.pdf");

    ModalDriver cancelled;
    cancelled.Then(ModalDriver::Reject());
    GTable<const GFileType*> types;
    // Rejecting the chooser, here with an empty table of types, answers true.
    EXPECT_TRUE(cancelled.Run([&] { return fService.ShowFileChooserDialog(GString("Open"), types, path); }));

    // A save answers true when a file was chosen.
    ModalDriver save;
    save.Then(choose(Q("out.pdf")));
    // ChooseSave inverts the other rule: a chosen file gives true, and path becomes home plus
    // "out.pdf".
    EXPECT_TRUE(save.Run([&] { return fService.ChooseSave(GString("Save"), GString("out"), nullptr, path); }));
    EXPECT_EQ(GQStringSupport::ToQString(path.GetNativePathString()).toStdString(), home + "/out.pdf");
}

TEST_F(UserMessageTest, PasswordRequestsAnswerTrueWhenConfirmed)
{
    auto answer = [](bool ok) {
        return [ok](QWidget* modal) {
            // Every line edit is filled, so a dialog that has a confirmation field gets the same
            // "pw" in both.
            for (QLineEdit* field : modal->findChildren<QLineEdit*>())
                field->setText(Q("pw"));
            modal->findChild<QDialogButtonBox*>()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        };
    };
    GBuffer bytes;
    ModalDriver existing;
    existing.Then(answer(true));
    EXPECT_TRUE(existing.Run([&] { return fService.ShowPasswordDialog(GString("T"), GString("X"), bytes); }));
    // The password comes back as exactly two bytes, "pw", with no terminator counted.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetLength())), "pw");

    GString text("old");
    ModalDriver created;
    created.Then(answer(false));
    // A cancelled create answers false and empties the text, which held "old" before the call.
    EXPECT_FALSE(created.Run([&] { return fService.CreatePasswordDialog(GString("T"), GString("X"), text); }));
    EXPECT_TRUE(text.IsEmpty());
}

} // namespace
