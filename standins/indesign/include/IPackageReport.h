// The report of a package.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IPackageReport : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IPACKAGEREPORT };

    // Writes the report of the package (an object made with CreateObject);
    // the three values are the host's report options and reach it as they
    // are. 1 when the report was written.
    virtual int32 Run(IPMUnknown* package, int32 value1, int32 value2, int32 value3) = 0;
};

#pragma GCC visibility pop
