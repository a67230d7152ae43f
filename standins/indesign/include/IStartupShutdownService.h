// A service the host starts when it has started and stops before it quits.
#pragma once

#include "IPMUnknown.h"

class IStartupShutdownService : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISTARTUPSHUTDOWN };

    virtual void Startup() = 0;
    virtual void Shutdown() = 0;
};
