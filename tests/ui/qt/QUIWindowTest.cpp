// The toolkit's window base: geometry kept in the INI file under the keys
// other runs read, the host told once per modal loop or floating life and of
// the window's events, stray popups hidden (even one that refuses), a shared
// state followed both ways, tool windows for floating ones.
#include "GQUIWindow.h"

#include "GQUILayer.h"
#include "GSimpleBoolState.h"
#include "GString.h"
#include "GSubject.h"

#include "HangWatchdog.h"
#include "HostHookRecorder.h"
#include "ModalDriver.h"
#include "QtTestSupport.h"
#include "ToolkitTest.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

// A window whose class declares its own meta-object.
class TestWin : public GQUIWindow {
    Q_OBJECT

public:
    // Hands the base the title "Test" and the modality; the 240 x 160 resize gives every test the
    // same starting client size before anything is shown or restored.
    explicit TestWin(bool modal = false, QWidget* parent = nullptr)
        : GQUIWindow(GString("Test"), modal, parent)
    {
        resize(240, 160);
    }
};

// A window without a meta-object of its own goes by its type name.
class PlainWin : public GQUIWindow {
public:
    PlainWin()
        : GQUIWindow(GString("Plain"), false, nullptr)
    {
    }
};

namespace {

using qttest::HostHookRecorder;
using qttest::Q;
using Hook = HostHookRecorder::Hook;

// Each helper opens the geometry INI file afresh through a local QSettings, so a read sees what
// the last window wrote and a write is flushed when that QSettings goes out of scope, before the
// next window reads the file.
class WindowTest : public qttest::ToolkitTest {
protected:
    // All keys in the file, used both to find one key and to prove that no other key was written.
    QStringList Keys() const
    {
        QSettings settings(QString::fromStdString(GeometryFile()), QSettings::IniFormat);
        return settings.allKeys();
    }

    // The stored bytes of one key; a key that is absent reads as an empty array.
    QByteArray Value(const QString& key) const
    {
        QSettings settings(QString::fromStdString(GeometryFile()), QSettings::IniFormat);
        return settings.value(key).toByteArray();
    }

    // Plants a value so that a later read can tell whether a window overwrote it.
    void Store(const QString& key, const QByteArray& value) const
    {
        QSettings settings(QString::fromStdString(GeometryFile()), QSettings::IniFormat);
        settings.setValue(key, value);
    }
};

// ---- Geometry ----

TEST_F(WindowTest, GeometryIsKeptUnderClassNameAndIdentifier)
{
    // One row per way a window's key is formed: the maker, an optional identifier appended to the
    // key, and the key expected both from GetWindowKey and in the file.
    struct Case {
        const char* fName;
        std::function<GQUIWindow*()> fMake;
        const char* fIdentifier;
        const char* fKey;
    };
    const Case cases[] = {
        {"own meta-object", [] { return new TestWin; }, nullptr, "Geometry/TestWin"},
        {"with identifier", [] { return new TestWin; }, "X", "Geometry/TestWinX"},
        {"type name", [] { return new PlainWin; }, nullptr, "Geometry/8PlainWin"},
    };
    // Show followed by hide is what writes the geometry here, so the key is looked for only after
    // both; the unique_ptr destroys each window before the next row starts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        std::unique_ptr<GQUIWindow> window(c.fMake());
        if (c.fIdentifier != nullptr)
            window->SetWindowIdentifier(GString(c.fIdentifier));
        window->show();
        window->hide();
        // The key the window reports and the key found in the file must agree; for example,
        // identifier "X" on TestWin gives "Geometry/TestWinX".
        EXPECT_EQ(window->GetWindowKey(), Q(c.fKey));
        EXPECT_TRUE(Keys().contains(Q(c.fKey))) << ::testing::PrintToString(Keys());
    }
}

// The first window lives in its own scope, so its hide has written the file and it is gone before
// the second window is constructed and shown.
TEST_F(WindowTest, TheNextRunRestoresTheGeometry)
{
    QRect kept;
    {
        TestWin window;
        window.show();
        window.setGeometry(123, 77, 310, 190);
        kept = window.geometry();
        window.hide();
    }
    TestWin window;
    window.show();
    // The whole rectangle comes back, position as well as size.
    EXPECT_EQ(window.geometry(), kept);
    window.hide();
}

TEST_F(WindowTest, TheFirstShowCentresOnTheCursorsScreen)
{
    // The offscreen platform has one screen of 800 x 600 and gives windows a
    // frame; the halves of the frame's odd sizes truncate.
    QCursor::setPos(700, 500);
    TestWin window;
    // Odd client sizes are chosen so that the frame's sizes come out odd and the truncated half is
    // what gets tested.
    window.resize(201, 101);
    window.show();
    const QRect frame = window.frameGeometry();
    // Guards the expected formula: with an even frame width, (width - 1) / 2 would be one less
    // than the true half and the centring check would be off by one.
    ASSERT_EQ(frame.width() % 2, 1);
    // The screen's centre is (400, 300); with a frame 211 wide, for example, the left edge is
    // expected at 400 - 105 = 295.
    EXPECT_EQ(frame.topLeft(), QPoint(400 - (frame.width() - 1) / 2, 300 - (frame.height() - 1) / 2));
    window.hide();
}

TEST_F(WindowTest, WithoutSaveAndLoadOnlyTheHideWrites)
{
    // Stored before each row; any geometry the window writes replaces it, so comparing against it
    // shows whether a write happened at all.
    const QByteArray sentinel("not a geometry");
    struct Case {
        const char* fName;
        bool fSaveLoad;
        bool fHide;
        bool fWritten;
    };
    // With saving on, destruction while still shown writes the geometry; with saving off, only an
    // explicit hide does.
    const Case cases[] = {
        {"destroyed while shown, kept", true, false, true},
        {"destroyed while shown, not kept", false, false, false},
        {"hidden, not kept", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        Store(Q("Geometry/TestWin"), sentinel);
        {
            TestWin window;
            window.SetSaveLoadGeometry(c.fSaveLoad);
            window.show();
            if (c.fHide)
                window.hide();
        }
        EXPECT_EQ(Value(Q("Geometry/TestWin")) != sentinel, c.fWritten);
    }

    // Loading off: a stored geometry is not applied.
    {
        TestWin window;
        window.show();
        window.setGeometry(11, 13, 250, 170);
        window.hide();
    }
    // The block above stored 11, 13, 250 x 170 with loading on; this window has loading off and
    // must not take that rectangle.
    TestWin window;
    window.SetSaveLoadGeometry(false);
    window.show();
    EXPECT_NE(window.geometry(), QRect(11, 13, 250, 170));
    window.hide();
}

TEST_F(WindowTest, ANamedSplitterKeepsItsStateBesideTheWindow)
{
    QList<int> kept;
    {
        TestWin window;
        auto* layout = new QVBoxLayout(&window);
        auto* splitter = new QSplitter(&window);
        splitter->setObjectName(Q("parts"));
        splitter->addWidget(new QLabel(Q("left")));
        splitter->addWidget(new QLabel(Q("right")));
        layout->addWidget(splitter);
        // Tracking starts before show, which is when this window's stored splitter state is
        // applied in the second half of the test.
        window.StartTrackState(splitter);
        window.show();
        splitter->setSizes({60, 140});
        kept = splitter->sizes();
        window.hide();
        // The splitter's state is kept in a subkey of the window's key, named by the splitter's
        // object name: "Geometry/TestWin/parts".
        EXPECT_TRUE(Keys().contains(Q("Geometry/TestWin/parts"))) << ::testing::PrintToString(Keys());
    }
    TestWin window;
    auto* layout = new QVBoxLayout(&window);
    auto* splitter = new QSplitter(&window);
    splitter->setObjectName(Q("parts"));
    splitter->addWidget(new QLabel(Q("left")));
    splitter->addWidget(new QLabel(Q("right")));
    layout->addWidget(splitter);
    window.StartTrackState(splitter);
    window.show();
    // A second window built the same way gets back the sizes read after setSizes, not necessarily
    // the exact 60 / 140 that were asked for.
    EXPECT_EQ(splitter->sizes(), kept);

    // Untracked, its state is the one it had then.
    splitter->setSizes({150, 50});
    const QByteArray atStop = splitter->saveState();
    // StopTrackState keeps the state as it is at this moment, so the later change to 30 / 170 is
    // not what the hide writes.
    window.StopTrackState(splitter);
    splitter->setSizes({30, 170});
    window.hide();
    EXPECT_EQ(Value(Q("Geometry/TestWin/parts")), atStop);
}

TEST_F(WindowTest, AnUnnamedSplitterNeverOverwritesTheWindowsGeometry)
{
    {
        TestWin window;
        auto* layout = new QVBoxLayout(&window);
        auto* splitter = new QSplitter(&window);
        splitter->addWidget(new QLabel(Q("left")));
        splitter->addWidget(new QLabel(Q("right")));
        layout->addWidget(splitter);
        // The splitter has no object name, so it has no subkey; whatever it keeps must not land on
        // the window's own key.
        window.StartTrackState(splitter);
        window.show();
        window.setGeometry(50, 60, 260, 180);
        window.hide();
    }
    // Exactly one key exists in the file: the splitter added none.
    EXPECT_EQ(Keys(), QStringList {Q("Geometry/TestWin")});
    TestWin window;
    window.show();
    EXPECT_EQ(window.geometry(), QRect(50, 60, 260, 180)) << "the window's own geometry came back";
    window.hide();
}

// ---- Host hooks ----

TEST_F(WindowTest, AFloatingWindowTellsTheHostOnceAndAtItsEnd)
{
    HostHookRecorder recorder;
    void* id = nullptr;
    {
        TestWin window;
        window.show();
        // The id is taken while the window still exists and is kept for counting after the window
        // has been destroyed.
        id = HostHookRecorder::IdOf(&window);
        window.hide();
        // Showing again after a hide does not start a second floating life; a single StartFloating
        // covers both shows.
        window.show();
        EXPECT_EQ(recorder.Count(Hook::StartFloating, id), 1);
        EXPECT_EQ(recorder.Count(Hook::StopFloating), 0);
    }
    // Destroying the window while it is still shown ends its floating life exactly once.
    EXPECT_EQ(recorder.Count(Hook::StopFloating, id), 1) << "destroyed while still shown";
    EXPECT_EQ(recorder.Count(Hook::StartModal) + recorder.Count(Hook::StopModal), 0);
}

TEST_F(WindowTest, EveryModalLoopRunsBetweenTheHostsHooks)
{
    HostHookRecorder recorder;
    TestWin window(true);
    // Two exec runs of the same window; each one must be bracketed by its own StartModal and
    // StopModal.
    for (int run = 0; run < 2; ++run) {
        qttest::ModalDriver driver;
        // Runs while the dialog is open, so the host's modal depth is 1; accepting ends the loop,
        // and exec returns Accepted.
        driver.Then([&recorder](QWidget* modal) {
            EXPECT_EQ(recorder.ModalDepth(), 1) << "the host knows of the loop while it runs";
            static_cast<QDialog*>(modal)->accept();
        });
        EXPECT_EQ(driver.Run([&] { return window.exec(); }), static_cast<int>(QDialog::Accepted));
        // The driver saw exactly one modal widget in each run, and it is the window itself.
        ASSERT_EQ(driver.Seen().size(), 1u);
        EXPECT_EQ(driver.Seen().front().data(), &window);
    }
    void* id = HostHookRecorder::IdOf(&window);
    EXPECT_EQ(recorder.Count(Hook::StartModal, id), 2);
    EXPECT_EQ(recorder.Count(Hook::StopModal, id), 2);
    EXPECT_EQ(recorder.ModalDepth(), 0);
    // A modal window never touches the floating hooks.
    EXPECT_EQ(recorder.Count(Hook::StartFloating) + recorder.Count(Hook::StopFloating), 0);
}

// A stop hook that throws, used to show that exec still returns the dialog's result.
void ThrowingStop(void*)
{
    throw std::runtime_error("host failure");
}

TEST_F(WindowTest, AFailingStopHookDoesNotBreakTheDialog)
{
    // Installed before exec so that the throw happens as the modal loop ends; it is cleared
    // afterwards so that later tests do not throw.
    GQUILayer::SetStopModalLoopHandler(&ThrowingStop);
    TestWin window(true);
    qttest::ModalDriver driver;
    driver.Then(qttest::ModalDriver::Reject());
    EXPECT_EQ(driver.Run([&] { return window.exec(); }), static_cast<int>(QDialog::Rejected));
    GQUILayer::SetStopModalLoopHandler(nullptr);
}

TEST_F(WindowTest, TheHostHearsActivationFocusShowAndHide)
{
    HostHookRecorder recorder;
    TestWin window;
    window.show();
    void* id = HostHookRecorder::IdOf(&window);
    // Drops the hooks recorded by the initial show, so only the events sent below are counted.
    recorder.Clear();

    QEvent activate(QEvent::WindowActivate);
    QFocusEvent focusOut(QEvent::FocusOut);
    QShowEvent shown;
    // A hide event sent while the window is still visible; it must not be reported, so the
    // expected codes end with the show event's.
    QHideEvent hiddenButVisible;
    QCoreApplication::sendEvent(&window, &activate);
    QCoreApplication::sendEvent(&window, &focusOut);
    QCoreApplication::sendEvent(&window, &shown);
    QCoreApplication::sendEvent(&window, &hiddenButVisible);
    // The three codes follow the order in which activate, focus-out and show were sent.
    EXPECT_EQ(recorder.EventCodes(id), (std::vector<int> {0, 1, 2})) << "no hide for a window still visible";

    recorder.Clear();
    // A real hide leaves the window invisible, and this time a hide code is reported.
    window.hide();
    EXPECT_EQ(recorder.EventCodes(id), std::vector<int> {3});
}

// ---- Popups ----

// A popup that will not be hidden.
class StubbornPopup : public QWidget {
public:
    // The Qt::Popup flag makes it the active popup once shown.
    StubbornPopup()
        : QWidget(nullptr, Qt::Popup)
    {
        resize(40, 30);
    }
    // Ignores every hide request until fMayHide is set, so the window's popup cleanup cannot close
    // it.
    void setVisible(bool visible) override
    {
        if (visible || fMayHide)
            QWidget::setVisible(visible);
    }
    // Set only at the end of the test, so the popup can finally be hidden before it is destroyed.
    bool fMayHide = false;
};

TEST_F(WindowTest, StrayPopupsAreHiddenAndAStubbornOneEndsTheLoop)
{
    TestWin window;
    window.show();

    QMenu menu;
    menu.addAction(Q("Item"));
    menu.popup(QPoint(10, 10));
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    // Delivering a resize event to the window is what triggers its closing of the menu, which
    // leaves no active popup.
    QResizeEvent resize(QSize(250, 170), window.size());
    QCoreApplication::sendEvent(&window, &resize);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    StubbornPopup popup;
    popup.show();
    ASSERT_EQ(QApplication::activePopupWidget(), &popup);
    {
        // Bounds the window's handling of the resize, which must give up on a popup that stays
        // open rather than keep retrying.
        qttest::HangWatchdog watchdog("hiding a popup that refuses", 10000);
        QCoreApplication::sendEvent(&window, &resize);
    }
    // The popup is still active: the window returned without hiding it.
    EXPECT_EQ(QApplication::activePopupWidget(), &popup);
    popup.fMayHide = true;
    popup.hide();
    window.hide();
}

// ---- Visible state ----

class CountingObserver : public GObserverT<> {
public:
    // Counts notifications, so the test can tell how many times the window wrote back to the
    // state.
    void Update(GSubjectT<>*) override { ++fUpdates; }
    int fUpdates = 0;
};

TEST_F(WindowTest, TheWindowFollowsItsStateAndWritesItBack)
{
    HostHookRecorder recorder;
    GSimpleBoolState state(false);
    CountingObserver observer;
    state.Attach(&observer, -1);
    TestWin window;
    window.SetVisibleState(&state);
    // Linking does not apply the state's false value; the window is simply left as it was.
    EXPECT_FALSE(window.isVisible()) << "the state is not pushed when linked";

    // Setting fValue and notifying is how a change is pushed from the state to the window.
    state.fValue = true;
    state.Notify();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(recorder.Count(Hook::StartFloating, HostHookRecorder::IdOf(&window)), 1) << "shown through the toolkit";

    // Reset so that the counts below measure only the write-backs from hide and show.
    observer.fUpdates = 0;
    window.hide();
    EXPECT_FALSE(state.GetValue());
    // One hide writes false and notifies exactly once.
    EXPECT_EQ(observer.fUpdates, 1);

    window.show();
    EXPECT_TRUE(state.GetValue());
    EXPECT_EQ(observer.fUpdates, 2);

    state.fValue = false;
    state.Notify();
    EXPECT_FALSE(window.isVisible());

    // Unlinking stops the window from following later notifications.
    window.SetVisibleState(nullptr);
    state.fValue = true;
    state.Notify();
    EXPECT_FALSE(window.isVisible()) << "unlinked";
}

TEST_F(WindowTest, AStateThatGoesFirstIsForgotten)
{
    TestWin window;
    {
        // The state is destroyed while still linked; the show and hide that follow must not reach
        // it.
        GSimpleBoolState state(false);
        window.SetVisibleState(&state);
    }
    window.show();
    window.hide();
}

// ---- Window kinds ----

TEST_F(WindowTest, FloatingWindowsAreToolWindowsModalOnesDialogs)
{
    // A parent shared by the rows that need one; it outlives every window made in the loop.
    QWidget parent;
    struct Case {
        const char* fName;
        bool fModal;
        bool fParent;
        bool fToolDefault;
        Qt::WindowType fType;
        bool fAlwaysShow;
    };
    // A floating window is a Tool by default and a Dialog with tools off; the modal row is a
    // Dialog even with tools on. Only the floating tool with a parent gets
    // WA_MacAlwaysShowToolWindow.
    const Case cases[] = {
        {"floating", false, false, true, Qt::Tool, false},
        {"floating with parent", false, true, true, Qt::Tool, true},
        {"floating, tools off", false, false, false, Qt::Dialog, false},
        {"modal", true, true, true, Qt::Dialog, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        // The default is a toolkit-wide setting that takes effect at construction, so it is set
        // before each window and put back to true after the loop.
        GQUILayer::SetDefaultFloatingIsTool(c.fToolDefault);
        TestWin window(c.fModal, c.fParent ? &parent : nullptr);
        EXPECT_EQ(window.windowType(), c.fType);
        EXPECT_EQ(window.testAttribute(Qt::WA_MacAlwaysShowToolWindow), c.fAlwaysShow);
        EXPECT_EQ(window.isModal(), c.fModal);
        EXPECT_EQ(window.windowModality(), c.fModal ? Qt::ApplicationModal : Qt::NonModal);
        EXPECT_TRUE(window.isSizeGripEnabled());
        EXPECT_EQ(window.windowTitle(), Q("Test"));
    }
    GQUILayer::SetDefaultFloatingIsTool(true);
}

TEST_F(WindowTest, WithoutParentTheToolkitsDefaultParentIsTaken)
{
    // With no parent given, the active window becomes the parent.
    QWidget active;
    active.show();
    QApplication::setActiveWindow(&active);
    TestWin window;
    EXPECT_EQ(window.parentWidget(), &active);
}

// ---- The harness's watchdog ----

void RunADialogNobodyCloses()
{
    TestWin window(true);
    // Nothing closes this dialog, so the driver itself must end the loop and report a failure.
    qttest::ModalDriver driver(200);
    driver.Run([&] { return window.exec(); });
}

TEST_F(WindowTest, TheWatchdogFailsADialogThatNeverCloses)
{
    // Passes only if the driver records a non-fatal failure whose message contains "still open",
    // rather than hanging or aborting the test.
    EXPECT_NONFATAL_FAILURE(RunADialogNobodyCloses(), "still open");
}

} // namespace

#include "QUIWindowTest.moc"
