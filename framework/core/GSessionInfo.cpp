#include "GSessionInfo.h"

#include "GAutoPtr.h"
#include "PUNIXSessionInfo.h"

GSessionInfo* GSessionInfo::GetInstance()
{
    // One-time static initialisation: concurrent first calls make one object.
    static GAutoPtr<GSessionInfo, GDeletePtr> sHolder(new PUNIXSessionInfo);
    return sHolder.Get();
}
