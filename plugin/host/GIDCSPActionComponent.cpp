/*
 * Brings the plug-in's layers up in a fixed chain of numbered steps inside the constructor,
 * keeping in fReached the last one that finished, and takes them down through StopFrom, which both
 * the destructor and a failed start-up use. The host then drives the component through
 * UpdateActionStates, which enables each export command only after a full start-up and while there
 * is a document or book to export, and through DoAction, which runs the matching action's dialog.
 * A test probe, when set, is told of every step and can make one fail.
 */
#include "GIDCSPActionComponent.h"

#include "GIDCSConvertMethods.h"
#include "GIDCSPExportBookAction.h"
#include "GIDCSPHostAccess.h"
#include "GIDCSPID.h"
#include "GIDCSPInterfaceFactory.h"
#include "GIDCSPSaveAsAction.h"
#include "GIDCSPWindowSupport.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GCPTApplicationLocale.h"
#include "GCPTConstants.h"
#include "GCPTFeatureConfiguration.h"
#include "GCPTPluginPrefFileModule.h"
#include "GCPTSaveAsTool.h"
#include "GCSPUPluginUILayer.h"
#include "GCSPUSaveAsQuillonPDFDialog.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GIPCExceptionIDs.h"
#include "GOCLOstrelCoreLayer.h"
#include "GPPPrinterProcessorLayer.h"
#include "GPathName.h"
#include "GPreferences.h"
#include "GQUILayer.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "GStringPool.h"
#include "GTrace.h"
#include "GUnicodeEncoding.h"
#include "GUnitSupport.h"

#include "CAlert.h"
#include "IActionManager.h"
#include "IActionStateList.h"
#include "IBook.h"
#include "IBookContentMgr.h"
#include "IBookManager.h"
#include "ILayoutUtils.h"
#include "IMeasurementUnitPrefs.h"
#include "ISession.h"
#include "IShortcutManager.h"
#include "IShortcutUtils.h"
#include "InterfaceFactory.h"
#include "InterfacePtr.h"
#include "PreferenceUtils.h"
#include "UtilsBoss.h"

#include <exception>


namespace {

// Registers the component's create, destroy and size functions under kGIDCSPActionComponentImpl;
// the host reaches it through GetkGIDCSPActionComponentImpl_InterfaceFactory.
InterfaceFactory sFactory(kGIDCSPActionComponentImpl,
    GIDCSPInterfaceFactory<GIDCSPActionComponent, IActionComponent>::Create,
    GIDCSPInterfaceFactory<GIDCSPActionComponent, IActionComponent>::Destroy,
    GIDCSPInterfaceFactory<GIDCSPActionComponent, IActionComponent>::SizeOf, nullptr, nullptr, nullptr);

// Null outside tests; set only through SetStepProbeForTest and shared by the start-up and the
// shut-down steps.
GIDCSPActionComponent::StepProbe sStepProbe = nullptr;

// Name of the plug-in's folder under the user preferences folder; the preference-folder step
// creates it when it is missing.
const char cPreferenceFolderName[] = "Ostrel_CC2023_InDesign";
const char cStringsFolder[] = "Resources/Strings";
const char cShortcutContext[] = "DefaultContext";
// Shortcut texts, parsed by the host's shortcut utilities and added in cShortcutContext on every
// state update.
const char cSaveAsShortcut[] = "Opt+Shift+E";
const char cBookShortcut[] = "Opt+Shift+B";
const char cAboutMessage[] = "Ostrel_CC2023,Version 23";

// What the user is told when the start-up fails, in the plug-in's string
// files; the English texts are used where those cannot be read.
const int32_t cUnknownListVersionID = 30060110;
const int32_t cMessagingNotStartedID = 30060111;
const int32_t cNotStartedID = 30060112;

// English fallback for each message id; StartUpFailureText picks the entry whose id matches, and
// %1 stands for the error number.
const struct {
    int32_t fID;
    const char* fEnglish;
} cStartUpTexts[] = {
    {cUnknownListVersionID,
        "The plug-in could not start: the Ostrelets' shared list of listening processes has a layout this "
        "version does not know. Quit the Ostrelets and start the application again; if it happens again, "
        "update the plug-in or the Ostrelets."},
    {cMessagingNotStartedID,
        "The plug-in could not start its messaging with the Ostrelets (error %1). Quit the Ostrelets, or "
        "restart the computer, and start the application again."},
    {cNotStartedID,
        "The plug-in could not start (error %1), so its commands are not available. Start the application "
        "again; if it happens again, reinstall the plug-in."},
};

// Does nothing without a probe; a throw from the probe leaves here and counts as a failure of the
// step that called it.
void Probe(GIDCSPActionComponent::Step step, bool done)
{
    if (sStepProbe)
        sStepProbe(step, done);
}

// A layer that answers false did not start.
void RequireStarted(bool started)
{
    // Thrown with the general id, so DescribeFailure reports cGeneralExceptionID unless the
    // messaging layer kept an error of its own.
    if (!started)
        throw GSimpleException(cGeneralExceptionID);
}

// One step of the shut-down; nothing it throws goes further.
template <class Function> void Stop(GIDCSPActionComponent::Step step, const char* name, Function function) noexcept
{
    // The done probe runs inside the step, so it is told only after the work succeeded, and a
    // throw from it is traced as that step's failure.
    GRunShutdownStep("PluginHost", GCodeLocation {__FILE__, "GIDCSPActionComponent", __LINE__}, name, [&] {
        function();
        Probe(step, true);
    });
}

// Gives up without a word when the action manager, its shortcut manager or the shortcut utilities
// are missing, or when the text does not parse.
void AddShortcut(ActionID action, const char* text)
{
    InterfacePtr<IActionManager> actions(GIDCSPHostAccess::QueryActionManager());
    if (!actions)
        return;
    InterfacePtr<IShortcutManager> shortcuts(actions, IID_ISHORTCUTMANAGER);
    if (!shortcuts)
        return;
    InterfacePtr<IShortcutUtils> utils(UtilsBoss::Query<IShortcutUtils>());
    if (!utils)
        return;
    VirtualKey key = kVirtualNullKey;
    int16 modifiers = kModifierNone;
    if (!utils->ParseShortcutString(PMString(text), key, modifiers))
        return;
    shortcuts->AddShortcut(action, PMString(cShortcutContext), key, modifiers);
}

bool HasFrontDocument()
{
    InterfacePtr<ILayoutUtils> layout(UtilsBoss::Query<ILayoutUtils>());
    return layout && layout->GetFrontDocument() != nullptr;
}

// True only with a session, at least one book, a current book and that book holding one or more
// documents.
bool HasBookWithDocuments()
{
    ISession* session = GetExecutionContextSession();
    if (!session)
        return false;
    InterfacePtr<IBookManager> books(session, IID_IBOOKMANAGER);
    if (!books || books->GetBookCount() <= 0)
        return false;
    IBook* book = books->GetCurrentBook();
    if (!book)
        return false;
    InterfacePtr<IBookContentMgr> contents(book, IID_IBOOKCONTENTMGR);
    return contents && contents->GetContentCount() > 0;
}

// Zero when there are no measurement preferences; GetUnitCodeForHostUnit turns zero into points.
ClassID GetHostUnit()
{
    ISession* session = GetExecutionContextSession();
    IActiveContext* context = session ? session->GetActiveContext() : nullptr;
    InterfacePtr<IMeasurementUnitPrefs> units(
        static_cast<IMeasurementUnitPrefs*>(QueryPreferences(IID_IMEASUREMENTUNITPREFS, context)));
    return units ? units->GetUnit() : 0;
}

PMString ToHost(const GString& text)
{
    PMString out;
    GIDCSConvertMethods::ConvertToPMString(text, out);
    return out;
}

// The failure of a start-up step as the user is told of it: which message,
// and the error it names. A layer that answers false has already rolled
// back; the messaging layer keeps why it did not start.
struct StartUpFailure {
    int32_t fMessageID = cNotStartedID;
    int32_t fErrorID = cGeneralExceptionID;
};

// Example: a failure at cInterfaceStep with the messaging layer's last error being cUnknownVersion
// gives that error and cUnknownListVersionID; any other nonzero messaging error gives
// cMessagingNotStartedID; at cPreferenceFileStep the exception's id, or cGeneralExceptionID when
// it is 0, goes with cNotStartedID.
StartUpFailure DescribeFailure(int step, int32_t exceptionID)
{
    StartUpFailure failure;
    if (exceptionID != 0)
        failure.fErrorID = exceptionID;
    if (step == GIDCSPActionComponent::cInterfaceStep || step == GIDCSPActionComponent::cMessagingStep) {
        // The messaging layer's own error wins over the exception's, since its layers report a
        // failure only by answering false.
        const int32_t messagingError = GPPPrinterProcessorLayer::GetLastError();
        if (messagingError != 0) {
            failure.fErrorID = messagingError;
            failure.fMessageID = messagingError == GIPCExceptionIDs::cUnknownVersion ? cUnknownListVersionID
                                                                                      : cMessagingNotStartedID;
        }
    }
    return failure;
}

// The message's text in the user's language while the framework is up and
// the string folder known, else in English; never throws.
PMString StartUpFailureText(const StartUpFailure& failure, bool translatable) noexcept
{
    const char* english = "";
    for (const auto& text : cStartUpTexts) {
        if (text.fID == failure.fMessageID)
            english = text.fEnglish;
    }
    const std::string number = std::to_string(failure.fErrorID);
    try {
        if (translatable) {
            // An empty or missing translation falls back to the English text, which then takes the
            // error number just as a translation would.
            GCPTApplicationLocale locale;
            GString text;
            if (!GStringPool::GetString(failure.fMessageID, text) || text.IsEmpty())
                text = GString(english);
            text.SubstituteParams(GString(number.c_str()));
            return ToHost(text);
        }
    } catch (...) {
        // The English text below.
    }
    // Reached when no translation is asked for or it threw; only the first %1 is replaced, and the
    // unknown-layout text has none, so no number shows there.
    std::string text = english;
    // Example: with fErrorID 7, "(error %1)" becomes "(error 7)".
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, number);
    PMString out(text.c_str());
    out.SetTranslatable(false);
    return out;
}

// Writes one line such as "Start-up failed at step 5 with error 7; message 30060111"; a missing
// trace or any throw is swallowed.
void TraceStartUpFailure(int step, const StartUpFailure& failure) noexcept
{
    try {
        if (GTrace* trace = GTrace::GetInstance()) {
            const std::string line = "Start-up failed at step " + std::to_string(step) + " with error "
                + std::to_string(failure.fErrorID) + "; message " + std::to_string(failure.fMessageID);
            trace->Trace(GBuffer("PluginHost"), GCodeLocation {__FILE__, "GIDCSPActionComponent", __LINE__},
                line.c_str());
        }
    } catch (...) {
    }
}

} // namespace

const InterfaceFactory& GetkGIDCSPActionComponentImpl_InterfaceFactory()
{
    return sFactory;
}

// Stored in a file-level pointer shared by every instance; pass null to stop probing.
void GIDCSPActionComponent::SetStepProbeForTest(StepProbe probe)
{
    sStepProbe = probe;
}

GIDCSPActionComponent::GIDCSPActionComponent(IPMUnknown* boss)
    : CActionComponent(boss)
{
    // reached is the last step whose work finished, current the step being run; after a throw,
    // current names the failed step and reached the one before it, or the failed one itself when
    // only its done probe threw.
    int reached = 0;
    int current = 0;
    auto run = [&reached, &current](Step step, auto work) {
        current = step;
        Probe(step, false);
        work();
        reached = step;
        Probe(step, true);
    };
    try {
        // Each step registers what a later one reads: the preference-file step fetches back the
        // folder path registered before it, and failure texts are translated only once the strings
        // step has finished.
        run(cFrameworkStep, [] { RequireStarted(GBasicFrameworkCoreLayer::Initialize()); });
        run(cStringsFolderStep, [] {
            // The executable lies in a folder of the plug-in's folder; the
            // string files lie beside that folder.
            GPathName strings;
            GFileSystem::GetDllPath(strings);
            strings = strings.GetBranch().GetBranch();
            strings.Append(GString(cStringsFolder));
            GFileSystem::AddSpecialPath(cStringsPathID, strings);
        });
        run(cPreferenceFolderStep, [] {
            GPathName folder = GFileSystem::GetSpecialPath(GFileSystem::cUserPrefsFolderPathID);
            folder.Append(GString(cPreferenceFolderName));
            if (!GFileSystem::TryFolderExists(folder)) {
                GFileSystem::CreateFolder(folder);
                // Something else of that name (a file) is no folder to keep
                // preferences in.
                if (!GFileSystem::FolderExists(folder))
                    throw GCustomException(cGeneralExceptionID, folder.GetCrossPlatformString());
            }
            // Registered under cPluginPrefsFolderPathID, which the preference-file step reads
            // back.
            GFileSystem::AddSpecialPath(cPluginPrefsFolderPathID, folder);
        });
        run(cPreferenceFileStep, [] {
            GPathName file = GFileSystem::GetSpecialPath(cPluginPrefsFolderPathID);
            file.Append(GString(GCPTConstants::cPluginPreferenceFile));
            // The unique_ptr deletes the module if SetPrefModule throws; ownership is let go only
            // after that call returned.
            std::unique_ptr<GPrefFileModule> module(
                new GCPTPluginPrefFileModule(file, GUnicodeEncoding::GetInstance()));
            GPreferences::SetPrefModule(GPreferences::cUserPrefModuleID, module.get(), true);
            module.release();
        });
        run(cMessagingStep, [] { RequireStarted(GOCLOstrelCoreLayer::Initialize()); });
        run(cInterfaceStep, [] { RequireStarted(GCSPUPluginUILayer::Initialize()); });
        run(cModalLoopHandlersStep, [] {
            GQUILayer::SetStartModalLoopHandler(GIDCSPWindowSupport::StartModalLoop);
            GQUILayer::SetStopModalLoopHandler(GIDCSPWindowSupport::StopModalLoop);
        });
        run(cMainWindowHandlerStep, [this] { EnsureMainWindowHandlerSet(); });
        run(cActionsStep, [this] {
            // Made after the interface layer installed the translations, so
            // that their titles come out in the user's language.
            fSaveAsAction.reset(new GIDCSPSaveAsAction);
            // Both actions start disabled; RunDialog enables one only while its dialog runs.
            fSaveAsAction->SetEnabled(false);
            fBookAction.reset(new GIDCSPExportBookAction);
            fBookAction->SetEnabled(false);
        });
    } catch (...) {
        // Nothing goes into the host: the user is told, the trace keeps why,
        // and the plug-in stays without its commands until the next start.
        int32_t exceptionID = 0;
        // Rethrowing inside this handler recovers the id of a GException; any other exception
        // leaves exceptionID at 0.
        try {
            throw;
        } catch (const GException& e) {
            exceptionID = e.GetExceptionID();
        } catch (...) {
        }
        const StartUpFailure failure = DescribeFailure(current, exceptionID);
        TraceStartUpFailure(current, failure);
        // The texts come from the framework, so they are had before it goes.
        const PMString message = StartUpFailureText(failure, reached >= cStringsFolderStep);
        // Example: a failure at cMessagingStep leaves reached at cPreferenceFileStep, so only the
        // framework is finalized, after the actions, still null, are reset.
        StopFrom(reached);
        // Zero keeps IsStarted false and makes the destructor's StopFrom finalize no layer a
        // second time.
        fReached = 0;
        try {
            // The alert comes after the shut-down; a throw from it is dropped so that the
            // constructor still returns normally.
            CAlert::ModalAlert(message, PMString("OK"), PMString(), PMString(), 1, 1);
        } catch (...) {
        }
        return;
    }
    // Set only here, after every step ran, so IsStarted is true only for a complete start-up.
    fReached = cActionsStep;
}

GIDCSPActionComponent::~GIDCSPActionComponent()
{
    StopFrom(fReached);
}

void GIDCSPActionComponent::StopFrom(int reached) noexcept
{
    // The actions first: they stop receiving requests before the layers
    // beneath them go.
    Stop(cDeleteSaveAsActionStep, "save-as action", [this] { fSaveAsAction.reset(); });
    Stop(cDeleteBookActionStep, "book action", [this] { fBookAction.reset(); });
    // The hooks stay installed, as the toolkit keeps them; the special paths
    // and the preference module go with the framework's last Finalize,
    // which writes the preference file.
    if (reached >= cInterfaceStep)
        Stop(cFinalizeInterfaceStep, "interface layer", [] { GCSPUPluginUILayer::Finalize(); });
    if (reached >= cMessagingStep)
        Stop(cFinalizeMessagingStep, "messaging layer", [] { GOCLOstrelCoreLayer::Finalize(); });
    if (reached >= cFrameworkStep)
        Stop(cFinalizeFrameworkStep, "framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
}

const GCPTSaveAsAction* GIDCSPActionComponent::GetSaveAsAction() const
{
    return fSaveAsAction.get();
}

const GCPTSaveAsAction* GIDCSPActionComponent::GetBookAction() const
{
    return fBookAction.get();
}

// Called by the host to refresh the listed actions; each pass sets the enabled state and the title
// and adds the shortcut again.
void GIDCSPActionComponent::UpdateActionStates(IActiveContext*, IActionStateList* list, SysPoint, IPMUnknown*)
{
    if (!list)
        return;
    // Without a start-up the export commands stay disabled.
    const bool started = IsStarted();
    const int32 count = list->Length();
    for (int32 i = 0; i < count; ++i) {
        const ActionID action = list->GetNthAction(i);
        if (action == kGIDCSPSaveAsActionID) {
            // fSaveAsAction exists whenever started is true, but the title is guarded because
            // after a failed start-up it is null.
            list->SetNthActionState(i, started && HasFrontDocument());
            if (fSaveAsAction)
                list->SetNthActionName(i, ToHost(fSaveAsAction->GetMenuTitle()));
            AddShortcut(action, cSaveAsShortcut);
        } else if (action == kGIDCSPExportBookActionID) {
            list->SetNthActionState(i, started && HasBookWithDocuments());
            if (fBookAction)
                list->SetNthActionName(i, ToHost(fBookAction->GetMenuTitle()));
            AddShortcut(action, cBookShortcut);
        }
    }
}

// The export commands run only after a full start-up, which guarantees that the actions DoDialog
// and DoBookExport dereference exist; the about command works regardless.
void GIDCSPActionComponent::DoAction(IActiveContext*, ActionID action, SysPoint, IPMUnknown*)
{
    switch (action) {
    case kGIDCSPExportBookActionID:
        if (!IsStarted())
            break;
        EnsureMainWindowHandlerSet();
        DoBookExport();
        break;
    case kGIDCSPSaveAsActionID:
        if (!IsStarted())
            break;
        EnsureMainWindowHandlerSet();
        DoDialog();
        break;
    case kGIDCSPAboutActionID:
        DoAbout();
        break;
    default:
        break;
    }
}

void GIDCSPActionComponent::DoAbout()
{
    PMString message(cAboutMessage);
    message.SetTranslatable(false);
    CAlert::ModalAlert(message, PMString("OK"), PMString(), PMString(), 1, 1);
}

void GIDCSPActionComponent::DoDialog()
{
    GCPTFeatureConfiguration features;
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureSlugArea, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeaturePrintSpreads, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureBleedMarks, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureTrimMarkWeight, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureIncludeFilePackage, true);
    RunDialog(*fSaveAsAction, features);
}

void GIDCSPActionComponent::DoBookExport()
{
    GCPTFeatureConfiguration features;
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureSlugArea, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeaturePrintSpreads, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureBleedMarks, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureTrimMarkWeight, true);
    // Unlike the document export, the book export turns the page range off.
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeaturePageRange, false);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureIncludeFilePackage, true);
    RunDialog(*fBookAction, features);
}

void GIDCSPActionComponent::RunDialog(GCPTSaveAsAction& action, const GCPTFeatureConfiguration& features)
{
    // Only the enabled action acts on the dialog's request; it must not stay
    // enabled when the dialog ends, however it ends.
    struct Disabler {
        GCPTSaveAsAction& fAction;
        ~Disabler() { fAction.SetEnabled(false); }
    } disabler {action};
    // The Disabler is built before the action is enabled, so any throw after this line, from the
    // unit setup, the tool or the dialog, still disables it.
    action.SetEnabled(true);
    // The dialog's default unit follows the host's measurement preference; with none,
    // GetHostUnit's 0 becomes points.
    GUnitSupport::SetDefaultUnitCode(static_cast<GUnitSupport::Unit>(GetUnitCodeForHostUnit(GetHostUnit())));
    GCPTSaveAsTool tool(action, &features);
    GCSPUSaveAsQuillonPDFDialog dialog(action.GetDialogTitle(), tool);
    dialog.exec();
}

void GIDCSPActionComponent::EnsureMainWindowHandlerSet()
{
    if (fMainWindowHandlerSet)
        return;
    GQUILayer::SetMainWindowHandler(GIDCSPWindowSupport::GetMainWindowHandle);
    fMainWindowHandlerSet = true;
}

// Two host ids, 4611 and 4612, both give inches; any unlisted id, including the 0 GetHostUnit
// returns without preferences, gives points.
int GIDCSPActionComponent::GetUnitCodeForHostUnit(ClassID hostUnit)
{
    switch (hostUnit) {
    case 4609:
        return GUnitSupport::cPoints;
    case 4610:
        return GUnitSupport::cPicas;
    case 4611:
    case 4612:
        return GUnitSupport::cInches;
    case 4613:
        return GUnitSupport::cMillimeters;
    case 4614:
        return GUnitSupport::cCentimeters;
    default:
        return GUnitSupport::cPoints;
    }
}
