// The test's end of a pause hook (PUNIXTestPause): a Unix-domain socket in
// the sandbox. A process started while the hook's setting points there
// connects at the hook's point, says "<point> PAUSED <pid>" and holds until
// the test releases it (or the listener ends).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

class PauseListener {
public:
    PauseListener(const std::string& path, const char* settingName, const char* point)
        : fPath(path)
        , fSettingName(settingName)
        , fPoint(point)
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
    ~PauseListener()
    {
        Disable();
        Release();
        Close();
    }
    PauseListener(const PauseListener&) = delete;
    PauseListener& operator=(const PauseListener&) = delete;

    bool IsListening() const { return fListener >= 0; }
    const std::string& GetPath() const { return fPath; }

    // Processes started while it is enabled pause at the hook's point.
    void Enable() { ::setenv(fSettingName.c_str(), fPath.c_str(), 1); }
    void Disable() { ::unsetenv(fSettingName.c_str()); }

    // Waits until a process holds at the pause: its process id; 0 when none
    // came in time.
    int WaitForPause(int timeoutMs = 20000)
    {
        if (fListener < 0 || !Poll(fListener, timeoutMs))
            return 0;
        Release();
        fHeld = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fHeld < 0)
            return 0;
        std::string line;
        char c = 0;
        while (Poll(fHeld, timeoutMs) && ::read(fHeld, &c, 1) == 1 && c != '\n')
            line += c;
        const std::string said = fPoint + " PAUSED ";
        if (c != '\n' || line.compare(0, said.size(), said) != 0)
            return 0;
        return std::atoi(line.c_str() + said.size());
    }

    // Lets the held process go on.
    void Release()
    {
        if (fHeld < 0)
            return;
        (void)!::write(fHeld, "GO\n", 3);
        ::close(fHeld);
        fHeld = -1;
    }

    // Stops listening: later processes pass the point without a pause; a
    // held one stays held until released.
    void Close()
    {
        if (fListener < 0)
            return;
        ::close(fListener);
        ::unlink(fPath.c_str());
        fListener = -1;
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
    std::string fSettingName;
    std::string fPoint;
    int fListener = -1;
    int fHeld = -1;
};

} // namespace testsupport
