// The question box with up to four answers: which buttons its texts call
// for, the number each answer gives, Escape answering No when there is one,
// a box closed without an answer, and an icon from the artwork folder.
#include "GQUIAlertWindow.h"

#include "GFileSystem.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GString.h"

#include "ModalDriver.h"
#include "QtTestSupport.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {

using qttest::ModalDriver;
using qttest::Q;

// fSandbox, used in the icon test, comes from the base fixture, since this fixture adds nothing.
class AlertTest : public qttest::ToolkitTest {};

// What the box showed, recorded while it is open and before the answer is given.
struct Seen {
    QMessageBox::StandardButtons buttons;
    QStringList labels;
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
};

// seen is captured by reference, so it must outlive driver.Run. Labels are collected in Yes, No,
// YesToAll, Cancel order, only for buttons that exist. A failed ASSERT returns only from the
// lambda, so then is skipped.
ModalDriver::Action ObserveThen(Seen& seen, ModalDriver::Action then)
{
    return [&seen, then](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen.buttons = box->standardButtons();
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::YesToAll, QMessageBox::Cancel})
            if (box->button(b) != nullptr)
                seen.labels << box->button(b)->text();
        seen.escape = box->escapeButton() != nullptr ? box->standardButton(box->escapeButton()) : QMessageBox::NoButton;
        seen.defaultButton = box->defaultButton() != nullptr ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen.format = box->textFormat();
        then(modal);
    };
}

// Fails the step instead of crashing if the box has no such button.
ModalDriver::Action Click(QMessageBox::StandardButton which)
{
    return [which](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(which), nullptr);
        box->button(which)->click();
    };
}

// Title, text and icon are fixed. Only the four button texts vary between cases.
int Show(const char* yes, const char* no, const char* all, const char* cancel)
{
    return GQUIAlertWindow::ShowDialog(GString("Title"), GString("Text"), GQUIAlertWindow::cWarningIcon, GString(yes),
        GString(no), GString(all), GString(cancel));
}

TEST_F(AlertTest, ButtonsFollowTheTextsAndAnswersAreNumbered)
{
    const auto all4 = QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::Cancel;
    struct Case {
        const char* name;
        const char* yes;
        const char* no;
        const char* all;
        const char* cancel;
        ModalDriver::Action answer;
        int expected;
        QMessageBox::StandardButtons buttons;
        QStringList labels;
        QMessageBox::StandardButton escape;  // NoButton: left to Qt
    };
    // Answers are numbered Yes 1, No 2, Yes to All 3, Cancel 4, and 0 for a box closed without an
    // answer. An empty Yes text still shows a Yes button, with Qt's own "&Yes" label. With only
    // Yes and Cancel, Escape gives 4.
    const Case cases[] = {
        {"yes only", "Go", "", "", "", Click(QMessageBox::Yes), 1, QMessageBox::Yes, {Q("Go")}, QMessageBox::NoButton},
        {"yes only, closed without answer", "Go", "", "", "", ModalDriver::Reject(), 0, QMessageBox::Yes, {Q("Go")},
            QMessageBox::NoButton},
        {"all four, Yes", "Y", "N", "A", "C", Click(QMessageBox::Yes), 1, all4, {Q("Y"), Q("N"), Q("A"), Q("C")}, QMessageBox::No},
        {"all four, No", "Y", "N", "A", "C", Click(QMessageBox::No), 2, all4, {Q("Y"), Q("N"), Q("A"), Q("C")}, QMessageBox::No},
        {"all four, Yes to All", "Y", "N", "A", "C", Click(QMessageBox::YesToAll), 3, all4, {Q("Y"), Q("N"), Q("A"), Q("C")},
            QMessageBox::No},
        {"all four, Cancel", "Y", "N", "A", "C", Click(QMessageBox::Cancel), 4, all4, {Q("Y"), Q("N"), Q("A"), Q("C")},
            QMessageBox::No},
        // With No and Cancel both there, Escape means No.
        {"all four, Escape", "Y", "N", "A", "C", ModalDriver::PressKey(Qt::Key_Escape), 2, all4,
            {Q("Y"), Q("N"), Q("A"), Q("C")}, QMessageBox::No},
        {"yes and cancel, Escape", "", "", "", "Stop", ModalDriver::PressKey(Qt::Key_Escape), 4,
            QMessageBox::Yes | QMessageBox::Cancel, {Q("&Yes"), Q("Stop")}, QMessageBox::NoButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        ModalDriver driver;
        // The action runs once the box is modal. Run returns what ShowDialog returned after the
        // action answered it.
        driver.Then(ObserveThen(seen, c.answer));
        EXPECT_EQ(driver.Run([&] { return Show(c.yes, c.no, c.all, c.cancel); }), c.expected);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.labels, c.labels);
        // In every case Yes is the default button and the text is shown as plain text.
        EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
        EXPECT_EQ(seen.format, Qt::PlainText);
        if (c.escape != QMessageBox::NoButton) {
            EXPECT_EQ(seen.escape, c.escape);
        }
    }
}

TEST_F(AlertTest, IconByNameComesFromTheArtworkFolder)
{
    QImage image(12, 9, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    ASSERT_TRUE(image.save(QString::fromStdString(fSandbox.Path("warn.png"))));
    // Registers the sandbox folder under this special path number, so the name "warn.png" is
    // looked up there.
    GFileSystem::AddSpecialPath(54, GQStringSupport::ToGPathName(QString::fromStdString(fSandbox.Path("")), true));

    QSize iconSize;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        iconSize = box->iconPixmap().size();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(driver.Run([&] {
        // The Yes text is empty, yet the Yes button exists and clicking it gives 1.
        return GQUIAlertWindow::ShowDialog(GString("T"), GString("X"), GString("warn.png"), GString(), GString("No"),
            GString(), GString());
    }), 1);
    // Unregistered as soon as the dialog returns, before the size is compared.
    GFileSystem::RemoveSpecialPath(54);
    EXPECT_EQ(iconSize, QSize(12, 9));
}

} // namespace
