#include "PreferenceUtils.h"

#include "HostBoss.h"

IPMUnknown* QueryPreferences(PMIID interfaceID, IActiveContext*)
{
    // The host keeps one set of preferences; every context sees it.
    HostBoss* preferences = HostBoss::Get(HostObject(HostObjectKind::kPreferences));
    return preferences->QueryInterface(interfaceID);
}
