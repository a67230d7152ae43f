#include "PUNIXProcessOwner.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

bool PUNIXProcessOwner::IsOfCurrentUser(int pid)
{
    if (pid <= 0)
        return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool ownUser = false;
    bool leader = false;
    while (std::getline(in, line)) {
        // "Tgid:" names the process a thread id belongs to: a thread of
        // some process is not a process of its own.
        if (line.compare(0, 5, "Tgid:") == 0)
            leader = std::strtol(line.c_str() + 5, nullptr, 10) == pid;
        // The first field of "Uid:" is the real user id.
        else if (line.compare(0, 4, "Uid:") == 0)
            ownUser = static_cast<uid_t>(std::strtoul(line.c_str() + 4, nullptr, 10)) == ::getuid();
    }
    return ownUser && leader;
}
