/*
 * Gives a path's display text, the string GetMachOPathString returns, or an empty string for an
 * empty path.
 */
#include "GQUIPathNameSupport.h"

#include "GQStringSupport.h"

GString GQUIPathNameSupport::ConvertToUIGString(const GPathName& path)
{
    if (path.IsEmpty())
        return GString();
    return path.GetMachOPathString();
}

QString GQUIPathNameSupport::ConvertToUIQString(const GPathName& path)
{
    return GQStringSupport::ToQString(ConvertToUIGString(path));
}
