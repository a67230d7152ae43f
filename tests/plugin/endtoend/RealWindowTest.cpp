// test-resource-lock: GIPC_PP
// The export dialog on a real X server rather than Qt's offscreen platform:
// the stand-in host runs on the xcb platform under Debian's xvfb-run, the
// script answers the dialog and takes a picture of the screen while the
// dialog is up. The picture stays beside the test binaries for a look.
#include "ChildProcess.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::WriteFile;

const char cXvfbRun[] = "/usr/bin/xvfb-run";

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output)
{
    return testsupport::RunToEnd(program, args, output, 120000);
}

// The folder of this test binary.
std::string BinaryFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string(".");
    return self.substr(0, self.rfind('/'));
}

class RealWindowTest : public testsupport::SandboxTest {
};

TEST_F(RealWindowTest, TheDialogIsAnsweredOnARealXServerAndPictured)
{
    if (::access(cXvfbRun, X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb): no real X server for this test";

    const std::string globalTemp = fSandbox.Path("global temp");
    const std::string runtime = fSandbox.Path("runtime");
    ASSERT_EQ(::mkdir(globalTemp.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    fSandbox.SetEnv("OSTREL_GLOBAL_TEMP", globalTemp);
    fSandbox.SetEnv("XDG_RUNTIME_DIR", runtime);
    fSandbox.SetEnv("LANGUAGE", "en");
    fSandbox.SetEnv("OSTREL_LANGUAGES", "en");
    fSandbox.SetEnv("QT_QPA_PLATFORM", "xcb");
    // The leak check is the offscreen runs' business: the X libraries keep
    // what they allocate until the process ends.
    fSandbox.SetEnv("ASAN_OPTIONS", "detect_leaks=0");

    std::string output;
    ASSERT_EQ(RunProgram(OSTRELET_WORLD_PATH, {"--ostrelet", "Proof Desk", "--build", "637640"}, output), 0)
        << output;
    const std::string log = fSandbox.Path("ostrelet.log");
    ChildProcess ostrelet(PRINTER_PROCESSOR_PATH, {"--log", log, "--tick-ms", "5"});
    std::string line;
    ASSERT_TRUE(ostrelet.ReadLine(line, 20000));
    ASSERT_EQ(line.rfind("READY ", 0), 0u) << line;

    const std::string ini = fSandbox.Path("Report.indd.ini");
    ASSERT_TRUE(WriteFile(ini, "[document]\nname=Report.indd\npages=2\n"));
    ASSERT_TRUE(WriteFile(fSandbox.Path("Report.indd"), "document\n"));
    const std::string picture = BinaryFolder() + "/RealWindowTest-dialog.png";
    ::unlink(picture.c_str());
    const std::string script = fSandbox.Path("script.txt");
    ASSERT_TRUE(WriteFile(script, "dialog choose \"Proof Desk\" screenshot \"" + picture + "\" ok\n"));
    const std::string transcriptPath = fSandbox.Path("transcript.json");

    const int status = RunProgram(cXvfbRun,
        {"-a", "-s", "-screen 0 1024x768x24", STANDIN_HOST_PATH, "--plugin", OSTREL_PLUGIN_MODULE, "--document", ini,
            "--script", script, "--transcript", transcriptPath, "--timeout", "90"},
        output);
    EXPECT_EQ(status, 0) << output;
    const QJsonObject transcript
        = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(transcriptPath))).object();
    ASSERT_EQ(transcript.value("dialogs").toArray().size(), 1) << output;
    const QJsonObject shot
        = transcript.value("dialogs").toArray()[0].toObject().value("screenshot").toObject();
    EXPECT_EQ(shot.value("platform").toString(), "xcb");
    EXPECT_TRUE(shot.value("saved").toBool()) << output;
    EXPECT_EQ(transcript.value("commands").toArray().size(), 1);

    // The picture is the screen, and something is drawn on it: many
    // colours (the dialog's text is anti-aliased), not one background.
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(picture), "PNG")) << picture;
    EXPECT_EQ(image.width(), 1024);
    EXPECT_EQ(image.height(), 768);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    EXPECT_GE(colours.size(), 16) << picture;

    ostrelet.Kill(SIGTERM);
    EXPECT_EQ(ostrelet.Wait(20000), 0);
    EXPECT_NE(ReadFile(log).find("Report.pdf"), std::string::npos);
}

} // namespace
