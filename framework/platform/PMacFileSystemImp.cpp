#include "PMacFileSystemImp.h"

#include "GException.h"

namespace {

struct ErrorMapEntry {
    int fCode;
    int32_t fExceptionID;
};

// Classic result codes and the exception ids whose texts describe them. The
// codes have gaps (-52, -55, -58, -60, ...): those are general exceptions.
const ErrorMapEntry cErrorMap[] = {
    {-33, 40000}, // File directory full
    {-34, 40001}, // Disk or volume full
    {-35, 40002}, // Volume not found
    {-36, 40003}, // I/O error
    {-37, 40004}, // Bad file name or volume name
    {-38, 40005}, // File not open
    {-39, 40006}, // Logical end-of-file reached
    {-40, 40007}, // Position before the start of the file
    {-41, 40008}, // Memory full or file won't fit
    {-42, 40009}, // Too many files open
    {-43, 40010}, // File or directory not found
    {-44, 40011}, // Volume locked through hardware
    {-45, 40012}, // File is locked
    {-46, 40013}, // Volume locked through software
    {-47, 40014}, // Directory not empty, or file busy
    {-48, 40015}, // Duplicate file name
    {-49, 40016}, // File already open for writing
    {-50, 40017}, // Invalid parameter
    {-51, 40018}, // Invalid reference number
    {-53, 40019}, // Volume is offline
    {-54, 40020}, // Locked file opened for writing
    {-56, 40021}, // No such drive
    {-57, 40022}, // Not a Macintosh disk
    {-59, 40023}, // Problem during rename
    {-61, 40024}, // Permission doesn't allow writing
    {-120, 40025}, // Directory not found
    {-122, 40026}, // Attempt to move
    {-123, 40027}, // Not an HFS volume
    {-127, 40028}, // Internal file system error
    {-503, 40029}, // Disk driver disconnected
    {-1300, 40030}, // File ID not found
    {-1301, 40031}, // File ID already exists
    {-1302, 40032}, // Specified file is a directory
    {-1303, 40033}, // Files on different volumes
    {-1304, 40034}, // Catalog has changed
    {-1306, 40035}, // Can't exchange file with itself
    {-1309, 40036}, // Size or position too large
    {-1310, 40037}, // File or volume too large
    {-1401, 40038}, // Invalid FSRef
    {-1402, 40039}, // Invalid fork name
    {-1403, 40040}, // Null buffer pointer
    {-1404, 40041}, // Reference number without an open fork
    {-1405, 40042}, // Reserved bits set in an info bitmap
    {-1406, 40043}, // Null catalog info pointer
    {-1407, 40044}, // Not a folder
    {-1409, 40045}, // Fork does not exist
    {-1410, 40046}, // Name too long
    {-1411, 40047}, // Name missing or empty
    {-1421, 40048}, // Fork already exists
    {-1422, 40049}, // Invalid iterator flags
    {-1423, 40050}, // Iterator not open
    {-1424, 40051}, // Iterator flags not supported
    {-5000, 40064}, // Access denied
};

// The map's id of a code; 0 when the code is not in the map.
int32_t ExceptionIDForCode(int code)
{
    for (const ErrorMapEntry& entry : cErrorMap) {
        if (entry.fCode == code)
            return entry.fExceptionID;
    }
    return 0;
}

} // namespace

void PMacFileSystemImp::CheckForErrors(int code)
{
    if (code == cNoError)
        return;
    const int32_t id = ExceptionIDForCode(code);
    if (id != 0)
        throw GSimpleException(id);
    throw GException(cGeneralExceptionID);
}
