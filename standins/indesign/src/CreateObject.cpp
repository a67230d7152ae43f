#include "CreateObject.h"

#include "HostBoss.h"

IPMUnknown* CreateObject(ClassID objectClass, PMIID interfaceID)
{
    const HostID object = GetHostServices().CreateObject(objectClass, interfaceID);
    if (object == kNoHostID)
        return nullptr;
    HostBoss* boss = HostBoss::MakeTransient(HostObject(HostObjectKind::kObject, object), objectClass);
    return HostBoss::QueryTransient(boss, interfaceID);
}
