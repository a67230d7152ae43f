/*
 * Holds one export run's feature switches in a dictionary that the constructor seeds: five
 * switches off, page range on.
 */
#include "GCPTFeatureConfiguration.h"

GCPTFeatureConfiguration::GCPTFeatureConfiguration()
{
    for (Feature feature : {cFeatureSlugArea, cFeaturePrintSpreads, cFeatureBleedMarks, cFeatureTrimMarkWeight,
                            cFeatureIncludeFilePackage})
        fFeatures.Put(feature, false);
    fFeatures.Put(cFeaturePageRange, true);
}

bool GCPTFeatureConfiguration::IsFeatureAvailable(Feature feature) const
{
    // A feature missing from the dictionary reads as unavailable instead of failing.
    const bool* available = fFeatures.GetPtr(feature);
    return available != nullptr && *available;
}

void GCPTFeatureConfiguration::SetFeatureAvailable(Feature feature, bool available)
{
    fFeatures.Put(feature, available);
}
