// Fault injection for the file manager stand-in, for tests.
//
// Refusals that a test cannot provoke for real (EACCES when running as
// root, ENOTSUP for extended attributes on a file system that has them) are
// made to happen: the next calls of one kind fail with the given error
// number before the system is asked. Process-wide, thread-safe.
#pragma once

enum class NSFileSystemCall {
    Open, // creating and opening files
    MakeFolder, // mkdir
    Remove, // unlink, rmdir
    Rename, // renameat2, link
    Symlink,
    GetAttribute, // reading extended attributes
    SetAttribute, // writing and removing extended attributes
    Chmod,
    Chown,
    SetTimes,
    Access, // faccessat
    ListFolder, // opening a folder to list it
};

// The next `count` calls of that kind fail with `error`; a count below 0
// makes every call fail until cleared.
void NSFileManagerInjectFault(NSFileSystemCall call, int error, int count = 1);
void NSFileManagerClearFaults();

// Clears the faults when the scope ends.
class NSFileManagerFaultScope {
public:
    NSFileManagerFaultScope() = default;
    ~NSFileManagerFaultScope() { NSFileManagerClearFaults(); }
    NSFileManagerFaultScope(const NSFileManagerFaultScope&) = delete;
    NSFileManagerFaultScope& operator=(const NSFileManagerFaultScope&) = delete;
};
