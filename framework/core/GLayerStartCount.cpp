/*
 * Holds the start count that the Start and Stop templates consult; it never goes negative.
 */
#include "GLayerStartCount.h"

bool GLayerStartCount::Enter()
{
    return fCount++ == 0;
}

void GLayerStartCount::Abandon()
{
    if (fCount > 0)
        --fCount;
}

bool GLayerStartCount::Leave()
{
    if (fCount <= 0) {
        fCount = 0;
        return false;
    }
    return --fCount == 0;
}
