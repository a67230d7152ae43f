// The test's end of the send pause hook (GPPIPCManager::GetSendPauseSettingName,
// PUNIXTestPause): a Unix-domain socket in the sandbox. A sender started
// while the setting points there says on it that it holds, after it read the
// list of listening processes and before it opens a queue; it goes on when
// the test releases it (or the SendPause ends).
#pragma once

#include "GPPIPCManager.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace msgtest {

class SendPause {
public:
    explicit SendPause(const std::string& path)
        : fPath(path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fListener < 0)
            return;
        if (::bind(fListener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(fListener, 4) != 0) {
            ::close(fListener);
            fListener = -1;
        }
    }
    ~SendPause()
    {
        Disable();
        Release();
        if (fListener >= 0) {
            ::close(fListener);
            ::unlink(fPath.c_str());
        }
    }
    SendPause(const SendPause&) = delete;
    SendPause& operator=(const SendPause&) = delete;

    bool IsListening() const { return fListener >= 0; }

    // Processes started while it is enabled pause at each send.
    void Enable() { ::setenv(GPPIPCManager::GetSendPauseSettingName(), fPath.c_str(), 1); }
    void Disable() { ::unsetenv(GPPIPCManager::GetSendPauseSettingName()); }

    // Waits until a sender holds at the pause: its process id; 0 when none
    // came in time.
    int WaitForSender(int timeoutMs = 20000)
    {
        if (fListener < 0 || !Poll(fListener, timeoutMs))
            return 0;
        fHeld = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fHeld < 0)
            return 0;
        std::string line;
        char c = 0;
        while (Poll(fHeld, timeoutMs) && ::read(fHeld, &c, 1) == 1 && c != '\n')
            line += c;
        const std::string said = "SEND PAUSED ";
        if (c != '\n' || line.compare(0, said.size(), said) != 0)
            return 0;
        return std::atoi(line.c_str() + said.size());
    }

    // Lets the held sender go on.
    void Release()
    {
        if (fHeld < 0)
            return;
        (void)!::write(fHeld, "GO\n", 3);
        ::close(fHeld);
        fHeld = -1;
    }

private:
    static bool Poll(int socket, int timeoutMs)
    {
        pollfd ready = {socket, POLLIN, 0};
        int polled;
        do
            polled = ::poll(&ready, 1, timeoutMs);
        while (polled < 0 && errno == EINTR);
        return polled > 0;
    }

    std::string fPath;
    int fListener = -1;
    int fHeld = -1;
};

} // namespace msgtest
