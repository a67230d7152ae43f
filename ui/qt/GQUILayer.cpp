/*
 * Starts and stops the framework's Qt widget layer: it joins or creates the QApplication, installs
 * event filters, the widget look, hover help, the toolkit's strings and a user-message service,
 * and undoes them at the end. Initialize runs its steps inside sCount.Start and records the step
 * reached, so that RollBack undoes exactly what was begun when one throws. Finalize runs its own
 * ordered sequence of Stop calls, each wrapped so that a failing step does not stop the rest. The
 * file-scope statics hold what the layer owns between the two, plus the hooks the host sets for
 * modal and floating loops and for the main window.
 */
#include "GQUILayer.h"

#include "GBQCSharedObject.h"
#include "GBQLayoutDebugger.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GBuffer.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GLayerStartCount.h"
#include "GPreferences.h"
#include "GQMainThreadCallServer.h"
#include "GQStringSupport.h"
#include "GQUIHelpHandler.h"
#include "GQUIQtTranslation.h"
#include "GQUINativeLookingApplication.h"
#include "GQUIPopupClickGuard.h"
#include "GQUIUserMessage.h"
#include "GQUIWidgetWrapper.h"
#include "GShutdownStep.h"
#include "GSignal.h"
#include "GString.h"
#include "GStringPoolSupport.h"
#include "GTrace.h"
#include "GUserMessage.h"
#include "PMacXMainThreadCalls.h"
#include "PSystem.h"

#include <QApplication>
#include <QBrush>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QPointer>

#include <memory>

namespace {

// Delivers Qt's posted events on the repeating tick (signal 101), for hosts
// whose own loop, not Qt's, runs the process.
class GQEventsSenderHelper : public GReceiver<GEmptyMessage> {
public:
    ~GQEventsSenderHelper() override { UnSubscribeAll(); }

    // A null receiver and event type 0 deliver every posted event of this thread, the work Qt's
    // own loop would otherwise do.
    void Receive(int, const GEmptyMessage&) override { QCoreApplication::sendPostedEvents(nullptr, 0); }
};

// The wrapper widget; guarded, because it may delete itself.
struct WrapperHolder {
    QPointer<GQUIWidgetWrapper> fWrapper;
    // Runs when statics are destroyed at process exit, by which time DeleteWrapper may already
    // have cleared fWrapper.
    ~WrapperHolder()
    {
        // A widget cannot outlive its application.
        if (!fWrapper.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
            delete fWrapper.data();
    }
};

GLayerStartCount sCount;
QCoreApplication* sApplicationObj = nullptr;
GQEventsSenderHelper* sEventsSenderHelper = nullptr;
std::unique_ptr<GPathName> sQtPluginsFolder;
GQUILayer::WindowHandler sStartModalLoopHandler = nullptr;
GQUILayer::WindowHandler sStopModalLoopHandler = nullptr;
GQUILayer::WindowHandler sStartFloatingLoopHandler = nullptr;
GQUILayer::WindowHandler sStopFloatingLoopHandler = nullptr;
GQUILayer::WindowEventHandler sWindowEventFloatingHandler = nullptr;
GQUILayer::MainWindowHandler sMainWindowHandler = nullptr;
WrapperHolder sWidgetWrapper;
std::unique_ptr<GBQLayoutDebugger> sLayoutDebugger;
std::unique_ptr<GQUIPopupClickGuard> sPopupClickGuard;
// Qt's own texts in the interface language, once one was set.
std::unique_ptr<GQUIQtTranslation> sQtTranslation;
GQMainThreadCallServer* sMainThreadCallServer = nullptr;
// By default, GetWidgetWrapper prefers the active window over the wrapper as a parent.
bool sUseActiveWindowAsParent = true;
bool sUseBrevaneStyle = true;
bool sDefaultFloatingIsTool = true;
GUserMessage* MakeToolkitUserMessage()
{
    return new GQUIUserMessage;
}

// SetUserMessageFactory can replace this before Initialize; a null factory makes
// InstallUserMessage install nothing.
GQUILayer::UserMessageFactory sUserMessageFactory = &MakeToolkitUserMessage;
// The service this layer installed, to take it back at the end.
const GUserMessage* sInstalledUserMessage = nullptr;

// The application keeps references to its arguments for its whole life.
int cDummyArgc = 1;
// The argument list is one empty program name followed by a null pointer, matching argc 1.
char cDummyArgument[] = "";
char* cDummyArgv[] = {cDummyArgument, nullptr};

const char* const cPrefFileLeaf = "UIGeometrySettingsQt5.ini";
const int cPreferenceFolderID = 36;

// The two sheets differ only in bottom:1px on the radio-button and check-box indicators; ApplyLook
// picks one by PSystem::GetOSCode().
const char* const cStyleSheetBefore6016
    = "QRadioButton { spacing:5px;} QRadioButton::indicator { width: 15px; height: 24px; } QCheckBox { "
      "height: 20px; spacing:5px;}QCheckBox::indicator{ width:15px; height: 20px; }QToolButton::menu-indicator { "
      "right:200 } QSpinBox, QDoubleSpinBox { height:17px; padding-right: 4px; } ";
const char* const cStyleSheetFrom6016
    = "QRadioButton { spacing:5px;} QRadioButton::indicator { bottom:1px; width: 15px; height: 24px; } "
      "QCheckBox { height: 20px; spacing:5px;}QCheckBox::indicator{ bottom:1px; width:15px; height: 20px; "
      "}QToolButton::menu-indicator { right:200 } QSpinBox, QDoubleSpinBox { height:17px; padding-right: 4px; } ";

// Each entry pairs a string ID with its English text; Initialize's strings step registers them all
// under enUS.
const GStringPoolDataStruct sStringPoolData[] = {
    {1, "Framework DEBUG Alert\n\n%1\n\n"},
    {11, "OK"},
    {12, "Cancel"},
    {13, "Caution"},
    {14, "Warning"},
    {15, "Yes"},
    {16, "No"},
    {17, "Apply"},
    {18, "of"},
    {19, "%"},
    {20, "Browse..."},
    {21, "Yes to All"},
    {1100, "Don't show this message again"},
    {2021, "All Files"},
    {2022, "Supported Files"},
    {2100, "Actions"},
    {2421, "Select \"%1\""},
    {2422, "untitled folder"},
    {2423, "Accept all types"},
    {2430, "Select Fork From %1"},
    {2431, "No usable data forks were found for the selected file"},
    {2440, "Password"},
    {2441, "Confirm Password"},
    {2442, "Wrong confirm"},
    {2443, "Passwords do not match"},
    {2444, "Password not accepted"},
    {2445, "The password can hold only ASCII letters, digits and signs. Please type it again."},
    {11010000, "Cyan"},
    {11010001, "Magenta"},
    {11010002, "Yellow"},
    {11010003, "Black"},
    {11010004, "Red"},
    {11010005, "Green"},
    {11010006, "Blue"},
    {11010010, "C:"},
    {11010011, "M:"},
    {11010012, "Y:"},
    {11010013, "K:"},
    {11010015, "Gray"},
    {11010016, "RGB"},
    {11010017, "CMYK"},
    {11010018, "G:"},
    {11010019, "R:"},
    {11010020, "B:"},
    {11010021, "Hue"},
    {11010022, "deg"},
    {11010023, "Saturation"},
    {11010024, "Brightness"},
    {11010025, "L"},
    {11010026, "a"},
    {11010027, "b"},
    {11010030, "Current page"},
    {11010031, "User selection"},
    {11010032, "Pages"},
    {11010033, "Complete document"},
    {11010034, "pages from current page"},
    {11010035, "(eg: 1-10,15,20-)"},
    {11010036, "Odd pages only"},
    {11010037, "Even pages only"},
    {11010038, "All pages"},
    {11010039,
        "Add pages or intervals (e.g. 1-10,15,20-).\n"
        "Add R to count from the back (e.g. R3-R1 for the last 3 pages)."},
    {11010040, "Page Box:"},
    {11010041, "Media Box"},
    {11010042, "Crop Box"},
    {11010043, "Trim Box"},
    {11010044, "Bleed Box"},
    {11010045, "Art Box"},
    {11010050, "Show Help"},
    {11010051, "Hide Help"},
    {11010070, "Anchor Point"},
    {11010071, "W:"},
    {11010072, "H:"},
    {11010103, "Select Variable:"},
    {11010104, "Settings:"},
    {11010105, "Lower Left"},
    {11010106, "Size"},
    {11010107, "Upper Right"},
    {11010108, "X:"},
    {11010109, "Y:"},
    {11010114, "Total digits:"},
    {11010115, "Increment/Decrement page numbers with"},
    {11010116, "Use Variable"},
    {11010117, "Insert"},
    {11010119, "Present value:"},
    {11010140, "Add ->"},
    {11010141, "<- Remove"},
    {11010142, "<- Swap ->"},
    {11010143, "Move Up"},
    {11010144, "Move Down"},
};
const int cStringPoolDataCount = static_cast<int>(sizeof sStringPoolData / sizeof sStringPoolData[0]);
// Adding or removing an entry breaks the build until the count here is changed too.
static_assert(sizeof sStringPoolData / sizeof sStringPoolData[0] == 89, "the toolkit registers 89 texts");

QApplication* WidgetApplication()
{
    // Null when there is no application or only a core one; this is how the layer tells whether
    // widgets can exist.
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// One step of the shut-down; nothing it throws goes further.
template <class Function> void Stop(const char* step, Function function) noexcept
{
    // Every step is reported with this file and Finalize as its location, including steps that
    // RollBack runs.
    GRunShutdownStep("QtLayer", GCodeLocation {__FILE__, "GQUILayer::Finalize", __LINE__}, step, function);
}

void DeleteEventsSender()
{
    // The static is cleared before the delete, so a repeat call finds null and deletes nothing.
    GQEventsSenderHelper* sender = sEventsSenderHelper;
    sEventsSenderHelper = nullptr;
    delete sender;
}

void RemoveLayoutDebugger()
{
    if (!sLayoutDebugger)
        return;
    // The filter is removed from the application before the object is freed, so the application
    // keeps no pointer to it.
    if (QApplication* app = WidgetApplication())
        app->removeEventFilter(sLayoutDebugger.get());
    sLayoutDebugger.reset();
}

void RemovePopupClickGuard()
{
    if (!sPopupClickGuard)
        return;
    if (QApplication* app = WidgetApplication())
        app->removeEventFilter(sPopupClickGuard.get());
    sPopupClickGuard.reset();
}

void DeleteWrapper()
{
    // Clearing the guard first keeps WrapperHolder's destructor from deleting the same wrapper
    // again at exit.
    GQUIWidgetWrapper* wrapper = sWidgetWrapper.fWrapper.data();
    sWidgetWrapper.fWrapper.clear();
    delete wrapper;
}

} // namespace

GPathName GQUILayer::sPrefFileName;

// ---- Start and end ----

void GQUILayer::Initialize()
{
    // `step`: the step under way; everything up to it is undone when one fails.
    sCount.Start(
        [](int& step) {
            // A framework that fails to start throws before step is set, so RollBack undoes
            // nothing of this layer.
            if (!GBasicFrameworkCoreLayer::Initialize())
                throw GCustomException(2450, GString("The framework could not be started."));

            step = cApplicationStep;
            QCoreApplication* app = QCoreApplication::instance();
            // Three cases follow: a widget application already exists, only a core application
            // exists, or none exists.
            if (qobject_cast<QApplication*>(app) != nullptr) {
                // Another plug-in's shared application is joined; an unshared
                // one belongs to the host, which keeps it.
                if (GBQCSharedObject::IsShared(app)) {
                    sApplicationObj = app;
                    // Adds one share for this layer to an application that others already share;
                    // RollBack and Finalize release that one share.
                    GBQCSharedObject::Acquire(app, 1);
                }
            } else if (app != nullptr) {
                // A host's own core application cannot carry widgets, and only
                // its owner may replace it.
                if (!GBQCSharedObject::IsShared(app))
                    throw GCustomException(2450,
                        GString("The host runs a Qt application without widgets; the Qt toolkit cannot start "
                                "in it."));
                // The shares held on the old application carry over to the new one, plus one for
                // this layer; e.g. two shares on the old one give 3 on the new one.
                const unsigned shares = GBQCSharedObject::GetRefCount(app);
                delete app;
                CreateApplication(shares + 1);
            } else {
                CreateApplication(1);
            }
            // Only a start on the main thread makes the call server; the undo steps delete the
            // pointer either way, and deleting null does nothing.
            if (PMacXMainThreadCalls::IsMainThread())
                sMainThreadCallServer = new GQMainThreadCallServer;

            step = cDebuggerStep;
            if (QApplication* widgets = WidgetApplication()) {
                if (GPreferences::GetBool(GBuffer("General"), GBuffer("ShowQtLayoutDebugGuides"))) {
                    // Removing first means a repeated start replaces an existing debugger instead
                    // of stacking a second filter.
                    RemoveLayoutDebugger();
                    sLayoutDebugger.reset(new GBQLayoutDebugger);
                    widgets->installEventFilter(sLayoutDebugger.get());
                }
            }

            step = cClickGuardStep;
            if (QApplication* widgets = WidgetApplication()) {
                // The click guard is installed on every widget application, unlike the debugger,
                // which waits for a preference.
                RemovePopupClickGuard();
                sPopupClickGuard.reset(new GQUIPopupClickGuard);
                widgets->installEventFilter(sPopupClickGuard.get());
            }

            step = cLookStep;
            // SetUseBrevaneStyle(false) before Initialize keeps Qt's own palette, locale and style
            // sheet.
            if (WidgetApplication() != nullptr && sUseBrevaneStyle)
                ApplyLook();

            step = cHelpStep;
            GQUIHelpHandler::Initialize();

            step = cStringsStep;
            GStringPoolSupport::AddStringPoolData(
                GBuffer("enUS"), "WinAnsiEncoding", sStringPoolData, cStringPoolDataCount, false);

            step = cUserMessageStep;
            // The user-message service comes last, so a failure anywhere earlier never leaves it
            // installed.
            InstallUserMessage();
        },
        RollBack);
}

void GQUILayer::CreateApplication(unsigned shares)
{
    // These settings come before the application is constructed, since Qt reads them when the
    // application is created.
    qputenv("QT_MAC_WANTS_LAYER", "1");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar, true);
    QCoreApplication::setAttribute(Qt::AA_PluginApplication, true);

    GPathName folder;
    // Qt's plug-ins are looked up in the folder given to SetQtPluginsFolder, or else in the branch
    // of the path GetDllPath returns.
    if (sQtPluginsFolder) {
        folder = *sQtPluginsFolder;
    } else {
        GPathName executable;
        GFileSystem::GetDllPath(executable);
        folder = executable.GetBranch();
    }
    QCoreApplication::addLibraryPath(GQStringSupport::ToQString(folder));

    auto* app = new GQUINativeLookingApplication<QApplication>(cDummyArgc, cDummyArgv);
    sApplicationObj = app;
    GBQCSharedObject::Acquire(app, shares);

    // Any earlier sender is deleted first, so only one helper is subscribed to the repeating tick.
    DeleteEventsSender();
    sEventsSenderHelper = new GQEventsSenderHelper;
    sEventsSenderHelper->Subscribe(cRepeaterSignalID);
}

void GQUILayer::ApplyLook()
{
    // Selected list rows keep their colour when the window is inactive.
    QPalette palette = QGuiApplication::palette();
    // The inactive highlight colours are copied from the active ones.
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, QBrush(palette.color(QPalette::Active, QPalette::Highlight)));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
        QBrush(palette.color(QPalette::Active, QPalette::HighlightedText)));
    // The class name limits this palette to QListWidget and its subclasses.
    QApplication::setPalette(palette, "QListWidget");

    // Numbers use English formatting without group separators, e.g. 1234.5 rather than 1,234.5.
    QLocale locale(QLocale::English, QLocale::AnyCountry);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);

    const char* sheet = PSystem::GetOSCode() < 6016 ? cStyleSheetBefore6016 : cStyleSheetFrom6016;
    WidgetApplication()->setStyleSheet(QString::fromLatin1(sheet));
}

void GQUILayer::InstallUserMessage()
{
    // A service someone installed earlier is kept.
    if (sUserMessageFactory == nullptr || !GUserMessage::HasDefaultInstance())
        return;
    // A factory may return null, which leaves the default service in place.
    GUserMessage* service = sUserMessageFactory();
    if (service == nullptr)
        return;
    GUserMessage::SetInstance(service);
    // Remembered so that WithdrawUserMessage removes only the service this layer put in.
    sInstalledUserMessage = service;
}

void GQUILayer::WithdrawUserMessage()
{
    // Our service shows Qt windows, which cannot outlive the application; one
    // that replaced it belongs to whoever installed it.
    const GUserMessage* installed = sInstalledUserMessage;
    sInstalledUserMessage = nullptr;
    // The instance is cleared only while ours is still installed; one that replaced it is left
    // alone.
    if (installed != nullptr && !GUserMessage::HasDefaultInstance() && GUserMessage::GetInstance() == installed)
        GUserMessage::SetInstance(nullptr);
}

void GQUILayer::RollBack(int reached)
{
    // Steps are undone newest first. reached is the step under way when the throw came, which may
    // have run partly, so its own undo runs as well.
    if (reached >= cUserMessageStep)
        Stop("user messages", [] { WithdrawUserMessage(); });
    if (reached >= cHelpStep)
        Stop("hover help", [] { GQUIHelpHandler::Finalize(); });
    if (reached >= cClickGuardStep)
        Stop("popup click guard", [] { RemovePopupClickGuard(); });
    if (reached >= cDebuggerStep)
        Stop("layout debugger", [] { RemoveLayoutDebugger(); });
    // Everything from the application step onward shares one block: the call server, the events
    // sender, this layer's share of the application and the framework.
    if (reached >= cApplicationStep) {
        Stop("main-thread calls", [] {
            delete sMainThreadCallServer;
            sMainThreadCallServer = nullptr;
        });
        Stop("events sender", [] { DeleteEventsSender(); });
        Stop("application", [] {
            QCoreApplication* app = sApplicationObj;
            sApplicationObj = nullptr;
            if (app != nullptr)
                GBQCSharedObject::Release(QCoreApplication::instance(), 1);
        });
        Stop("framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
    }
}

void GQUILayer::Finalize()
{
    sCount.Stop([] {
        // Hover help goes first, so its idle subscriptions end while the framework's signals still
        // exist.
        Stop("hover help", [] { GQUIHelpHandler::Finalize(); });
        Stop("user messages", [] { WithdrawUserMessage(); });
        // With the loop hooks cleared, HandleStartModalLoop and the other loop calls do nothing
        // after the end, and no call reaches host code.
        sStartModalLoopHandler = nullptr;
        sStopModalLoopHandler = nullptr;
        sStartFloatingLoopHandler = nullptr;
        sStopFloatingLoopHandler = nullptr;
        Stop("wrapper", [] { DeleteWrapper(); });
        Stop("events sender", [] {
            if (sEventsSenderHelper != nullptr)
                sEventsSenderHelper->UnSubscribe(cRepeaterSignalID);
        });
        Stop("main-thread calls", [] {
            delete sMainThreadCallServer;
            sMainThreadCallServer = nullptr;
        });
        // A later start without SetQtPluginsFolder looks beside the library again.
        sQtPluginsFolder.reset();
        // Qt's translated texts are dropped; SetInterfaceLanguage makes a new translation object
        // if it is called again.
        Stop("Qt translation", [] { sQtTranslation.reset(); });
        Stop("framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
        Stop("events sender", [] { DeleteEventsSender(); });
        Stop("popup click guard", [] { RemovePopupClickGuard(); });
        Stop("application", [] {
            QCoreApplication* app = sApplicationObj;
            sApplicationObj = nullptr;
            if (app != nullptr)
                GBQCSharedObject::Release(QCoreApplication::instance(), 1);
        });
        Stop("layout debugger", [] { RemoveLayoutDebugger(); });
    });
}

int32_t GQUILayer::GetInitializeCount()
{
    return sCount.GetCount();
}

// ---- Hooks ----

void GQUILayer::SetStartModalLoopHandler(WindowHandler handler)
{
    sStartModalLoopHandler = handler;
}

void GQUILayer::SetStopModalLoopHandler(WindowHandler handler)
{
    sStopModalLoopHandler = handler;
}

void GQUILayer::SetStartFloatingLoopHandler(WindowHandler handler)
{
    sStartFloatingLoopHandler = handler;
}

void GQUILayer::SetStopFloatingLoopHandler(WindowHandler handler)
{
    sStopFloatingLoopHandler = handler;
}

void GQUILayer::SetWindowEventFloatingHandler(WindowEventHandler handler)
{
    sWindowEventFloatingHandler = handler;
}

void GQUILayer::SetMainWindowHandler(MainWindowHandler handler)
{
    sMainWindowHandler = handler;
    // A null handler only removes the wrapper.
    if (handler == nullptr) {
        DeleteWrapper();
        return;
    }
    (void)handler();
    // The new wrapper is made before the old one is deleted and then takes its place in the guard.
    auto* wrapper = new GQUIWidgetWrapper;
    DeleteWrapper();
    sWidgetWrapper.fWrapper = wrapper;
}

void GQUILayer::HandleStartModalLoop(void* windowId)
{
    if (sStartModalLoopHandler != nullptr)
        sStartModalLoopHandler(windowId);
}

void GQUILayer::HandleStopModalLoop(void* windowId)
{
    if (sStopModalLoopHandler != nullptr)
        sStopModalLoopHandler(windowId);
}

void GQUILayer::HandleStartFloatingLoop(void* windowId)
{
    if (sStartFloatingLoopHandler != nullptr)
        sStartFloatingLoopHandler(windowId);
}

void GQUILayer::HandleStopFloatingLoop(void* windowId)
{
    if (sStopFloatingLoopHandler != nullptr)
        sStopFloatingLoopHandler(windowId);
}

void GQUILayer::HandleWindowEventFloating(void* windowId, int code)
{
    if (sWindowEventFloatingHandler != nullptr)
        sWindowEventFloatingHandler(windowId, code);
}

// ---- Parents, files and options ----

QWidget* GQUILayer::GetWidgetWrapper()
{
    // The active window, when there is one and this option is on, is preferred over the wrapper;
    // the result is null when neither exists.
    if (sUseActiveWindowAsParent) {
        if (QWidget* active = QApplication::activeWindow())
            return active;
    }
    return sWidgetWrapper.fWrapper.data();
}

void GQUILayer::SetUseActiveWindowAsParent(bool use)
{
    sUseActiveWindowAsParent = use;
}

void GQUILayer::SetQtPluginsFolder(const GPathName& folder)
{
    sQtPluginsFolder.reset(new GPathName(folder));
}

void GQUILayer::SetPrefFileName(const GPathName& file)
{
    sPrefFileName = file;
}

void GQUILayer::GetPrefFileName(GPathName& file)
{
    // A name set with SetPrefFileName wins; otherwise the leaf name is joined to the path
    // GetSpecialPath gives for cPreferenceFolderID.
    if (!sPrefFileName.IsEmpty()) {
        file = sPrefFileName;
        return;
    }
    file = GFileSystem::GetSpecialPath(cPreferenceFolderID) / GPathName(cPrefFileLeaf);
}

void GQUILayer::SetUseBrevaneStyle(bool use)
{
    sUseBrevaneStyle = use;
}

void GQUILayer::SetDefaultFloatingIsTool(bool tool)
{
    sDefaultFloatingIsTool = tool;
}

bool GQUILayer::GetDefaultFloatingIsTool()
{
    return sDefaultFloatingIsTool;
}

bool GQUILayer::SetInterfaceLanguage(const GString& language)
{
    // The translation object is made on first use and kept until Finalize resets it.
    if (!sQtTranslation)
        sQtTranslation.reset(new GQUIQtTranslation);
    return sQtTranslation->SetLanguage(language);
}

void GQUILayer::SetUserMessageFactory(UserMessageFactory factory)
{
    sUserMessageFactory = factory;
}
