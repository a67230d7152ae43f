// The plug-in's interface layer started the way the plug-in shell does it
// (framework, strings folder, preference module -3, then the layer): its
// counting, the Qt library path, the service it installs and takes back, a
// start that fails half-way; and the message boxes of its service: buttons,
// answers, line ends, plain text, parent.
#include "GCSPUPluginUILayer.h"
#include "GCSPUUserMessage.h"

#include "ChildProcess.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GCPTDEZarizoToolsLayer.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPPPrinterProcessorLayer.h"
#include "GPrefFileModule.h"
#include "GPreferences.h"
#include "GQUILayer.h"
#include "GQUIWidgetWrapper.h"
#include "GUnicodeEncoding.h"
#include "GUserMessage.h"
#include "ModalDriver.h"
#include "PathProbes.h"
#include "PluginUITest.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using testsupport::Utf8;

namespace fs = std::filesystem;

// The folder the layer adds to Qt's library paths: "QtLibs" beside the
// folder of the executable (here the test binary).
QString ExpectedQtLibs()
{
    // GetDllPath fills in the running executable's path. The two parent_path steps drop the file
    // name and then its folder, so bundle/MacOS/program gives bundle/QtLibs. cleanPath puts the
    // result in the same form that TimesListed compares against.
    GPathName executable;
    GFileSystem::GetDllPath(executable);
    const fs::path folder = fs::path(testsupport::Native(executable)).parent_path().parent_path() / "QtLibs";
    return QDir::cleanPath(QString::fromStdString(folder.string()));
}

// Each entry is cleaned before the comparison, so the same folder written with a trailing slash or
// a "." part still matches. A folder listed twice gives 2, which is what the once-only checks look
// for.
int TimesListed(const QString& folder)
{
    int count = 0;
    for (const QString& path : QCoreApplication::libraryPaths())
        if (QDir::cleanPath(path) == folder)
            ++count;
    return count;
}

// The cast gives null while any other type of service is installed, such as the base service that
// stands when the layer is stopped.
const GCSPUUserMessage* PluginService()
{
    return dynamic_cast<const GCSPUUserMessage*>(GUserMessage::GetInstance());
}

class PluginUILayerTest : public pluginui::PluginShellTest { };

// Starts are counted. The first start brings up the toolkit and tools layers and installs the
// plug-in's service. Later starts and stops only move the count, and the stop that brings it to
// zero stops the layers beneath and puts the base service back.
TEST_F(PluginUILayerTest, OnlyTheFirstStartAndTheLastStopDoTheWork)
{
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 1);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 1);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 1);
    const GCSPUUserMessage* service = PluginService();
    ASSERT_NE(service, nullptr) << "the toolkit's service was not replaced";

    // A second start only counts: the same service.
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 2);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 1);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 1);
    EXPECT_EQ(PluginService(), service);

    // This is the first of two stops: the count drops to 1, and the service and the toolkit stay
    // in place.
    GCSPUPluginUILayer::Finalize();
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 1);
    EXPECT_EQ(PluginService(), service);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 1);

    // This is the last stop, so every layer below is down again, the printer processor layer
    // included.
    GCSPUPluginUILayer::Finalize();
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 0);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 0);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 0);
    EXPECT_EQ(GPPPrinterProcessorLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
    // The silent base service: nothing is shown, nothing waits.
    GUserMessage::GetInstance()->ShowErrorMessage(Utf8("Title"), Utf8("dropped"));
    GUserMessage::GetInstance()->ShowWarningMessage(Utf8("Title"), Utf8("dropped"));
}

// Run by the next test from a plug-in bundle in the sandbox, where the
// folder "QtLibs" exists (Qt lists only folders that exist).
TEST_F(PluginUILayerTest, DISABLED_TheBundlesQtLibsFolderIsListedOnce)
{
    // Only the parent test sets this variable. In an ordinary run the test skips, because the
    // folder next to the test binary need not exist.
    const char* expected = std::getenv("PLUGIN_UI_TEST_QTLIBS");
    if (expected == nullptr)
        GTEST_SKIP() << "runs only from the bundle";
    // canonicalPath is empty for a folder that does not exist, so the assertion makes sure Qt
    // could list the folder at all.
    const QString qtLibs = QDir(QString::fromUtf8(expected)).canonicalPath();
    ASSERT_FALSE(qtLibs.isEmpty());
    // The program runs as the link in bundle/MacOS, so the folder the layer computes must be the
    // bundle's QtLibs.
    EXPECT_EQ(ExpectedQtLibs(), QDir::cleanPath(QString::fromUtf8(expected)));
    EXPECT_EQ(TimesListed(qtLibs), 0);
    {
        // A start that fails takes the folder out again.
        int argc = 1;
        char name[] = "host";
        char* argv[] = {name, nullptr};
        // An application without widgets makes the start throw part-way. The end of the block
        // destroys it before the starts below.
        QCoreApplication host(argc, argv);
        EXPECT_THROW(GCSPUPluginUILayer::Initialize(), GException);
        EXPECT_EQ(TimesListed(qtLibs), 0) << "the library path stayed behind";
    }
    // Two starts leave the folder listed once, so only the first start adds the path.
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    EXPECT_EQ(TimesListed(qtLibs), 1);
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    EXPECT_EQ(TimesListed(qtLibs), 1);
    // Two stops balance the two starts, so the fixture has nothing left to stop.
    GCSPUPluginUILayer::Finalize();
    GCSPUPluginUILayer::Finalize();
}

TEST_F(PluginUILayerTest, QtLooksForItsPluginsInTheBundlesQtLibsFolder)
{
    // Lays out a bundle in the sandbox: MacOS holds a link to this test binary and QtLibs sits
    // beside it, which is the shape ExpectedQtLibs walks back from.
    const std::string bundle = fSandbox.Path("Ostrel_CC2023");
    fs::create_directories(bundle + "/MacOS");
    fs::create_directories(bundle + "/QtLibs");
    const std::string program = bundle + "/MacOS/plugin_ui_PluginUILayerTest";
    // On Linux /proc/self/exe links to the running binary. The new link points at its target, so
    // the child is the same program seen from inside the bundle.
    fs::create_symlink(fs::read_symlink("/proc/self/exe"), program);
    // The disabled test reads this variable both to learn the folder and to know that it runs from
    // the bundle.
    fSandbox.SetEnv("PLUGIN_UI_TEST_QTLIBS", bundle + "/QtLibs");
    // Only the disabled test runs, and the second flag is what lets a DISABLED_ test run at all.
    testsupport::ChildProcess child(program,
        {"--gtest_filter=PluginUILayerTest.DISABLED_TheBundlesQtLibsFolderIsListedOnce",
            "--gtest_also_run_disabled_tests"});
    std::string line;
    std::string output;
    // Output is gathered line by line so that a failure message shows the child's whole log.
    while (child.ReadLine(line, 60000))
        output += line + "\n";
    EXPECT_EQ(child.Wait(60000), 0) << output;
    // A skipped child also exits with 0, so the summary line is checked to make sure the test
    // really ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Stops with nothing started leave the count at 0 rather than going below it, and the start that
// follows does the full work.
TEST_F(PluginUILayerTest, ASurplusStopChangesNothingAndTheNextStartWorks)
{
    GCSPUPluginUILayer::Finalize();
    GCSPUPluginUILayer::Finalize();
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 0);

    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 1);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 1);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 1);
    EXPECT_NE(PluginService(), nullptr);
    // After a start with no host application, the layer leaves an application object in place.
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}

TEST_F(PluginUILayerTest, AStartThatFailsInTheToolkitLeavesNothingStartedAndTheNextStartWorks)
{
    {
        // A host whose own Qt application has no widgets: the toolkit
        // cannot start in it.
        int argc = 1;
        char name[] = "host";
        char* argv[] = {name, nullptr};
        QCoreApplication host(argc, argv);
        // The throw must leave every count at 0 and the base service installed, so nothing
        // half-started survives.
        EXPECT_THROW(GCSPUPluginUILayer::Initialize(), GException);
        EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 0);
        EXPECT_EQ(GQUILayer::GetInitializeCount(), 0);
        EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 0);
        EXPECT_TRUE(GUserMessage::HasDefaultInstance());
    }

    // The host's application is gone at the end of the block, so an ordinary start succeeds.
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 1);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 1);
    EXPECT_NE(PluginService(), nullptr);
}

TEST_F(PluginUILayerTest, AStartThatFailsInTheToolsLayerStopsTheToolkitAgain)
{
    // Shared-memory names with a slash inside cannot be made: the messaging
    // beneath the tools layer fails.
    fSandbox.SetEnv("OSTREL_SHM_PREFIX", "no/such/prefix");
    // Starts at true so that a start that neither returns false nor throws shows up as a failure.
    // A false return and an exception of either kind both count as the start failing.
    bool started = true;
    try {
        started = GCSPUPluginUILayer::Initialize();
    } catch (const GException&) {
        started = false;
    } catch (const std::exception&) {
        started = false;
    }
    EXPECT_FALSE(started);
    // The toolkit had started before the tools layer failed, so its count of 0 shows it was
    // stopped again.
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 0);
    EXPECT_EQ(GQUILayer::GetInitializeCount(), 0);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 0);
    EXPECT_EQ(GPPPrinterProcessorLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
}

// ---- The message boxes ----

void* NoHostWindow()
{
    // Stands for a host with no main window. With the active window not used, the layer then
    // parents the boxes on its widget wrapper.
    return nullptr;
}

// What a box showed, taken while it was open.
struct Shown {
    std::string title;
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Starts true so that the check for no default button passes only once a box was really
    // recorded.
    bool hasDefault = true;
    Qt::TextFormat format = Qt::AutoText;
    std::string labelText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QWidget* parent = nullptr;
};

// Builds the action the modal driver runs on the open window. Everything is read before a button
// is pressed, because pressing closes the box. NoButton closes the box without a button, as a user
// closing the window would. shown is captured by reference and must outlive the run.
qttest::ModalDriver::Action Record(Shown& shown, QMessageBox::StandardButton press)
{
    return [&shown, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "the modal window is no message box";
        shown.title = box->windowTitle().toStdString();
        shown.text = box->text().toStdString();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        shown.hasDefault = box->defaultButton() != nullptr;
        shown.format = box->textFormat();
        shown.parent = box->parentWidget();
        // Qt's own text label inside the box carries this object name. Reading it checks what is
        // drawn, not only the box's properties.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown.labelText = label->text().toStdString();
            shown.labelFormat = label->textFormat();
        }
        if (press == QMessageBox::NoButton) {
            box->close();
            return;
        }
        // An ASSERT here only leaves the lambda, so the failure is recorded and no click happens.
        ASSERT_NE(box->button(press), nullptr);
        box->button(press)->click();
    };
}

class PluginMessageTest : public PluginUILayerTest {
protected:
    void SetUp() override
    {
        PluginUILayerTest::SetUp();
        // Each message test runs with the layer started. The base TearDown stops it however many
        // starts are left.
        ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
        // The host's main window handler: the boxes get the wrapper as parent.
        GQUILayer::SetUseActiveWindowAsParent(false);
        GQUILayer::SetMainWindowHandler(&NoHostWindow);
    }
    void TearDown() override
    {
        // The handlers are put back before the base TearDown stops the layer.
        GQUILayer::SetMainWindowHandler(nullptr);
        GQUILayer::SetUseActiveWindowAsParent(true);
        PluginUILayerTest::TearDown();
    }
};

// One loop covers the three kinds. For warnings the answer follows the button: OK gives false,
// Cancel gives true, and closing the box also gives true.
TEST_F(PluginMessageTest, EachKindShowsItsBoxAndAnswers)
{
    enum Kind { cInfo, cError, cWarning };
    struct Case {
        const char* name;
        Kind kind;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        bool answer; // the warning's answer
    } cases[] = {
        {"information", cInfo, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, false},
        {"error", cError, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, false},
        {"warning with OK", cWarning, QMessageBox::Ok, QMessageBox::Warning,
            QMessageBox::Ok | QMessageBox::Cancel, false},
        {"warning with Cancel", cWarning, QMessageBox::Cancel, QMessageBox::Warning,
            QMessageBox::Ok | QMessageBox::Cancel, true},
        {"warning closed", cWarning, QMessageBox::NoButton, QMessageBox::Warning,
            QMessageBox::Ok | QMessageBox::Cancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GUserMessage* service = GUserMessage::GetInstance();
        Shown shown;
        // A fresh driver is made for each case, so each case records exactly one box.
        qttest::ModalDriver driver;
        driver.Then(Record(shown, c.press));
        const GString title = Utf8("Export to Ostrelet");
        const GString text = Utf8("The job went wrong.");
        // Only the warning case assigns the answer, because the other kinds return nothing.
        bool answer = false;
        // The call blocks in the box's event loop until the recorded action presses the button.
        driver.Run([&] {
            switch (c.kind) {
            case cInfo:
                service->ShowInfoMessage(title, text);
                break;
            case cError:
                service->ShowErrorMessage(title, text);
                break;
            case cWarning:
                answer = service->ShowWarningMessage(title, text);
                break;
            }
        });
        EXPECT_EQ(shown.title, "Export to Ostrelet");
        EXPECT_EQ(shown.text, "The job went wrong.");
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.buttons, c.buttons);
        // No kind of box sets a default button.
        EXPECT_FALSE(shown.hasDefault);
        // The box's parent is the wrapper, because of the handler set in SetUp, and it must not be
        // null.
        EXPECT_EQ(shown.parent, GQUILayer::GetWidgetWrapper());
        EXPECT_NE(shown.parent, nullptr);
        if (c.kind == cWarning) {
            EXPECT_EQ(answer, c.answer);
        }
    }
}

// Carriage returns and CR LF pairs become line feeds, each pair counted once, so "\r\n" gives one
// "\n". Tags and entities come out as typed, because the box and the label are both set to plain
// text.
TEST_F(PluginMessageTest, TextsAreShownAsTypedWithLineFeeds)
{
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {
        {"First line\rSecond line", "First line\nSecond line"},
        {"First line\r\nSecond line\r", "First line\nSecond line\n"},
        {"Document <b>bold</b>.indd", "Document <b>bold</b>.indd"},
        {"A &lt; B & C", "A &lt; B & C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Shown shown;
        qttest::ModalDriver driver;
        driver.Then(Record(shown, QMessageBox::Ok));
        // The same string serves as title and text, so both paths are checked with one box.
        driver.Run([&] { GUserMessage::GetInstance()->ShowErrorMessage(Utf8(c.given), Utf8(c.given)); });
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.title, c.shown);
        EXPECT_EQ(shown.format, Qt::PlainText);
        // The label is what the user sees, so its text and format must match the box's.
        EXPECT_EQ(shown.labelText, c.shown);
        EXPECT_EQ(shown.labelFormat, Qt::PlainText);
    }
}

} // namespace
