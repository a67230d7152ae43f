/*
 * Subscribes to the idle signal on construction and calls the stored step on each one until it is
 * destroyed.
 */
#include "GQUIHelpHandlerTimeIdler.h"

GQUIHelpHandlerTimeIdler::GQUIHelpHandlerTimeIdler(Step step)
    : fStep(step)
{
    Subscribe(cIdleSignalID);
}

GQUIHelpHandlerTimeIdler::~GQUIHelpHandlerTimeIdler()
{
    UnSubscribeAll();
}

void GQUIHelpHandlerTimeIdler::Receive(int id, const GEmptyMessage&)
{
    // The step may delete this object.
    if (id == cIdleSignalID && fStep != nullptr)
        fStep();
}
