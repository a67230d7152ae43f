/*
 * Each public send passes its signal id to one helper, which gets the GSignal for that id and
 * sends an empty message.
 */
#include "GBasicSignals.h"

#include "GSignal.h"

namespace {

void SendEmpty(int id)
{
    GSignal<GEmptyMessage>::GetSignal(id)->Send(GEmptyMessage());
}

}  // namespace

void GBasicSignals::DevoteTimeToIdlers()
{
    SendEmpty(cIdleSignalID);
}

void GBasicSignals::DevoteTimeToRepeaters()
{
    SendEmpty(cRepeaterSignalID);
}

void GBasicSignals::SendPreferencesChanged()
{
    SendEmpty(cPreferencesChangedSignalID);
}
