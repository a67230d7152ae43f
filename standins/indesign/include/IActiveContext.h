// The context the user works in (front window, selection); the plug-in only
// passes it on, for example to QueryPreferences.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IActiveContext : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IACTIVECONTEXT };
};

#pragma GCC visibility pop
