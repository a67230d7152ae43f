// The measurement-unit preferences.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IMeasurementUnitPrefs : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IMEASUREMENTUNITPREFS };

    // The class id of the unit the user measures in.
    virtual ClassID GetUnit() const = 0;
};

#pragma GCC visibility pop
