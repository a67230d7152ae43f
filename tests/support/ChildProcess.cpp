/*
 * Runs a helper program as a second real process and talks to it in lines. The constructor forks
 * and execs it with its standard output and input on pipes. ReadLine buffers what it reads and
 * splits it at newlines within a deadline, WaitForLine is built on ReadLine, and WriteLine writes
 * to the child's input. Wait polls until the child is reaped and caches its status; the destructor
 * kills and reaps a child not yet reaped, then closes both pipes. RunToEnd runs a program through
 * /bin/sh with standard error joined to its output, optionally under a file-size limit, and
 * gathers that output until it ends.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

// Monotonic time, so changes to the wall clock do not move the deadlines.
long long NowMs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
{
    int out[2];
    int in[2];
    // O_CLOEXEC keeps these ends out of any other child; dup2 in the child makes copies without
    // the flag, so only its standard input and output survive exec.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("child: pipe failed");
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error("child: pipe failed");
    }

    // argv points into `program` and `args`, which stay alive until execv, as the child runs no
    // other code first.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    fPid = ::fork();
    if (fPid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("child: fork failed");
    }
    // The child only redirects, execs and, when exec fails, leaves with status 127, so Wait then
    // reports 127.
    if (fPid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(in[0], STDIN_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    // The parent keeps only the read end of the output and the write end of the input; the ends
    // closed above let the reader see end of output when the child exits.
    fOut = out[0];
    fIn = in[1];
}

ChildProcess::~ChildProcess()
{
    // SIGKILL, then waitpid repeated on EINTR, so no child is left unreaped.
    if (fPid > 0 && !fReaped) {
        ::kill(fPid, SIGKILL);
        int status;
        while (::waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (fOut >= 0)
        ::close(fOut);
    if (fIn >= 0)
        ::close(fIn);
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        // Lines come from fBuffered first, so what was read past a newline serves the next call; a
        // last piece without a newline is never returned.
        auto nl = fBuffered.find('\n');
        if (nl != std::string::npos) {
            line = fBuffered.substr(0, nl);
            fBuffered.erase(0, nl + 1);
            return true;
        }
        long long left = deadline - NowMs();
        if (left <= 0 || fOut < 0)
            return false;
        pollfd p{fOut, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        // r == 0 means the time ran out.
        if (r <= 0)
            return false;
        char buf[512];
        ssize_t n = ::read(fOut, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0 is end of output: the child has closed its standard output, usually by exiting.
        if (n <= 0)
            return false;
        fBuffered.append(buf, static_cast<size_t>(n));
    }
}

bool ChildProcess::WaitForLine(const std::string& wanted, int timeoutMs)
{
    // One deadline for all lines, so output before the wanted line uses up the same time.
    const long long deadline = NowMs() + timeoutMs;
    std::string line;
    for (;;) {
        long long left = deadline - NowMs();
        if (left <= 0 || !ReadLine(line, static_cast<int>(left)))
            return false;
        if (line == wanted)
            return true;
    }
}

bool ChildProcess::WriteLine(const std::string& line)
{
    std::string data = line + "\n";
    const char* p = data.data();
    size_t left = data.size();
    // write may take only part of the data, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t n = ::write(fIn, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

int ChildProcess::Wait(int timeoutMs)
{
    if (fReaped)
        return fStatus;
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        int status;
        // WNOHANG with a 2 ms sleep, so the deadline can be kept; a child killed by SIGKILL (9)
        // gives 128 + 9 = 137.
        pid_t r = ::waitpid(fPid, &status, WNOHANG);
        if (r == fPid) {
            fReaped = true;
            fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return fStatus;
        }
        // Other waitpid errors return -1 without setting fReaped, so the destructor will still try
        // to kill and reap.
        if (r < 0 && errno != EINTR)
            return -1;
        if (NowMs() >= deadline)
            return -1;
        ::usleep(2000);
    }
}

void ChildProcess::Kill(int signal)
{
    // Nothing is sent after reaping, since the pid may then belong to another process.
    if (fPid > 0 && !fReaped)
        ::kill(fPid, signal);
}

void SignalReady()
{
    std::fputs("READY\n", stdout);
    // Without the flush, stdout on a pipe is fully buffered and READY could wait in the buffer
    // while the test times out.
    std::fflush(stdout);
}

int RunToEnd(const std::string& program, const std::vector<std::string>& args, std::string& output,
    int timeoutMs, unsigned long long fileSizeLimit)
{
    // With sh -c, $0 is the program and "$@" its arguments; exec replaces the shell so the program
    // keeps the child's pid, and 2>&1 puts standard error on the same pipe as output.
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", program};
    shell.insert(shell.end(), args.begin(), args.end());
    struct rlimit saved {};
    void (*savedHandler)(int) = SIG_DFL;
    if (fileSizeLimit != 0) {
        // The child inherits the limit; this process keeps it only while
        // the child is made.
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit limited = saved;
        limited.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // program; the ignored signal stays ignored across exec.
        savedHandler = ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
            throw std::runtime_error("RunToEnd: the file-size limit could not be set");
    }
    std::unique_ptr<ChildProcess> child;
    try {
        child = std::make_unique<ChildProcess>("/bin/sh", shell);
    } catch (...) {
        // The limit and handler are put back before rethrowing, so a failed start leaves this
        // process as it was.
        if (fileSizeLimit != 0) {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, savedHandler);
        }
        throw;
    }
    // The child took the limit at fork; this process restores its own right away.
    if (fileSizeLimit != 0) {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, savedHandler);
    }
    std::string line;
    output.clear();
    // ReadLine's timeout restarts for each line, and Wait gets its own, so the whole run may last
    // longer than timeoutMs; a child still running when Wait gives -1 is killed by the destructor.
    while (child->ReadLine(line, timeoutMs))
        output += line + "\n";
    return child->Wait(timeoutMs);
}

}  // namespace testsupport
