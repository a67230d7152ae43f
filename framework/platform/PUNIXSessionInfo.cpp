/*
 * Reports one session, -1, as both the current session and the whole active list, and an empty
 * prefix for any session number.
 */
#include "PUNIXSessionInfo.h"

PUNIXSessionInfo::PUNIXSessionInfo()
    : fSessionID(-1)
{
}

PUNIXSessionInfo::~PUNIXSessionInfo() = default;

int PUNIXSessionInfo::GetCurrentSession()
{
    return fSessionID;
}

void PUNIXSessionInfo::GetAllActiveSessions(GTable<int>& out)
{
    out.RemoveAll();
    out.AddItem(fSessionID);
}

GBuffer PUNIXSessionInfo::GetSessionPrefix(int)
{
    return GBuffer();
}
