// Status codes of the Security stand-in.
#pragma once

#include <MacTypes.h>

enum {
    errSecSuccess = 0,
    // The operation does not exist on this platform.
    errSecUnimplemented = -4,
    errSecParam = -50
};
