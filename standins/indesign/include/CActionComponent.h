// The base of a plug-in's action component: it belongs to the host object
// that owns it, updates no state and runs no action until a derived class
// says otherwise.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "CPMUnknown.h"
#include "IActionComponent.h"

class CActionComponent : public CPMUnknown<IActionComponent> {
public:
    explicit CActionComponent(IPMUnknown* boss)
        : CPMUnknown<IActionComponent>(boss)
    {
    }

    void UpdateActionStates(IActiveContext*, IActionStateList*, SysPoint, IPMUnknown*) override {}
    void DoAction(IActiveContext*, ActionID, SysPoint, IPMUnknown*) override {}

    virtual ~CActionComponent() = default;
};

#pragma GCC visibility pop
