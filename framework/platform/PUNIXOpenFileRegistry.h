// The descriptors this process keeps open on files, by file identity.
//
// POSIX record locks belong to the process, and closing any descriptor of a
// file drops all of the process's record locks on that file, whichever
// descriptor took them. So code that needs a descriptor only to look at a
// file uses one that is open already, and a descriptor of its own that it
// cannot close without dropping locks is kept open ("parked") until closing
// it is harmless.
//
// Callers hold GetMutex() around every call here and around taking record
// locks, so that no lock is taken between the test of a close and the close.
#pragma once

#include "GMutex.h"

#include <sys/types.h>

class PUNIXOpenFileRegistry {
public:
    static GMutex& GetMutex();

    // A file handle's descriptor, from its open to its close.
    static void Add(int fd);
    // Forgets a handle's descriptor; the handle then closes it, and calls
    // CloseParked, since that close has dropped the process's locks anyway.
    static void Remove(int fd);

    // A descriptor kept open on the file (a handle's or a parked one), or -1.
    static int Find(dev_t device, ino_t inode);

    // Closes a descriptor that was opened only for a moment, unless the
    // process may hold record locks on its file; then it is parked. Never
    // throws.
    static void Discard(int fd) noexcept;

    // Closes every parked descriptor whose close drops no lock.
    static void CloseParked() noexcept;

    // How many descriptors are parked (for tests).
    static int CountParked();
};
