#include "GCPTSaveAsProperties.h"

#include "DEZarizoTools.h"
#include "GGPCPluginCSSettings.h"
#include "GPrefMemoryModule.h"
#include "GException.h"

GCPTSaveAsProperties::GCPTSaveAsProperties(const GString& name)
    : fName(name)
    , fPrefs(new GPrefMemoryModule)
    , fSettings(new GGPCPluginCSSettings(*fPrefs))
{
    int build = 0;
    // Not checked on purpose: the export extracts again and reports there.
    try {
        DEZarizoTools::GetProjectProperties(fName, fJobOptions, *fPrefs, build);
    } catch (const GException&) {
    }
    fBuild = build;
}

GCPTSaveAsProperties::GCPTSaveAsProperties(const GCPTSaveAsProperties& other)
    : fName(other.fName)
    , fJobOptions(other.fJobOptions)
    , fPrefs(new GPrefMemoryModule)
    , fSettings(new GGPCPluginCSSettings(*fPrefs))
    , fUsePageRange(other.fUsePageRange)
    , fPageRange(other.fPageRange)
    , fBuild(other.fBuild)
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
