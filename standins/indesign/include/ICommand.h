// A host command: made with CmdUtils::CreateCommand, given its data through
// its other interfaces and processed with CmdUtils::ProcessCommand.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class ICommand : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ICOMMAND };

    virtual ClassID GetClass() const = 0;
};

#pragma GCC visibility pop
