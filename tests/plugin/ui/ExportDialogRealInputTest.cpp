// The export dialog on a real X server (Xvfb, one screen of 1280 x 800, or
// of the size a case asks for), used with real mouse and key events that the
// server's XTEST extension makes, as a user's hands make them: the OK button
// does what it showed when it went down, whichever key is let go first; a
// long PDF-settings name leaves the whole dialog on the screen; a dialog left
// at the screen's edge that grows (Options opened, a longer name listed)
// moves to lie whole on the screen, where OK still takes a click; a
// double-click on an entry of the open list reaches nothing that lay beneath
// the entry.
#include "ExportDialogFixture.h"

#include "GQUIElidingComboBox.h"
#include "GQUIExpandCollapseButton.h"

#include "ModalDriver.h"
#include "XTestInput.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QTest>
#include <QTranslator>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

// Screen sizes in the names of the cases.
static void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << "x" << size.height();
}

namespace {

using namespace exportdialog;

const int cScreenWidth = 1280;
const int cScreenHeight = 800;
// Generous bounds: the sanitizers and a busy machine slow everything down.
const int cWatchdogMs = 120000;
const int cWaitMs = 30000;
// A slow user's double-click interval: the test's two clicks make a
// double-click however long the machine takes between them.
const int cSlowDoubleClickMs = 10000;

// The folder of the staged plug-in translations.
std::string StagedStringsFolder()
{
    return std::string(TEST_HELPER_DIR) + "/../stage/Ostrel_CC2023/Resources/Strings";
}

// A PDF-settings name of `length` characters, as people name them.
QString LongName(int length)
{
    const QString words = QStringLiteral(
        "Épreuve ISO Coated v2 (ECI), 300 dpi, fond perdu 3 mm, PDF/X-4 für Druckerei Müller & Söhne – ");
    QString name;
    while (name.size() < length)
        name += words;
    name.truncate(length);
    return name;
}

QRect GlobalRect(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

QPoint Centre(const QWidget& widget)
{
    return widget.mapToGlobal(widget.rect().center());
}

class ExportDialogRealInputTest : public ExportDialogFixture {
protected:
    static void SetUpTestSuite() { StartServer(QSize(cScreenWidth, cScreenHeight)); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }

    // The private X server with one screen of that size; the one running is
    // kept while the size stays.
    static void StartServer(const QSize& screen)
    {
        if (sServer != nullptr && sScreen == screen)
            return;
        delete sServer;
        sServer = nullptr;
        const char* temp = std::getenv("TMPDIR");
        std::string folder = std::string(temp != nullptr ? temp : "/tmp") + "/xvfb-XXXXXX";
        if (::mkdtemp(&folder[0]) == nullptr)
            folder = temp != nullptr ? temp : "/tmp";
        sServer = new qttest::XvfbServer(screen.width(), screen.height(), folder);
        sScreen = screen;
    }

    void SetUp() override
    {
        if (!sServer->IsRunning())
            GTEST_SKIP() << sServer->Error();
        fUp = true;
        ExportDialogFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        fInput.reset(new qttest::XTestInput);
        ASSERT_TRUE(fInput->IsAvailable()) << fInput->Error();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(cSlowDoubleClickMs);
    }
    void TearDown() override
    {
        if (!fUp)
            return;
        fInput.reset();
        if (fTranslator) {
            QCoreApplication::removeTranslator(fTranslator.get());
            fTranslator.reset();
        }
        ExportDialogFixture::TearDown();
    }

    // The dialog's texts in a language of the plug-in ("deDE"); "enUS": the
    // source texts.
    void UseLanguage(const std::string& language)
    {
        if (fTranslator) {
            QCoreApplication::removeTranslator(fTranslator.get());
            fTranslator.reset();
        }
        if (language == "enUS")
            return;
        fTranslator.reset(new QTranslator);
        ASSERT_TRUE(fTranslator->load(QString::fromStdString("Plugin_" + language),
            QString::fromStdString(StagedStringsFolder())))
            << language;
        QCoreApplication::installTranslator(fTranslator.get());
    }

    // Runs the dialog's modal loop; `steps` run in it once the dialog is
    // shown, active and settled. A dialog the steps leave open is cancelled.
    int RunShown(const std::function<void()>& steps)
    {
        qttest::ModalDriver driver(cWatchdogMs);
        driver.Then([this, &steps](QWidget* modal) {
            if (ReadyForInput(modal))
                steps();
            // Whatever the steps came to, the next run starts with every key
            // and button up.
            fInput->LetGoOfAll();
            EXPECT_TRUE(fInput->Settle());
            if (fDialog->isVisible())
                fDialog->reject();
        });
        return driver.Run([this] { return fDialog->exec(); });
    }

    bool ReadyForInput(QWidget* modal)
    {
        EXPECT_EQ(modal, fDialog.get());
        const bool exposed = QTest::qWaitForWindowExposed(modal, cWaitMs);
        EXPECT_TRUE(exposed) << "the dialog was not shown";
        modal->activateWindow();
        const bool active = exposed && QTest::qWaitForWindowActive(modal, cWaitMs);
        EXPECT_TRUE(active) << "the dialog did not get the keyboard";
        const bool settled = active && fInput->Settle();
        EXPECT_TRUE(settled) << "Qt did not take the test's input in time";
        return modal == fDialog.get() && settled;
    }

    void Settle() { ASSERT_TRUE(fInput->Settle()) << "Qt did not take the test's input in time"; }

    GQUIElidingComboBox* ElidingList() const
    {
        return fDialog->findChild<GQUIElidingComboBox*>(QLatin1String(Dialog::cPDFSettingsListName));
    }
    bool ListIsOpen() const { return List()->view()->isVisible(); }

    // Opens the list with a click on it; false when it did not open.
    bool OpenList()
    {
        fInput->MoveTo(Centre(*List()));
        fInput->Click();
        const bool open = fInput->Settle() && QTest::qWaitFor([this] { return ListIsOpen(); }, cWaitMs)
            && fInput->Settle();
        EXPECT_TRUE(open) << "the list did not open";
        return open;
    }

    // The dialog and every text on it lie whole on the dialog's screen.
    void ExpectWhollyOnScreen(const char* when)
    {
        SCOPED_TRACE(when);
        const QRect available = fDialog->screen()->availableGeometry();
        EXPECT_EQ(available, QRect(QPoint(0, 0), sScreen));
        const QRect frame = fDialog->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << "dialog at " << frame.x() << "," << frame.y() << " size " << frame.width() << "x" << frame.height();
        const QRect dialog = GlobalRect(*fDialog);
        int texts = 0;
        for (QWidget* child : fDialog->findChildren<QWidget*>()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(child))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(child))
                text = button->text();
            else if (qobject_cast<QComboBox*>(child) == nullptr && qobject_cast<QLineEdit*>(child) == nullptr)
                continue;
            // Hidden parts (the closed options, the empty message line).
            if (!child->isVisible() || (text.isEmpty() && qobject_cast<QAbstractButton*>(child) != nullptr)
                || (text.isEmpty() && qobject_cast<QLabel*>(child) != nullptr))
                continue;
            SCOPED_TRACE(text.isEmpty() ? child->objectName().toStdString() : text.toStdString());
            ++texts;
            const QRect rect = GlobalRect(*child);
            EXPECT_TRUE(available.contains(rect)) << rect.x() << "," << rect.y() << " width " << rect.width();
            EXPECT_TRUE(dialog.contains(rect));
            // Whole: not squeezed below what its text needs.
            if (!text.isEmpty()) {
                EXPECT_GE(child->width(), child->minimumSizeHint().width());
            }
        }
        EXPECT_GE(texts, 8);
    }

    static qttest::XvfbServer* sServer;
    static QSize sScreen;
    bool fUp = false;
    std::unique_ptr<qttest::XTestInput> fInput;
    std::unique_ptr<QTranslator> fTranslator;
};

qttest::XvfbServer* ExportDialogRealInputTest::sServer = nullptr;
QSize ExportDialogRealInputTest::sScreen;

// ---- OK does what it showed when it went down ----

TEST_F(ExportDialogRealInputTest, OkDoesWhatItShowedWhenItWentDown)
{
    enum class Act { cAltDown, cAltUp, cPress, cRelease, cOff, cOn };
    struct Step {
        Act fAct;
        // The button's text after the step; null: the dialog has closed.
        const char* fText;
    };
    struct Case {
        const char* fLabel;
        std::vector<Step> fSteps;
        bool fRemoved;
        bool fExported;
    };
    const Case cases[] = {
        {"Alt let go before the mouse button",
            {{Act::cAltDown, "Remove"}, {Act::cPress, "Remove"}, {Act::cAltUp, "Remove"}, {Act::cRelease, "OK"}},
            true, false},
        {"Alt-click",
            {{Act::cAltDown, "Remove"}, {Act::cPress, "Remove"}, {Act::cRelease, "Remove"}, {Act::cAltUp, "OK"}},
            true, false},
        {"click", {{Act::cPress, "OK"}, {Act::cRelease, nullptr}}, false, true},
        // Alt comes too late for the click that is under way.
        {"Alt pressed while OK is held", {{Act::cPress, "OK"}, {Act::cAltDown, "OK"}, {Act::cRelease, nullptr}},
            false, true},
        // Let go off the button: no click, as with any button.
        {"dragged off, Alt let go, released off",
            {{Act::cAltDown, "Remove"}, {Act::cPress, "Remove"}, {Act::cOff, "Remove"}, {Act::cAltUp, "Remove"},
                {Act::cRelease, "OK"}},
            false, false},
        {"dragged off, Alt let go, back on, released",
            {{Act::cAltDown, "Remove"}, {Act::cPress, "Remove"}, {Act::cOff, "Remove"}, {Act::cAltUp, "Remove"},
                {Act::cOn, "Remove"}, {Act::cRelease, "OK"}},
            true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        fDialog.reset();
        ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Alpha"), Ostrelet("Bravo")}));
        GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Alpha"));
        fAction->fSeen.clear();
        MakeDialog();
        ASSERT_EQ(CurrentName(), "Alpha");

        const int result = RunShown([&] {
            const QPoint on = Centre(*OkButton());
            const QPoint off = fDialog->mapToGlobal(QPoint(4, 4));
            fInput->MoveTo(on);
            Settle();
            ASSERT_EQ(OkButton()->text(), QStringLiteral("OK"));
            int index = 0;
            for (const Step& step : c.fSteps) {
                SCOPED_TRACE(::testing::Message() << "after step " << ++index);
                switch (step.fAct) {
                case Act::cAltDown:
                    fInput->KeyDown(Qt::Key_Alt);
                    break;
                case Act::cAltUp:
                    fInput->KeyUp(Qt::Key_Alt);
                    break;
                case Act::cPress:
                    fInput->Press();
                    break;
                case Act::cRelease:
                    fInput->Release();
                    break;
                case Act::cOff:
                    fInput->MoveTo(off);
                    break;
                case Act::cOn:
                    fInput->MoveTo(on);
                    break;
                }
                Settle();
                if (step.fText == nullptr) {
                    EXPECT_FALSE(fDialog->isVisible());
                    break;
                }
                ASSERT_TRUE(fDialog->isVisible());
                EXPECT_EQ(OkButton()->text().toStdString(), step.fText);
            }
        });

        EXPECT_EQ(result, c.fExported ? int(QDialog::Accepted) : int(QDialog::Rejected));
        EXPECT_EQ(IsPublished("Alpha"), !c.fRemoved);
        EXPECT_TRUE(IsPublished("Bravo"));
        if (c.fExported) {
            ASSERT_EQ(fAction->fSeen.size(), 1u);
            EXPECT_EQ(fAction->fSeen[0].fName, "Alpha");
        } else {
            EXPECT_TRUE(fAction->fSeen.empty());
        }
        if (c.fRemoved) {
            const std::vector<std::pair<std::string, std::string>> left = {{"Bravo", "Bravo"}};
            EXPECT_EQ(Items(), left);
        }
        EXPECT_EQ(fShown.fErrors.size(), c.fExported ? 1u : 0u);
        fShown.fErrors.clear();
    }
}

// ---- A long name leaves the dialog on the screen ----

TEST_F(ExportDialogRealInputTest, ALongNameLeavesTheWholeDialogOnTheScreenInEveryLanguage)
{
    const QString longName = LongName(320);
    ASSERT_EQ(longName.size(), 320);
    // A name wider than the closed list can be, but narrower than the screen.
    QString wideName;
    const QFontMetrics metrics(QApplication::font("QAbstractItemView"));
    while (metrics.horizontalAdvance(wideName) < cScreenWidth - 150)
        wideName += QStringLiteral("Proof Desk ");
    ASSERT_LT(metrics.horizontalAdvance(wideName), cScreenWidth - 60);
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Long", longName.toStdString()),
        Ostrelet("Wide", wideName.toStdString()), Ostrelet("Proof", "Proof Desk")}));

    for (const char* language : {"enUS", "deDE", "frFR", "jaJA"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Long"));
        // Centred, as at the first run.
        fDialog.reset();
        ::unlink(GeometryFile().c_str());
        MakeDialog();
        RunShown([&] {
            ExpectWhollyOnScreen("shown");
            // The long name is elided in the closed list, and there only.
            GQUIElidingComboBox* list = ElidingList();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->currentText(), longName);
            const QString shown = list->GetShownText();
            EXPECT_NE(shown, longName);
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();

            // The open list lies on the screen and shows the wide name whole.
            if (!OpenList())
                return;
            QAbstractItemView* view = list->view();
            EXPECT_TRUE(fDialog->screen()->availableGeometry().contains(view->window()->frameGeometry()));
            const int wide = list->findData(QStringLiteral("Wide"));
            ASSERT_GE(wide, 0);
            EXPECT_GT(view->viewport()->width(), list->width());
            EXPECT_LE(view->sizeHintForIndex(view->model()->index(wide, 0)).width(), view->viewport()->width());
            fInput->KeyDown(Qt::Key_Escape);
            fInput->KeyUp(Qt::Key_Escape);
            Settle();
            EXPECT_FALSE(ListIsOpen());
            EXPECT_EQ(list->currentText(), longName);
        });
    }
}

TEST_F(ExportDialogRealInputTest, AKeptPositionThatNoLongerFitsMovesTheDialogOntoTheScreen)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", "Proof Desk")}));
    struct Case {
        const char* fLabel;
        QPoint fKept;
    };
    // Where an earlier run left the dialog, narrow then.
    const Case cases[] = {
        {"left of the screen, where a wide dialog was centred", QPoint(-477, 200)},
        {"at the right edge", QPoint(cScreenWidth - 400, 200)},
        {"at the bottom", QPoint(200, cScreenHeight - 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", "Proof Desk")}));
        fDialog.reset();
        MakeDialog();
        RunShown([&] {
            fDialog->move(c.fKept);
            Settle();
        });
        fDialog.reset();

        ASSERT_TRUE(testsupport::BuildOstreletWorld(
            {Ostrelet("Proof", "Proof Desk"), Ostrelet("Long", LongName(320).toStdString())}));
        GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Long"));
        MakeDialog();
        RunShown([&] {
            ExpectWhollyOnScreen("restored");
            // Moved no farther than it must: a side that moved lies on an
            // edge of the screen.
            const QRect frame = fDialog->frameGeometry();
            const QRect screen(0, 0, cScreenWidth, cScreenHeight);
            EXPECT_TRUE(frame.x() == c.fKept.x() || frame.left() == screen.left() || frame.right() == screen.right())
                << frame.x();
            EXPECT_TRUE(frame.y() == c.fKept.y() || frame.top() == screen.top() || frame.bottom() == screen.bottom())
                << frame.y();
        });
    }
}

TEST_F(ExportDialogRealInputTest, TheDialogShrinksWhenTheLongNameIsRemoved)
{
    // The width of the dialog without the long name.
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof", "Proof Desk")}));
    MakeDialog();
    int narrow = 0;
    RunShown([&] { narrow = fDialog->frameGeometry().width(); });
    ASSERT_GT(narrow, 0);
    ASSERT_LT(narrow, cScreenWidth / 2);

    ASSERT_TRUE(testsupport::BuildOstreletWorld(
        {Ostrelet("Proof", "Proof Desk"), Ostrelet("Long", LongName(320).toStdString())}));
    GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Long"));
    fDialog.reset();
    MakeDialog();
    RunShown([&] {
        EXPECT_GT(fDialog->frameGeometry().width(), cScreenWidth / 2);
        ExpectWhollyOnScreen("with the long name");
        // Alt-click on Remove.
        fInput->MoveTo(Centre(*OkButton()));
        fInput->KeyDown(Qt::Key_Alt);
        Settle();
        ASSERT_EQ(OkButton()->text(), QStringLiteral("Remove"));
        fInput->Click();
        fInput->KeyUp(Qt::Key_Alt);
        Settle();
        EXPECT_FALSE(IsPublished("Long"));
        EXPECT_EQ(CurrentName(), "Proof");
        ASSERT_TRUE(QTest::qWaitFor([&] { return fDialog->frameGeometry().width() == narrow; }, cWaitMs))
            << "still " << fDialog->frameGeometry().width() << " pixels wide, not " << narrow;
        ExpectWhollyOnScreen("without it");
    });
}

// ---- A dialog that grows stays whole on its screen ----

class GrowingDialogTest : public ExportDialogRealInputTest, public ::testing::WithParamInterface<QSize> {
protected:
    // The server comes with the first case of a screen size and serves all
    // of them.
    static void SetUpTestSuite() {}
    void SetUp() override
    {
        StartServer(GetParam());
        ExportDialogRealInputTest::SetUp();
    }

    QRect Frame() const { return fDialog->frameGeometry(); }

    // Waits until the X server has the window where Qt has it (without a
    // window manager the frame is the window).
    void ExpectServerAgrees()
    {
        QRect server;
        const bool agreed = QTest::qWaitFor(
            [&] {
                server = fInput->WindowGeometry(fDialog->winId());
                return server == Frame();
            },
            cWaitMs);
        EXPECT_TRUE(agreed) << "the X server has the dialog at " << server.x() << "," << server.y() << " size "
                            << server.width() << "x" << server.height() << ", Qt at " << Frame().x() << ","
                            << Frame().y() << " size " << Frame().width() << "x" << Frame().height();
    }

    // Clicks the list's entry of that registry name; false when the list
    // did not open or the entry was not chosen.
    bool ChooseEntry(const QString& name)
    {
        if (!OpenList())
            return false;
        QAbstractItemView* view = List()->view();
        const int row = List()->findData(name);
        EXPECT_GE(row, 0);
        const QRect item = view->visualRect(view->model()->index(row, 0));
        fInput->MoveTo(view->viewport()->mapToGlobal(item.center()));
        fInput->Click();
        const bool chosen = fInput->Settle()
            && QTest::qWaitFor([&] { return !ListIsOpen() && List()->currentIndex() == row; }, cWaitMs);
        EXPECT_TRUE(chosen) << "the entry was not chosen";
        return chosen;
    }
};

TEST_P(GrowingDialogTest, ADialogThatGrowsLiesWholeOnTheScreenAndOKStillExports)
{
    const QRect screen(QPoint(0, 0), GetParam());
    // Wider than what the dialog's other rows ask for in every language.
    const std::string longer = LongName(120).toStdString();
    enum class Place { cBottomEdge, cRightEdge };
    enum class Act {
        cOpenOptions,
        cCloseOptions,
        // A window manager makes the window taller, past the screen's
        // bottom, as it does when the user drags an edge of the frame.
        cWindowManagerResize,
        // An Ostrelet with a longer name is published while the dialog is
        // open; the list does not show it yet.
        cPublishLonger,
        // Alt-click on Remove: the list is filled again, the longer name
        // among the rest.
        cRemoveCurrent,
        cChooseLonger,
        cOk,
    };
    enum class Expect {
        // Grown, and moved as little as it must to lie whole on the screen.
        cGrowsOntoTheScreen,
        cShrinksInPlace,
        cSameSizeInPlace,
        // The window manager's size, where it was.
        cResizedInPlace,
        cExports,
    };
    struct Step {
        Act fAct;
        Expect fExpect;
    };
    struct Case {
        const char* fLabel;
        // Where the user leaves the dialog.
        Place fPlace;
        const char* fCurrent;
        std::vector<Step> fSteps;
        // Whose export goes out.
        const char* fExported;
    };
    const Case cases[] = {
        {"Options at the bottom edge", Place::cBottomEdge, "Proof",
            {{Act::cWindowManagerResize, Expect::cResizedInPlace}, {Act::cOpenOptions, Expect::cGrowsOntoTheScreen},
                {Act::cCloseOptions, Expect::cShrinksInPlace}, {Act::cOpenOptions, Expect::cGrowsOntoTheScreen},
                {Act::cOk, Expect::cExports}},
            "Proof"},
        {"a longer name at the right edge", Place::cRightEdge, "Gone",
            {{Act::cPublishLonger, Expect::cSameSizeInPlace}, {Act::cRemoveCurrent, Expect::cGrowsOntoTheScreen},
                {Act::cChooseLonger, Expect::cSameSizeInPlace}, {Act::cOpenOptions, Expect::cGrowsOntoTheScreen},
                {Act::cOk, Expect::cExports}},
            "Wide"},
    };
    for (const char* language : {"enUS", "deDE", "jaJA", "zhCN"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fLabel);
            testsupport::OstreletSetup wide = Ostrelet("Wide", longer);
            wide.fIsPlugin = false;
            ASSERT_TRUE(testsupport::BuildOstreletWorld(
                {Ostrelet("Proof", "Proof Desk"), Ostrelet("Gone", "Gone Desk"), wide}));
            GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8(c.fCurrent));

            // The user leaves the dialog at the edge (centred before, as at
            // the first run).
            ::unlink(GeometryFile().c_str());
            MakeDialog();
            QPoint kept;
            RunShown([&] {
                const QSize size = Frame().size();
                kept = c.fPlace == Place::cBottomEdge
                    ? QPoint((screen.width() - size.width()) / 2, screen.bottom() + 1 - size.height())
                    : QPoint(screen.right() + 1 - size.width(), (screen.height() - size.height()) / 2);
                fDialog->move(kept);
                ExpectServerAgrees();
            });

            fAction->fSeen.clear();
            MakeDialog();
            RunShown([&] {
                ASSERT_EQ(Frame().topLeft(), kept) << "not back where the user left it";
                int index = 0;
                for (const Step& step : c.fSteps) {
                    SCOPED_TRACE(::testing::Message() << "step " << ++index);
                    const QRect before = Frame();
                    QSize resized;
                    switch (step.fAct) {
                    case Act::cOpenOptions:
                    case Act::cCloseOptions: {
                        auto* triangle = Options()->findChild<GQUIExpandCollapseButton*>();
                        ASSERT_NE(triangle, nullptr);
                        ASSERT_EQ(Options()->IsExpanded(), step.fAct == Act::cCloseOptions);
                        fInput->MoveTo(Centre(*triangle));
                        fInput->Click();
                        break;
                    }
                    case Act::cWindowManagerResize:
                        resized = QSize(before.width(), screen.bottom() + 1 - before.y() + 40);
                        fInput->ResizeWindow(fDialog->winId(), resized);
                        break;
                    case Act::cPublishLonger:
                        ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Wide", longer)}));
                        break;
                    case Act::cRemoveCurrent:
                        fInput->MoveTo(Centre(*OkButton()));
                        fInput->KeyDown(Qt::Key_Alt);
                        Settle();
                        ASSERT_EQ(OkButton()->text(), Dialog::tr("Remove"));
                        fInput->Click();
                        fInput->KeyUp(Qt::Key_Alt);
                        break;
                    case Act::cChooseLonger:
                        ASSERT_TRUE(ChooseEntry(QStringLiteral("Wide")));
                        break;
                    case Act::cOk:
                        ASSERT_TRUE(screen.contains(GlobalRect(*OkButton())));
                        fInput->MoveTo(Centre(*OkButton()));
                        fInput->Click();
                        break;
                    }
                    Settle();

                    if (step.fExpect == Expect::cExports) {
                        EXPECT_TRUE(QTest::qWaitFor([&] { return !fDialog->isVisible(); }, cWaitMs))
                            << "OK did not close the dialog";
                        return;
                    }
                    // The size the step makes, once Qt has laid the dialog
                    // out.
                    if (step.fExpect != Expect::cSameSizeInPlace) {
                        EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().size() != before.size(); }, cWaitMs))
                            << "the dialog kept its size";
                        Settle();
                    }
                    ExpectServerAgrees();
                    const QRect after = Frame();
                    switch (step.fExpect) {
                    case Expect::cGrowsOntoTheScreen:
                        EXPECT_TRUE(after.width() > before.width() || after.height() > before.height());
                        EXPECT_TRUE(screen.contains(after))
                            << "at " << after.x() << "," << after.y() << " size " << after.width() << "x"
                            << after.height();
                        // No farther than it must: a side that moved lies on
                        // the screen's edge.
                        EXPECT_TRUE(after.x() == before.x() || after.right() == screen.right()) << after.x();
                        EXPECT_TRUE(after.y() == before.y() || after.bottom() == screen.bottom()) << after.y();
                        ExpectWhollyOnScreen("grown");
                        break;
                    case Expect::cShrinksInPlace:
                        EXPECT_TRUE(after.width() <= before.width() && after.height() <= before.height());
                        EXPECT_EQ(after.topLeft(), before.topLeft());
                        break;
                    case Expect::cSameSizeInPlace:
                        EXPECT_EQ(after, before);
                        break;
                    case Expect::cResizedInPlace:
                        EXPECT_EQ(after, QRect(before.topLeft(), resized));
                        break;
                    case Expect::cExports:
                        break;
                    }
                    if (HasFatalFailure())
                        return;
                }
            });
            ASSERT_EQ(fAction->fSeen.size(), 1u);
            EXPECT_EQ(fAction->fSeen[0].fName, c.fExported);
            fShown.fErrors.clear();
            // The file keeps the place where the user left the dialog, as
            // Qt writes it.
            const QByteArray stored = QSettings(QString::fromStdString(GeometryFile()), QSettings::IniFormat)
                                          .value(fDialog->GetWindowKey())
                                          .toByteArray();
            fDialog->move(kept);
            EXPECT_EQ(stored.toHex().toStdString(), fDialog->saveGeometry().toHex().toStdString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GrowingDialogTest, ::testing::Values(QSize(800, 600), QSize(1280, 1024)),
    [](const ::testing::TestParamInfo<QSize>& info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

// ---- A double-click on an entry reaches nothing beneath it ----

class DoubleClickTest : public ExportDialogRealInputTest {
protected:
    void SetUp() override
    {
        ExportDialogRealInputTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::vector<testsupport::OstreletSetup> ostrelets;
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"}) {
            fNames.push_back(name);
            ostrelets.push_back(Ostrelet(name, std::string(name) + " Press", true, false));
        }
        ASSERT_TRUE(testsupport::BuildOstreletWorld(ostrelets));
    }

    // A fresh dialog on the first Ostrelet, every package choice "off".
    void Fresh()
    {
        fDialog.reset();
        for (const std::string& name : fNames)
            GCPTPluginPrefTool::SetIncludeFilePackageValue(Utf8(Guid(name)), false);
        GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8(fNames.front()));
        MakeDialog();
    }

    // Where an entry of the open list (other than the current one) lies over
    // the part of the control that a click works on: its row and a point
    // there. False when none does.
    bool EntryOver(QAbstractButton& control, QStyle::SubElement clickArea, int& row, QPoint& point) const
    {
        QStyleOptionButton option;
        option.initFrom(&control);
        option.text = control.text();
        const QRect click = control.style()->subElementRect(clickArea, &option, &control);
        const QRect target(control.mapToGlobal(click.topLeft()), click.size());
        QAbstractItemView* view = List()->view();
        const QRect viewport = GlobalRect(*view->viewport());
        for (int i = 0; i < List()->count(); ++i) {
            if (i == List()->currentIndex())
                continue;
            const QRect item = view->visualRect(view->model()->index(i, 0));
            const QRect shared = QRect(view->viewport()->mapToGlobal(item.topLeft()), item.size())
                                     .intersected(viewport)
                                     .intersected(target);
            if (shared.width() >= 4 && shared.height() >= 4) {
                row = i;
                point = shared.center();
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> fNames;
};

TEST_F(DoubleClickTest, TheSecondClickOfADoubleClickOnAnEntryReachesNothingBeneath)
{
    enum class Target { cPackageBox, cRangeButton };
    enum class Second {
        // The second click of a double-click: swallowed.
        cDoubleClick,
        // A click at the same spot after the double-click interval.
        cLater,
        // A click on the same control, farther away than a double-click may
        // wander.
        cElsewhere,
    };
    struct Case {
        const char* fLabel;
        Target fTarget;
        Second fSecond;
    };
    const Case cases[] = {
        {"double-click over the package box", Target::cPackageBox, Second::cDoubleClick},
        {"double-click over the range button", Target::cRangeButton, Second::cDoubleClick},
        {"later click over the package box", Target::cPackageBox, Second::cLater},
        {"later click over the range button", Target::cRangeButton, Second::cLater},
        {"click elsewhere on the package box", Target::cPackageBox, Second::cElsewhere},
        {"click elsewhere on the range button", Target::cRangeButton, Second::cElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        Fresh();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(
            c.fSecond == Second::cLater ? 150 : cSlowDoubleClickMs);
        const bool package = c.fTarget == Target::cPackageBox;
        std::string chosen;
        RunShown([&] {
            QAbstractButton& control = package ? static_cast<QAbstractButton&>(*PackageBox()) : *PageRange();
            ASSERT_FALSE(PackageBox()->isChecked());
            ASSERT_TRUE(AllPages()->isChecked());
            if (!OpenList())
                return;
            int row = -1;
            QPoint spot;
            ASSERT_TRUE(EntryOver(control, package ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect,
                row, spot))
                << "no entry of the open list lies over the control";
            chosen = List()->itemData(row, Qt::UserRole).toString().toStdString();

            // The first click chooses the entry and closes the list.
            fInput->MoveTo(spot);
            Settle();
            fInput->Click();
            Settle();
            ASSERT_FALSE(ListIsOpen());
            ASSERT_EQ(List()->currentIndex(), row);

            QPoint second = spot;
            if (c.fSecond == Second::cLater) {
                // Wait the interval out (three times, against rounding).
                QElapsedTimer waited;
                waited.start();
                const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
                EXPECT_TRUE(QTest::qWaitFor([&] { return waited.elapsed() > 3 * interval; }, cWaitMs));
            } else if (c.fSecond == Second::cElsewhere) {
                const int away = QGuiApplication::styleHints()->mouseDoubleClickDistance() + 6;
                const QRect area = GlobalRect(control);
                second = spot + QPoint(spot.x() - away > area.left() + 2 ? -away : away, 0);
                fInput->MoveTo(second);
            }
            fInput->Click();
            Settle();

            const bool reached = c.fSecond != Second::cDoubleClick;
            EXPECT_EQ(List()->currentIndex(), row);
            EXPECT_FALSE(ListIsOpen());
            if (package) {
                EXPECT_EQ(PackageBox()->isChecked(), reached);
                EXPECT_EQ(Remembered(Guid(chosen)), reached ? "true" : "false");
                EXPECT_TRUE(AllPages()->isChecked());
            } else {
                EXPECT_EQ(PageRange()->isChecked(), reached);
                EXPECT_EQ(AllPages()->isChecked(), !reached);
                EXPECT_FALSE(PackageBox()->isChecked());
            }
            if (!reached) {
                // Not even the keyboard focus moved.
                EXPECT_EQ(QApplication::focusWidget(), List());
            }
        });
        // Cancel keeps what the user chose and nothing else.
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(LastUsed(), chosen);
        EXPECT_EQ(Remembered(Guid(chosen)), package && c.fSecond != Second::cDoubleClick ? "true" : "false");
        EXPECT_TRUE(fAction->fSeen.empty());
    }
}

} // namespace
