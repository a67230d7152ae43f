/*
 * Creates host commands and wraps each in a transient boss whose ICommand face holds the first
 * reference. Processing sends the command's host id back, which is kNoHostID for any interface
 * that is not a command face.
 */
#include "CmdUtils.h"

#include "HostBoss.h"
#include "ICommand.h"

ICommand* CmdUtils::CreateCommand(ClassID commandClass)
{
    const HostID command = GetHostServices().CreateCommand(commandClass);
    if (command == kNoHostID)
        return nullptr;
    HostBoss* boss = HostBoss::MakeTransient(HostObject(HostObjectKind::kCommand, command), commandClass);
    return static_cast<ICommand*>(HostBoss::QueryTransient(boss, IID_ICOMMAND));
}

ErrorCode CmdUtils::ProcessCommand(ICommand* command)
{
    return GetHostServices().ProcessCommand(HostIDOf(command, HostObjectKind::kCommand));
}
