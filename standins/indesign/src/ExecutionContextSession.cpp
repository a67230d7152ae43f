/*
 * Returns the session interface without adding a reference, or nil when the host has no session.
 */
#include "ISession.h"

#include "HostBoss.h"

ISession* GetExecutionContextSession()
{
    if (!GetHostServices().HasSession())
        return nullptr;
    return HostBoss::Borrow<ISession>(HostObject(HostObjectKind::kSession));
}
