// The main of widget tests: Qt without a display (the offscreen platform),
// a private runtime folder inside the sandbox, Qt's own file panels, and a
// guard that fails a test on any Qt warning. No Qt application is made here: a test makes or shares
// one as it needs (qttest::Application, the toolkit layer).
#include "OffscreenLeakHooks.h"
#include "QtApplication.h"
#include "QtMessageGuard.h"
#include "XcbSanitizerHooks.h"
#include "Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>

#include <csignal>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// Static, so that a fresh-process child ending with exit() removes its
// sandbox too.
std::unique_ptr<testsupport::Sandbox> sSandbox;

} // namespace

int main(int argc, char** argv)
{
    // A child that has ended must not take the test with it on a write.
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests answer Qt's own file panels; the platform's could not be driven.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    ::testing::InitGoogleMock(&argc, argv);
    sSandbox.reset(new testsupport::Sandbox);
    const std::string runtime = sSandbox->Path("xdg-runtime");
    ::mkdir(runtime.c_str(), 0700);
    sSandbox->SetEnv("XDG_RUNTIME_DIR", runtime);

    int result = 0;
    {
        qttest::QtMessageGuard guard;
        result = RUN_ALL_TESTS();
        qttest::DestroyApplication();
        if (result == 0 && qttest::QtMessageGuard::GetMessagesOutsideTests() > 0)
            result = 1;
    }
    sSandbox.reset();
    return result;
}
