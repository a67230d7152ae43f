// The host application. Its open documents are an interface of it
// (IID_IDOCUMENTLIST).
#pragma once

#include "IPMUnknown.h"

class IActionManager;

class IApplication : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IAPPLICATION };

    // With a reference added; nil when the host has none.
    virtual IActionManager* QueryActionManager() const = 0;
};
