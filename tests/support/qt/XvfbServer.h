// A real X server for the widget tests of one program, where real mouse and
// key events matter (Qt's offscreen platform has no window system of its own
// to make them). Debian's Xvfb is started with one screen of the given size,
// on a display number it picks itself, reachable only with a cookie of its
// own; while the server object lives, this process's next Qt application
// runs on it (the xcb platform, DISPLAY and XAUTHORITY set). The server is
// stopped and the environment restored at the end. The object holds a
// connection to the server for its whole life, and the server ends when its
// last connection goes: a test program that is killed leaves no server
// behind.
//
//     qttest::XvfbServer server(1280, 800);
//     if (!server.IsRunning())
//         GTEST_SKIP() << server.Error();
//
// What the server prints goes to a log in the given folder, shown in
// Error() when it did not start.
#pragma once

#include "ChildProcess.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

struct _XDisplay;

namespace qttest {

class XvfbServer {
public:
    // `folder`: where its cookie files and log go (the sandbox).
    XvfbServer(int width, int height, const std::string& folder);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsRunning() const { return fServer != nullptr; }
    // Why it is not running.
    const std::string& Error() const { return fError; }
    // ":<number>".
    const std::string& Display() const { return fDisplay; }

private:
    void SetEnv(const std::string& name, const std::string& value);

    void Stop();

    std::unique_ptr<testsupport::ChildProcess> fServer;
    // Keeps the server up while this object lives, and only so long.
    _XDisplay* fHolder = nullptr;
    std::string fDisplay;
    std::string fError;
    std::map<std::string, std::optional<std::string>> fSaved;
};

} // namespace qttest
