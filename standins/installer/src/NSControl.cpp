#include <AppKit/NSControl.h>

bool NSControl::sendAction()
{
    if (!fAction || !fEnabled)
        return false;
    // A copy: the action may replace itself.
    const Action action = fAction;
    action(this);
    return true;
}
