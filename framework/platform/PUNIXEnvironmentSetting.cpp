/*
 * Reads an environment variable into `out`, treating an unset variable and an empty value alike.
 */
#include "PUNIXEnvironmentSetting.h"

#include <cstdlib>

bool PUNIXEnvironmentSetting::Read(const char* name, std::string& out)
{
    out.clear();
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return false;
    out = value;
    return true;
}
