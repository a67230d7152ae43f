// A second real process for cross-process tests.
//
// The child is one of the helper programs built from tests/<folder>/helpers/.
// It announces that it is ready by printing the line "READY" (see
// SignalReady); the test waits for that line on a pipe. A child that is still
// running when its ChildProcess ends is killed, and every child is reaped.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class ChildProcess {
public:
    // Starts the program with the given arguments; throws std::runtime_error
    // when it cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& args = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return fPid; }

    // Reads lines of the child's output until one equals `line`; false when
    // the child ended or the time ran out first.
    bool WaitForLine(const std::string& line, int timeoutMs = 10000);
    bool WaitForReady(int timeoutMs = 10000) { return WaitForLine("READY", timeoutMs); }

    // Next line of the child's output (without its line end); false at the
    // end of its output or when the time ran out.
    bool ReadLine(std::string& line, int timeoutMs = 10000);

    // Writes a line to the child's standard input.
    bool WriteLine(const std::string& line);

    // Waits for the child to end and returns its exit status (the value of
    // exit(), or 128 + signal number); -1 when the time ran out.
    int Wait(int timeoutMs = 10000);

    // Sends a signal to a running child.
    void Kill(int signal);

private:
    pid_t fPid = -1;
    int fOut = -1;
    int fIn = -1;
    std::string fBuffered;
    bool fReaped = false;
    int fStatus = -1;
};

// Called by a helper program when it is ready for the test to go on.
void SignalReady();

// Runs a program to its end (through /bin/sh, so that its standard output
// and error reach `output` in the order written) and gives its exit status,
// -1 when `timeoutMs` ran out. A file-size limit in bytes (0: none) is the
// program's own: what it writes beyond it is cut short, SIGXFSZ ignored, as
// on a full disk.
int RunToEnd(const std::string& program, const std::vector<std::string>& args, std::string& output,
    int timeoutMs = 60000, unsigned long long fileSizeLimit = 0);

}  // namespace testsupport

#ifdef TEST_HELPER_DIR
namespace testsupport {
// Full path of a helper program built beside the tests.
inline std::string HelperPath(const std::string& name)
{
    return std::string(TEST_HELPER_DIR) + "/" + name;
}
}  // namespace testsupport
#endif
