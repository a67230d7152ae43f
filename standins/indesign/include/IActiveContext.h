// The context the user works in (front window, selection); the plug-in only
// passes it on, for example to QueryPreferences.
#pragma once

#include "IPMUnknown.h"

class IActiveContext : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IACTIVECONTEXT };
};
