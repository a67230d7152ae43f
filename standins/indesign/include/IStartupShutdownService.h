// A service the host starts when it has started and stops before it quits.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IStartupShutdownService : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISTARTUPSHUTDOWN };

    virtual void Startup() = 0;
    virtual void Shutdown() = 0;
};

#pragma GCC visibility pop
