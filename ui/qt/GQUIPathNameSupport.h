// GQUIPathNameSupport: the text of a path as the user interface shows it,
// the POSIX form (empty for an empty path).
#pragma once

#include "GPathName.h"
#include "GString.h"

#include <QString>

class GQUIPathNameSupport {
public:
    GQUIPathNameSupport() = delete;

    static GString ConvertToUIGString(const GPathName& path);
    static QString ConvertToUIQString(const GPathName& path);
};
