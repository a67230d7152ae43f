// Making and processing host commands.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

class ICommand;

class CmdUtils {
public:
    // A new command of the class, with a reference added; nil when the host
    // has no such command.
    static ICommand* CreateCommand(ClassID commandClass);
    // Runs the command; kSuccess when it did its work.
    static ErrorCode ProcessCommand(ICommand* command);
};

#pragma GCC visibility pop
