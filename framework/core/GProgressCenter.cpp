/*
 * Keeps the installed center in an atomic pointer and, per center, one progressor with a flag
 * saying whether the center deletes it.
 */
#include "GProgressCenter.h"

#include "GProgressor.h"

std::atomic<GProgressCenter*> GProgressCenter::sTheProgressCenter {nullptr};

GProgressCenter::~GProgressCenter()
{
    if (fOwnsProgressor)
        delete fProgressor;
}

void GProgressCenter::NotifyAbort()
{
}

void GProgressCenter::SetProgressor(GProgressor* progressor)
{
    // Setting the one already held must not delete it.
    if (progressor != fProgressor) {
        if (fOwnsProgressor)
            delete fProgressor;
        fProgressor = progressor;
    }
    // Ownership is fixed now, from the flag in force; a null progressor is never owned.
    fOwnsProgressor = fTakeOwnership && progressor != nullptr;
}

void GProgressCenter::Reset()
{
    if (fProgressor != nullptr)
        fProgressor->ResetValue();
}

GProgressCenter* GProgressCenter::GetInstance()
{
    return sTheProgressCenter.load();
}

GAutoPtr<GProgressCenter, GDeletePtr> GProgressCenter::SetInstance(GProgressCenter* center)
{
    GProgressCenter* previous = sTheProgressCenter.exchange(center);
    // The holder owns the previous center only when it is not the one just installed.
    return GAutoPtr<GProgressCenter, GDeletePtr>(previous, previous != center);
}
