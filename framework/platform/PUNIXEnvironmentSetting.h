// PUNIXPluginSetting: the plug-in's settings that come from the process
// environment (the stand-ins' "OSTREL_" variables).
#pragma once

#include <string>

class PUNIXPluginSetting {
public:
    PUNIXPluginSetting() = delete;

    // The variable's value; false when it is not set or empty.
    static bool Read(const char* name, std::string& out);
};
