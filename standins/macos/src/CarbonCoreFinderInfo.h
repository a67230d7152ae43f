// The Finder information of the File Manager stand-in, kept in the same user
// attributes as the Foundation stand-in's hidden flag and codes.
#pragma once

#include <CarbonCore/Files.h>

#include <string>

namespace finderinfo {

// Fills the 16 bytes of Finder information of the item at `path`.
OSErr Read(const std::string& path, bool isFolder, UInt8 finderInfo[16]);

} // namespace finderinfo
