// PUNIXEnvironmentSetting: settings that come from the process environment
// (the stand-ins' "OSTREL_" variables and the like).
#pragma once

#include <string>

class PUNIXEnvironmentSetting {
public:
    PUNIXEnvironmentSetting() = delete;

    // The variable's value; false when it is not set or empty.
    static bool Read(const char* name, std::string& out);
};
