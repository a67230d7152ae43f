// The action component: it brings the whole system up when the host makes
// it and down when the host ends it, tells the host when each export command
// is enabled and runs the commands.
//
// The component is made through its factory in host memory, as the host
// makes it, for a recording host; the sandbox's home holds the plug-in's
// preference folder.
#include "GIDCSPActionComponent.h"
#include "GIDCSPID.h"
#include "GIDCSPWindowSupport.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GCPTDEZarizoToolsLayer.h"
#include "GCPTSaveAsAction.h"
#include "GCPTSaveAsProperties.h"
#include "GCSPUPluginUILayer.h"
#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GFileSystem.h"
#include "GMemoryOutStream.h"
#include "GOCLOstrelCoreLayer.h"
#include "GPathName.h"
#include "GCSPUSaveAsQuillonPDFDialog.h"
#include "GCUSPDFSettingsAdjWdt.h"
#include "GQUILayer.h"
#include "GSignal.h"
#include "GTrace.h"
#include "PUNIXSharedMemoryObject.h"

#include "ActionStateList.h"
#include "ChildProcess.h"
#include "HostMemory.h"
#include "HostServices.h"
#include "IActionComponent.h"
#include "ImplementationBoss.h"
#include "InterfacePtr.h"
#include "PlugIn.h"
#include "RecordingHost.h"
#include "ModalDriver.h"
#include "OstreletWorld.h"
#include "QtMessageGuard.h"
#include "Sandbox.h"

#include <QRadioButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The plug-in object passed to AddImplementation each time a test makes the component; all tests
// share it.
PlugIn sPlugIn;

// Where the probe fails the start-up or the shut-down.
GIDCSPActionComponent::Step sFailingStep = GIDCSPActionComponent::Step(0);
// Picks which of a step's two probe calls throws: the one after the step's work (true) or the one
// before it (false).
bool sFailAfterWork = false;

// A step probe that throws only on the call matching both sFailingStep and sFailAfterWork. Every
// other call returns, so the steps before and after the chosen one run normally.
void FailAtStep(GIDCSPActionComponent::Step step, bool done)
{
    if (step == sFailingStep && done == sFailAfterWork)
        throw std::runtime_error("step failed");
}

// A receiver of export requests that fails on each.
class ThrowingReceiver : public GReceiver<GCPTSaveAsProperties> {
public:
    // The receiver subscribes in its constructor and unsubscribes in its destructor, so it only
    // hears export requests while it is in scope.
    ThrowingReceiver() { Subscribe(cSaveAsSignalID); }
    ~ThrowingReceiver() override { UnSubscribeAll(); }
    // Every request it receives throws, so the failure comes out of the code that sends the export
    // request, inside the running command.
    void Receive(int, const GCPTSaveAsProperties&) override { throw std::runtime_error("failed inside the dialog"); }
};

// True only for an existing directory; a missing path or a plain file both give false.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The text of a preference file (UTF-16 with a byte-order mark, CR line
// ends), its ASCII characters only, with LF line ends.
std::string ReadPreferenceText(const std::string& path)
{
    const std::string bytes = testsupport::ReadFile(path);
    // Fewer than two bytes cannot even hold the byte-order mark, so the result is empty text.
    if (bytes.size() < 2)
        return std::string();
    // Only the first byte is looked at: 0xFE means big-endian; anything else is read as
    // little-endian.
    const bool bigEndian = static_cast<unsigned char>(bytes[0]) == 0xFE;
    std::string text;
    // Reading starts after the two mark bytes and steps one UTF-16 unit at a time; a trailing odd
    // byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned high = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const unsigned low = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        const unsigned unit = high << 8 | low;
        // CR becomes LF and ASCII is kept as it is. Any unit from 0x80 up, including each half of
        // a surrogate pair, becomes '?'. For example, the big-endian bytes 00 E9 give '?'.
        text += unit == '\r' ? '\n' : unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

// The value of a key in a preference text; empty when it is not there.
std::string PreferenceValue(const std::string& text, const std::string& key)
{
    // "key" followed, on its line, by the value in quotes.
    const std::string quoted = "\"" + key + "\"";
    // Only the first match of the quoted key counts, and the quotes keep "UnitV3" from matching
    // inside a longer key name.
    const size_t at = text.find(quoted);
    if (at == std::string::npos)
        return std::string();
    // The value's opening quote must be on the key's own line; otherwise the key counts as having
    // no value. For the line "UnitV3" "mm", open is the quote before mm and close is the one after
    // it, which gives "mm".
    const size_t open = text.find('"', at + quoted.size());
    const size_t end = text.find('\n', at);
    if (open == std::string::npos || open > end)
        return std::string();
    const size_t close = text.find('"', open + 1);
    // A value without a closing quote gives empty text, the same as a missing key.
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

// A snapshot of the initialize counts of the five layers. AllDown requires all five to be zero;
// TearDown and the failure tests use it to show that nothing is left started.
struct LayerCounts {
    int32_t fFramework;
    int32_t fMessaging;
    int32_t fInterface;
    int32_t fToolkit;
    int32_t fTools;

    static LayerCounts Now()
    {
        // The layers are read in the order of the fields, so the printed snapshot names each count
        // next to its layer.
        return {GBasicFrameworkCoreLayer::GetInitializeCount(), GOCLOstrelCoreLayer::GetInitializeCount(),
            GCSPUPluginUILayer::GetInitializeCount(), GQUILayer::GetInitializeCount(),
            GCPTDEZarizoToolsLayer::GetInitializeCount()};
    }
    bool AllDown() const { return fFramework == 0 && fMessaging == 0 && fInterface == 0 && fToolkit == 0 && fTools == 0; }
};

std::ostream& operator<<(std::ostream& out, const LayerCounts& counts)
{
    return out << "framework " << counts.fFramework << ", messaging " << counts.fMessaging << ", interface "
               << counts.fInterface << ", toolkit " << counts.fToolkit << ", tools " << counts.fTools;
}

// The start-up failure texts of the plug-in's English string file, "%1"
// standing for the error.
const char cUnknownListVersion[]
    = "The plug-in could not start: the Ostrelets' shared list of listening processes has a layout this version "
      "does not know. Quit the Ostrelets and start the application again; if it happens again, update the "
      "plug-in or the Ostrelets.";
// Like cUnknownListVersion, this must match the plug-in's English string file word for word, or
// the alert comparisons fail.
const char cNotStarted[] = "The plug-in could not start (error %1), so its commands are not available. Start the "
                           "application again; if it happens again, reinstall the plug-in.";

// Builds the call string the recording host logs for one start-up alert. Only the first "%1" is
// replaced. For example, cNotStarted with "2450" becomes ModalAlert("The plug-in could not start
// (error 2450), ...", "OK", "", "", 1, 1). A text without "%1" is only wrapped.
std::string StartUpAlert(const std::string& text, const std::string& error)
{
    std::string message = text;
    const size_t at = message.find("%1");
    if (at != std::string::npos)
        message.replace(at, 2, error);
    return "ModalAlert(\"" + message + "\", \"OK\", \"\", \"\", 1, 1)";
}

// What the start-up traces, from the framework's start on, with the trace
// settings of a folder.
GBuffer* sStartUpTrace = nullptr;
// The folder holding Component.tpr; the probe reads it when it makes the trace.
std::string sTraceSettings;

// A probe for start-ups that must trace. After the strings-folder step it points the strings path
// at the staged string files. After the framework step it installs a trace into *sStartUpTrace,
// but only while that pointer is set. It never throws, so the start-up goes on.
void TraceFromTheFrameworkOn(GIDCSPActionComponent::Step step, bool done)
{
    // The string files as the build stages them in the plug-in's bundle.
    if (step == GIDCSPActionComponent::cStringsFolderStep && done)
        GFileSystem::AddSpecialPath(GIDCSPActionComponent::cStringsPathID,
            GPathName(GString((std::string(TEST_HELPER_DIR) + "/../stage/Ostrel_CC2023/Resources/Strings").c_str())));
    if (step == GIDCSPActionComponent::cFrameworkStep && done && sStartUpTrace != nullptr)
        GTrace::SetInstance(new GTrace(GPathName(sTraceSettings.c_str()), GString("Component"),
            GAutoPtr<GOutStream, GDeletePtr>(new GMemoryOutStream(*sStartUpTrace), true)));
}

class ActionComponentTest : public testsupport::SandboxTest {
protected:
    // The recording host is installed before any component exists, and the number of live
    // host-memory blocks is remembered so that TearDown can require the same number.
    void SetUp() override
    {
        SetHostServices(&fHost);
        fBlocksBefore = HostMemory::GetLiveBlockCount();
    }

    // Ends any component the test left, removes the probe, and then requires all layers down, no
    // extra host-memory blocks and no held host-object references. The host is uninstalled only
    // after the component has ended.
    void TearDown() override
    {
        EndComponent();
        GIDCSPActionComponent::SetStepProbeForTest(nullptr);
        EXPECT_TRUE(LayerCounts::Now().AllDown()) << LayerCounts::Now();
        EXPECT_EQ(HostMemory::GetLiveBlockCount(), fBlocksBefore);
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(nullptr);
    }

    // Makes the component as the host does; what the factory throws passes.
    void MakeComponent()
    {
        // If AddImplementation throws, the boss is released before the exception passes on, so a
        // factory failure leaks no boss. A false return only fails the test, and the boss is kept.
        ImplementationBoss* boss = ImplementationBoss::Create(0x7F4001);
        try {
            if (!boss->AddImplementation(IID_IACTIONCOMPONENT, sPlugIn, kGIDCSPActionComponentImpl))
                ADD_FAILURE() << "no factory of the action component";
        } catch (...) {
            boss->Release();
            throw;
        }
        fBoss = boss;
        // The interface is taken from the boss and cast to the concrete class for the test-only
        // accessors. The InterfacePtr's reference ends with this scope, and fBoss keeps the
        // component alive.
        InterfacePtr<IActionComponent> component(fBoss, IID_IACTIONCOMPONENT);
        fComponent = static_cast<GIDCSPActionComponent*>(component.get());
    }

    void EndComponent()
    {
        // EndComponent does nothing when there is no boss, so TearDown can call it after tests
        // that already ended their component.
        if (!fBoss)
            return;
        // fComponent is cleared before the boss is released, so nothing points at the component
        // while it shuts down.
        fComponent = nullptr;
        fBoss->Release();
        fBoss = nullptr;
    }

    std::string PreferenceFolder() const
    {
        // This is the folder the component must make below the sandbox's home at start-up.
        return fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign";
    }
    std::string PreferenceFile() const { return PreferenceFolder() + "/OstrelPlugins.pref"; }

    // The names and states of one update for the two export actions and the
    // about box.
    ActionStateList& Update(ActionStateList& list)
    {
        // The entries are added in a fixed order, so GetEntry(0) is the save-as export, 1 the book
        // export and 2 the about box, which comes with its name already set. The component then
        // fills in the states.
        list.AddAction(kGIDCSPSaveAsActionID);
        list.AddAction(kGIDCSPExportBookActionID);
        list.AddAction(kGIDCSPAboutActionID, true, PMString("About"));
        fComponent->UpdateActionStates(nullptr, &list, SysPoint(), nullptr);
        return list;
    }

    // Runs a command whose dialog the user cancels.
    void RunCancelled(ActionID action)
    {
        // The driver rejects the first modal window it meets. DoAction runs inside driver.Run, so
        // the dialog's modal loop gets answered.
        qttest::ModalDriver driver;
        driver.Then(qttest::ModalDriver::Reject());
        driver.Run([&] { fComponent->DoAction(nullptr, action, SysPoint(), nullptr); });
    }

    // Counts the host calls recorded under one name, for example "AcquireModalDialogState".
    int CountCalls(const std::string& name) const { return static_cast<int>(fHost.GetCalls(name).size()); }

    RecordingHost fHost;
    ImplementationBoss* fBoss = nullptr;
    GIDCSPActionComponent* fComponent = nullptr;
    int32 fBlocksBefore = 0;
};

TEST_F(ActionComponentTest, StartUpMakesThePreferenceFolderAndRegistersThePluginFolders)
{
    MakeComponent();
    EXPECT_TRUE(IsFolder(PreferenceFolder()));
    EXPECT_EQ(GFileSystem::GetSpecialPath(GIDCSPActionComponent::cPluginPrefsFolderPathID).GetCrossPlatformString(),
        GString(PreferenceFolder().c_str()));

    // The string files lie in the parent of the executable's folder.
    char executable[PATH_MAX] = {};
    // readlink adds no terminator, so the buffer is zeroed and one byte is held back; this leaves
    // a terminated path.
    ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    std::string parent = executable;
    // Two cuts remove the last two path parts, so /a/b/bin/test becomes /a/b, and the strings path
    // must be /a/b/Resources/Strings.
    parent = parent.substr(0, parent.rfind('/'));
    parent = parent.substr(0, parent.rfind('/'));
    EXPECT_EQ(GFileSystem::GetSpecialPath(GIDCSPActionComponent::cStringsPathID).GetCrossPlatformString(),
        GString((parent + "/Resources/Strings").c_str()));

    const LayerCounts up = LayerCounts::Now();
    // The layers above start the ones beneath them too.
    EXPECT_TRUE(up.fFramework > 0 && up.fMessaging > 0 && up.fInterface == 1 && up.fToolkit > 0 && up.fTools > 0)
        << up;
    // Both actions start disabled.
    EXPECT_FALSE(fComponent->GetSaveAsAction()->IsEnabled());
    EXPECT_FALSE(fComponent->GetBookAction()->IsEnabled());
    // Ending and starting again with a file already in the folder shows that start-up uses an
    // existing folder and leaves its contents alone.
    EndComponent();

    // An existing folder is used as it is.
    ASSERT_TRUE(testsupport::WriteFile(PreferenceFolder() + "/kept", "x"));
    MakeComponent();
    EXPECT_EQ(testsupport::ReadFile(PreferenceFolder() + "/kept"), "x");
}

TEST_F(ActionComponentTest, EveryFailedStartUpStepStopsWhatStartedAndTheNextStartBeginsAfresh)
{
    GIDCSPActionComponent::SetStepProbeForTest(FailAtStep);
    // Fails every step from the framework step through the actions step, once before its work and
    // once after it. Each start must alert exactly once with error 2450, leave every layer down
    // and leak no host memory.
    for (int step = GIDCSPActionComponent::cFrameworkStep; step <= GIDCSPActionComponent::cActionsStep; ++step) {
        for (bool afterWork : {false, true}) {
            SCOPED_TRACE(std::to_string(step) + (afterWork ? " after its work" : " before its work"));
            sFailingStep = GIDCSPActionComponent::Step(step);
            sFailAfterWork = afterWork;
            // The calls are cleared each round, so the alert list holds only this start's alert.
            fHost.ClearCalls();
            // The user is told; nothing reaches the host.
            EXPECT_NO_THROW(MakeComponent());
            EXPECT_THAT(fHost.GetCalls("ModalAlert"), ElementsAre(StartUpAlert(cNotStarted, "2450")));
            EXPECT_TRUE(LayerCounts::Now().AllDown()) << LayerCounts::Now();
            EndComponent();
            EXPECT_TRUE(LayerCounts::Now().AllDown()) << LayerCounts::Now();
            EXPECT_EQ(HostMemory::GetLiveBlockCount(), fBlocksBefore);
        }
    }
    // With the failing step reset, a normal start must bring the interface layer to exactly 1,
    // which shows the failed starts left no count behind.
    sFailingStep = GIDCSPActionComponent::Step(0);
    MakeComponent();
    EXPECT_EQ(GCSPUPluginUILayer::GetInitializeCount(), 1);
    EndComponent();
}

TEST_F(ActionComponentTest, FileWherePreferenceFolderBelongsFailsTheStartUp)
{
    // Only the parent is made. A plain file then takes the folder's own path, so start-up cannot
    // make the folder and must report 40015.
    std::filesystem::create_directories(PreferenceFolder().substr(0, PreferenceFolder().rfind('/')));
    ASSERT_TRUE(testsupport::WriteFile(PreferenceFolder(), "not a folder"));
    EXPECT_NO_THROW(MakeComponent());
    // The file system's own error for a folder it cannot make.
    EXPECT_THAT(fHost.GetCalls("ModalAlert"), ElementsAre(StartUpAlert(cNotStarted, "40015")));
    EXPECT_TRUE(LayerCounts::Now().AllDown()) << LayerCounts::Now();
    EndComponent();
    // Once the file is removed, the next start must make the folder.
    ASSERT_EQ(::unlink(PreferenceFolder().c_str()), 0);
    MakeComponent();
    EXPECT_TRUE(IsFolder(PreferenceFolder()));
}

// Another program (an Ostrelet of a newer layout) made the list of
// listening processes: messaging cannot start, and the user is told why.
TEST_F(ActionComponentTest, AListOfAnotherLayoutIsNamedToTheUserAndTheCommandsStayDisabled)
{
    // The list's data object as that program left it, attached to a live
    // process of its own: layout version 2 in the list's first word.
    testsupport::ChildProcess holder("/bin/sleep", {"60"});
    // The object's name comes from PUNIXSharedMemoryObject; it is joined to "/dev/shm", where
    // Linux keeps POSIX shared-memory objects. Writing that file creates the object start-up will
    // open.
    const GBuffer name = PUNIXSharedMemoryObject::MakeObjectName(GBuffer("BrvShDGIPC_PP"));
    const std::string listObject
        = "/dev/shm" + std::string(reinterpret_cast<const char*>(name.GetBytes()), size_t(name.GetLength()));
    // The object is 4108 + 3084 zero bytes. Its first four 32-bit words are set, the fourth being
    // the sleeping holder's pid, so the object belongs to a live process.
    std::string list(4108 + 3084, '\0');
    const int32_t words[] = {4108 + 3084, 1, 4, static_cast<int32_t>(holder.Pid())};
    std::memcpy(&list[0], words, sizeof words);
    const int32_t version = 2;
    // The 32-bit value 2 at offset 4108 is the layout the component must not know.
    std::memcpy(&list[4108], &version, sizeof version);
    ASSERT_TRUE(testsupport::WriteFile(listObject, list));

    // A trace that logs every category.
    sTraceSettings = fSandbox.Path("debug");
    std::filesystem::create_directories(sTraceSettings);
    ASSERT_TRUE(testsupport::WriteFile(sTraceSettings + "/Component.tpr",
        "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r"));
    GBuffer traced;
    // The start-up's trace goes into traced, through the probe, once the framework is up.
    sStartUpTrace = &traced;
    GIDCSPActionComponent::SetStepProbeForTest(TraceFromTheFrameworkOn);
    EXPECT_NO_THROW(MakeComponent());
    // Cleared right after the start, so the later start in this test, which uses the same probe,
    // makes no trace.
    sStartUpTrace = nullptr;
    EXPECT_THAT(fHost.GetCalls("ModalAlert"), ElementsAre(StartUpAlert(cUnknownListVersion, "40154")));
    const std::string text(reinterpret_cast<const char*>(traced.GetBytes()), traced.GetLength());
    // The trace must name the step that failed, 6, together with the same error, 40154, that the
    // alert carried.
    EXPECT_NE(text.find("Start-up failed at step 6 with error 40154"), std::string::npos) << text;
    EXPECT_TRUE(LayerCounts::Now().AllDown()) << LayerCounts::Now();
    // The other program's list is left as it was.
    const std::string after = testsupport::ReadFile(listObject);
    // Same size, and the byte at offset 4108 is still 2: the component neither resized nor rewrote
    // the other program's object.
    ASSERT_EQ(after.size(), list.size());
    EXPECT_EQ(after[4108], 2);

    // Neither command can be chosen, and choosing one anyway does nothing.
    fHost.ClearCalls();
    ActionStateList states;
    Update(states);
    EXPECT_FALSE(states.GetEntry(0).fEnabled);
    EXPECT_FALSE(states.GetEntry(1).fEnabled);
    // Choosing a disabled command anyway must raise no alert at all.
    fComponent->DoAction(nullptr, kGIDCSPSaveAsActionID, SysPoint(), nullptr);
    fComponent->DoAction(nullptr, kGIDCSPExportBookActionID, SysPoint(), nullptr);
    EXPECT_THAT(fHost.GetCalls("ModalAlert"), IsEmpty());
    EndComponent();
    EXPECT_TRUE(LayerCounts::Now().AllDown()) << LayerCounts::Now();

    // In the user's language, from the plug-in's string file.
    fSandbox.SetEnv("OSTREL_LANGUAGES", "de-DE,en");
    // The probe is set again so the strings path points at the staged files, which hold the German
    // text.
    GIDCSPActionComponent::SetStepProbeForTest(TraceFromTheFrameworkOn);
    fHost.ClearCalls();
    EXPECT_NO_THROW(MakeComponent());
    // This text has no "%1", so StartUpAlert only wraps it, and the empty error argument leaves it
    // unchanged.
    EXPECT_THAT(fHost.GetCalls("ModalAlert"),
        ElementsAre(StartUpAlert("Das Plug-in konnte nicht starten: Die gemeinsame Liste der empfangsbereiten "
                                 "Prozesse der Ostrelets hat ein Format, das diese Version nicht kennt. Beenden Sie "
                                 "die Ostrelets und starten Sie das Programm neu; falls es wieder geschieht, "
                                 "aktualisieren Sie das Plug-in oder die Ostrelets.",
            "")));
    EndComponent();
    // English is restored for the restart below.
    fSandbox.SetEnv("OSTREL_LANGUAGES", "en");

    // Once that program has gone, the next start begins afresh.
    holder.Kill(SIGKILL);
    holder.Wait(20000);
    ASSERT_EQ(::unlink(listObject.c_str()), 0);
    fHost.ClearCalls();
    MakeComponent();
    EXPECT_THAT(fHost.GetCalls("ModalAlert"), IsEmpty());
    EXPECT_NE(fComponent->GetSaveAsAction(), nullptr);
}

TEST_F(ActionComponentTest, FailedShutDownStepIsTracedAndTheOthersStillRun)
{
    // A trace that logs every category into `traced`.
    const std::string debug = fSandbox.Path("debug");
    std::filesystem::create_directories(debug);
    ASSERT_TRUE(testsupport::WriteFile(debug + "/Component.tpr",
        "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r"));
    const struct {
        GIDCSPActionComponent::Step fStep;
        const char* fTraced;
    } cases[] = {
        {GIDCSPActionComponent::cDeleteSaveAsActionStep, "save-as action: step failed"},
        {GIDCSPActionComponent::cDeleteBookActionStep, "book action: step failed"},
        {GIDCSPActionComponent::cFinalizeInterfaceStep, "interface layer: step failed"},
        {GIDCSPActionComponent::cFinalizeMessagingStep, "messaging layer: step failed"},
        // The trace itself has gone with the framework.
        {GIDCSPActionComponent::cFinalizeFrameworkStep, nullptr},
    };
    GIDCSPActionComponent::SetStepProbeForTest(FailAtStep);
    // Every case fails its step after the step's work.
    sFailAfterWork = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fStep);
        // Reset for each round, so that the start-up itself does not hit the chosen step; the step
        // is set only just before shutting down.
        sFailingStep = GIDCSPActionComponent::Step(-1);
        MakeComponent();
        GBuffer traced;
        // The trace is installed after start-up, so it records only this round's command and
        // shut-down.
        GTrace::SetInstance(new GTrace(GPathName(debug.c_str()), GString("Component"),
            GAutoPtr<GOutStream, GDeletePtr>(new GMemoryOutStream(traced), true)));
        // A cancelled save-as with host unit 4613 gives the component a unit to write. Removing
        // the file right after means that only the shut-down can produce the "mm" checked below.
        fHost.fMeasurementUnit = 4613;
        RunCancelled(kGIDCSPSaveAsActionID);
        ::unlink(PreferenceFile().c_str());
        sFailingStep = c.fStep;
        // Shutting down must not throw even with a step failing, and the other steps must still
        // bring every layer down.
        EXPECT_NO_THROW(EndComponent());
        EXPECT_TRUE(LayerCounts::Now().AllDown()) << LayerCounts::Now();
        // The framework's last Finalize still wrote the plug-in's choices.
        EXPECT_EQ(PreferenceValue(ReadPreferenceText(PreferenceFile()), "UnitV3"), "mm");
        if (c.fTraced) {
            const std::string text(reinterpret_cast<const char*>(traced.GetBytes()), traced.GetLength());
            EXPECT_NE(text.find(c.fTraced), std::string::npos) << text;
        }
    }
}

TEST_F(ActionComponentTest, ShutDownWritesTheDefaultUnitOfTheHost)
{
    const struct {
        ClassID fHostUnit;
        const char* fSymbol;
    } cases[] = {
        {4609, "pt"}, {4610, "p"}, {4611, "in"}, {4612, "in"}, {4613, "mm"}, {4614, "cm"}, {4615, "pt"}, {0, "pt"},
    };
    // Each case removes the file, starts, sets the host's unit, cancels a save-as and ends. 4612
    // must write "in" like 4611, and 4615 and 0 must both fall back to "pt" like 4609.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fHostUnit);
        ::unlink(PreferenceFile().c_str());
        MakeComponent();
        fHost.fMeasurementUnit = c.fHostUnit;
        RunCancelled(kGIDCSPSaveAsActionID);
        // Written only when the system goes down.
        EXPECT_EQ(testsupport::ReadFile(PreferenceFile()), "");
        EndComponent();
        EXPECT_EQ(PreferenceValue(ReadPreferenceText(PreferenceFile()), "UnitV3"), c.fSymbol);
    }
}

TEST_F(ActionComponentTest, CommandStatesFollowTheHostAlone)
{
    MakeComponent();
    // The session object is needed only to remove the book manager from it in one case.
    const HostObject session(HostObjectKind::kSession);
    RecordingHost::BookState emptyBook;
    RecordingHost::BookState fullBook;
    // fullBook has one content entry and emptyBook none, which separates "without documents" from
    // "with documents".
    fullBook.fContents.push_back(RecordingHost::BookContent {7, IDFile()});
    const struct {
        const char* fName;
        std::function<void(RecordingHost&)> fSetUp;
        bool fDocument;
        bool fBook;
    } cases[] = {
        {"nothing open", [](RecordingHost&) {}, false, false},
        {"a document", [](RecordingHost& host) { host.fFrontDocument = host.AddDocument({}); }, true, false},
        {"no book manager",
            [&](RecordingHost& host) {
                host.fCurrentBook = host.AddBook(fullBook);
                host.RemoveInterface(session, IID_IBOOKMANAGER);
            },
            false, false},
        {"a book that is not current", [&](RecordingHost& host) { host.AddBook(fullBook); }, false, false},
        {"a current book without documents",
            [&](RecordingHost& host) { host.fCurrentBook = host.AddBook(emptyBook); }, false, false},
        {"a current book without contents",
            [&](RecordingHost& host) {
                host.fCurrentBook = host.AddBook(fullBook);
                host.RemoveInterface(HostObject(HostObjectKind::kBook, host.fCurrentBook), IID_IBOOKCONTENTMGR);
            },
            false, false},
        {"a current book with documents", [&](RecordingHost& host) { host.fCurrentBook = host.AddBook(fullBook); },
            false, true},
        {"a document and a book",
            [&](RecordingHost& host) {
                host.fFrontDocument = host.AddDocument({});
                host.fCurrentBook = host.AddBook(fullBook);
            },
            true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fName);
        // Each case gets a fresh recording host installed as the services, so no state carries
        // over from the previous case. fHost is installed again at the end.
        RecordingHost host;
        SetHostServices(&host);
        c.fSetUp(host);
        // Two updates in a row must give the same states, so no state may depend on an earlier
        // update.
        for (int update = 0; update < 2; ++update) {
            ActionStateList list;
            Update(list);
            EXPECT_EQ(list.GetEntry(0).fEnabled, c.fDocument);
            EXPECT_EQ(list.GetEntry(1).fEnabled, c.fBook);
            EXPECT_EQ(list.GetEntry(0).fName, PMString("Export to Ostrelet..."));
            EXPECT_EQ(list.GetEntry(1).fName, PMString("Export to Ostrelet..."));
            // The about entry is left as it was given: the component sets neither its state nor
            // its name.
            EXPECT_FALSE(list.GetEntry(2).fStateSet);
            EXPECT_FALSE(list.GetEntry(2).fNameSet);
        }
        // The shortcuts are added at every update.
        EXPECT_THAT(host.GetCalls("AddShortcut"),
            ElementsAre("AddShortcut(1674244, \"DefaultContext\", 69, 3)",
                "AddShortcut(1674246, \"DefaultContext\", 66, 3)", "AddShortcut(1674244, \"DefaultContext\", 69, 3)",
                "AddShortcut(1674246, \"DefaultContext\", 66, 3)"));
        // A case passes only if every host-object reference taken during the updates was given
        // back.
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(&fHost);
    }
}

TEST_F(ActionComponentTest, UpdateWithoutShortcutManagerStillSetsStates)
{
    MakeComponent();
    // Without the shortcut manager, the states must still be set and no shortcut may be added.
    fHost.RemoveInterface(HostObject(HostObjectKind::kActionManager), IID_ISHORTCUTMANAGER);
    fHost.fFrontDocument = fHost.AddDocument({});
    ActionStateList list;
    Update(list);
    EXPECT_TRUE(list.GetEntry(0).fEnabled);
    EXPECT_THAT(fHost.GetCalls("AddShortcut"), IsEmpty());
}

TEST_F(ActionComponentTest, AboutBoxNamesThePluginAndItsVersion)
{
    MakeComponent();
    fComponent->DoAction(nullptr, kGIDCSPAboutActionID, SysPoint(), nullptr);
    EXPECT_THAT(fHost.GetCalls("ModalAlert"), ElementsAre("ModalAlert(\"Ostrel_CC2023,Version 23\", \"OK\", \"\", \"\", 1, 1)"));
    // Unknown actions do nothing.
    fHost.ClearCalls();
    // 0x198C09 is an action ID the component does not handle, so DoAction must make no call that
    // acts on the host.
    fComponent->DoAction(nullptr, 0x198C09, SysPoint(), nullptr);
    EXPECT_THAT(fHost.GetActingCalls(), IsEmpty());
}

TEST_F(ActionComponentTest, MainWindowHandlerIsInstalledOnce)
{
    MakeComponent();
    // The wrapper is captured after start-up. After two rounds of both dialogs and explicit calls
    // to EnsureMainWindowHandlerSet, the same wrapper object must still be in place.
    QWidget* wrapper = GQUILayer::GetWidgetWrapper();
    ASSERT_NE(wrapper, nullptr);
    for (int i = 0; i < 2; ++i) {
        RunCancelled(kGIDCSPSaveAsActionID);
        RunCancelled(kGIDCSPExportBookActionID);
        fComponent->EnsureMainWindowHandlerSet();
    }
    EXPECT_EQ(GQUILayer::GetWidgetWrapper(), wrapper);
}

TEST_F(ActionComponentTest, EachCommandRunsItsDialogWithItsFeaturesAndOnlyItsActionEnabled)
{
    MakeComponent();
    const struct {
        ActionID fAction;
        bool fPageRange;
        bool fDocumentEnabled;
        bool fBookEnabled;
    } cases[] = {
        {kGIDCSPSaveAsActionID, true, true, false},
        {kGIDCSPExportBookActionID, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fAction);
        fHost.ClearCalls();
        bool seen = false;
        bool documentEnabled = false;
        bool bookEnabled = false;
        bool pageRange = false;
        bool settingsShown = false;
        QString title;
        qttest::ModalDriver driver;
        // This step runs while the dialog is modal, so the enabled states read here are those
        // during the command and not after it.
        driver.Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<GCSPUSaveAsQuillonPDFDialog*>(modal);
            if (dialog) {
                seen = true;
                title = dialog->windowTitle();
                documentEnabled = fComponent->GetSaveAsAction()->IsEnabled();
                bookEnabled = fComponent->GetBookAction()->IsEnabled();
                auto* range = dialog->findChild<QRadioButton*>(GCSPUSaveAsQuillonPDFDialog::cPageRangeName);
                // A missing radio button counts the same as a disabled one: no page range.
                pageRange = range && range->isEnabled();
                // Slug area, spreads, bleed marks and mark weight are offered
                // by both commands.
                settingsShown = true;
                // settingsShown starts true, and any of these four controls that is missing or
                // hidden makes it false.
                for (const char* name : {GCUSPDFSettingsAdjWdt::cIncludeSlugAreaName,
                         GCUSPDFSettingsAdjWdt::cPrintSpreadsName, GCUSPDFSettingsAdjWdt::cBleedMarkName,
                         GCUSPDFSettingsAdjWdt::cWeightName}) {
                    auto* control = dialog->findChild<QWidget*>(QLatin1String(name));
                    settingsShown = settingsShown && control && !control->isHidden();
                }
            }
            // After its checks, the step rejects the window, whether or not it was the export
            // dialog.
            qttest::ModalDriver::Reject()(modal);
        });
        driver.Run([&] { fComponent->DoAction(nullptr, c.fAction, SysPoint(), nullptr); });
        ASSERT_TRUE(seen);
        EXPECT_EQ(title, QString("Export to Ostrelet"));
        EXPECT_EQ(documentEnabled, c.fDocumentEnabled);
        EXPECT_EQ(bookEnabled, c.fBookEnabled);
        EXPECT_EQ(pageRange, c.fPageRange);
        EXPECT_TRUE(settingsShown);
        // Neither action acts once the dialog has closed.
        EXPECT_FALSE(fComponent->GetSaveAsAction()->IsEnabled());
        EXPECT_FALSE(fComponent->GetBookAction()->IsEnabled());
        // The host was modal for the dialog's time.
        EXPECT_EQ(CountCalls("AcquireModalDialogState"), 1);
        EXPECT_EQ(CountCalls("ReleaseModalDialogState"), 1);
        EXPECT_THAT(fHost.GetHeldModalStates(), IsEmpty());
    }
}

TEST_F(ActionComponentTest, ExceptionInsideTheDialogLeavesNoActionEnabledAndTheHostNotModal)
{
    MakeComponent();
    // One Ostrelet to export to, and the exports inside the sandbox.
    const std::string temp = fSandbox.Path("global-temp");
    std::filesystem::create_directories(temp);
    // The global temp path points into the sandbox, so exports land there.
    GFileSystem::AddSpecialPath(GFileSystem::cGlobalTempPathID, GPathName(temp.c_str()));
    testsupport::OstreletSetup proof;
    proof.fName = "Proof Desk";
    proof.fGuid = "5E1F-PROOF";
    // A world with one entry, so the enabled action has an Ostrelet to export to.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({proof}));
    // Fails every export request, after the enabled action has run it (and
    // told the user of its failure in a message box).
    ThrowingReceiver failing;

    for (ActionID action : {kGIDCSPSaveAsActionID, kGIDCSPExportBookActionID}) {
        SCOPED_TRACE(action);
        fHost.ClearCalls();
        qttest::ModalDriver driver;
        // The driver clicks "OK" in the first window and accepts the second. Two seen windows show
        // that both the dialog and the message box appeared before the exception came out of
        // DoAction.
        driver.Then(qttest::ModalDriver::ClickButton("OK")).Then(qttest::ModalDriver::Accept());
        EXPECT_THROW(driver.Run([&] { fComponent->DoAction(nullptr, action, SysPoint(), nullptr); }),
            std::runtime_error);
        EXPECT_EQ(driver.Seen().size(), 2u);
        EXPECT_FALSE(fComponent->GetSaveAsAction()->IsEnabled());
        EXPECT_FALSE(fComponent->GetBookAction()->IsEnabled());
        // Every modal state the windows took was given back.
        EXPECT_GE(CountCalls("AcquireModalDialogState"), 1);
        // Acquires must equal releases, and neither the host nor the window support may still hold
        // a modal state after the exception.
        EXPECT_EQ(CountCalls("AcquireModalDialogState"), CountCalls("ReleaseModalDialogState"));
        EXPECT_THAT(fHost.GetHeldModalStates(), IsEmpty());
        EXPECT_THAT(GIDCSPWindowSupport::GetHeldModalStates(), IsEmpty());
    }
}

} // namespace
