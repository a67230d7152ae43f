/*
 * Rejects a relative path by throwing GSimpleException with GPathName's invalid-path id.
 */
#include "GFileSystemSupport.h"

#include "GException.h"
#include "GPathName.h"

void GFileSystemSupport::ThrowIfRelative(const GPathName& path)
{
    if (path.IsRelative())
        throw GSimpleException(GPathName::cInvalidPathID);
}
