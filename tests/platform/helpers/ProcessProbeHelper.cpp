// Answers PMacXProcessInfo::IsRunning for the ids on its command line, one
// line each ("1" running, "0" not), after a first line "UID <uid>". Started
// by root it first becomes the user "nobody", so that it sees the ids as a
// process of another user does: every signal to them is refused.
#include "PMacXProcessInfo.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    const uid_t cNobody = 65534;
    if (::geteuid() == 0) {
        if (::setgid(cNobody) != 0 || ::setuid(cNobody) != 0) {
            std::cout << "NOUSER" << std::endl;
            return 1;
        }
        // A change of user makes the process undumpable, which the leak
        // checker at exit cannot work with.
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }
    std::cout << "UID " << ::getuid() << std::endl;
    PMacXProcessInfo info;
    for (int i = 1; i < argc; ++i)
        std::cout << (info.IsRunning(std::atoi(argv[i])) ? "1" : "0") << std::endl;
    return 0;
}
