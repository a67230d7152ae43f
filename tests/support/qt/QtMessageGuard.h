// Fails the running test on every warning, critical or fatal message Qt
// prints: an unparsable style sheet, a missing translation file, a bad
// connection, a widget made without an application. The few harmless lines
// of the offscreen platform pass; a test that provokes a message on purpose
// declares it with ExpectedQtMessage.
//
// The Qt test main installs one guard for the whole run.
#pragma once

#include <QString>

namespace qttest {

class QtMessageGuard {
public:
    QtMessageGuard();
    ~QtMessageGuard();
    QtMessageGuard(const QtMessageGuard&) = delete;
    QtMessageGuard& operator=(const QtMessageGuard&) = delete;

    // Messages that came while no test ran (at start-up or shut-down).
    static int GetMessagesOutsideTests();
};

// While it lives, Qt messages containing `text` are counted instead of
// failing the test.
class ExpectedQtMessage {
public:
    explicit ExpectedQtMessage(const QString& text);
    ~ExpectedQtMessage();
    ExpectedQtMessage(const ExpectedQtMessage&) = delete;
    ExpectedQtMessage& operator=(const ExpectedQtMessage&) = delete;

    int Count() const;

private:
    int fIndex;
};

} // namespace qttest
