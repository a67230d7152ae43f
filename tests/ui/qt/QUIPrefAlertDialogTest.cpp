// The message with a remembered answer: a remembered state answers without
// a window, and a shown window writes the state its check box and answer
// call for; the window's buttons, labels and check box follow the request.
#include "GQUIPrefAlertDialog.h"

#include "GString.h"

#include "ModalDriver.h"
#include "QtTestSupport.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

using qttest::ModalDriver;
using qttest::Q;

// Adds nothing to the toolkit fixture, so each test gets that fixture's setup and teardown
// unchanged.
class PrefAlertTest : public qttest::ToolkitTest {};

// Every call shows the same title "Title" and message "Text", which the window test looks for
// among the labels. Empty OK and Cancel texts are passed on as empty strings. The dialog's int
// answer is returned, and the remembered answer is written back through state.
int Show(GTriState& state, bool withCancel, bool rememberAccept, bool rememberReject,
    const char* checkText = "Don't ask again", const char* okText = "", const char* cancelText = "")
{
    return GQUIPrefAlertDialog::ShowDialog(GString("Title"), GString("Text"), GString(okText), GString(cancelText),
        GString(checkText), withCancel, rememberAccept, rememberReject, state);
}

TEST_F(PrefAlertTest, RememberedStatesAnswerWithoutAWindow)
{
    struct Case {
        GTriState state;
        int expected;
    };
    // A remembered yes answers 1 and a remembered no answers 0. The values 7 and -1 are neither of
    // those states, and they also answer 0 with no window. In every case the state is left as it
    // came in.
    for (const Case& c : {Case {cTriStateAlwaysYes, 1}, Case {cTriStateAlwaysNo, 0}, Case {7, 0}, Case {-1, 0}}) {
        SCOPED_TRACE(c.state);
        GTriState state = c.state;
        // A window would stay open until the watchdog failed the test.
        ModalDriver driver(3000);
        EXPECT_EQ(driver.Run([&] { return Show(state, true, true, true); }), c.expected);
        EXPECT_EQ(state, c.state);
        // An empty list of seen modals shows that no window was opened for any of these states.
        EXPECT_TRUE(driver.Seen().empty());
    }
}

enum class Press { Ok, Cancel, Escape };

// Returns an action the driver runs on the modal widget. It sets the check box first, because the
// state is decided from the box's value at the moment the dialog is answered.
ModalDriver::Action Answer(bool check, Press press)
{
    return [=](QWidget* modal) {
        // The box is only there when the request has check text, so it is set only when found.
        if (auto* box = modal->findChild<QCheckBox*>())
            box->setChecked(check);
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // Escape goes through the key rather than the Cancel button, which lets the table show
        // that a closed window counts as a reject.
        if (press == Press::Escape)
            ModalDriver::PressKey(Qt::Key_Escape)(modal);
        else
            buttons->button(press == Press::Ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
}

TEST_F(PrefAlertTest, AnswerAndCheckBoxDecideTheRememberedState)
{
    struct Case {
        const char* name;
        bool rememberAccept;
        bool rememberReject;
        bool check;
        Press press;
        int expectedAnswer;
        GTriState expectedState;
    };
    // A yes is remembered only when the box is checked, OK is pressed and rememberAccept is set. A
    // no is remembered only when the box is checked, the answer is Cancel or Escape and
    // rememberReject is set. Every other combination leaves Ask, while the answer still follows
    // the button: 1 for OK, 0 otherwise.
    const Case cases[] = {
        {"checked OK, remember accept", true, false, true, Press::Ok, 1, cTriStateAlwaysYes},
        {"unchecked OK", true, true, false, Press::Ok, 1, cTriStateAsk},
        {"checked OK, accept not remembered", false, true, true, Press::Ok, 1, cTriStateAsk},
        {"checked Cancel, remember reject", true, true, true, Press::Cancel, 0, cTriStateAlwaysNo},
        {"checked Cancel, reject not remembered", true, false, true, Press::Cancel, 0, cTriStateAsk},
        {"checked Escape, remember reject", false, true, true, Press::Escape, 0, cTriStateAlwaysNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from Ask, so a state remembered by an earlier case cannot answer
        // without a window.
        GTriState state = cTriStateAsk;
        ModalDriver driver;
        driver.Then(Answer(c.check, c.press));
        EXPECT_EQ(driver.Run([&] { return Show(state, true, c.rememberAccept, c.rememberReject); }), c.expectedAnswer);
        EXPECT_EQ(state, c.expectedState);
    }
}

TEST_F(PrefAlertTest, WindowFollowsTheRequest)
{
    struct Case {
        const char* name;
        bool withCancel;
        const char* checkText;
        const char* okText;
        const char* cancelText;
        QStringList buttons;
        bool hasCheckBox;
    };
    // With no Cancel and empty check text, there is only an OK button, labelled "OK", and no check
    // box. The second case shows that the given texts replace both button labels.
    const Case cases[] = {
        {"ok only, no check box", false, "", "", "", {Q("OK")}, false},
        {"relabelled, with check box", true, "Remember", "Go", "Stop", {Q("Go"), Q("Stop")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList buttons;
        bool hasCheckBox = false;
        Qt::TextFormat format = Qt::AutoText;
        GTriState state = cTriStateAsk;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            // Ampersands are stripped so that mnemonic markers added to a label do not spoil the
            // comparison.
            for (QAbstractButton* b : modal->findChild<QDialogButtonBox*>()->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            hasCheckBox = modal->findChild<QCheckBox*>() != nullptr;
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (label->text() == Q("Text"))
                    format = label->textFormat();
            // Closes the window unchecked with OK, so every case answers 1.
            Answer(false, Press::Ok)(modal);
        });
        EXPECT_EQ(driver.Run([&] { return Show(state, c.withCancel, true, false, c.checkText, c.okText, c.cancelText); }), 1);
        // Both lists are sorted because the button box orders its buttons by the platform's
        // layout, not by the order they were added.
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(hasCheckBox, c.hasCheckBox);
        // The message must be shown as plain text, so that text which looks like markup is not
        // read as rich text.
        EXPECT_EQ(format, Qt::PlainText);
    }
}

} // namespace
