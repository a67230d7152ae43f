// Every test binary runs inside one process-wide sandbox, so even a test that
// forgets its own fixture cannot reach the real user's folders.
#include "Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    // A child that has ended must not take the test with it on a write.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleMock(&argc, argv);
    testsupport::Sandbox sandbox;
    return RUN_ALL_TESTS();
}
