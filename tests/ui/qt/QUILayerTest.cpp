// The toolkit layer inside a host: it creates, joins or shares the Qt
// application as the host left it, counts its starts, undoes a failed start,
// takes its own message service back, lets the Qt loop serve calls other
// threads hand to the main thread, and gives the toolkit its look, texts,
// control sizes, default parent and geometry file.
//
// Every test starts without a Qt application and leaves none behind, so the
// tests also run one after another in one process; the look of a macOS
// release, which the platform keeps once read, is checked in fresh processes.
#include "GQUILayer.h"

#include "GBQCSharedObject.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPrefMemoryModule.h"
#include "GPreferences.h"
#include "GQStringSupport.h"
#include "GQUIHelpHandler.h"
#include "GQUIWidgetWrapper.h"
#include "GSignal.h"
#include "GStringPool.h"
#include "GUserMessage.h"
#include "PMacXMainThreadCalls.h"

#include "FreshProcess.h"
#include "QtMessageGuard.h"
#include "QtTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using qttest::Q;

// Name of the dynamic property that stands for an application's share count; the scenarios set it
// by hand to pose as a host that already shares its application, and its absence is checked when
// nothing should have been acquired.
const char* const cRefCount = "ZOZE:Brevane_GBQCSharedObject_RefCount";

// The sheet expected for the default release and for 10.14; the look test also pins its length at
// 276 characters.
const char* const cOldStyleSheet
    = "QRadioButton { spacing:5px;} QRadioButton::indicator { width: 15px; height: 24px; } QCheckBox { height: "
      "20px; spacing:5px;}QCheckBox::indicator{ width:15px; height: 20px; }QToolButton::menu-indicator { "
      "right:200 } QSpinBox, QDoubleSpinBox { height:17px; padding-right: 4px; } ";
// Differs from the old sheet only by a "bottom:1px; " in each of the two indicator rules, so it is
// 276 + 2 × 12 = 300 characters long, which the release test checks.
const char* const cNewStyleSheet
    = "QRadioButton { spacing:5px;} QRadioButton::indicator { bottom:1px; width: 15px; height: 24px; } QCheckBox "
      "{ height: 20px; spacing:5px;}QCheckBox::indicator{ bottom:1px; width:15px; height: 20px; "
      "}QToolButton::menu-indicator { right:200 } QSpinBox, QDoubleSpinBox { height:17px; padding-right: 4px; } ";

// QCoreApplication keeps references to argc and argv, so both have static storage and outlive
// every application the tests make.
int sArgc = 1;
char sProgram[] = "host";
char* sArgv[] = {sProgram, nullptr};

// Counts the user events that reach it.
class EventCounter : public QObject {
public:
    // Number of QEvent::User events delivered so far.
    int fCount = 0;
    // Consumes user events and hands every other event on to QObject, so deferred deletes and
    // other internal events still work.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++fCount;
            return true;
        }
        return QObject::event(event);
    }
};

// Whether a posted event reaches its receiver on the repeating tick alone
// (the layer's events sender), without Qt's loop running.
bool TickDeliversPostedEvents()
{
    // Lives on the stack, so any event still queued for it must be removed before it goes.
    EventCounter counter;
    // Posted, not sent: the event waits in the queue until something delivers posted events.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    // Fires the repeating tick once by hand; only a sender the layer hooked onto this signal can
    // deliver the queued event here.
    GSignal<GEmptyMessage>::GetSignal(cRepeaterSignalID)->Send(GEmptyMessage());
    // Exactly one delivery counts; zero means nothing on the tick delivered posted events.
    const bool delivered = counter.fCount == 1;
    // Drops the event if it is still queued, so it cannot reach the counter after the counter is
    // destroyed on return.
    QCoreApplication::removePostedEvents(&counter);
    return delivered;
}

// The current application's share count as GBQCSharedObject reports it; an application must exist.
unsigned RefCount()
{
    return GBQCSharedObject::GetRefCount(QCoreApplication::instance());
}

// A message service that records nothing; only its identity matters.
class SilentMessages : public GUserMessage {
};

// Factory handed to SetUserMessageFactory; its product can be recognised with dynamic_cast.
GUserMessage* MakeSilentMessages()
{
    return new SilentMessages;
}

// A factory that always throws, so the layer's start fails at the step that makes the message
// service.
GUserMessage* FailToMakeMessages()
{
    throw GSimpleException(2450);
}

class LayerTest : public testsupport::SandboxTest {
protected:
    // Each test must begin with no Qt application and no started layer, so a leak from an earlier
    // test fails here instead of silently changing this one.
    void SetUp() override
    {
        ASSERT_EQ(QCoreApplication::instance(), nullptr) << "a test before this one left its application";
        ASSERT_EQ(GQUILayer::GetInitializeCount(), 0);
    }

    void TearDown() override
    {
        // Finalizes until the count reaches zero, so a test that stopped at a failed ASSERT still
        // leaves no layer running.
        while (GQUILayer::GetInitializeCount() > 0)
            GQUILayer::Finalize();
        // Puts the layer's settings that tests change back to the values every test expects at its
        // start.
        GQUILayer::SetUserMessageFactory(nullptr);
        GQUILayer::SetUseBrevaneStyle(true);
        GQUILayer::SetUseActiveWindowAsParent(true);
        GBasicFrameworkCoreLayer::SetStepProbeForTest(nullptr);
        // Removes a service a test installed that the layer did not take back.
        if (!GUserMessage::HasDefaultInstance())
            GUserMessage::SetInstance(nullptr);
        // The host's own application, made by the test.
        delete QCoreApplication::instance();
        // Every toolkit Finalize must have stopped the framework layer it started.
        EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    }
};

// ---- The application as the host left it ----

struct AppScenario {
    // Becomes the test instance's name through the generator below.
    const char* fName;
    // The host's application before the first Initialize: 0 none, 1 a
    // QApplication, 2 a plain QCoreApplication; with its share count (-1: no
    // property).
    int fKind;
    // Only read when there is a host application; -1 leaves the property unset.
    int fShares;
    // Expected after Initialize.
    unsigned fCountUp;
    // Whether the application after Initialize is the host's own object.
    bool fSameApplication;
    // Whether the repeating tick delivers posted events after Initialize.
    bool fEventsSender;
    // Expected after Finalize: the application still there, with its count.
    bool fAppAfter;
    // Checked only when fAppAfter is true.
    unsigned fCountAfter;
};

class LayerApplicationTest : public LayerTest, public ::testing::WithParamInterface<AppScenario> {
};

TEST_P(LayerApplicationTest, CreatesJoinsOrSharesTheHostsApplication)
{
    const AppScenario& scenario = GetParam();
    QPointer<QCoreApplication> hostApp;
    // The QPointer turns null if the layer deletes the host's application.
    if (scenario.fKind == 1)
        hostApp = new QApplication(sArgc, sArgv);
    else if (scenario.fKind == 2)
        hostApp = new QCoreApplication(sArgc, sArgv);
    // Without an application or with fShares -1 no property is set.
    if (hostApp && scenario.fShares >= 0)
        hostApp->setProperty(cRefCount, scenario.fShares);

    GQUILayer::Initialize();
    QCoreApplication* app = QCoreApplication::instance();
    // Whatever the host had, the toolkit must end up in a QApplication.
    ASSERT_NE(qobject_cast<QApplication*>(app), nullptr) << "the toolkit runs in an application with widgets";
    EXPECT_EQ(RefCount(), scenario.fCountUp);
    // With no host application hostApp is null, so this expects a new object.
    EXPECT_EQ(app == hostApp.data(), scenario.fSameApplication);
    if (scenario.fKind == 2) {
        // A core application that carries a share count is deleted and replaced by a QApplication.
        EXPECT_TRUE(hostApp.isNull()) << "the shared core application is replaced";
    }
    // Only where the layer made the application itself does the tick deliver posted events.
    EXPECT_EQ(TickDeliversPostedEvents(), scenario.fEventsSender);

    GQUILayer::Finalize();
    // The application survives Finalize only if someone else still shares it.
    EXPECT_EQ(QCoreApplication::instance() != nullptr, scenario.fAppAfter);
    if (scenario.fAppAfter) {
        EXPECT_EQ(RefCount(), scenario.fCountAfter);
    }
    if (scenario.fAppAfter && scenario.fShares < 0) {
        // A host application without a share count must not be given one.
        EXPECT_FALSE(QCoreApplication::instance()->property(cRefCount).isValid()) << "nothing acquired";
    }
}

// None: the layer makes an application with count 1 and deletes it at Finalize.
// SharedApplicationOfTwo: count 2 goes to 3 and back to 2, the same object stays.
// UnsharedApplication: no property, RefCount reads 0 before and after. SharedCoreApplicationOfOne:
// the core application is replaced by a new one whose count 2 drops to 1 at Finalize, so it stays.
INSTANTIATE_TEST_SUITE_P(Hosts, LayerApplicationTest,
    ::testing::Values(AppScenario {"None", 0, -1, 1, false, true, false, 0},
        AppScenario {"SharedApplicationOfTwo", 1, 2, 3, true, false, true, 2},
        AppScenario {"UnsharedApplication", 1, -1, 0, true, false, true, 0},
        AppScenario {"SharedCoreApplicationOfOne", 2, 1, 2, false, true, true, 1}),
    [](const ::testing::TestParamInfo<AppScenario>& info) { return std::string(info.param.fName); });

// Only the first of two Initialize calls starts anything and only the second Finalize stops it.
TEST_F(LayerTest, OnlyTheFirstInitializeAndTheLastFinalizeWork)
{
    GQUILayer::Initialize();
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    GQUILayer::Initialize();
    // Two calls, still 1u: one share per layer, not per call.
    EXPECT_EQ(RefCount(), 1u) << "one share per layer, not per call";
    GQUILayer::Finalize();
    EXPECT_FALSE(app.isNull());
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 1);
    GQUILayer::Finalize();
    EXPECT_TRUE(app.isNull());
    // A third Finalize at count zero must leave the count at zero, not below.
    GQUILayer::Finalize();
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 0) << "a count below zero is set back";
    // Left running; TearDown finalizes it and deletes the application.
    GQUILayer::Initialize();
    EXPECT_NE(QCoreApplication::instance(), nullptr) << "the next Initialize starts again";
}

TEST_F(LayerTest, AHostsPlainCoreApplicationIsAnErrorNotAnAbort)
{
    QPointer<QCoreApplication> hostApp = new QCoreApplication(sArgc, sArgv);
    // Unlike the shared core application of the scenario above, one without a share count is not
    // replaced, so Initialize throws GException.
    EXPECT_THROW(GQUILayer::Initialize(), GException);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 0);
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0) << "the framework layer was taken down again";
    ASSERT_FALSE(hostApp.isNull()) << "the host's application is its own";
    EXPECT_EQ(QCoreApplication::instance(), hostApp.data());
    // The layer also did not mark the host's application as shared.
    EXPECT_FALSE(hostApp->property(cRefCount).isValid());

    // Deleted by hand so that the next Initialize can make its own QApplication.
    delete hostApp.data();
    GQUILayer::Initialize();
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr) << "a later start works";
}

// ---- A failed start is undone ----

void FailAtUnicodeStep(int step, bool done)
{
    // Throws only on the call for the Unicode step with done false; every other step and call
    // passes.
    if (step == GBasicFrameworkCoreLayer::cUnicodeStep && !done)
        throw GSimpleException(2450);
}

TEST_F(LayerTest, AFrameworkFailureLeavesNothingStarted)
{
    // The probe must be in place before Initialize runs the framework steps.
    GBasicFrameworkCoreLayer::SetStepProbeForTest(&FailAtUnicodeStep);
    EXPECT_THROW(GQUILayer::Initialize(), GException);
    // Cleared before the retry so the second start runs the real steps; TearDown clears it too in
    // case the throw check fails.
    GBasicFrameworkCoreLayer::SetStepProbeForTest(nullptr);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 0);
    // No application made during the failed attempt may remain.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    GQUILayer::Initialize();
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 1);
    EXPECT_NE(QCoreApplication::instance(), nullptr) << "the retry really starts the layer";
}

TEST_F(LayerTest, ALateFailureUndoesEveryStep)
{
    // The last step fails: the application, the hover help and the framework
    // layer started before it must go again.
    GQUILayer::SetUserMessageFactory(&FailToMakeMessages);
    EXPECT_THROW(GQUILayer::Initialize(), GException);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 0);
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the application made for the start is gone";
    // The hover help started before the failing step must have stopped listening.
    EXPECT_FALSE(GQUIHelpHandler::IsListening());

    // A working factory lets the retry pass the same step.
    GQUILayer::SetUserMessageFactory(&MakeSilentMessages);
    GQUILayer::Initialize();
    EXPECT_EQ(RefCount(), 1u);
    // The installed service is the one the factory made.
    EXPECT_NE(dynamic_cast<const SilentMessages*>(GUserMessage::GetInstance()), nullptr);
}

// ---- The message service ----

TEST_F(LayerTest, FinalizeTakesBackItsOwnMessageServiceOnly)
{
    struct Case {
        const char* fName;
        bool fInstalledBefore;  // someone installed a service before the layer
        bool fReplacedAfter;    // someone replaced the layer's service
    };
    const Case cases[] = {
        {"own service", false, false},
        {"earlier service", true, false},
        {"replacement", false, true},
    };
    // Set once; each case starts and stops the layer once with this factory.
    GQUILayer::SetUserMessageFactory(&MakeSilentMessages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const GUserMessage* other = nullptr;
        if (c.fInstalledBefore) {
            other = new GUserMessage;
            // Another service already installed before the layer starts.
            GUserMessage::SetInstance(other);
        }
        GQUILayer::Initialize();
        // The layer's service is recognised by its type.
        const bool layerInstalled = dynamic_cast<const SilentMessages*>(GUserMessage::GetInstance()) != nullptr;
        // The layer installs its own service only when none was installed before.
        EXPECT_EQ(layerInstalled, !c.fInstalledBefore);
        if (c.fReplacedAfter) {
            // Replaces the layer's service while the layer runs.
            other = new GUserMessage;
            GUserMessage::SetInstance(other);
        }
        GQUILayer::Finalize();
        // Whenever another service was set, before or after, Finalize must leave it; the test
        // clears it so the next case starts from the default.
        if (other != nullptr) {
            EXPECT_FALSE(GUserMessage::HasDefaultInstance());
            EXPECT_EQ(GUserMessage::GetInstance(), other) << "another's service stays";
            GUserMessage::SetInstance(nullptr);
        } else {
            EXPECT_TRUE(GUserMessage::HasDefaultInstance()) << "the layer's service goes with the layer";
        }
    }
}

// ---- Calls for the main thread ----

struct CallBlock {
    // Written by whichever thread runs the call and read by the test.
    std::atomic<bool> fRanOnMainThread {false};
};

// Records whether it ran on the main thread and returns its argument so the caller can check the
// result came back.
void* RecordThread(void* param)
{
    static_cast<CallBlock*>(param)->fRanOnMainThread = PMacXMainThreadCalls::IsMainThread();
    return param;
}

TEST_F(LayerTest, TheQtLoopServesAWorkersMainThreadCall)
{
    GQUILayer::Initialize();
    // The test spins this loop itself; nothing else runs Qt while the worker waits.
    QEventLoop loop;
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Ends the loop after 10 seconds so a call that is never served cannot hang the test.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        loop.quit();
    });
    watchdog.start(10000);

    CallBlock block;
    void* result = nullptr;
    std::thread worker([&] {
        // SafeMPRemoteCall blocks until the main thread ran RecordThread; the queued quit
        // therefore reaches the loop only after the call returned.
        result = SafeMPRemoteCall(&RecordThread, &block);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    if (watchdogFired) {
        // Serve the call so that the worker can end.
        PMacXMainThreadCalls::RunPending();
    }
    // Joined only after the call was served, by the loop or by RunPending.
    worker.join();
    EXPECT_FALSE(watchdogFired) << "the call waited until the watchdog served it";
    EXPECT_TRUE(block.fRanOnMainThread);
    EXPECT_EQ(result, &block);
}

// ---- Control sizes ----

class PlainMenu : public QMenu {
};

TEST_F(LayerTest, WidgetsGetTheSmallControlSizeUnlessTheyChose)
{
    GQUILayer::Initialize();
    struct Case {
        const char* fName;
        std::function<QWidget*()> fMake;
        Qt::WidgetAttribute fExpected;
    };
    // Tab bars, tab widgets and menus keep the normal size, a widget that chose the mini size
    // keeps it, other widgets get the small size.
    const Case cases[] = {
        {"tab bar", [] { return new QTabBar; }, Qt::WA_MacNormalSize},
        {"tab widget", [] { return new QTabWidget; }, Qt::WA_MacNormalSize},
        {"menu subclass", [] { return new PlainMenu; }, Qt::WA_MacNormalSize},
        {"push button", [] { return new QPushButton; }, Qt::WA_MacSmallSize},
        {"mini widget",
            [] {
                auto* widget = new QWidget;
                widget->setAttribute(Qt::WA_MacMiniSize);
                return widget;
            },
            Qt::WA_MacMiniSize},
    };
    // All four are checked, so a widget with more than the expected size attribute also fails.
    const Qt::WidgetAttribute sizes[] = {
        Qt::WA_MacMiniSize, Qt::WA_MacSmallSize, Qt::WA_MacNormalSize, Qt::WA_MacVariableSize};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        std::unique_ptr<QWidget> widget(c.fMake());
        // The attributes are checked after polishing, when the layer is expected to have set them.
        widget->ensurePolished();
        for (Qt::WidgetAttribute size : sizes)
            EXPECT_EQ(widget->testAttribute(size), size == c.fExpected) << "attribute " << size;
    }
}

// ---- The look ----

TEST_F(LayerTest, TheLookCoversListsNumbersAndControls)
{
    GQUILayer::Initialize();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);

    // A list's selection looks the same whether or not its window is active.
    const QPalette lists = QApplication::palette("QListWidget");
    EXPECT_EQ(lists.color(QPalette::Inactive, QPalette::Highlight), lists.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(lists.color(QPalette::Inactive, QPalette::HighlightedText),
        lists.color(QPalette::Active, QPalette::HighlightedText));

    // English default locale without group separators: 1234567 prints as "1234567".
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QLocale().toString(1234567), Q("1234567")) << "no group separators";

    // The default release (13) has the code 0.
    EXPECT_EQ(app->styleSheet(), Q(cOldStyleSheet));
    // Pins the old sheet's length at 276 characters.
    EXPECT_EQ(app->styleSheet().size(), 276);
    // The guard of the test main fails the test if Qt cannot parse it.
    QCheckBox check;
    // Polishing one of each widget the sheet names makes Qt parse the sheet now, while the test
    // main's guard watches its warnings.
    QRadioButton radio;
    QDoubleSpinBox spin;
    check.ensurePolished();
    radio.ensurePolished();
    spin.ensurePolished();
}

// Runs in a fresh process: with the toolkit style off the new application gets no style sheet.
void ExpectNoStyleSheet()
{
    GQUILayer::SetUseBrevaneStyle(false);
    GQUILayer::Initialize();
    EXPECT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance())->styleSheet().isEmpty());
    GQUILayer::Finalize();
}

// A sheet cut off after "color:", which Qt cannot parse; polishing makes Qt parse it and warn.
void ApplyBrokenStyleSheet()
{
    QCheckBox check;
    check.setStyleSheet(QStringLiteral("QCheckBox { color: "));
    check.ensurePolished();
}

TEST_F(LayerTest, AnUnparsableStyleSheetFailsTheTest)
{
    // What the look check above relies on: the test main's guard turns Qt's
    // warning into a failure, unless the test expects it.
    GQUILayer::Initialize();
    // With no expectation set, the guard turns the warning into a non-fatal failure, which this
    // macro catches and matches against the text.
    EXPECT_NONFATAL_FAILURE(ApplyBrokenStyleSheet(), "Could not parse");
    // While this object lives, the same warning is counted instead of failing the test.
    qttest::ExpectedQtMessage expected(QStringLiteral("Could not parse"));
    ApplyBrokenStyleSheet();
    EXPECT_EQ(expected.Count(), 1);
}

TEST_F(LayerTest, WithoutTheToolkitStyleTheApplicationKeepsItsLook)
{
    // Qt keeps an application's style sheet for the next one in the process.
    EXPECT_IN_FRESH_PROCESS(ExpectNoStyleSheet());
}

// The release is set in the environment before Initialize so the layer reads it on its start.
void ExpectStyleSheetOfRelease(const char* release, const char* sheet)
{
    ::setenv("OSTREL_MACOS_RELEASE", release, 1);
    GQUILayer::Initialize();
    const QString styleSheet = qobject_cast<QApplication*>(QCoreApplication::instance())->styleSheet();
    EXPECT_EQ(styleSheet, Q(sheet));
    QCheckBox check;
    check.ensurePolished();
    GQUILayer::Finalize();
}

TEST_F(LayerTest, TheStyleSheetFollowsTheMacOSRelease)
{
    // Code 6015 and below take the first sheet, 6016 and above the second.
    EXPECT_IN_FRESH_PROCESS(ExpectStyleSheetOfRelease("10.14", cOldStyleSheet));
    EXPECT_IN_FRESH_PROCESS(ExpectStyleSheetOfRelease("10.15", cNewStyleSheet));
    EXPECT_IN_FRESH_PROCESS(ExpectStyleSheetOfRelease("11.0", cNewStyleSheet));
    // The new sheet is pinned at 300 characters.
    EXPECT_EQ(std::string(cNewStyleSheet).size(), 300u);
}

TEST_F(LayerTest, TheLayoutGuidesPaintWhenThePreferenceAsks)
{
    for (const bool guides : {false, true}) {
        SCOPED_TRACE(guides ? "guides on" : "guides off");
        // The preference must be there before the layer reads it.
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        // An in-memory module, so the preference is written nowhere on disk.
        GPreferences::SetPrefModule(-3, new GPrefMemoryModule, true);
        GPreferences::Set(-3, GBuffer("General"), GBuffer("ShowQtLayoutDebugGuides"), guides);
        GQUILayer::Initialize();
        {
            QWidget widget;
            widget.resize(120, 80);
            auto* grid = new QGridLayout(&widget);
            grid->setContentsMargins(20, 20, 20, 20);
            grid->addWidget(new QWidget, 0, 0);
            grid->addWidget(new QWidget, 1, 1);
            widget.show();
            // Renders the widget into an image, needing no real screen.
            const QImage image = widget.grab().toImage();
            int red = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    red += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
            }
            // Any pure red pixel counts as a guide, and only appears with guides on.
            EXPECT_EQ(red > 0, guides);
            // The widget's top-left pixel is blue only when the guides paint its own frame.
            EXPECT_EQ(image.pixelColor(0, 0) == QColor(Qt::blue), guides) << "the widget's own frame";
        }
        GQUILayer::Finalize();
        GBasicFrameworkCoreLayer::Finalize();
    }
}

// ---- Default parent ----

int sMainWindowCalls = 0;

// A main window handler that only counts its calls and returns null.
void* CountMainWindowCalls()
{
    ++sMainWindowCalls;
    return nullptr;
}

TEST_F(LayerTest, TheDefaultParentIsTheActiveWindowElseTheWrapper)
{
    GQUILayer::Initialize();
    EXPECT_EQ(GQUILayer::GetWidgetWrapper(), nullptr) << "no wrapper before the host's main window";

    sMainWindowCalls = 0;
    GQUILayer::SetMainWindowHandler(&CountMainWindowCalls);
    // Setting the handler calls it once at once.
    EXPECT_EQ(sMainWindowCalls, 1);
    QPointer<QWidget> wrapper = GQUILayer::GetWidgetWrapper();
    ASSERT_NE(dynamic_cast<GQUIWidgetWrapper*>(wrapper.data()), nullptr);
    // The wrapper made for the handler stays hidden.
    EXPECT_TRUE(wrapper->isHidden());

    {
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        // With a window active, that window is the default parent.
        EXPECT_EQ(GQUILayer::GetWidgetWrapper(), &window);
        GQUILayer::SetUseActiveWindowAsParent(false);
        // With the setting off, the wrapper is the default parent even while a window is active.
        EXPECT_EQ(GQUILayer::GetWidgetWrapper(), wrapper.data());
        GQUILayer::SetUseActiveWindowAsParent(true);
    }

    // A new handler brings a new wrapper; the old one goes.
    GQUILayer::SetMainWindowHandler(&CountMainWindowCalls);
    // The old wrapper was deleted when the second handler replaced it.
    EXPECT_TRUE(wrapper.isNull());
    GQUILayer::SetMainWindowHandler(nullptr);
    EXPECT_EQ(GQUILayer::GetWidgetWrapper(), nullptr);
    // Two calls in all: clearing the handler calls nothing and leaves no wrapper.
    EXPECT_EQ(sMainWindowCalls, 2);
}

TEST_F(LayerTest, AWrapperThatDeletesItselfIsNeverDeletedTwice)
{
    GQUILayer::Initialize();
    GQUILayer::SetMainWindowHandler(&CountMainWindowCalls);
    QPointer<QWidget> wrapper = GQUILayer::GetWidgetWrapper();
    ASSERT_FALSE(wrapper.isNull());
    QPointer<QWidget> sibling = new QWidget(wrapper);
    auto* child = new QWidget(wrapper);
    child->setAttribute(Qt::WA_DeleteOnClose);
    // Deleting a child marked WA_DeleteOnClose makes the wrapper delete itself once deferred
    // deletes are delivered.
    delete child;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wrapper.isNull());
    // Other widgets parented to the wrapper are deleted along with it.
    EXPECT_TRUE(sibling.isNull()) << "windows parented to the wrapper go along";
    // The layer noticed the wrapper went and hands out none.
    EXPECT_EQ(GQUILayer::GetWidgetWrapper(), nullptr);
    // Finalize has nothing left to delete (the sanitizer watches).
    GQUILayer::Finalize();
    EXPECT_EQ(GQUILayer::GetWidgetWrapper(), nullptr);
}

TEST_F(LayerTest, AClosedWrapperGoesWithItsNextWatchedWindow)
{
    GQUILayer::Initialize();
    GQUILayer::SetMainWindowHandler(&CountMainWindowCalls);
    QPointer<QWidget> wrapper = GQUILayer::GetWidgetWrapper();
    auto* child = new QWidget(wrapper);
    child->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the wrapper alone does not delete it.
    wrapper->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(wrapper.isNull()) << "closing alone keeps it";
    QEvent nudge(QEvent::User);
    // The next event reaching a watched child of the closed wrapper lets the wrapper go with the
    // deferred deletes.
    QCoreApplication::sendEvent(child, &nudge);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wrapper.isNull());
}

// ---- Files and texts ----

TEST_F(LayerTest, TheGeometryFileLiesInThePreferenceFolderUnlessSet)
{
    GQUILayer::Initialize();
    const GPathName folder(fSandbox.Path("Preferences").c_str());
    // Points special path 36 at a sandbox folder so the default geometry file lands there.
    GFileSystem::AddSpecialPath(36, folder);
    GPathName file;
    GQUILayer::GetPrefFileName(file);
    // Without a chosen name the file is UIGeometrySettingsQt5.ini in that folder.
    EXPECT_EQ(GQStringSupport::ToQString(file), GQStringSupport::ToQString(folder) + Q("/UIGeometrySettingsQt5.ini"));

    const GPathName chosen(fSandbox.Path("Other.ini").c_str());
    GQUILayer::SetPrefFileName(chosen);
    GQUILayer::GetPrefFileName(file);
    EXPECT_EQ(GQStringSupport::ToQString(file), GQStringSupport::ToQString(chosen));
    // Clears the chosen name and the special path again so later tests find neither.
    GQUILayer::SetPrefFileName(GPathName());
    GFileSystem::RemoveSpecialPath(36);
}

TEST_F(LayerTest, TheToolkitsEnglishTextsAreRegistered)
{
    GQUILayer::Initialize();
    struct Case {
        int fID;
        const char* fText;
    };
    // Each text is compared as registered, with its %1 placeholder and line breaks left as they
    // are.
    const Case cases[] = {
        {1, "Framework DEBUG Alert\n\n%1\n\n"},
        {11, "OK"},
        {1100, "Don't show this message again"},
        {2421, "Select \"%1\""},
        {2443, "Passwords do not match"},
        {2444, "Password not accepted"},
        {11010032, "Pages"},
        {11010039,
            "Add pages or intervals (e.g. 1-10,15,20-).\nAdd R to count from the back (e.g. R3-R1 for the last 3 "
            "pages)."},
        {11010144, "Move Down"},
    };
    // The id goes into the failure message to show which text differed.
    for (const Case& c : cases)
        EXPECT_EQ(GQStringSupport::StringIDToQString(c.fID), Q(c.fText)) << "id " << c.fID;
}

} // namespace
