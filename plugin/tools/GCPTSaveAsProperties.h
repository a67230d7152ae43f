// GCPTSaveAsProperties: one export request: the chosen Ostrelet, its job
// options, its plug-in settings (an in-memory module with a typed view over
// it), the page range and the Ostrelet's build number.
//
// Made from a name, the request looks the Ostrelet up at once and takes its
// job options and settings out of the context archive; a failure there is
// not reported here but leaves what was delivered (at worst nothing and
// build 0), and the export reports it. A copy runs no extraction.
#pragma once

#include "GAutoPtr.h"
#include "GPathName.h"
#include "GString.h"

#include <cstdint>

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
};
