// The stand-in host's script driver on real modal message boxes: each box
// takes the next "box" step and is answered once, and the transcript holds
// what it showed and how it was answered.
#include "ScriptDriver.h"
#include "Transcript.h"

#include "QtApplication.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>

#include <optional>
#include <string>

namespace {

class ScriptDriverTest : public testsupport::SandboxTest {
protected:
    void SetUp() override { qttest::Application(); }

    QString ScriptFile(const std::string& text)
    {
        const std::string path = fSandbox.Path("script.txt");
        EXPECT_TRUE(testsupport::WriteFile(path, text));
        return QString::fromStdString(path);
    }
};

// Boxes shown one after another from the same place sit at the same
// address: the second must still be taken for a new box, not left waiting
// for the watchdog.
TEST_F(ScriptDriverTest, ABoxWhereAnAnsweredOneStoodIsAnsweredToo)
{
    const QString transcriptPath = QString::fromStdString(fSandbox.Path("transcript.json"));
    Transcript transcript(transcriptPath);
    ScriptDriver driver(transcript, false);
    QString error;
    ASSERT_TRUE(driver.Load(ScriptFile("box ok\nbox cancel\n"), error)) << error.toStdString();

    driver.Start(60);
    std::optional<QMessageBox> box;
    QMessageBox::StandardButton answers[2] = {QMessageBox::NoButton, QMessageBox::NoButton};
    const void* places[2] = {nullptr, nullptr};
    for (int index = 0; index < 2; ++index) {
        box.emplace(QMessageBox::Warning, QString("Title %1").arg(index), QString("Text %1").arg(index),
            QMessageBox::Ok | QMessageBox::Cancel);
        places[index] = &*box;
        box->exec();
        QAbstractButton* clicked = box->clickedButton();
        answers[index] = clicked ? box->standardButton(clicked) : QMessageBox::NoButton;
        box.reset();
    }
    driver.Stop();
    ASSERT_EQ(places[0], places[1]);

    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(driver.UnusedSteps(), 0);
    EXPECT_EQ(answers[0], QMessageBox::Ok);
    EXPECT_EQ(answers[1], QMessageBox::Cancel);

    ASSERT_TRUE(transcript.Write());
    const QJsonArray boxes = QJsonDocument::fromJson(
        QByteArray::fromStdString(testsupport::ReadFile(transcriptPath.toStdString())))
                                 .object()
                                 .value("boxes")
                                 .toArray();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].toObject().value("text").toString(), "Text 0");
    EXPECT_EQ(boxes[0].toObject().value("step").toString(), "box ok");
    EXPECT_EQ(boxes[1].toObject().value("text").toString(), "Text 1");
    EXPECT_EQ(boxes[1].toObject().value("step").toString(), "box cancel");
}

} // namespace
