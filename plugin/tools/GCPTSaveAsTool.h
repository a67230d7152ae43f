// GCPTSaveAsTool: stands between the export dialog and the save-as action.
// The dialog tells it the chosen Ostrelet and pages and asks it to export;
// the tool sends the request to the actions (signal 106), and when the
// export succeeded announces the PDF, then the package, to the Ostrelets,
// or shows what went wrong.
#pragma once

#include "GAutoPtr.h"
#include "GCPTSaveAsProperties.h"
#include "GSubject.h"

#include <cstdint>

class GCPTFeatureConfiguration;
class GCPTSaveAsAction;
class GGPCPluginCSSettings;
class GPathName;

class GCPTSaveAsTool : public GObserverT<> {
public:
    // Query key and scheme of a package announced as a URL.
    static const char cIsInDesignPackage[];
    static const char cFileScheme[];

    GCPTSaveAsTool(GCPTSaveAsAction& action, const GCPTFeatureConfiguration* features);
    ~GCPTSaveAsTool() override;

    void Update(GSubjectT<>* subject, int event) override;
    using GObserverT<>::Update;

    // A new request for the Ostrelet replaces the current one. The other
    // operations need a current request.
    void SetPrinterName(const GString& name);
    const GString& GetPrinterName() const;
    GGPCPluginCSSettings& GetPluginSettings();
    const GGPCPluginCSSettings& GetPluginSettings() const;
    void SetPageRange(const GString& range);
    const GCPTFeatureConfiguration* GetFeatures() const { return fFeatures; }
    bool HasRequest() const { return !fRequest.IsNull(); }

    // Sends the current request to the actions; returns when all have
    // handled it.
    void ExportToPDF();

    // How a package folder is named to an Ostrelet of `build`: as a file URL
    // with "isinddpkg=true" for builds 637640 and later (and 666), else as
    // its path.
    static GString GetPackageText(const GPathName& package, int32_t build);

private:
    void AnnounceResults();
    void ShowError(const GString& text) const;

    GAutoPtr<GCPTSaveAsProperties> fRequest;
    GCPTSaveAsAction& fAction;
    const GCPTFeatureConfiguration* fFeatures;
};
