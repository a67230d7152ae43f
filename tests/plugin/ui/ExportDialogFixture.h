// The export dialog over a sandboxed Ostrelet world, for the tests of the
// dialog: the plug-in's tools layer up, an export that records each request
// it gets instead of writing a PDF, the tool with the command's feature
// switches, messages to the user recorded, and the dialog's controls found by
// their object names.
#pragma once

#include "GCSPUSaveAsQuillonPDFDialog.h"

#include "DEZarizoTools.h"
#include "GCPTFeatureConfiguration.h"
#include "GCPTPluginPrefTool.h"
#include "GCPTSaveAsAction.h"
#include "GCPTSaveAsTool.h"
#include "GException.h"
#include "GGPCPluginCSSettings.h"
#include "GMemoryOutStream.h"
#include "GPPActorRegistry.h"
#include "GPPSettings.h"
#include "GQUICollapsibleFrame.h"
#include "GTrace.h"
#include "GUserMessage.h"

#include "OstreletWorld.h"
#include "PathProbes.h"
#include "PluginToolsWorld.h"
#include "RecordingUserMessage.h"
#include "TextProbes.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace exportdialog {

using testsupport::Native;
using testsupport::Text;
using testsupport::Utf8;

namespace fs = std::filesystem;

using Dialog = GCSPUSaveAsQuillonPDFDialog;

// The message titles are compared as exact text, so "Error" here and "error" in cRemoveTitle must
// keep their case.
const std::string cMissingTitle = "Export as Quillon PDF Error";
const std::string cRemoveTitle = "Export as Quillon PDF error";
const std::string cRemoveText = "Unable to remove selected PDF setting.";
const std::string cExportErrorTitle = "Export to Ostrelet error";
// What the recording export answers, so that the tool reports it.
const std::string cRecordedText = "recorded by the test";
// The id the throwing export throws.
const int32_t cExportFailureID = 40063;

// What one export got.
struct SeenRequest {
    std::string fName;
    bool fUsePageRange = false;
    std::string fPageRange;
    bool fIncludePackage = false;
    bool fPrintSpreads = false;
    bool fPrinterMarks = false;
    // Only the top bleed is recorded; Ostrelet sets it to 3 in the project preferences.
    double fBleedTop = 0.0;
};

// An export that records its request and fails with cRecordedText, or
// throws when asked to.
class RecordingAction : public GCPTSaveAsAction {
public:
    // One entry per export that did not throw, in call order.
    std::vector<SeenRequest> fSeen;
    // When set, SaveAsPDF throws with cExportFailureID before it records anything.
    bool fThrow = false;
    // Called as the export starts.
    std::function<void()> fOnExport;

protected:
    // The hook runs first, even for a throwing export; otherwise the request's name, range and
    // plug-in settings are copied and false is returned, so no PDF is written and the tool reports
    // cRecordedText as the failure.
    bool SaveAsPDF(const GCPTSaveAsProperties& request, const GPathName&) override
    {
        if (fOnExport)
            fOnExport();
        if (fThrow)
            throw GSimpleException(cExportFailureID);
        const GGPCPluginCSSettings& settings = request.GetPluginSettings();
        SeenRequest seen;
        seen.fName = Text(request.GetName());
        seen.fUsePageRange = request.GetUsePageRange();
        seen.fPageRange = Text(request.GetPageRange());
        seen.fIncludePackage = settings.IsFilePackageIncluded();
        seen.fPrintSpreads = settings.IsPrintSpreadsAllowed();
        seen.fPrinterMarks = settings.IsPrinterMarksAllowed();
        seen.fBleedTop = settings.GetBleedTopValue();
        fSeen.push_back(seen);
        SetLastError(Utf8(cRecordedText));
        return false;
    }
    // A package is never made; the call returns false at once.
    bool CreatePackage(const GPathName&) override { return false; }
};

// Builds an Ostrelet with its own project preferences instead of the default ones: user settings
// and package inclusion come from the arguments, while bleed 3, printer marks and trim are fixed;
// for example Ostrelet("A") gets the guid "GUID-A".
inline testsupport::OstreletSetup Ostrelet(const std::string& name, const std::string& pdfSettings = std::string(),
    bool userSettings = true, bool package = false)
{
    testsupport::OstreletSetup setup;
    setup.fName = name;
    setup.fGuid = "GUID-" + name;
    setup.fPDFSettings = pdfSettings;
    setup.fDefaultProjectPrefs = false;
    setup.fProjectPrefs = testsupport::PluginSettingsText({{"UserSettings", userSettings ? "true" : "false"},
        {"IncludeFilePackage", package ? "true" : "false"}, {"BleedChoice", "BleedValueSet"},
        {"BleedTopValue", "3.000000"}, {"PrinterMarks", "true"}, {"Trim", "true"}});
    return setup;
}

// Must build the same guid as Ostrelet does, or lookups by Guid(name) find nothing.
inline std::string Guid(const std::string& name)
{
    return "GUID-" + name;
}

// The two commands differ only in whether the page range feature is switched on.
enum class Command { cDocument, cBook };

// Preferences text as a trace settings file holds it.
inline std::string TraceSettingsText()
{
    // Lines end in a bare carriage return; the Defaults dictionary turns logging on.
    return "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r";
}

class ExportDialogFixture : public qttest::ToolkitTest {
protected:
    // The plug-in's tools must be up before the tool and dialog are built; UseCommand comes last
    // because the tool needs the action and the feature switches.
    void SetUp() override
    {
        ToolkitTest::SetUp();
        fTemp = fSandbox.Path("global-temp");
        ASSERT_TRUE(testsupport::StartPluginTools(fTemp));
        GUserMessage::SetInstance(new testsupport::RecordingUserMessage(fShown));
        fAction.reset(new RecordingAction);
        fAction->SetEnabled(true);
        UseCommand(Command::cDocument);
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the dialog refers to the tool and the tool to the action, so
        // each goes before what it uses.
        fDialog.reset();
        fTool.reset();
        fAction.reset();
        // The global trace is cleared only while it is still the one StartTrace installed.
        if (fTrace != nullptr && GTrace::GetInstance() == fTrace)
            GTrace::SetInstance(nullptr);
        GUserMessage::SetInstance(nullptr);
        testsupport::StopPluginTools();
        ToolkitTest::TearDown();
    }

    // The switches the plug-in sets for the command, in a new tool.
    void UseCommand(Command command)
    {
        // The dialog holds the old tool, and the old tool the old switches, so both go before the
        // switches are replaced.
        fDialog.reset();
        fTool.reset();
        fFeatures.reset(new GCPTFeatureConfiguration);
        // Features 0 to 4 are switched on first; the page range is set afterwards, so its
        // per-command value wins.
        for (int feature = 0; feature <= 4; ++feature)
            fFeatures->SetFeatureAvailable(static_cast<GCPTFeatureConfiguration::Feature>(feature), true);
        fFeatures->SetFeatureAvailable(
            GCPTFeatureConfiguration::cFeaturePageRange, command == Command::cDocument);
        fTool.reset(new GCPTSaveAsTool(*fAction, fFeatures.get()));
    }

    Dialog& MakeDialog()
    {
        // The old dialog is destroyed before the new one exists, so lookups by object name can
        // only find the new dialog's controls.
        fDialog.reset();
        fDialog.reset(new Dialog(Utf8("Export to Ostrelet"), *fTool));
        return *fDialog;
    }

    template <class T> T* Child(const char* name) const
    {
        // A missing control records a nonfatal failure naming it, and the caller gets null.
        T* child = fDialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QComboBox* List() const { return Child<QComboBox>(Dialog::cPDFSettingsListName); }
    QRadioButton* AllPages() const { return Child<QRadioButton>(Dialog::cAllPagesName); }
    QRadioButton* PageRange() const { return Child<QRadioButton>(Dialog::cPageRangeName); }
    QLineEdit* RangeText() const { return Child<QLineEdit>(Dialog::cRangeTextName); }
    QCheckBox* PackageBox() const { return Child<QCheckBox>(Dialog::cIncludeFilePackageName); }
    QLabel* MessageLabel() const { return Child<QLabel>(Dialog::cMessageLabelName); }
    GQUICollapsibleFrame* Options() const { return Child<GQUICollapsibleFrame>(Dialog::cOptionsFrameName); }
    QPushButton* OkButton() const
    {
        return Child<QDialogButtonBox>(Dialog::cButtonBoxName)->button(QDialogButtonBox::Ok);
    }

    // The shown texts and the registry names of the list, in order.
    std::vector<std::pair<std::string, std::string>> Items() const
    {
        // Each pair is the shown text and the UserRole data, which holds the registry name.
        std::vector<std::pair<std::string, std::string>> items;
        QComboBox* list = List();
        for (int i = 0; i < list->count(); ++i)
            items.emplace_back(
                list->itemText(i).toStdString(), list->itemData(i, Qt::UserRole).toString().toStdString());
        return items;
    }
    // Gives an empty string when the list has no current item.
    std::string CurrentName() const { return List()->currentData(Qt::UserRole).toString().toStdString(); }

    static std::string LastUsed()
    {
        GString name;
        return Text(GCPTPluginPrefTool::GetLastUsedPDFSetting(name));
    }
    // The remembered package choice of an identifier: "" when none.
    static std::string Remembered(const std::string& guid)
    {
        // Three states: no remembered value gives "", otherwise "true" or "false".
        if (!GCPTPluginPrefTool::HasIncludeFilePackageValue(Utf8(guid)))
            return "";
        return GCPTPluginPrefTool::GetIncludeFilePackageValue(Utf8(guid)) ? "true" : "false";
    }

    // The extraction folders in the global temporary folder.
    int ExtractionFolders() const
    {
        // Only folders whose names are five characters long count; files and other folders are
        // ignored.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(fTemp))
            count += entry.is_directory() && entry.path().filename().string().size() == 5 ? 1 : 0;
        return count;
    }

    static bool IsPublished(const std::string& name)
    {
        GPPActorRegistry registry;
        GPPSettings settings;
        // True only when the registry has an actor of that name whose settings mark it as a
        // plug-in.
        return registry.GetActor(Utf8(name), settings) && settings.IsPlugin;
    }

    // A trace that logs every category into fTraceOutput.
    void StartTrace()
    {
        const std::string folder = fSandbox.Path("debug");
        fs::create_directories(folder);
        // The settings file's name matches the "Dialog" name given to the trace.
        ASSERT_TRUE(testsupport::WriteFile(folder + "/Dialog.tpr", TraceSettingsText()));
        // The trace writes into fTraceOutput through a memory stream, so TraceText can read the
        // log without any file.
        fTrace = new GTrace(GPathName(Utf8(folder)), GString("Dialog"),
            GAutoPtr<GOutStream, GDeletePtr>(new GMemoryOutStream(fTraceOutput), true));
        GTrace::SetInstance(fTrace);
    }
    std::string TraceText() const
    {
        // The recorded bytes are copied as they are, with no decoding.
        return std::string(reinterpret_cast<const char*>(fTraceOutput.GetBytes()),
            static_cast<size_t>(fTraceOutput.GetLength()));
    }

    // The global temporary folder given to the plug-in's tools; ExtractionFolders looks in it.
    std::string fTemp;
    testsupport::ShownMessages fShown;
    std::unique_ptr<RecordingAction> fAction;
    std::unique_ptr<GCPTFeatureConfiguration> fFeatures;
    std::unique_ptr<GCPTSaveAsTool> fTool;
    std::unique_ptr<Dialog> fDialog;
    // Null until StartTrace runs.
    GTrace* fTrace = nullptr;
    GBuffer fTraceOutput;
};

} // namespace exportdialog
