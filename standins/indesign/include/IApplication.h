// The host application. Its open documents are an interface of it
// (IID_IDOCUMENTLIST).
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IActionManager;

class IApplication : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IAPPLICATION };

    // With a reference added; nil when the host has none.
    virtual IActionManager* QueryActionManager() const = 0;
};

#pragma GCC visibility pop
