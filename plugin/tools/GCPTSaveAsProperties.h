// GCPTSaveAsProperties: one export request: the chosen Ostrelet, its job
// options, its plug-in settings (an in-memory module with a typed view over
// it), the page range and the Ostrelet's build number.
//
// Made from a name, the request looks the Ostrelet up at once and takes its
// job options and settings out of the context archive, once: the export
// uses them as they are. A failure there is not reported here but kept (the
// problems of each part), with what was delivered in place (at worst
// nothing, the default settings and build 0), and the export reports it;
// an error that stopped the extraction keeps its own text for that.
// The job options' folder lives as long as the request or a copy of it, and
// goes with the last of them. A copy runs no extraction.
#pragma once

#include "DEZarizoTools.h"
#include "GAutoPtr.h"
#include "GPathName.h"
#include "GString.h"

#include <cstdint>
#include <memory>

class GCPTSmartPathName;
class GGPCPluginCSSettings;
class GPrefModule;

class GCPTSaveAsProperties {
public:
    explicit GCPTSaveAsProperties(const GString& name);
    GCPTSaveAsProperties(const GCPTSaveAsProperties& other);
    GCPTSaveAsProperties& operator=(const GCPTSaveAsProperties&) = delete;
    ~GCPTSaveAsProperties();

    const GString& GetName() const { return fName; }
    const GPathName& GetJobOptionsFile() const { return fJobOptions; }
    // Why the job options, or the plug-in settings, could not be had (cNone
    // when they were).
    DEZarizoTools::Problem GetJobOptionsProblem() const { return fJobOptionsProblem; }
    DEZarizoTools::Problem GetSettingsProblem() const { return fSettingsProblem; }
    // For the problem cFailed: the text of the error that stopped the
    // extraction.
    const GString& GetFailureText() const { return fFailureText; }
    int32_t GetBuildNumber() const { return fBuild; }

    GGPCPluginCSSettings& GetPluginSettings() { return *fSettings; }
    const GGPCPluginCSSettings& GetPluginSettings() const { return *fSettings; }
    const GPrefModule& GetProjectPrefs() const { return *fPrefs; }

    bool GetUsePageRange() const { return fUsePageRange; }
    const GString& GetPageRange() const { return fPageRange; }
    void SetPageRange(bool use, const GString& range)
    {
        fUsePageRange = use;
        fPageRange = range;
    }

private:
    GString fName;
    GPathName fJobOptions;
    GAutoPtr<GPrefModule> fPrefs;
    GAutoPtr<GGPCPluginCSSettings> fSettings;
    bool fUsePageRange = false;
    GString fPageRange;
    int32_t fBuild = 0;
    DEZarizoTools::Problem fJobOptionsProblem = DEZarizoTools::Problem::cNone;
    DEZarizoTools::Problem fSettingsProblem = DEZarizoTools::Problem::cNone;
    GString fFailureText;
    // The folder of the job options, shared with the copies.
    std::shared_ptr<GCPTSmartPathName> fJobOptionsFolder;
};
