// PUNIXTestPause: a hook through which a test holds a process at a chosen
// point, off unless the test sets the hook's environment setting. The
// setting names a Unix-domain stream socket on which the test listens; the
// process connects, writes the line "<point> PAUSED <pid>" and waits until
// the test writes a line back or closes the connection, at most
// cBoundMilliseconds. Nobody listening there, or anything failing: no
// pause.
#pragma once

class PUNIXTestPause {
public:
    PUNIXTestPause() = delete;

    static constexpr int cBoundMilliseconds = 60000;

    static void PauseIfAsked(const char* settingName, const char* point) noexcept;
};
