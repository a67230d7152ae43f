// PUNIXProcessOwner: whether a process belongs to the current user, the
// test that keeps messages to the user's own processes.
#pragma once

class PUNIXProcessOwner {
public:
    PUNIXProcessOwner() = delete;

    // True when the process runs under the real user id of this process;
    // false for a process of another user, an id that names no process
    // (or only a thread) and an id that cannot be looked at.
    static bool IsOfCurrentUser(int pid);
};
