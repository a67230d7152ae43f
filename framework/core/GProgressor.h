// Shows the progress of a task: a value out of a maximum, and a text. This
// class only keeps them; derived classes show them in their hooks.
//
// A value or maximum of -1 means "nothing to show".
#pragma once

#include "GString.h"

class GProgressor {
public:
    GProgressor() = default;
    virtual ~GProgressor() = default;
    GProgressor(const GProgressor&) = delete;
    GProgressor& operator=(const GProgressor&) = delete;

    // Progress only moves forward: a value not above the current one is
    // ignored.
    void SetValue(long long value);
    // Sets the value even when it goes back.
    void ForceValue(long long value);
    // Back to -1.
    void ResetValue();
    // The value becomes the maximum when it is below it.
    void SetToMaximum();
    void SetMaximum(long long maximum);
    void SetText(const GString& text);

    long long GetValue() const { return fValue; }
    long long GetMaximum() const { return fMaximum; }
    const GString& GetText() const { return fText; }

protected:
    // Called after the value, the maximum or the text changed.
    virtual void ValueChangedSelf() { }
    virtual void MaximumChangedSelf() { }
    virtual void SetTextSelf() { }

private:
    long long fValue = -1;
    long long fMaximum = -1;
    GString fText;
};
