// Centring on the screen that holds the cursor, with a set of screens put in
// by the test (Qt's offscreen platform has only one): the helpers' centring
// and the window base's first show both go by it.
#include "GQUIScreenLocator.h"

#include "GQUISupport.h"
#include "GQUIWindow.h"
#include "GString.h"

#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace {

class Screens : public GQUIScreenLocator::Source {
public:
    QVector<QRect> GetScreenGeometries() const override { return fScreens; }
    QPoint GetCursorPosition() const override { return fCursor; }

    QVector<QRect> fScreens;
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

} // namespace

#include "QUIScreenLocatorTest.moc"
