#include "GCPTSaveAsProperties.h"

#include "DEZarizoTools.h"
#include "GGPCPluginCSSettings.h"
#include "GPrefMemoryModule.h"
#include "GCPTSmartPathName.h"
#include "GException.h"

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
    } catch (const GException&) {
        parts.fJobOptions = DEZarizoTools::Problem::cNoOstrelet;
        parts.fSettings = DEZarizoTools::Problem::cNoOstrelet;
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
