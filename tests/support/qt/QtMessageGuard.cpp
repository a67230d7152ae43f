/*
 * Installs a Qt message handler that turns warnings, critical and fatal messages into test
 * failures, unless a known harmless platform line or an active expectation matches. Outside a test
 * it only counts and prints them. Expectations live in one list behind a mutex, and each
 * ExpectedQtMessage owns one slot by index. Slots are deactivated rather than removed, so the
 * indices stay valid.
 */
#include "QtMessageGuard.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <vector>

namespace qttest {

namespace {

struct Expectation {
    QString fText;
    int fCount = 0;
    bool fActive = true;
};

std::mutex sMutex;
std::vector<Expectation> sExpectations;
QtMessageHandler sPrevious = nullptr;
// Counts the serious messages that arrived while no gtest test was running.
int sOutsideTests = 0;

// Lines the offscreen platform prints for requests it cannot honour.
const char* const cHarmless[] = {
    "This plugin does not support propagateSizeHints()",
    "This plugin does not support raise()",
    "This plugin does not support grabbing the keyboard",
};

bool IsHarmless(const QString& text)
{
    for (const char* harmless : cHarmless) {
        if (text.contains(QLatin1String(harmless)))
            return true;
    }
    return false;
}

bool IsExpected(const QString& text)
{
    std::lock_guard<std::mutex> lock(sMutex);
    // The first active expectation whose text is a substring of the message wins and alone gets
    // the count.
    for (Expectation& expectation : sExpectations) {
        if (expectation.fActive && text.contains(expectation.fText)) {
            ++expectation.fCount;
            return true;
        }
    }
    return false;
}

const char* KindOf(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical message";
    case QtFatalMsg:
        return "fatal message";
    default:
        return "message";
    }
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const bool serious = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    // Debug and info messages are echoed to stderr, while suppressed warnings are not printed at
    // all.
    if (!serious || IsHarmless(text) || IsExpected(text)) {
        if (type == QtDebugMsg || type == QtInfoMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    const QByteArray local = text.toLocal8Bit();
    // A fatal message ends the process before a failure could be reported.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "Qt fatal message: %s\n", local.constData());
    // current_test_info() is null between tests, e.g. during global setup or teardown.
    if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        ADD_FAILURE() << "Qt " << KindOf(type) << ": " << local.constData()
                      << (context.file != nullptr ? " (" : "") << (context.file != nullptr ? context.file : "")
                      << (context.file != nullptr ? ")" : "");
    } else {
        std::lock_guard<std::mutex> lock(sMutex);
        ++sOutsideTests;
        std::fprintf(stderr, "Qt %s outside a test: %s\n", KindOf(type), local.constData());
    }
}

} // namespace

QtMessageGuard::QtMessageGuard()
{
    // Keeps the previous handler for the destructor to reinstall; messages are not forwarded to
    // it.
    sPrevious = qInstallMessageHandler(&Handle);
}

QtMessageGuard::~QtMessageGuard()
{
    qInstallMessageHandler(sPrevious);
}

int QtMessageGuard::GetMessagesOutsideTests()
{
    std::lock_guard<std::mutex> lock(sMutex);
    return sOutsideTests;
}

ExpectedQtMessage::ExpectedQtMessage(const QString& text)
{
    std::lock_guard<std::mutex> lock(sMutex);
    fIndex = static_cast<int>(sExpectations.size());
    sExpectations.push_back(Expectation {text, 0, true});
}

ExpectedQtMessage::~ExpectedQtMessage()
{
    std::lock_guard<std::mutex> lock(sMutex);
    // Only marks the slot inactive; the vector only grows, so the indices of live expectations
    // stay valid.
    sExpectations[static_cast<size_t>(fIndex)].fActive = false;
}

int ExpectedQtMessage::Count() const
{
    std::lock_guard<std::mutex> lock(sMutex);
    return sExpectations[static_cast<size_t>(fIndex)].fCount;
}

} // namespace qttest
