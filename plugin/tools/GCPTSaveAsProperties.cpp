#include "GCPTSaveAsProperties.h"

#include "DEZarizoTools.h"
#include "GGPCPluginCSSettings.h"
#include "GPrefMemoryModule.h"
#include "GCPTSmartPathName.h"
#include "GException.h"
#include "GShutdownStep.h"

GCPTSaveAsProperties::GCPTSaveAsProperties(const GString& name)
    : fName(name)
    , fPrefs(new GPrefMemoryModule)
    , fSettings(new GGPCPluginCSSettings(*fPrefs))
{
    int build = 0;
    // Not reported here: the export names the problem when it runs.
    DEZarizoTools::Parts parts;
    try {
        DEZarizoTools::GetProjectProperties(fName, fJobOptions, *fPrefs, build, nullptr, &parts);
    } catch (const GException& e) {
        // Not "no Ostrelet": the user is told what went wrong.
        fFailureText = e.GetDescription();
        parts.fJobOptions = DEZarizoTools::Problem::cFailed;
        parts.fSettings = DEZarizoTools::Problem::cFailed;
        // What was extracted before the error is of no use now.
        parts.fFolder.reset();
        fJobOptions.Clear();
        GString text("the Ostrelet's job options and settings could not be had: ");
        text += fFailureText;
        GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSaveAsProperties", __LINE__}, text);
    }
    fBuild = build;
    fJobOptionsProblem = parts.fJobOptions;
    fSettingsProblem = parts.fSettings;
    fJobOptionsFolder = std::move(parts.fFolder);
}

GCPTSaveAsProperties::GCPTSaveAsProperties(const GCPTSaveAsProperties& other)
    : fName(other.fName)
    , fJobOptions(other.fJobOptions)
    , fPrefs(new GPrefMemoryModule)
    , fSettings(new GGPCPluginCSSettings(*fPrefs))
    , fUsePageRange(other.fUsePageRange)
    , fPageRange(other.fPageRange)
    , fBuild(other.fBuild)
    , fJobOptionsProblem(other.fJobOptionsProblem)
    , fSettingsProblem(other.fSettingsProblem)
    , fFailureText(other.fFailureText)
    , fJobOptionsFolder(other.fJobOptionsFolder)
{
    fPrefs->UpdateWith(other.fPrefs.Get());
}

GCPTSaveAsProperties::~GCPTSaveAsProperties()
{
    try {
        fPrefs->FlushPrefs();
    } catch (...) {
        // A memory module writes no file; nothing may leave a destructor.
    }
    fSettings.Reset();
    fPrefs.Reset();
}
