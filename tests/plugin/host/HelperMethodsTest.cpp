// The shared steps of the host exports: the job options and the Ostrelet's
// settings as the host's PDF export preferences, the missing-font check of a
// document with its list text, and the text of an export failure.
#include "GIDCSPHelperMethods.h"

#include "HostExportFixture.h"

#include "CmdUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IDocumentFontUsage.h"
#include "ILayoutUtils.h"
#include "IPDFExportPrefs.h"
#include "InterfacePtr.h"
#include "UtilsBoss.h"

#include <algorithm>
#include <functional>

namespace {

using namespace hosttest;
using H = GIDCSPHelperMethods;

// Each helper reads or drives the recording host: PrefsSet reads the call log that ClearCalls
// empties, and ToExportPrefs runs the code under test on fresh preferences.
class HelperMethodsTest : public HostExportTest {
protected:
    // The preferences the export sets after loading the job options, in
    // order, as "Name=value".
    std::vector<std::string> PrefsSet() const
    {
        std::vector<std::string> set;
        // The log keeps the order of the calls, so comparing the result with an expected vector
        // also checks the order in which preferences were set.
        for (const HostCall& call : fHost->GetCalls()) {
            // Argument 1 of a SetPDFExportPref call is the preference name and argument 2 its
            // value. Calls such as LoadPDFExportPrefs are left out.
            if (call.fName == "SetPDFExportPref")
                set.push_back(call.fArguments.at(1) + "=" + call.fArguments.at(2));
        }
        return set;
    }

    // ToExportPrefs on the preferences of a new PDF export command.
    bool ToExportPrefs(int& errorId, HostID* commandOut = nullptr)
    {
        // Each call makes a new command, so one case cannot see preferences left by another.
        // EXPECT_TRUE is used here because gtest's ASSERT_* macros need a void function.
        InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kPDFExportCmdBoss));
        EXPECT_TRUE(command);
        // The command's id lets a test look up its recorded state later, as
        // WhatTheSettingsLeaveComesFromTheJobOptions does.
        if (commandOut)
            *commandOut = GetHostObject(command).fID;
        // Both interface pointers release on return; TearDown checks that no host object
        // references are left.
        InterfacePtr<IPDFExportPrefs> prefs(command, IID_IPDFEXPORTPREFS);
        return H::ToExportPrefs(*fRequest, prefs, errorId);
    }
};

// Each case changes some settings on a fresh request and expects exactly these SetPDFExportPref
// calls. MarkWeight is always written and always comes last. The bleed values come out in the
// order top, inside, outside, bottom, not in the order they were set.
TEST_F(HelperMethodsTest, SettingsBecomeExportPreferences)
{
    using S = GGPCPluginCSSettings;
    struct Case {
        const char* fLabel;
        std::function<void(S&)> fSet;
        std::vector<std::string> fExpected;
    };
    // Each side gets a different value, so every Bleed preference in the output can be matched to
    // its setter.
    const auto bleedValues = [](S& s) {
        s.SetBleedTopValue(1.5);
        s.SetBleedBottomValue(2);
        s.SetBleedInsideValue(3);
        s.SetBleedOutsideValue(4);
    };
    const std::vector<Case> cases = {
        {"nothing set: the weight alone", [](S&) {}, {"MarkWeight=0.25"}},
        {"bleed values given",
            [&](S& s) {
                s.SetBleedChoice(S::cBleedUseGivenValue);
                bleedValues(s);
            },
            {"UseDocumentBleed=0", "BleedTop=1.5", "BleedInside=3", "BleedOutside=4", "BleedBottom=2",
                "MarkWeight=0.25"}},
        {"document bleed",
            [&](S& s) {
                s.SetBleedChoice(S::cBleedUseDocSettings);
                bleedValues(s);
            },
            {"UseDocumentBleed=1", "MarkWeight=0.25"}},
        {"bleed not set: values ignored",
            [&](S& s) {
                // With no bleed choice, the four values are set but no bleed preference is
                // written.
                s.SetBleedChoice(S::cBleedNotSet);
                bleedValues(s);
            },
            {"MarkWeight=0.25"}},
        {"slug area", [](S& s) { s.SetIncludeSlugArea(true); }, {"IncludeSlug=1", "MarkWeight=0.25"}},
        {"spreads", [](S& s) { s.SetPrintSpreadsAllow(true); }, {"Spreads=1", "MarkWeight=0.25"}},
        {"crop marks", [](S& s) { s.SetMarkTrimAllow(true); }, {"CropMarks=1", "MarkWeight=0.25"}},
        {"bleed marks", [](S& s) { s.SetMarkBleedAllow(true); }, {"BleedMarks=1", "MarkWeight=0.25"}},
        {"registration marks", [](S& s) { s.SetMarkPrnRegistrationAllow(true); },
            {"RegistrationMarks=1", "MarkWeight=0.25"}},
        {"colour bars", [](S& s) { s.SetMarkColorBarsAllow(true); }, {"ColorBars=1", "MarkWeight=0.25"}},
        {"page information", [](S& s) { s.SetMarkPageInfoAllow(true); },
            {"PageInformation=1", "MarkWeight=0.25"}},
        {"every switch, with the printer-marks switch off",
            [](S& s) {
                // Turning the printer-marks switch off does not hold back the individual marks:
                // every one of them is still written.
                s.SetPrinterMarkAllow(false);
                s.SetIncludeSlugArea(true);
                s.SetPrintSpreadsAllow(true);
                s.SetMarkTrimAllow(true);
                s.SetMarkBleedAllow(true);
                s.SetMarkPrnRegistrationAllow(true);
                s.SetMarkColorBarsAllow(true);
                s.SetMarkPageInfoAllow(true);
            },
            {"IncludeSlug=1", "Spreads=1", "CropMarks=1", "BleedMarks=1", "RegistrationMarks=1",
                "ColorBars=1", "PageInformation=1", "MarkWeight=0.25"}},
        {"switches off are never switched off",
            [](S& s) {
                // Switches set to false write nothing, so the job options' values stay in place,
                // not a 0.
                s.SetIncludeSlugArea(false);
                s.SetPrintSpreadsAllow(false);
                s.SetMarkTrimAllow(false);
            },
            {"MarkWeight=0.25"}},
        {"offset 0.0", [](S& s) { s.SetMarkOffset(0.0); }, {"MarkWeight=0.25"}},
        {"offset below 0", [](S& s) { s.SetMarkOffset(-3.0); }, {"MarkWeight=0.25"}},
        {"offset above 0", [](S& s) { s.SetMarkOffset(6.5); }, {"MarkOffset=6.5", "MarkWeight=0.25"}},
        {"weight 0", [](S& s) { s.SetMarkWeight(S::cMarkWeight0125); }, {"MarkWeight=0.125"}},
        {"weight 1", [](S& s) { s.SetMarkWeight(S::cMarkWeight025); }, {"MarkWeight=0.25"}},
        {"weight 2", [](S& s) { s.SetMarkWeight(S::cMarkWeight050); }, {"MarkWeight=0.5"}},
        {"weight unknown", [](S& s) { s.SetMarkWeight(static_cast<S::MarkWeightType>(7)); },
            {"MarkWeight=0.25"}},
    };
    // The offset cases show that only an offset above zero is written: 0.0 and -3.0 leave no
    // MarkOffset. The weight cases map 0.125, 0.25 and 0.5 as named. An unknown value such as 7
    // falls back to 0.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // A new request per case drops the settings changed by the case before it.
        fRequest = std::make_unique<GCPTSaveAsProperties>(Utf8("Proof"));
        c.fSet(Settings());
        // This runs after the settings are changed and before the export, so PrefsSet sees only
        // this export's calls.
        fHost->ClearCalls();
        int errorId = 0;
        EXPECT_TRUE(ToExportPrefs(errorId));
        EXPECT_EQ(errorId, 0);
        EXPECT_EQ(PrefsSet(), c.fExpected);
        // The job options are loaded first.
        ASSERT_EQ(fHost->GetCalls("LoadPDFExportPrefs").size(), 1u);
    }
}

TEST_F(HelperMethodsTest, WhatTheSettingsLeaveComesFromTheJobOptions)
{
    // These job-options values stand in for what the settings leave unset: crop marks off and
    // offset 0 below mean both are left alone.
    fHost->fJobOptionsValues[JobOptions()]
        = {{PDFExportPref::kBleedTop, 9.0}, {PDFExportPref::kCropMarks, 1.0},
            {PDFExportPref::kMarkOffset, 4.0}, {PDFExportPref::kMarkWeight, 1.0}};
    // Setting false here writes no preference, so CropMarks keeps the job options' 1.0.
    Settings().SetMarkTrimAllow(false);
    Settings().SetMarkOffset(0.0);
    int errorId = 0;
    HostID command = kNoHostID;
    ASSERT_TRUE(ToExportPrefs(errorId, &command));
    const RecordingHost::CommandState& state = fHost->GetCommand(command);
    // The job options file is loaded exactly once, from the request's path.
    ASSERT_EQ(state.fLoadedJobOptions.size(), 1u);
    EXPECT_EQ(state.fLoadedJobOptions[0].GetPOSIXPath(), JobOptions());
    EXPECT_EQ(state.fPrefs.at(PDFExportPref::kBleedTop), 9.0);
    EXPECT_EQ(state.fPrefs.at(PDFExportPref::kCropMarks), 1.0);
    EXPECT_EQ(state.fPrefs.at(PDFExportPref::kMarkOffset), 4.0);
    // The weight is always the settings' (missing: 0.25 pt).
    EXPECT_EQ(state.fPrefs.at(PDFExportPref::kMarkWeight), 0.25);
}

TEST_F(HelperMethodsTest, NoPreferencesOrUnreadableJobOptionsFail)
{
    // A default InterfacePtr holds null; the call must fail with 30060008 without touching the
    // host.
    InterfacePtr<IPDFExportPrefs> none;
    int errorId = 0;
    EXPECT_FALSE(H::ToExportPrefs(*fRequest, none, errorId));
    EXPECT_EQ(errorId, 30060008);

    // kFailure makes loading this job options file fail, which gives 30060009.
    fHost->fJobOptionsResults[JobOptions()] = kFailure;
    errorId = 0;
    Settings().SetMarkTrimAllow(true);
    EXPECT_FALSE(ToExportPrefs(errorId));
    EXPECT_EQ(errorId, 30060009);
    // Crop marks are on, but no preference is set once loading has failed.
    EXPECT_TRUE(PrefsSet().empty());
}

TEST_F(HelperMethodsTest, MissingFontsOfADocument)
{
    // fCount is the return value and fList the text written to list. fHasFontUsage false removes
    // the document's IDocumentFontUsage interface.
    struct Case {
        const char* fLabel;
        std::vector<PMString> fFonts;
        bool fHasFontUsage;
        int fCount;
        int fErrorId;
        std::string fList;
    };
    const std::vector<Case> cases = {
        {"none", {}, true, 0, 0, ""},
        {"one", {"Minion Pro"}, true, 1, 30060011, "\n    1. Minion Pro\n"},
        {"two", {"Minion Pro", "Gill Sans Bold"}, true, 2, 30060012,
            "\n    1. Minion Pro\n    2. Gill Sans Bold\n"},
        // Not checkable: reported as none, the id tells why.
        {"no font usage", {"Minion Pro"}, false, 0, 30060013, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // Each case adds a new document and makes it the front one, so its missing fonts are the
        // only ones the code reads.
        const HostID id = AddFrontDocument();
        fHost->GetDocument(id).fMissingFonts = c.fFonts;
        if (!c.fHasFontUsage)
            fHost->RemoveInterface(HostObject(HostObjectKind::kDocument, id), IID_IDOCUMENTFONTUSAGE);
        InterfacePtr<ILayoutUtils> layout(UtilsBoss::Query<ILayoutUtils>());
        IDocument* document = layout->GetFrontDocument();
        ASSERT_NE(document, nullptr);
        fHost->ClearCalls();
        int errorId = 0;
        // The stale starting text shows that list is replaced, even with the empty result of the
        // "none" case.
        GString list = Utf8("stale");
        EXPECT_EQ(H::GetMissingFontsInfo(document, errorId, list), c.fCount);
        EXPECT_EQ(errorId, c.fErrorId);
        EXPECT_EQ(Text(list), c.fList);
        if (c.fHasFontUsage) {
            // The usage is brought up to date before it is read.
            const std::vector<HostCall>& calls = fHost->GetCalls();
            // named returns the first call of that name, or end() when there is none. A missing
            // call therefore makes the EXPECT_LT below fail.
            const auto named = [&](const char* name) {
                return std::find_if(
                    calls.begin(), calls.end(), [&](const HostCall& call) { return call.fName == name; });
            };
            EXPECT_EQ(fHost->GetCalls("UpdateFontUsage").size(), 1u);
            EXPECT_LT(named("UpdateFontUsage"), named("GetMissingFontCount"));
        }
    }

    int errorId = 0;
    GString list = Utf8("stale");
    // A null document is handled like one without font usage: count 0, id 30060013, empty list.
    EXPECT_EQ(H::GetMissingFontsInfo(nullptr, errorId, list), 0);
    EXPECT_EQ(errorId, 30060013);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(HelperMethodsTest, FailureTexts)
{
    struct Case {
        int fId;
        std::string fExtra;
        std::string fText;
    };
    // Each text is "Plug-in Error: " and the text for the id. For 30060012 the extra text, the
    // numbered font list, is appended as is. 11010032 is not a 3006xxxx id and still gets a text.
    const std::vector<Case> cases = {
        {30060001, "", "Plug-in Error: No current document"},
        {30060007, "", "Plug-in Error: Unable to execute PDF Export command"},
        {11010032, "", "Plug-in Error: Pages"},
        {30060012, "\n    1. A\n    2. B\n",
            "Plug-in Error: Fonts are Missing! Correct the following fonts and try again:\n    1. A\n    2. "
            "B\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fId);
        // out starts with text, to show the result replaces it and is not appended to it.
        GString out = Utf8("stale");
        H::ToLocaleString(c.fId, Utf8(c.fExtra), out);
        EXPECT_EQ(Text(out), c.fText);
    }
}

} // namespace
