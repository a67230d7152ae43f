// A host command: made with CmdUtils::CreateCommand, given its data through
// its other interfaces and processed with CmdUtils::ProcessCommand.
#pragma once

#include "IPMUnknown.h"

class ICommand : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ICOMMAND };

    virtual ClassID GetClass() const = 0;
};
