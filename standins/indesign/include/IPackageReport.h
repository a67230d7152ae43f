// The report of a package.
#pragma once

#include "IPMUnknown.h"

class IPackageReport : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IPACKAGEREPORT };

    // Writes the report of the package (an object made with CreateObject);
    // the three values are the host's report options and reach it as they
    // are. 1 when the report was written.
    virtual int32 Run(IPMUnknown* package, int32 value1, int32 value2, int32 value3) = 0;
};
