// A process whose executable name is longer than the 15 characters the
// kernel keeps of a command name: it must still be found by its first 16.
// Announces itself and runs until its standard input ends.
#include "ChildProcess.h"

#include <iostream>
#include <string>

int main()
{
    testsupport::SignalReady();
    std::string line;
    while (std::getline(std::cin, line)) { }
    return 0;
}
