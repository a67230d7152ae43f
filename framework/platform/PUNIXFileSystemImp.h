// The POSIX services beneath the file system: failed system calls as
// exceptions, the test whether another process holds a file locked, and
// paths in the form the system calls take.
#pragma once

#include "GBuffer.h"

class GPathName;

class PUNIXFileSystemImp {
public:
    // When ok is false and errno is not 0, throws PUNIXSystemException with
    // errno (40074). Callers that need a clean errno clear it before the call.
    static void CheckErrno(bool ok);

    // True when another process holds a POSIX record lock on the file (an
    // alias counts for its target). This process's own locks are never
    // reported, and never dropped by the test. A missing or unreadable file
    // throws PUNIXSystemException; a file system without locks gives false.
    static bool FileInUse(const GPathName& path);

    // True when the path itself (not followed) is a folder that belongs to
    // this process's user and that other users cannot write to: a folder in
    // a shared place that nobody else can have prepared. False for a
    // symbolic link, a missing item or any other kind.
    static bool IsPrivateFolder(const GPathName& path);

    // The path's native form in UTF-8; GetPtr() gives it zero-terminated.
    // Throws 40068 when the path has no such form.
    static GBuffer GetNativePath(const GPathName& path);
};
