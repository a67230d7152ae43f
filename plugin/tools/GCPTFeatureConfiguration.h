// GCPTFeatureConfiguration: the switches that shape one run of the export
// dialog. Everything is off at first but the page range.
#pragma once

#include "GDict.h"

class GCPTFeatureConfiguration {
public:
    enum Feature : int {
        cFeatureSlugArea = 0,
        cFeaturePrintSpreads = 1,
        cFeatureBleedMarks = 2,
        cFeatureTrimMarkWeight = 3,
        cFeatureIncludeFilePackage = 4,
        cFeaturePageRange = 5,
    };

    GCPTFeatureConfiguration();

    // False for a feature never stored.
    bool IsFeatureAvailable(Feature feature) const;
    void SetFeatureAvailable(Feature feature, bool available);

private:
    GDict<Feature, bool> fFeatures;
};
