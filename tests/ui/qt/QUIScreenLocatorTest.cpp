// Centring on the screen that holds the cursor, and keeping windows on their
// screen, with a set of screens put in by the test (Qt's offscreen platform
// has only one): the helpers' centring and the window base's shows both go by
// it. A window comes back or is centred whole on the part of its screen that
// windows may take, narrowed first when its contents can give way.
#include "GQUIScreenLocator.h"

#include "GQUISupport.h"
#include "GQUIWindow.h"
#include "GString.h"

#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QSettings>

#include <vector>

namespace {

class Screens : public GQUIScreenLocator::Source {
public:
    QVector<QRect> GetScreenGeometries() const override { return fScreens; }
    QPoint GetCursorPosition() const override { return fCursor; }
    QVector<QRect> GetAvailableGeometries() const override
    {
        return fAvailable.isEmpty() ? fScreens : fAvailable;
    }

    QVector<QRect> fScreens;
    QVector<QRect> fAvailable;
    QPoint fCursor;
};

class ScreenLocatorTest : public qttest::ToolkitTest {
protected:
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        // Primary on the right of a second, taller one above-left of it.
        fScreens.fScreens = {QRect(0, 0, 1920, 1080), QRect(-1281, -200, 1281, 1025)};
        GQUIScreenLocator::SetSource(&fScreens);
    }

    void TearDown() override
    {
        GQUIScreenLocator::SetSource(nullptr);
        qttest::ToolkitTest::TearDown();
    }

    Screens fScreens;
};

TEST_F(ScreenLocatorTest, TheCursorChoosesTheScreen)
{
    struct Case {
        QPoint fCursor;
        QRect fScreen;
    };
    const Case cases[] = {
        {QPoint(100, 100), QRect(0, 0, 1920, 1080)},
        {QPoint(-1, 0), QRect(-1281, -200, 1281, 1025)},
        {QPoint(-1281, 824), QRect(-1281, -200, 1281, 1025)},
        // On no screen: the primary one.
        {QPoint(5000, 5000), QRect(0, 0, 1920, 1080)},
        {QPoint(-100, 900), QRect(0, 0, 1920, 1080)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fCursor.x() << "," << c.fCursor.y());
        fScreens.fCursor = c.fCursor;
        EXPECT_EQ(GQUIScreenLocator::GetCursorScreenGeometry(), c.fScreen);
    }

    fScreens.fScreens.clear();
    EXPECT_TRUE(GQUIScreenLocator::GetCursorScreenGeometry().isNull());
}

TEST_F(ScreenLocatorTest, ADialogIsCentredOnTheCursorsSecondScreen)
{
    fScreens.fCursor = QPoint(-600, 300);
    QDialog dialog;
    dialog.resize(301, 201);
    dialog.show();
    GQUISupport::MoveToMiddleOfScreen(dialog);
    const QRect frame = dialog.frameGeometry();
    // Halves truncate toward zero: 1281 / 2 = 640, an odd frame loses its half pixel.
    EXPECT_EQ(frame.topLeft(), QPoint(-1281 + 640 - frame.width() / 2, -200 + 512 - frame.height() / 2));
    dialog.hide();
}

class CentredWin : public GQUIWindow {
    Q_OBJECT

public:
    CentredWin()
        : GQUIWindow(GString("Centred"), false, nullptr)
    {
        resize(240, 160);
    }
};

TEST_F(ScreenLocatorTest, AWindowsFirstShowUsesTheSameScreens)
{
    fScreens.fCursor = QPoint(-10, -10);
    CentredWin window;
    window.show();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(-1281 + 640 - frame.width() / 2, -200 + 512 - frame.height() / 2));
    window.hide();
}

// The primary screen with a menu bar above, the second with a dock on its
// left.
const QRect cPrimaryAvailable(0, 25, 1920, 1055);
const QRect cSecondAvailable(-1221, -200, 1221, 1025);

TEST_F(ScreenLocatorTest, AFrameIsOnTheScreenOfItsCentreElseOfItsLargestShare)
{
    fScreens.fAvailable = {cPrimaryAvailable, cSecondAvailable};
    struct Case {
        const char* fLabel;
        QRect fFrame;
        QRect fAvailable;
    };
    const Case cases[] = {
        {"inside the primary", QRect(100, 100, 400, 300), cPrimaryAvailable},
        {"centre on the second", QRect(-700, 0, 1000, 300), cSecondAvailable},
        // Its centre below the second and left of the primary, most of it on
        // the second.
        {"mostly on the second", QRect(-1200, 700, 1300, 300), cSecondAvailable},
        {"mostly on the primary", QRect(-100, 700, 1300, 300), cPrimaryAvailable},
        {"on no screen", QRect(5000, 5000, 100, 100), cPrimaryAvailable},
        {"wider than both", QRect(-3000, 100, 7000, 300), cPrimaryAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        EXPECT_EQ(GQUIScreenLocator::GetAvailableGeometry(c.fFrame), c.fAvailable);
    }
    fScreens.fScreens.clear();
    fScreens.fAvailable.clear();
    EXPECT_TRUE(GQUIScreenLocator::GetAvailableGeometry(QRect(0, 0, 10, 10)).isNull());
}

TEST_F(ScreenLocatorTest, KeepOnScreenMovesAWindowOntoTheAvailablePartOfItsScreen)
{
    fScreens.fAvailable = {cPrimaryAvailable, cSecondAvailable};
    QDialog dialog;
    dialog.show();
    struct Case {
        const char* fLabel;
        QSize fSize;
        QPoint fAt;
        // Where its frame's top-left corner ends up.
        QPoint fKept;
    };
    // Sizes and places of the frame.
    const Case cases[] = {
        {"inside", QSize(400, 300), QPoint(100, 100), QPoint(100, 100)},
        {"under the menu bar", QSize(400, 300), QPoint(100, 0), QPoint(100, 25)},
        {"past the right edge", QSize(400, 300), QPoint(1800, 100), QPoint(1920 - 400, 100)},
        {"past the bottom", QSize(400, 300), QPoint(100, 1000), QPoint(100, 1080 - 300)},
        {"under the dock", QSize(400, 300), QPoint(-1281, 0), QPoint(-1221, 0)},
        {"wider than its screen", QSize(2000, 300), QPoint(-477, 100), QPoint(0, 100)},
        {"taller than its screen", QSize(400, 1200), QPoint(100, 100), QPoint(100, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        const QSize margins = dialog.frameGeometry().size() - dialog.size();
        dialog.resize(c.fSize - margins);
        dialog.move(c.fAt);
        ASSERT_EQ(dialog.frameGeometry(), QRect(c.fAt, c.fSize));
        GQUIScreenLocator::KeepOnScreen(dialog);
        EXPECT_EQ(dialog.frameGeometry().topLeft(), c.fKept);
        EXPECT_EQ(dialog.frameGeometry().size(), c.fSize);
    }
    dialog.hide();
}

// A window whose contents give way down to any width it is given.
class YieldingWin : public GQUIWindow {
    Q_OBJECT

public:
    explicit YieldingWin(int wide)
        : GQUIWindow(GString("Yielding"), false, nullptr)
        , fWide(wide)
    {
        resize(wide, 200);
    }

    QVector<int> fOffered;

protected:
    void FitToWidth(int width) override
    {
        fOffered.append(width);
        resize(qMin(fWide, width), height());
    }

private:
    int fWide;
};

TEST_F(ScreenLocatorTest, AWindowComesBackWholeOnItsScreenNarrowedToIt)
{
    fScreens.fAvailable = {cPrimaryAvailable, cSecondAvailable};
    fScreens.fCursor = QPoint(-600, 300);
    QPoint kept;
    {
        // Centred on the cursor's screen and narrowed to the part windows
        // may take there.
        YieldingWin window(3000);
        window.show();
        const int margins = window.frameGeometry().width() - window.width();
        ASSERT_EQ(window.fOffered.size(), 1);
        EXPECT_EQ(window.fOffered[0], cSecondAvailable.width() - margins);
        EXPECT_TRUE(cSecondAvailable.contains(window.frameGeometry()));

        // Left partly off its screen (and off Qt's own, whose restoring
        // moves only a window that lies wholly off it), the next run
        // brings it back on, as wide as the screen lets it be.
        window.move(-100, 5);
        kept = window.frameGeometry().topLeft();
        window.hide();
    }
    YieldingWin window(3000);
    window.show();
    EXPECT_EQ(window.fOffered.size(), 1);
    EXPECT_EQ(window.frameGeometry().topLeft(), cPrimaryAvailable.topLeft());
    EXPECT_EQ(window.frameGeometry().width(), cPrimaryAvailable.width());

    // A window that fits stays where it was kept.
    window.move(300, 200);
    window.hide();
    YieldingWin again(300);
    again.show();
    EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(300, 200));
    again.hide();
}

// ---- A shown window that grows ----

class GrowingWin : public GQUIWindow {
    Q_OBJECT

public:
    GrowingWin()
        : GQUIWindow(GString("Growing"), false, nullptr)
    {
        resize(200, 100);
    }

    // Sizes and places of the frame; the frame's margins are known once the
    // window has been shown.
    void SetFrame(const QPoint& at, const QSize& size)
    {
        Resize(size);
        move(at);
    }
    void Resize(const QSize& frame) { resize(frame - fMargins); }

    QSize fMargins;

protected:
    void showEvent(QShowEvent* event) override
    {
        GQUIWindow::showEvent(event);
        fMargins = frameGeometry().size() - size();
    }
};

TEST_F(ScreenLocatorTest, AShownWindowThatGrowsMovesAsLittleAsItMustToLieWholeOnItsScreen)
{
    fScreens.fAvailable = {cPrimaryAvailable, cSecondAvailable};
    struct Case {
        const char* fLabel;
        QPoint fAt;
        QSize fSize;
        QSize fGrown;
        // Where its frame's top-left corner ends up.
        QPoint fKept;
    };
    const Case cases[] = {
        {"taller at the bottom", QPoint(100, 780), QSize(400, 300), QSize(400, 500), QPoint(100, 580)},
        {"wider at the right edge", QPoint(1520, 100), QSize(400, 300), QSize(600, 300), QPoint(1320, 100)},
        {"both in the corner", QPoint(1520, 780), QSize(400, 300), QSize(600, 500), QPoint(1320, 580)},
        {"taller but narrower at the bottom", QPoint(100, 780), QSize(400, 300), QSize(300, 400),
            QPoint(100, 680)},
        {"still fitting", QPoint(100, 100), QSize(400, 300), QSize(600, 500), QPoint(100, 100)},
        {"larger than its screen", QPoint(100, 100), QSize(400, 300), QSize(2000, 1200), QPoint(0, 25)},
        {"taller on the second screen", QPoint(-1221, 525), QSize(400, 300), QSize(400, 500),
            QPoint(-1221, 325)},
        // A window the user left partly off its screen stays where it is
        // while it does not grow.
        {"smaller, partly off", QPoint(1800, 900), QSize(400, 300), QSize(300, 200), QPoint(1800, 900)},
        {"unchanged, partly off", QPoint(1800, 900), QSize(400, 300), QSize(400, 300), QPoint(1800, 900)},
    };
    GrowingWin window;
    // Shown where the test put it while hidden: no growth, no placing.
    window.SetSaveLoadGeometry(false);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        window.hide();
        window.SetFrame(c.fAt, c.fSize);
        window.show();
        ASSERT_EQ(window.frameGeometry(), QRect(c.fAt, c.fSize));
        window.Resize(c.fGrown);
        EXPECT_EQ(window.frameGeometry(), QRect(c.fKept, c.fGrown));
    }
    window.hide();
}

TEST_F(ScreenLocatorTest, TheKeptPlaceIsTheOneTheUserLeftNotTheOneGrowthForced)
{
    fScreens.fAvailable = {cPrimaryAvailable, cSecondAvailable};
    enum class Act { cResize, cUserMove };
    struct Step {
        Act fAct;
        QPoint fAt;
        QSize fSize;
    };
    struct Case {
        const char* fLabel;
        QPoint fAt;
        QSize fSize;
        std::vector<Step> fSteps;
        // The frame's top-left corner kept in the file.
        QPoint fKept;
    };
    const QPoint bottom(100, 780);
    const QPoint corner(1520, 780);
    const QSize size(400, 300);
    const Case cases[] = {
        {"grown and shrunk again", bottom, size, {{Act::cResize, {}, QSize(400, 500)}, {Act::cResize, {}, size}},
            bottom},
        {"grown twice", corner, size, {{Act::cResize, {}, QSize(600, 300)}, {Act::cResize, {}, QSize(600, 500)}},
            corner},
        {"moved by the user after it grew", bottom, size,
            {{Act::cResize, {}, QSize(400, 500)}, {Act::cUserMove, QPoint(300, 200), {}}}, QPoint(300, 200)},
        {"moved by the user and grown again", bottom, size,
            {{Act::cResize, {}, QSize(400, 500)}, {Act::cUserMove, QPoint(300, 700), {}},
                {Act::cResize, {}, QSize(400, 600)}},
            QPoint(300, 700)},
        {"moved by nothing", bottom, size, {{Act::cResize, {}, QSize(300, 200)}}, bottom},
    };
    const QString key = QStringLiteral("Geometry/GrowingWin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        GrowingWin window;
        window.SetSaveLoadGeometry(false);
        window.show();
        window.hide();
        window.SetFrame(c.fAt, c.fSize);
        window.show();
        for (const Step& step : c.fSteps) {
            if (step.fAct == Act::cResize)
                window.Resize(step.fSize);
            else
                window.move(step.fAt);
        }
        const QSize last = window.frameGeometry().size();
        window.hide();
        const QByteArray stored = QSettings(QString::fromStdString(GeometryFile()), QSettings::IniFormat)
                                      .value(key)
                                      .toByteArray();
        // Byte for byte what Qt writes for the window at that place.
        window.move(c.fKept);
        ASSERT_EQ(window.frameGeometry(), QRect(c.fKept, last));
        EXPECT_EQ(stored.toHex().toStdString(), window.saveGeometry().toHex().toStdString());
    }
}

} // namespace

#include "QUIScreenLocatorTest.moc"
