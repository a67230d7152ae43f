// The framework's standard sends: each sends an empty message on its signal,
// creating the signal when nobody has subscribed to it yet.
#pragma once

class GBasicSignals {
public:
    GBasicSignals() = delete;

    // cIdleSignalID (100): idle time for the idlers.
    static void DevoteTimeToIdlers();
    // cRepeaterSignalID (101): the repeating idle tick.
    static void DevoteTimeToRepeaters();
    // cPreferencesChangedSignalID (105).
    static void SendPreferencesChanged();
};
