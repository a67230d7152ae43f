// The measurement-unit preferences.
#pragma once

#include "IPMUnknown.h"

class IMeasurementUnitPrefs : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IMEASUREMENTUNITPREFS };

    // The class id of the unit the user measures in.
    virtual ClassID GetUnit() const = 0;
};
