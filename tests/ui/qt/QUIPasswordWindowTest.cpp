// The password dialogs: what the caller gets for OK and Cancel, in the
// string and the byte form (a password ASCII cannot hold is refused with a
// message and asked again, never handed on changed), the new-password dialog asking again until both
// entries match, the fields cleared when a dialog ends, the host's hooks and
// the size that keeps a long title readable.
#include "GQUICreatePasswordDialog.h"
#include "GQUIPasswordWindow.h"

#include "GBuffer.h"
#include "GQStringSupport.h"
#include "GString.h"
#include "GUserMessage.h"

#include "HostHookRecorder.h"
#include "ModalDriver.h"
#include "QtTestSupport.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace {

using qttest::HostHookRecorder;
using qttest::ModalDriver;
using qttest::Q;

// Converts through QString so the test compares UTF-8 bytes.
std::string Utf8(const GString& text)
{
    return GQStringSupport::ToQString(text).toStdString();
}

// Answer fills fields in the order this returns. For the new-password dialog, the first entry goes
// to the first field found and the second to the next.
QList<QLineEdit*> Fields(QWidget* modal)
{
    return modal->findChildren<QLineEdit*>();
}

// Types the texts into the dialog's fields, in order, then presses OK or
// Cancel.
ModalDriver::Action Answer(const QStringList& typed, bool ok)
{
    // Fields beyond the typed texts are left as they are. Pressing the button box's own Ok or
    // Cancel button takes the dialog's normal path, so its checks run.
    return [typed, ok](QWidget* modal) {
        const QList<QLineEdit*> fields = Fields(modal);
        ASSERT_GE(fields.size(), typed.size());
        for (int i = 0; i < typed.size(); ++i)
            fields[i]->setText(typed[i]);
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
}

// Records the error messages shown while it is the current service.
class RecordingMessages : public GUserMessage {
public:
    // Keeps a pointer it does not own. The vector must outlive the time this object is the current
    // message service, which TearDown ends.
    explicit RecordingMessages(std::vector<std::string>* errors)
        : fErrors(errors)
    {
    }
    void ShowErrorMessage(const GString& title, const GString& text) const override
    {
        // Records each message as "title / text", the form the tests compare against.
        fErrors->push_back(Utf8(title) + " / " + Utf8(text));
    }

private:
    std::vector<std::string>* fErrors;
};

class PasswordTest : public qttest::ToolkitTest {
protected:
    void TearDown() override
    {
        // Clears the message service before the base teardown, so a recorder that points at a
        // test's local vector is not reached after the test ends.
        GUserMessage::SetInstance(nullptr);
        qttest::ToolkitTest::TearDown();
    }
};

struct StringCase {
    const char* name;
    QString typed;
    bool ok;
    bool expectedResult;
    const char* expectedPassword;  // UTF-8
};

TEST_F(PasswordTest, StringFormGivesTheTypedPasswordOnlyForOK)
{
    // The decomposed entry is typed as "e" plus a combining accent and must come back as the
    // composed character. Cancel must leave an empty string, not the typed text.
    const StringCase cases[] = {
        {"ok", Q("s3cret word"), true, true, "s3cret word"},
        {"ok with an empty field", Q(""), true, true, ""},
        {"decomposed input is composed", Q("cafe\u0301"), true, true, "caf\xC3\xA9"},
        {"cancel after typing", Q("typed"), false, false, ""},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-empty starting value, so the cancel case proves the string is cleared rather than
        // left untouched.
        GString password("old value");
        ModalDriver driver;
        driver.Then(Answer({c.typed}, c.ok));
        const bool result = driver.Run([&] {
            return GQUIPasswordWindow::ShowDialog(GString("Archive"), GString("Enter the password"), password);
        });
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(Utf8(password), c.expectedPassword);
    }
}

struct BufferCase {
    const char* name;
    QString typed;
    bool ok;
    bool expectedResult;
    std::string expectedBytes;
};

TEST_F(PasswordTest, ByteFormHandsOnOnlyAnExactASCIIPassword)
{
    const BufferCase cases[] = {
        {"ascii", Q("p4ss~word"), true, true, "p4ss~word"},
        {"empty", Q(""), true, true, ""},
        {"cancel", Q("typed"), false, false, ""},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with bytes so that cancel shows the buffer is emptied, not kept.
        GBuffer password("left over");
        ModalDriver driver;
        driver.Then(Answer({c.typed}, c.ok));
        const bool result = driver.Run([&] {
            return GQUIPasswordWindow::ShowDialog(GString("Archive"), GString("Enter the password"), password);
        });
        EXPECT_EQ(result, c.expectedResult);
        // Compares exactly GetLength() bytes, since the buffer need not end in a zero byte.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(password.GetBytes()), size_t(password.GetLength())),
            c.expectedBytes);
    }
}

// "p@ssword" would open what "pässword" was meant to protect: such a password
// is refused with the toolkit's message (never silently, never looking like
// Cancel), and the dialog comes again, empty.
TEST_F(PasswordTest, PasswordASCIICannotHoldIsRefusedWithAMessageAndAskedAgain)
{
    const BufferCase cases[] = {
        {"then an ASCII password", Q("password"), true, true, "password"},
        {"then cancel", Q("password"), false, false, ""},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer password("left over");
        QString told;
        // A sentinel that is not empty, so the check below fails if the third action never ran.
        QString secondFieldAtStart = Q("unset");
        ModalDriver driver;
        // The first answer holds a character outside ASCII and must be refused, not mapped to
        // something else.
        driver.Then(Answer({Q("p\u00E4ssword")}, true));
        driver.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << "the refusal was not told";
            told = box->windowTitle() + Q(" / ") + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // The dialog that comes back is a new round. Its field must start empty before the case's
        // own answer is typed.
        driver.Then([&](QWidget* modal) {
            secondFieldAtStart = Fields(modal).value(0)->text();
            Answer({c.typed}, c.ok)(modal);
        });
        const bool result = driver.Run([&] {
            return GQUIPasswordWindow::ShowDialog(GString("Archive"), GString("Enter the password"), password);
        });
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(password.GetBytes()), size_t(password.GetLength())),
            c.expectedBytes);
        EXPECT_EQ(told, Q("Password not accepted / The password can hold only ASCII letters, digits and signs. "
                          "Please type it again."));
        EXPECT_EQ(secondFieldAtStart, QString());
        // Three modals exactly: the first dialog, the refusal box, and the second dialog.
        EXPECT_EQ(driver.Seen().size(), 3u);
    }
}

TEST_F(PasswordTest, FieldsAreMaskedAndClearedWhenTheDialogEnds)
{
    for (bool create : {false, true}) {
        SCOPED_TRACE(create ? "new password" : "password");
        std::vector<QString> lastTexts;
        std::vector<QLineEdit::EchoMode> modes;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            const QList<QLineEdit*> fields = Fields(modal);
            // One slot per field. The connection records each field's last text, so a field
            // cleared while its dialog ends shows up here as an empty string.
            lastTexts.resize(size_t(fields.size()));
            for (int i = 0; i < fields.size(); ++i) {
                modes.push_back(fields[i]->echoMode());
                QObject::connect(fields[i], &QLineEdit::textChanged,
                    [&lastTexts, i](const QString& text) { lastTexts[size_t(i)] = text; });
            }
            // The new-password dialog has two fields, password and confirmation, and both get the
            // same text so it accepts.
            Answer(create ? QStringList({Q("secret"), Q("secret")}) : QStringList({Q("secret")}), true)(modal);
        });
        GString password;
        // The result is not checked here; only the password, the fields' last texts and the echo
        // modes are.
        driver.Run([&] {
            return create ? GQUICreatePasswordDialog::ShowDialog(GString("T"), GString("X"), password)
                          : GQUIPasswordWindow::ShowDialog(GString("T"), GString("X"), password);
        });
        EXPECT_EQ(Utf8(password), "secret");
        ASSERT_EQ(lastTexts.size(), create ? 2u : 1u);
        for (const QString& text : lastTexts)
            EXPECT_TRUE(text.isEmpty()) << "a field still held the password when its dialog went";
        for (QLineEdit::EchoMode mode : modes)
            EXPECT_EQ(mode, QLineEdit::Password);
    }
}

TEST_F(PasswordTest, ModalLoopIsAnnouncedToTheHost)
{
    HostHookRecorder hooks;
    void* window = nullptr;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        // The password dialog reports the host hooks with its own window id, unlike the file
        // panels, which use nullptr.
        window = HostHookRecorder::IdOf(modal);
        Answer({Q("x")}, false)(modal);
    });
    GBuffer password;
    driver.Run([&] { return GQUIPasswordWindow::ShowDialog(GString("T"), GString("X"), password); });
    EXPECT_EQ(hooks.Count(HostHookRecorder::Hook::StartModal, window), 1);
    EXPECT_EQ(hooks.Count(HostHookRecorder::Hook::StopModal, window), 1);
    EXPECT_EQ(hooks.ModalDepth(), 0);
}

TEST_F(PasswordTest, NewPasswordAsksAgainUntilBothEntriesMatch)
{
    std::vector<std::string> errors;
    // Mismatch errors go through GUserMessage, so with this recorder installed no message box
    // appears as a modal between the two dialogs.
    GUserMessage::SetInstance(new RecordingMessages(&errors));

    struct Case {
        const char* name;
        bool secondOk;
        bool expectedResult;
        const char* expectedPassword;
    };
    const Case cases[] = {
        {"then matching entries", true, true, "Same1"},
        {"then cancel", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        QStringList secondFieldsAtStart;
        GString password("old");
        ModalDriver driver;
        // Entries that differ only in case are different passwords.
        driver.Then(Answer({Q("Abc"), Q("abc")}, true));
        driver.Then([&](QWidget* modal) {
            for (QLineEdit* field : Fields(modal))
                secondFieldsAtStart << field->text();
            // The second dialog gets matching entries; c.secondOk decides whether it ends with OK
            // or Cancel.
            Answer({Q("Same1"), Q("Same1")}, c.secondOk)(modal);
        });
        const bool result = driver.Run(
            [&] { return GQUICreatePasswordDialog::ShowDialog(GString("New"), GString("Choose"), password); });
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(Utf8(password), c.expectedPassword);
        // Exactly one mismatch message per case, from the first round only.
        EXPECT_EQ(errors, std::vector<std::string>({"Wrong confirm / Passwords do not match"}));
        EXPECT_EQ(secondFieldsAtStart, QStringList({QString(), QString()})) << "the second dialog starts empty";
        // Two modals only: the two dialogs, since the error went to the recorder.
        EXPECT_EQ(driver.Seen().size(), 2u);
    }
}

TEST_F(PasswordTest, CancelledNewPasswordLeavesAnEmptyString)
{
    GString password("old");
    ModalDriver driver;
    driver.Then(Answer({Q("a"), Q("a")}, false));
    EXPECT_FALSE(driver.Run([&] { return GQUICreatePasswordDialog::ShowDialog(GString("T"), GString("X"), password); }));
    // Cancel empties the string instead of keeping "old".
    EXPECT_TRUE(password.IsEmpty());
}

TEST_F(PasswordTest, LongTitleWidensTheFixedSizeDialog)
{
    const GString title("A rather long window title that the dialog must not cut off when it is shown");
    for (bool create : {false, true}) {
        SCOPED_TRACE(create ? "new password" : "password");
        std::unique_ptr<QDialog> dialog;
        if (create)
            dialog.reset(new GQUICreatePasswordDialog(title, GString("X")));
        else
            dialog.reset(new GQUIPasswordWindow(title, GString("X")));
        // The pixel width of the title text in the dialog's font. The size hint must leave at
        // least 80 more, for example 500 px of title text needs a hint of at least 580.
        const int titleWidth = QFontMetrics(dialog->font()).horizontalAdvance(dialog->windowTitle());
        EXPECT_GE(dialog->sizeHint().width(), titleWidth + 80);
        // The minimum and maximum sizes are equal, so the dialog cannot be resized. Its width must
        // be the widened hint, not just a hint that is reported and never applied.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "not resizable";
        EXPECT_EQ(dialog->width(), dialog->sizeHint().width());
    }
}

} // namespace
