// The host's keyboard shortcuts.
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"

class IShortcutManager : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISHORTCUTMANAGER };

    // Adds a shortcut for `action`, valid in the named shortcut context.
    virtual void AddShortcut(ActionID action, const PMString& context, VirtualKey key, int16 modifiers) = 0;
};
