// The host's registry of menu actions. The menu manager (IID_IMENUMANAGER)
// and the shortcut manager (IID_ISHORTCUTMANAGER) are interfaces of the
// same object.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class IActionManager : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IACTIONMANAGER };

    virtual bool IsKnownAction(ActionID action) const = 0;
    // Registers `action`, run by the action component of implementation
    // `component`, with its name and the shortcut-editor area it is listed
    // in. The four values after them are the host's action attributes and
    // reach it as they are.
    virtual void AddAction(ImplementationID component, ActionID action, const PMString& name,
        const PMString& area, int32 value1, int32 value2, int32 value3, int32 value4)
        = 0;
};

#pragma GCC visibility pop
