// Hover help: a registered widget's text appears in its window's pane once
// the pointer rested on it for the delay (at once in a modal window), nested
// texts stack, the idle step exists only while something waits, and widgets,
// panes and windows may go away first without anything touching them later.
//
// The pointer is the offscreen platform's cursor; time is a clock the test
// moves; idle time is signal 100, sent by hand.
#include "GQUIHelpHandler.h"

#include "GSignal.h"
#include "GString.h"
#include "GTimer.h"

#include "QtTestSupport.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <memory>

namespace {

using qttest::Q;

class ManualClock : public GTimer::Clock {
public:
    double GetSeconds() const override { return fNow; }
    void Advance(double seconds) { fNow += seconds; }

private:
    double fNow = 100.0;
};

// A window with a help pane and a button inside a frame.
struct HelpWindow {
    explicit HelpWindow(Qt::WindowModality modality = Qt::NonModal)
    {
        fWindow.reset(new QWidget);
        fWindow->setWindowModality(modality);
        fWindow->setGeometry(40, 40, 300, 200);
        fPane = new QTextEdit(fWindow.get());
        fPane->setGeometry(0, 150, 300, 50);
        fFrame = new QWidget(fWindow.get());
        fFrame->setGeometry(0, 0, 200, 120);
        fButton = new QPushButton(Q("Go"), fFrame);
        fButton->setGeometry(10, 10, 80, 30);
        fWindow->show();
    }

    // A point inside the widget, away from its edges.
    static QPoint Inside(const QWidget* widget) { return widget->mapToGlobal(QPoint(3, 3)); }

    std::unique_ptr<QWidget> fWindow;
    QTextEdit* fPane = nullptr;
    QWidget* fFrame = nullptr;
    QPushButton* fButton = nullptr;
};

class HelpTest : public qttest::ToolkitTest {
protected:
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        GQUIHelpHandler::SetClock(&fClock);
        // The pointer watcher and the framework's own idlers.
        fIdleReceivers = IdleReceivers();
    }

    void TearDown() override
    {
        GQUIHelpHandler::SetClock(nullptr);
        qttest::ToolkitTest::TearDown();
    }

    static void Idle() { GSignal<GEmptyMessage>::GetSignal(cIdleSignalID)->Send(GEmptyMessage()); }

    static int IdleReceivers() { return GSignal<GEmptyMessage>::GetSignal(cIdleSignalID)->GetReceiverCount(); }

    // Advances the clock in small steps with idle time between them, as the
    // host would, up to just before and then to the delay.
    void WaitForDelay()
    {
        fClock.Advance(0.499);
        Idle();
        fClock.Advance(0.001);
        Idle();
    }

    ManualClock fClock;
    int fIdleReceivers = 0;
};

TEST_F(HelpTest, AFloatingWindowShowsTheTextAfterTheDelay)
{
    HelpWindow window;
    GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
    GQUIHelpHandler::RegisterHelp(window.fButton, GString("Starts it"));

    QCursor::setPos(HelpWindow::Inside(window.fButton));
    Idle();
    EXPECT_TRUE(window.fPane->toPlainText().isEmpty()) << "entered, waiting";
    EXPECT_TRUE(GQUIHelpHandler::IsListening());
    fClock.Advance(0.499);
    Idle();
    EXPECT_TRUE(window.fPane->toPlainText().isEmpty()) << "not before 500 ms";
    fClock.Advance(0.001);
    Idle();
    EXPECT_EQ(window.fPane->toPlainText(), Q("Starts it"));
    EXPECT_FALSE(GQUIHelpHandler::IsListening()) << "nothing waits any more";
    EXPECT_EQ(IdleReceivers(), fIdleReceivers) << "the idle step is gone";
}

TEST_F(HelpTest, AModalWindowShowsTheTextAtOnce)
{
    HelpWindow window(Qt::ApplicationModal);
    GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
    GQUIHelpHandler::RegisterHelp(window.fButton, GString("Starts it"));
    QCursor::setPos(HelpWindow::Inside(window.fButton));
    Idle();
    EXPECT_EQ(window.fPane->toPlainText(), Q("Starts it"));
    EXPECT_FALSE(GQUIHelpHandler::IsListening());
}

TEST_F(HelpTest, LeavingANestedWidgetBringsBackTheOtherText)
{
    HelpWindow window;
    GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
    GQUIHelpHandler::RegisterHelp(window.fFrame, GString("The frame"));
    GQUIHelpHandler::RegisterHelp(window.fButton, GString("The button"));

    QCursor::setPos(HelpWindow::Inside(window.fButton));
    Idle();
    WaitForDelay();
    // Both were entered in the dictionary's order, which varies from run to
    // run; the last pushed shows.
    const QString first = window.fPane->toPlainText();
    ASSERT_TRUE(first == Q("The frame") || first == Q("The button")) << first.toStdString();

    // Leaving the button pops the top text, whichever widget it belongs to.
    QCursor::setPos(window.fFrame->mapToGlobal(QPoint(150, 100)));
    Idle();
    EXPECT_EQ(window.fPane->toPlainText(), first) << "the next text waits for the delay";
    WaitForDelay();
    EXPECT_EQ(window.fPane->toPlainText(), first == Q("The frame") ? Q("The button") : Q("The frame"));
}

TEST_F(HelpTest, TheFirstRegisteredTextStaysAndHiddenWidgetsAreNeverEntered)
{
    HelpWindow window;
    GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
    GQUIHelpHandler::RegisterHelp(window.fButton, GString("First"));
    GQUIHelpHandler::RegisterHelp(window.fButton, GString("Second"));
    QCursor::setPos(HelpWindow::Inside(window.fButton));

    window.fButton->hide();
    Idle();
    WaitForDelay();
    EXPECT_TRUE(window.fPane->toPlainText().isEmpty());
    EXPECT_FALSE(GQUIHelpHandler::IsListening());

    window.fButton->show();
    Idle();
    WaitForDelay();
    EXPECT_EQ(window.fPane->toPlainText(), Q("First"));
}

TEST_F(HelpTest, OneIdleStepShowsEveryTextWhoseDelayRanOut)
{
    HelpWindow left;
    HelpWindow right;
    GQUIHelpHandler::RegisterHelpComponent(left.fWindow.get(), left.fPane);
    GQUIHelpHandler::RegisterHelpComponent(right.fWindow.get(), right.fPane);
    GQUIHelpHandler::SetDelayedHelp(left.fButton, GString("Left"));
    GQUIHelpHandler::SetDelayedHelp(right.fButton, GString("Right"));
    EXPECT_TRUE(GQUIHelpHandler::IsListening());
    fClock.Advance(0.5);
    Idle();
    EXPECT_EQ(left.fPane->toPlainText(), Q("Left"));
    EXPECT_EQ(right.fPane->toPlainText(), Q("Right"));
    EXPECT_FALSE(GQUIHelpHandler::IsListening());
    EXPECT_EQ(IdleReceivers(), fIdleReceivers);
}

TEST_F(HelpTest, ImmediateHelpAndPanesFoundThroughParents)
{
    HelpWindow window;
    GQUIHelpHandler::RegisterHelpComponent(window.fFrame, window.fPane);
    EXPECT_EQ(GQUIHelpHandler::GetHelpfullPane(window.fButton), window.fFrame);
    EXPECT_EQ(GQUIHelpHandler::GetHelpfullPane(window.fFrame), window.fFrame);
    EXPECT_EQ(GQUIHelpHandler::GetHelpfullPane(window.fPane), nullptr) << "outside the component";
    EXPECT_EQ(GQUIHelpHandler::GetHelpfullPane(nullptr), nullptr);

    GQUIHelpHandler::SetImmediateHelp(window.fButton, GString("Now"));
    EXPECT_EQ(window.fPane->toPlainText(), Q("Now"));

    GQUIHelpHandler::UnregisterHelpComponent(window.fFrame);
    EXPECT_EQ(GQUIHelpHandler::GetHelpfullPane(window.fButton), nullptr);
}

// ---- Things that go first ----

TEST_F(HelpTest, AWidgetDestroyedUnderThePointerLeavesNothingBehind)
{
    HelpWindow window;
    GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
    GQUIHelpHandler::RegisterHelp(window.fButton, GString("Gone soon"));
    QCursor::setPos(HelpWindow::Inside(window.fButton));
    Idle();
    ASSERT_TRUE(GQUIHelpHandler::IsListening());

    delete window.fButton;
    window.fButton = nullptr;
    Idle();
    EXPECT_FALSE(GQUIHelpHandler::IsListening()) << "its text left the stack";
    WaitForDelay();
    EXPECT_TRUE(window.fPane->toPlainText().isEmpty());

    // A new widget on the same spot is a new widget: its own text shows.
    auto* button = new QPushButton(Q("Again"), window.fFrame);
    button->setGeometry(10, 10, 80, 30);
    button->show();
    GQUIHelpHandler::RegisterHelp(button, GString("New one"));
    Idle();
    WaitForDelay();
    EXPECT_EQ(window.fPane->toPlainText(), Q("New one"));
}

TEST_F(HelpTest, APaneOrWindowDestroyedWhileWaitingIsNeverTouched)
{
    {
        HelpWindow window;
        GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
        GQUIHelpHandler::SetDelayedHelp(window.fButton, GString("For a pane that goes"));
        delete window.fPane;
        WaitForDelay();
        EXPECT_FALSE(GQUIHelpHandler::IsListening());
    }
    HelpWindow window;
    GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
    GQUIHelpHandler::RegisterHelp(window.fButton, GString("For a window that goes"));
    QCursor::setPos(HelpWindow::Inside(window.fButton));
    Idle();
    ASSERT_TRUE(GQUIHelpHandler::IsListening());
    window.fWindow.reset();
    WaitForDelay();
    EXPECT_FALSE(GQUIHelpHandler::IsListening());
    EXPECT_EQ(IdleReceivers(), fIdleReceivers);
}

TEST_F(HelpTest, FinalizeLeavesNoReceiverBehind)
{
    HelpWindow window;
    GQUIHelpHandler::RegisterHelpComponent(window.fWindow.get(), window.fPane);
    GQUIHelpHandler::SetDelayedHelp(window.fButton, GString("Waiting"));
    ASSERT_TRUE(GQUIHelpHandler::IsListening());
    ASSERT_EQ(IdleReceivers(), fIdleReceivers + 1);

    GQUIHelpHandler::Finalize();
    EXPECT_FALSE(GQUIHelpHandler::IsListening());
    EXPECT_EQ(IdleReceivers(), fIdleReceivers - 1) << "neither the idle step nor the pointer watcher";
    EXPECT_EQ(GQUIHelpHandler::GetHelpfullPane(window.fButton), nullptr) << "the handlers went too";
    GQUIHelpHandler::Initialize();
}

} // namespace
