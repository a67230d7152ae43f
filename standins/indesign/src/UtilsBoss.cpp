/*
 * Answers a utility interface query by forwarding it to the host's utilities boss.
 */
#include "UtilsBoss.h"

#include "HostBoss.h"

IPMUnknown* UtilsBoss::QueryUtils(PMIID interfaceID)
{
    HostBoss* utilities = HostBoss::Get(HostObject(HostObjectKind::kUtilities));
    return utilities->QueryInterface(interfaceID);
}
