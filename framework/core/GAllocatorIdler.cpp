#include "GAllocatorIdler.h"

#include "GAllocator.h"

GAllocatorIdler* GAllocatorIdler::sIdler = nullptr;

GAllocatorIdler::GAllocatorIdler()
{
    Subscribe(cIdleSignalID);
}

GAllocatorIdler::~GAllocatorIdler()
{
    // Before this part is gone, in case idle time is sent on another thread.
    UnSubscribeAll();
}

void GAllocatorIdler::Receive(int, const GEmptyMessage&)
{
    GAllocator::GetInstance()->DoIdleTime();
}

void GAllocatorIdler::SetInstance(GAllocatorIdler* idler)
{
    // Installing the one already held must not delete it.
    if (idler == sIdler)
        return;
    GAllocatorIdler* old = sIdler;
    sIdler = idler;
    delete old;
}
