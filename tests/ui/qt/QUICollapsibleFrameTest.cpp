// The collapsible frame: which of pane and header show for each option and
// state, the user's click told once with the pane id, replaced panes left
// alone, and the disclosure triangle painted for each state.
#include "GQUICollapsibleFrame.h"

#include "GQUIExpandCollapseButton.h"

#include "QtApplication.h"
#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Frame = GQUICollapsibleFrame;

class CollapsibleFrameTest : public ::testing::Test {
protected:
    // Makes sure a Qt application exists before any widget is built.
    void SetUp() override { qttest::Application(); }

    // A frame with a pane and a header widget, pane id 3.
    void Make(bool expanded)
    {
        // reset deletes the previous frame, and with it the old pane and header, which are its
        // children. fPane and fHeader then point at the new ones.
        fFrame.reset(new Frame(nullptr, QStringLiteral("Open"), QStringLiteral("Shut"), expanded, 3));
        fPane = new QLabel(QStringLiteral("pane"), fFrame.get());
        fHeader = new QLabel(QStringLiteral("header"), fFrame.get());
        fFrame->SetMainPane(fPane);
        fFrame->SetHeaderWidget(fHeader);
    }

    // Relies on the title label being the first QLabel child. The pane and header labels are
    // created after it.
    QString Title() const { return fFrame->findChildren<QLabel*>().first()->text(); }

    GQUIExpandCollapseButton* Button() const { return fFrame->findChild<GQUIExpandCollapseButton*>(); }

    std::unique_ptr<Frame> fFrame;
    QLabel* fPane = nullptr;
    QLabel* fHeader = nullptr;
};

TEST_F(CollapsibleFrameTest, OptionsAndStateDecideWhatShows)
{
    struct Case {
        int fFlags;
        bool fExpanded;
        bool fPaneShown;
        bool fHeaderShown;
    };
    // Collapsed hides the header unless ShowHeaderAlways is set. HideMainPane hides the pane even
    // when expanded. Combined with HideHeaderWhenExpanded, ShowHeaderAlways wins.
    const Case cases[] = {
        {0, true, true, true},
        {0, false, false, false},
        {Frame::cHideHeaderWhenExpanded, true, true, false},
        {Frame::cHideHeaderWhenExpanded, false, false, false},
        {Frame::cShowHeaderAlways, true, true, true},
        {Frame::cShowHeaderAlways, false, false, true},
        {Frame::cHideMainPane, true, false, true},
        {Frame::cHideMainPane, false, false, false},
        {Frame::cHideHeaderWhenExpanded | Frame::cShowHeaderAlways, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.fFlags << (c.fExpanded ? " expanded" : " collapsed"));
        // Set in both orders: state first, then options, and the other way.
        Make(!c.fExpanded);
        fFrame->SetExpandState(c.fExpanded);
        fFrame->SetVisibilityFlags(Frame::FrameWidgetsVisibilityOptions(c.fFlags));
        EXPECT_EQ(!fPane->isHidden(), c.fPaneShown);
        EXPECT_EQ(!fHeader->isHidden(), c.fHeaderShown);
        EXPECT_EQ(fFrame->IsExpanded(), c.fExpanded);
        EXPECT_EQ(Title(), c.fExpanded ? QStringLiteral("Open") : QStringLiteral("Shut"));

        // Built already in the target state, so only the flags take effect.
        Make(c.fExpanded);
        fFrame->SetVisibilityFlags(Frame::FrameWidgetsVisibilityOptions(c.fFlags));
        EXPECT_EQ(!fPane->isHidden(), c.fPaneShown);
        EXPECT_EQ(!fHeader->isHidden(), c.fHeaderShown);
    }
}

TEST_F(CollapsibleFrameTest, TheConstructorLeavesVisibilityAlone)
{
    Frame frame(nullptr, QStringLiteral("Open"), QStringLiteral("Shut"), false, 0);
    auto* title = frame.findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Shut"));
    EXPECT_FALSE(frame.findChild<GQUIExpandCollapseButton*>()->IsExpanded());
    // Nothing but the button and the title in the grid, margin 5.
    auto* grid = qobject_cast<QGridLayout*>(frame.layout());
    ASSERT_NE(grid, nullptr);
    // Two items mean no pane or header has been added yet. Row 1 and column 2 take the stretch.
    EXPECT_EQ(grid->count(), 2);
    EXPECT_EQ(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_EQ(grid->rowStretch(1), 1);
    EXPECT_EQ(grid->columnStretch(2), 1);
}

TEST_F(CollapsibleFrameTest, AClickFlipsTheStateAndTellsThePaneOnce)
{
    Make(false);
    QSignalSpy changed(fFrame.get(), SIGNAL(StateChanged(int, bool)));
    // Setting the state in code never emits StateChanged, even when it changes. Only the button's
    // click below does.
    fFrame->SetExpandState(false);
    fFrame->SetExpandState(true);
    fFrame->SetExpandState(false);
    EXPECT_EQ(changed.count(), 0);

    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    // The first argument is the pane id given to Make. The second is the new state.
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    EXPECT_EQ(changed.at(0).at(1).toBool(), true);
    EXPECT_FALSE(fPane->isHidden());
    EXPECT_TRUE(fFrame->IsExpanded());
    EXPECT_EQ(Title(), QStringLiteral("Open"));

    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(1).toBool(), false);
    EXPECT_TRUE(fPane->isHidden());
}

TEST_F(CollapsibleFrameTest, AReplacedPaneStaysButIsNoLongerManaged)
{
    Make(true);
    auto* second = new QLabel(QStringLiteral("second"), fFrame.get());
    fFrame->SetMainPane(second);
    // A null pane does not clear the current one: second stays in the layout.
    fFrame->SetMainPane(nullptr);  // nothing
    // The replaced pane stays a child of the frame but is taken out of the layout, so later state
    // changes no longer hide it.
    EXPECT_EQ(fPane->parent(), fFrame.get());
    EXPECT_EQ(fFrame->layout()->indexOf(fPane), -1);
    EXPECT_NE(fFrame->layout()->indexOf(second), -1);

    fFrame->SetExpandState(false);
    EXPECT_TRUE(second->isHidden());
    EXPECT_FALSE(fPane->isHidden());

    auto* otherHeader = new QLabel(QStringLiteral("other"), fFrame.get());
    fFrame->SetHeaderWidget(otherHeader);
    EXPECT_EQ(fFrame->layout()->indexOf(fHeader), -1);
    // A new header follows the current state, and the frame is collapsed here.
    EXPECT_TRUE(otherHeader->isHidden());
}

TEST_F(CollapsibleFrameTest, TheTrianglePointsDownOrRight)
{
    GQUIExpandCollapseButton button(true, nullptr);
    button.resize(24, 24);
    EXPECT_EQ(button.styleSheet(), QStringLiteral("QToolButton { border: none }"));
    // c = 12. Down: (4,8) (12,8) (8,16). Right: (4,16) (12,12) (4,8).
    const QPoint insideDown(10, 9);      // inside the down triangle only
    const QPoint insideRight(5, 12);     // at the right triangle's back only
    // grab renders the button off screen, so pixels can be read without showing it.
    const QImage down = button.grab().toImage();
    EXPECT_EQ(down.pixelColor(insideDown), QColor(Qt::darkGray));
    EXPECT_NE(down.pixelColor(insideRight), QColor(Qt::darkGray));

    // ToggleState flips the state and the drawing with it, unlike a click.
    button.ToggleState();
    EXPECT_FALSE(button.IsExpanded());
    const QImage right = button.grab().toImage();
    EXPECT_EQ(right.pixelColor(insideRight), QColor(Qt::darkGray));
    EXPECT_NE(right.pixelColor(insideDown), QColor(Qt::darkGray));

    // A click alone changes nothing: the owner decides.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.IsExpanded());
}

} // namespace
