/*
 * Each setter stores its value and calls its hook only on a change; ForceValue and ResetValue call
 * it every time.
 */
#include "GProgressor.h"

void GProgressor::SetValue(long long value)
{
    // Equal values are ignored as well, so repeats fire no hook.
    if (value <= fValue)
        return;
    fValue = value;
    ValueChangedSelf();
}

void GProgressor::ForceValue(long long value)
{
    fValue = value;
    ValueChangedSelf();
}

void GProgressor::ResetValue()
{
    fValue = -1;
    ValueChangedSelf();
}

void GProgressor::SetToMaximum()
{
    if (fValue >= fMaximum)
        return;
    fValue = fMaximum;
    ValueChangedSelf();
}

void GProgressor::SetMaximum(long long maximum)
{
    if (maximum == fMaximum)
        return;
    fMaximum = maximum;
    MaximumChangedSelf();
}

void GProgressor::SetText(const GString& text)
{
    if (text == fText)
        return;
    fText = text;
    SetTextSelf();
}
