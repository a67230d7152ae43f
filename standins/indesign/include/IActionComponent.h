// What a plug-in adds to run its menu actions: the host asks it for the
// actions' states whenever it updates its menus and shortcuts, and has it run
// an action when the user chooses one.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IActiveContext;
class IActionStateList;

class IActionComponent : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IACTIONCOMPONENT };

    virtual void UpdateActionStates(
        IActiveContext* context, IActionStateList* list, SysPoint mousePoint, IPMUnknown* widget)
        = 0;
    virtual void DoAction(IActiveContext* context, ActionID action, SysPoint mousePoint, IPMUnknown* widget) = 0;
};

#pragma GCC visibility pop
