// The host's menus.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class IMenuManager : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IMENUMANAGER };

    // Adds a menu item for `action` in the menu named by `menuPath` (menu
    // names joined by ':'), ordered by `position`. The other arguments are
    // the host's menu-item attributes and reach it as they are.
    virtual void AddMenuItem(ActionID action, const PMString& menuPath, PMReal position, int32 value1 = 0,
        int32 value2 = 0, int32 value3 = 0)
        = 0;
};

#pragma GCC visibility pop
