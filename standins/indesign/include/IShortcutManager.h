// The host's keyboard shortcuts.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class IShortcutManager : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISHORTCUTMANAGER };

    // Adds a shortcut for `action`, valid in the named shortcut context.
    virtual void AddShortcut(ActionID action, const PMString& context, VirtualKey key, int16 modifiers) = 0;
};

#pragma GCC visibility pop
