// The actions whose menu state the host is updating: the plug-in sets each
// entry's enabled state and name.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class IActionStateList : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IACTIONSTATELIST };

    virtual int32 Length() const = 0;
    virtual ActionID GetNthAction(int32 index) const = 0;
    virtual void SetNthActionState(int32 index, bool enabled) = 0;
    virtual void SetNthActionName(int32 index, const PMString& name) = 0;
};

#pragma GCC visibility pop
