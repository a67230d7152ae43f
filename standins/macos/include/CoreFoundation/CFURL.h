// File URLs of the CoreFoundation stand-in: a POSIX path, given and read
// back in the POSIX or the HFS (colon-separated) style.
//
// HFS paths name the volume first. The start-up volume is the POSIX root "/"
// and is named by the setting OSTREL_STARTUP_VOLUME ("Macintosh HD" when
// unset); any other volume name stands for "/Volumes/<name>". Between the two
// styles a "/" inside a name and a ":" inside a name trade places. A lone
// volume reads back with a trailing colon ("Macintosh HD:"), as the classic
// form of a volume has it. An HFS path that begins with a colon, or holds
// none, is relative and stays relative.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFURL* CFURLRef;

typedef CFIndex CFURLPathStyle;
enum { kCFURLPOSIXPathStyle = 0, kCFURLHFSPathStyle = 1, kCFURLWindowsPathStyle = 2 };

CFTypeID CFURLGetTypeID(void);

// Null for a null or empty path and for the Windows style. The path is kept
// as given, not resolved; the caller releases the URL.
CFURLRef CFURLCreateWithFileSystemPath(
    CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle, Boolean isDirectory);
// A POSIX path of UTF-8 bytes; null when the bytes are not UTF-8.
CFURLRef CFURLCreateFromFileSystemRepresentation(
    CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen, Boolean isDirectory);
// The path without a trailing separator (the root stays "/"); the caller
// releases it. Null for the Windows style.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
// The POSIX path as NUL-terminated UTF-8; false when it does not fit.
// `resolveAgainstBase` is ignored: these URLs have no base.
Boolean CFURLGetFileSystemRepresentation(
    CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufLen);
Boolean CFURLHasDirectoryPath(CFURLRef anURL);

// The File Manager's reference to the item at the URL (CarbonCore/Files.h);
// false when it does not exist.
struct FSRef;
Boolean CFURLGetFSRef(CFURLRef url, struct FSRef* fsRef);

#ifdef __cplusplus
}
#endif
