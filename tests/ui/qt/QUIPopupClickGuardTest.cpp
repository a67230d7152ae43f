// The toolkit layer keeps the second click of a double-click that closed a
// popup from what lay beneath it. The clicks go through Qt's window-system
// input, as a window system's do (the window first, then its widgets, with
// the event times, double-clicks and focus Qt makes of them), onto a popup
// whose entry closes it and a window beneath that records every mouse event
// it gets. Only the one press that follows the closing click at its spot,
// with its button and within the double-click interval, goes; every other
// click comes through.
#include "GQUILayer.h"

#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the mouse events it gets, and takes the focus on a click.
class Recorder : public QWidget {
public:
    explicit Recorder(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::ClickFocus);
    }

    std::vector<std::string> fEvents;

protected:
    void mousePressEvent(QMouseEvent* event) override { Record("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Record("release", event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Record("double", event); }

private:
    void Record(const char* what, const QMouseEvent* event)
    {
        fEvents.push_back(std::string(what) + (event->button() == Qt::RightButton ? " right" : ""));
    }
};

class PopupClickGuardTest : public qttest::ToolkitTest {
protected:
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        fInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // A window beneath: the recorder, and a button that holds the focus
        // a click could take.
        fWindow.reset(new QWidget);
        fWindow->setGeometry(100, 100, 300, 240);
        fBeneath = new Recorder(fWindow.get());
        fBeneath->setGeometry(0, 0, 300, 200);
        fOther = new QPushButton(QStringLiteral("other"), fWindow.get());
        fOther->setGeometry(0, 205, 80, 30);
        fWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
        fWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fWindow.get()));
    }

    void TearDown() override
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(fInterval);
        fPopup.reset();
        fWindow.reset();
        qttest::ToolkitTest::TearDown();
    }

    // A popup over the window: an entry that closes it when clicked, and
    // below it a part that does nothing.
    void OpenPopup()
    {
        fPopup.reset(new QWidget(nullptr, Qt::Popup));
        fPopup->setGeometry(150, 150, 120, 60);
        auto* entry = new QPushButton(QStringLiteral("entry"), fPopup.get());
        entry->setGeometry(0, 0, 120, 30);
        QObject::connect(entry, &QPushButton::clicked, fPopup.get(), &QWidget::hide);
        fPopup->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fPopup.get()));
    }

    // A click through the window system at a global position, on the window
    // that lies there.
    static void Click(QWidget& window, const QPoint& global, Qt::MouseButton button = Qt::LeftButton, int delay = -1)
    {
        QTest::mouseClick(window.windowHandle(), button, Qt::NoModifier, window.mapFromGlobal(global), delay);
    }

    int fInterval = 0;
    std::unique_ptr<QWidget> fWindow;
    Recorder* fBeneath = nullptr;
    QPushButton* fOther = nullptr;
    std::unique_ptr<QWidget> fPopup;
};

TEST_F(PopupClickGuardTest, OnlyTheSecondClickOfADoubleClickThatClosedAPopupGoes)
{
    struct Case {
        const char* fLabel;
        // Where the second click goes, from the first one's spot.
        QPoint fOffset;
        Qt::MouseButton fButton;
        // The double-click interval meanwhile, and how long the second
        // click waits (ms; -1: at once).
        int fInterval;
        int fWait;
        bool fReaches;
    };
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const Case cases[] = {
        {"the same spot at once", QPoint(0, 0), Qt::LeftButton, 10000, -1, false},
        {"within the double-click distance", QPoint(distance, 0), Qt::LeftButton, 10000, -1, false},
        {"farther off", QPoint(distance + 1, 0), Qt::LeftButton, 10000, -1, true},
        {"another button", QPoint(0, 0), Qt::RightButton, 10000, -1, true},
        {"after the interval", QPoint(0, 0), Qt::LeftButton, 40, 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(c.fInterval);
        fBeneath->fEvents.clear();
        fOther->setFocus();
        OpenPopup();
        const QPoint spot(190, 170);
        Click(*fPopup, spot);
        ASSERT_FALSE(fPopup->isVisible()) << "the entry did not close the popup";

        Click(*fWindow, spot + c.fOffset, c.fButton, c.fWait);
        const std::string suffix = c.fButton == Qt::RightButton ? " right" : "";
        if (c.fReaches) {
            ASSERT_FALSE(fBeneath->fEvents.empty());
            EXPECT_EQ(fBeneath->fEvents.front(), "press" + suffix);
            EXPECT_EQ(fBeneath->fEvents.back(), "release" + suffix);
            EXPECT_EQ(QApplication::focusWidget(), fBeneath);
        } else {
            // Not its press, its double-click or its release; and the focus
            // stayed.
            EXPECT_TRUE(fBeneath->fEvents.empty()) << ::testing::PrintToString(fBeneath->fEvents);
            EXPECT_EQ(QApplication::focusWidget(), fOther);
        }

        // The click after it comes through whatever it was.
        fBeneath->fEvents.clear();
        Click(*fWindow, spot, Qt::LeftButton, c.fWait);
        ASSERT_FALSE(fBeneath->fEvents.empty());
        EXPECT_EQ(fBeneath->fEvents.back(), "release");
    }
}

TEST_F(PopupClickGuardTest, APopupClosedOtherwiseLetsTheNextClickThrough)
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(10000);
    const QPoint spot(190, 195);
    // A click in the popup that does not close it; then Escape closes it.
    OpenPopup();
    Click(*fPopup, spot);
    ASSERT_TRUE(fPopup->isVisible());
    QTest::keyClick(fPopup->windowHandle(), Qt::Key_Escape);
    ASSERT_FALSE(fPopup->isVisible());
    fBeneath->fEvents.clear();
    Click(*fWindow, spot);
    // Qt makes a double-click of it with the click in the popup.
    const std::vector<std::string> reached = {"double", "release"};
    EXPECT_EQ(fBeneath->fEvents, reached);

    // A double-click on the window itself is the window's.
    fBeneath->fEvents.clear();
    QTest::mouseDClick(fWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, fWindow->mapFromGlobal(spot));
    const std::vector<std::string> twice = {"press", "release", "double", "release"};
    EXPECT_EQ(fBeneath->fEvents, twice);
}

TEST_F(PopupClickGuardTest, APopupThatGoesAfterItsEntryFlashedWasClosedByTheClick)
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(10000);
    const QPoint spot(190, 195);
    // The click's release, then the popup goes a moment later, with no key
    // between.
    OpenPopup();
    Click(*fPopup, spot);
    ASSERT_TRUE(fPopup->isVisible());
    fPopup->hide();
    fBeneath->fEvents.clear();
    Click(*fWindow, spot);
    EXPECT_TRUE(fBeneath->fEvents.empty()) << ::testing::PrintToString(fBeneath->fEvents);
}

TEST_F(PopupClickGuardTest, TheGuardStaysWhileTheLayerIsUp)
{
    // Up twice, down once: the guard stays until the last Finalize.
    GQUILayer::Initialize();
    GQUILayer::Finalize();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(10000);
    OpenPopup();
    const QPoint spot(190, 170);
    Click(*fPopup, spot);
    ASSERT_FALSE(fPopup->isVisible());
    fBeneath->fEvents.clear();
    Click(*fWindow, spot);
    EXPECT_TRUE(fBeneath->fEvents.empty());
}

} // namespace
