/*
 * Finder information for files and folders is kept in user extended attributes through nsposix.
 * The invisible flag is a hidden attribute holding "1", and a file's type and creator codes are
 * four big-endian bytes each. Read builds the 16 bytes as a FolderInfo or FileInfo from these
 * attributes and leaves everything else zero. FSSetCatalogInfo does the reverse, keeping only the
 * invisible flag and only the Finder information. A zero code or a cleared flag removes its
 * attribute rather than storing it.
 */
#include "CarbonCoreFinderInfo.h"

#include "FoundationPosix.h"

#include <CarbonCore/Finder.h>
#include <Foundation/NSURL.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

static_assert(sizeof(FileInfo) == 16 && sizeof(FolderInfo) == 16, "Finder information is 16 bytes");

namespace {

// There is no bdNamErr case here, so ENAMETOOLONG becomes ioErr.
OSErr ErrorOf(int error)
{
    switch (error) {
    case ENOENT:
    case ELOOP:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EACCES:
    case EPERM:
        return afpAccessDenied;
    default:
        return ioErr;
    }
}

bool PathOf(const FSRef* ref, std::string& path)
{
    if (!ref)
        return false;
    // The path must be non-empty, start with '/', and have its NUL inside the array.
    const size_t length = ::strnlen(ref->path, sizeof ref->path);
    if (length == 0 || length == sizeof ref->path || ref->path[0] != '/')
        return false;
    path.assign(ref->path, length);
    return true;
}

// 1 with the code, 0 when the item has none, -1 with errno on failure.
int ReadCode(const std::string& path, const char* name, OSType& code)
{
    std::string value;
    const int found = nsposix::GetAttribute(path, name, value);
    if (found <= 0)
        return found;
    // A value that is not exactly four bytes counts as no code and leaves `code` unchanged.
    if (value.size() != 4)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    // Big-endian: the bytes 0x12 0x34 0x56 0x78 give 0x12345678.
    code = (OSType(bytes[0]) << 24) | (OSType(bytes[1]) << 16) | (OSType(bytes[2]) << 8) | bytes[3];
    return 1;
}

int WriteCode(const std::string& path, const char* name, OSType code)
{
    // A zero code is stored as no attribute, which ReadCode reads back as the zero left in the
    // field.
    if (code == 0)
        return nsposix::RemoveAttribute(path, name);
    const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
        static_cast<char>(code >> 8), static_cast<char>(code)};
    return nsposix::SetAttribute(path, name, std::string(bytes, 4));
}

} // namespace

namespace finderinfo {

OSErr Read(const std::string& path, bool isFolder, UInt8 finderInfo[16])
{
    // Cleared first, so fields with no attribute read as zero.
    std::memset(finderInfo, 0, 16);
    std::string hidden;
    const int found = nsposix::GetAttribute(path, NSExtendedAttributeNames::cHidden, hidden);
    if (found < 0)
        return ErrorOf(errno);
    // Only the exact value "1" marks the item invisible.
    const UInt16 flags = found == 1 && hidden == "1" ? UInt16(kIsInvisible) : UInt16(0);
    if (isFolder) {
        FolderInfo info {};
        info.finderFlags = flags;
        std::memcpy(finderInfo, &info, sizeof info);
        return noErr;
    }
    FileInfo info {};
    info.finderFlags = flags;
    // A missing or malformed code leaves its field zero; only a read error fails.
    if (ReadCode(path, NSExtendedAttributeNames::cTypeCode, info.fileType) < 0
        || ReadCode(path, NSExtendedAttributeNames::cCreatorCode, info.fileCreator) < 0)
        return ErrorOf(errno);
    std::memcpy(finderInfo, &info, sizeof info);
    return noErr;
}

} // namespace finderinfo

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo)
{
    std::string path;
    if (!PathOf(ref, path) || !catalogInfo)
        return paramErr;
    struct stat item;
    if (::lstat(path.c_str(), &item) != 0)
        return ErrorOf(errno);
    // Nothing but the Finder information is written. Other requested fields are accepted and
    // ignored once the item is known to exist.
    if (!(whichInfo & kFSCatInfoFinderInfo))
        return noErr;
    UInt16 flags = 0;
    // lstat makes a link count as a file, not as the folder it may point to.
    if (S_ISDIR(item.st_mode)) {
        FolderInfo info;
        std::memcpy(&info, catalogInfo->finderInfo, sizeof info);
        flags = info.finderFlags;
    } else {
        FileInfo info;
        std::memcpy(&info, catalogInfo->finderInfo, sizeof info);
        flags = info.finderFlags;
        // Codes are written before the flag, so a failure here leaves the hidden attribute
        // unchanged.
        if (WriteCode(path, NSExtendedAttributeNames::cTypeCode, info.fileType) != 0
            || WriteCode(path, NSExtendedAttributeNames::cCreatorCode, info.fileCreator) != 0)
            return ErrorOf(errno);
    }
    const int result = (flags & kIsInvisible) ? nsposix::SetAttribute(path, NSExtendedAttributeNames::cHidden, "1")
                                              : nsposix::RemoveAttribute(path, NSExtendedAttributeNames::cHidden);
    if (result != 0)
        return ErrorOf(errno);
    return noErr;
}
