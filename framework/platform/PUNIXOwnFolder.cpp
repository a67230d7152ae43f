/*
 * Makes the folder when it is absent, then checks without following a link that the item at the
 * path is a folder of the effective user.
 */
#include "PUNIXOwnFolder.h"

#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"

#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

bool PUNIXOwnFolder::MakeOwnFolder(const GPathName& folder)
{
    const GBuffer bytes = folder.GetNativePathString().GetBuffer(GUTF8Encoding::GetInstance());
    const std::string path(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
    if (path.empty())
        return false;
    // An existing item is accepted here, and the lstat below decides: a link or another user's
    // folder gives false.
    if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}
