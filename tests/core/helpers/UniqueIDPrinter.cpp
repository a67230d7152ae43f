// Makes identifiers for the cross-process uniqueness test: prints READY,
// waits for a line on standard input (so that two of these start together),
// makes as many identifiers as the first argument says, all before printing
// any, then prints them as hex, one a line.
#include "ChildProcess.h"
#include "GUniqueID.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 0;
    GUniqueID maker;
    testsupport::SignalReady();
    std::string go;
    if (!std::getline(std::cin, go))
        return 2;
    std::vector<GBuffer> ids(size_t(count > 0 ? count : 0));
    for (GBuffer& id : ids)
        maker.GetHex(id);
    for (const GBuffer& id : ids) {
        std::fwrite(id.GetBytes(), 1, size_t(id.GetLength()), stdout);
        std::fputc('\n', stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
