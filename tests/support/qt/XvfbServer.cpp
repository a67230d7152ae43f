#include "XvfbServer.h"

#include "Sandbox.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <X11/Xlib.h>

namespace qttest {

namespace {

const char cXvfb[] = "/usr/bin/Xvfb";
const char cCookieName[] = "MIT-MAGIC-COOKIE-1";
// An entry of any address family (the server and its clients on this host).
const uint16_t cFamilyWild = 0xFFFF;

void AppendCounted(std::string& out, const std::string& field)
{
    out += static_cast<char>((field.size() >> 8) & 0xFF);
    out += static_cast<char>(field.size() & 0xFF);
    out += field;
}

// One entry of an X authority file (libXau's layout, big-endian lengths).
std::string AuthorityEntry(const std::string& displayNumber, const std::string& cookie)
{
    std::string entry;
    entry += static_cast<char>(cFamilyWild >> 8);
    entry += static_cast<char>(cFamilyWild & 0xFF);
    AppendCounted(entry, std::string());
    AppendCounted(entry, displayNumber);
    AppendCounted(entry, cCookieName);
    AppendCounted(entry, cookie);
    return entry;
}

bool RandomCookie(std::string& cookie)
{
    std::ifstream random("/dev/urandom", std::ios::binary);
    cookie.assign(16, '\0');
    return static_cast<bool>(random.read(&cookie[0], static_cast<std::streamsize>(cookie.size())));
}

std::string LogTail(const std::string& path)
{
    const std::string text = testsupport::ReadFile(path);
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

} // namespace

XvfbServer::XvfbServer(int width, int height, const std::string& folder)
{
    if (::access(cXvfb, X_OK) != 0) {
        fError = "Xvfb is not installed (Debian's xvfb): no real X server";
        return;
    }
    std::string cookie;
    if (!RandomCookie(cookie)) {
        fError = "no random cookie for the X server";
        return;
    }
    // The server takes every cookie of its file, whatever display it names;
    // the clients look for their display's number, known once it runs.
    const std::string serverAuthority = folder + "/xvfb-server.auth";
    const std::string clientAuthority = folder + "/xvfb-client.auth";
    const std::string log = folder + "/xvfb.log";
    if (!testsupport::WriteFile(serverAuthority, AuthorityEntry("0", cookie))) {
        fError = "the X server's cookie file could not be written: " + serverAuthority;
        return;
    }
    // -displayfd: the server picks a free display and prints its number
    // once it takes connections. -terminate: it ends when its last
    // connection goes, the holder's at the latest, however this program
    // ends.
    // Through the shell, for the log: the log's path comes as $0.
    const std::vector<std::string> args = {"-c", "exec \"$@\" 2>\"$0\"", log, cXvfb, "-displayfd", "1", "-screen",
        "0", std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-auth",
        serverAuthority, "-terminate"};
    std::unique_ptr<testsupport::ChildProcess> server;
    try {
        server = std::make_unique<testsupport::ChildProcess>("/bin/sh", args);
    } catch (const std::exception& e) {
        fError = std::string("Xvfb could not be started: ") + e.what();
        return;
    }
    std::string number;
    if (!server->ReadLine(number, 30000) || number.empty()
        || number.find_first_not_of("0123456789") != std::string::npos) {
        fError = "Xvfb did not start: " + LogTail(log);
        server->Kill(SIGTERM);
        server->Wait(10000);
        return;
    }
    if (!testsupport::WriteFile(clientAuthority, AuthorityEntry(number, cookie))) {
        fError = "the X clients' cookie file could not be written: " + clientAuthority;
        server->Kill(SIGTERM);
        server->Wait(10000);
        return;
    }
    fServer = std::move(server);
    fDisplay = ":" + number;
    SetEnv("DISPLAY", fDisplay);
    SetEnv("XAUTHORITY", clientAuthority);
    SetEnv("QT_QPA_PLATFORM", "xcb");
    fHolder = ::XOpenDisplay(fDisplay.c_str());
    if (fHolder == nullptr) {
        fError = "the X server refused its first connection: " + LogTail(log);
        Stop();
    }
}

XvfbServer::~XvfbServer()
{
    Stop();
}

void XvfbServer::Stop()
{
    for (const auto& [name, value] : fSaved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    fSaved.clear();
    if (fHolder != nullptr) {
        ::XCloseDisplay(fHolder);
        fHolder = nullptr;
    }
    if (fServer) {
        // Asked to end, it removes its socket and lock file.
        fServer->Kill(SIGTERM);
        fServer->Wait(10000);
        fServer.reset();
    }
}

void XvfbServer::SetEnv(const std::string& name, const std::string& value)
{
    if (fSaved.find(name) == fSaved.end()) {
        const char* old = ::getenv(name.c_str());
        fSaved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
}

} // namespace qttest
