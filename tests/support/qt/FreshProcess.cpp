#include "FreshProcess.h"

#include "QtApplication.h"

#include <cstdio>
#include <cstdlib>

namespace qttest {

void ExitWithTestResult()
{
    const bool failed = ::testing::Test::HasFailure();
    DestroyApplication();
    std::fflush(nullptr);
    // exit() rather than _Exit(): the sandbox and the leak check still run.
    std::exit(failed ? 1 : 0);
}

} // namespace qttest
