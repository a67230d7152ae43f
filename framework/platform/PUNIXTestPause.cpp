/*
 * Holds the process at a named point for a test. PauseIfAsked reads the setting, connects a
 * Connection to the Unix-domain socket it names, sends one line with the point and process id, and
 * waits for a reply line within cBoundMilliseconds. Connection owns the socket and closes it in
 * its destructor, and every failure simply ends the wait.
 */
#include "PUNIXTestPause.h"

#include "PUNIXEnvironmentSetting.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class Connection {
public:
    explicit Connection(const std::string& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path must hold the path plus its terminating zero. A longer path leaves fSocket at
        // -1, so IsOpen is false and no pause happens.
        if (path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fSocket >= 0
            && ::connect(fSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fSocket);
            fSocket = -1;
        }
    }
    ~Connection()
    {
        if (fSocket >= 0)
            ::close(fSocket);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return fSocket >= 0; }

    bool Say(const std::string& line)
    {
        size_t written = 0;
        while (written < line.size()) {
            // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE that
            // would end the process; partial sends resume at the unwritten tail.
            const ssize_t n = ::send(fSocket, line.data() + written, line.size() - written, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += static_cast<size_t>(n);
        }
        return true;
    }

    // Until a line end, the end of the connection or the bound.
    void AwaitLine(int boundMilliseconds)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMilliseconds);
        for (;;) {
            // The time left is recomputed on each pass, so retries after EINTR or partial reads
            // never stretch the wait past the deadline.
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd ready = {fSocket, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(left));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                return;
            char chunk[64];
            const ssize_t n = ::recv(fSocket, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // The wait ends on the end of the connection, an error, or any chunk holding a line
            // end; bytes after the line end are discarded.
            if (n <= 0 || std::memchr(chunk, '\n', static_cast<size_t>(n)) != nullptr)
                return;
        }
    }

private:
    int fSocket = -1;
};

} // namespace

void PUNIXTestPause::PauseIfAsked(const char* settingName, const char* point) noexcept
{
    try {
        std::string path;
        // With no setting, no connection is attempted.
        if (!PUNIXEnvironmentSetting::Read(settingName, path))
            return;
        Connection connection(path);
        if (connection.IsOpen()
            && connection.Say(std::string(point) + " PAUSED " + std::to_string(::getpid()) + "\n"))
            connection.AwaitLine(cBoundMilliseconds);
    } catch (...) {
        // A hook of the tests: never a failure of what it holds up.
    }
}
