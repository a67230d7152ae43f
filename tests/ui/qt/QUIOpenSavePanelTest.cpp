// The open and save panels, answered like a user would: the chosen path as a
// framework path, what Cancel leaves behind for each kind of panel, the name
// the save panel proposes, Qt's question before replacing a file, the host's
// hooks on every way out (an absolute save name too), and the filter texts.
#include "GQUIOpenSavePanel.h"

#include "GDict.h"
#include "GException.h"
#include "GFileType.h"
#include "GPair.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GString.h"
#include "GTable.h"

#include "HostHookRecorder.h"
#include "ModalDriver.h"
#include "QtTestSupport.h"
#include "Sandbox.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>

#include <functional>
#include <string>

namespace {

using qttest::HostHookRecorder;
using qttest::ModalDriver;
using qttest::Q;
using Hook = HostHookRecorder::Hook;

// Goes through QString to a UTF-8 std::string, so paths from the panel compare byte for byte with
// the strings Home() builds.
std::string Native(const GPathName& path)
{
    return GQStringSupport::ToQString(path.GetNativePathString()).toStdString();
}

// Looks up Qt's own file dialog's name field by its object name; a null result means the modal
// that came up is not a Qt file panel.
QLineEdit* NameField(QWidget* modal)
{
    return modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types the name into the panel and confirms, as a user would.
ModalDriver::Action Choose(const QString& name)
{
    // The name is captured by value because the driver runs the action later, after Choose has
    // returned. A failing ASSERT_NE only leaves the lambda, so accept is never called. A direct
    // invokeMethod of accept runs the panel's own OK handling at once, including any question it
    // asks before closing.
    return [name](QWidget* modal) {
        QLineEdit* field = NameField(modal);
        ASSERT_NE(field, nullptr) << "not a file panel";
        field->setText(name);
        QMetaObject::invokeMethod(modal, "accept", Qt::DirectConnection);
    };
}

class PanelTest : public qttest::ToolkitTest {
protected:
    // Every test expects docs/a.pdf and docs/b.pdf under the home folder; mkpath succeeds when the
    // folder already exists too.
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        fHome = QDir::homePath();
        QDir(fHome).mkpath(QStringLiteral("docs"));
        testsupport::WriteFile(Home("docs/a.pdf"), "%PDF");
        testsupport::WriteFile(Home("docs/b.pdf"), "%PDF");
    }

    // Joins with '/', so Home("docs/b.pdf") gives "<home>/docs/b.pdf", the same form Native()
    // produces for a file the panel returned.
    std::string Home(const std::string& relative) const { return (fHome + QLatin1Char('/')).toStdString() + relative; }
    GPathName Docs() const { return GQStringSupport::ToGPathName(fHome + QStringLiteral("/docs"), true); }

    QString fHome;
};

// QDir::homePath() is read back here after SetUp, and rfind with a start position of 0 only
// matches at the very beginning, so the check is a starts-with test: the sandbox path must prefix
// the home folder.
TEST_F(PanelTest, HomeIsTheSandbox)
{
    // The panels start in the home folder; it must never be the real one.
    EXPECT_EQ(fHome.toStdString().rfind(fSandbox.Path(""), 0), 0u) << fHome.toStdString();
}

TEST_F(PanelTest, OpenGivesTheChosenFileWithOrWithoutType)
{
    // Descriptor "PDF" and extension "pdf" are what the filter text below is built from.
    const GFileType pdf(GString("PDF"), GString("pdf"), GBuffer("CARO"), GBuffer("PDF "), 7);
    // The static_cast gives the braced list one element type, so the loop runs once without a type
    // and once with the PDF type.
    for (const GFileType* type : {static_cast<const GFileType*>(nullptr), &pdf}) {
        SCOPED_TRACE(type == nullptr ? "no type" : "pdf");
        HostHookRecorder hooks;
        // Starts non-empty so that the test only passes if the panel writes the chosen path.
        GPathName chosen("unchanged");
        QStringList filters;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            // The filters are read before Choose, because accepting closes the panel.
            filters = qobject_cast<QFileDialog*>(modal)->nameFilters();
            Choose(QStringLiteral("b.pdf"))(modal);
        });
        EXPECT_TRUE(driver.Run([&] { return GQUIOpenSavePanel::ChooseOpen(chosen, GString("Open"), type, Docs()); }));
        EXPECT_EQ(Native(chosen), Home("docs/b.pdf"));
        if (type != nullptr) {
            // A type yields a single "descriptor (*.extension)" entry; without a type the filters
            // are not checked.
            EXPECT_EQ(filters, QStringList({Q("PDF (*.pdf)")}));
        }
        // The host hears of the panel with no window id of its own.
        EXPECT_EQ(hooks.Count(Hook::StartModal, nullptr), 1);
        EXPECT_EQ(hooks.Count(Hook::StopModal, nullptr), 1);
    }
}

// The panels are the platform's own unless the application asks for Qt's,
// as this test program does; a folder panel may ask by its options.
TEST_F(PanelTest, PanelsAreThePlatformsUnlessQtsOwnAreAsked)
{
    // The actions below only work on Qt's own QFileDialog widgets, so without this attribute every
    // other test here would be answering the wrong kind of panel.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)) << "tests answer Qt's own panels";
    const struct {
        const char* name;
        // A single signature lets the open, save and folder calls share one loop.
        std::function<bool(GPathName&)> call;
        bool ownAsked;
    } cases[] = {
        {"open", [&](GPathName& p) { return GQUIOpenSavePanel::ChooseOpen(p, GString("Open"), nullptr, Docs()); }, false},
        {"save", [](GPathName& p) { return GQUIOpenSavePanel::ChooseSave(p, GString("Save"), GString("x"), nullptr); }, false},
        {"folder", [&](GPathName& p) { return GQUIOpenSavePanel::ChooseCreateFolder(p, GString("New"), Docs()); }, false},
        {"folder asking for Qt's own", [&](GPathName& p) {
             return GQUIOpenSavePanel::ChooseOpenFolder(p, GString("Folder"), QFileDialog::DontUseNativeDialog, Docs());
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts opposite to the expected value, so the EXPECT fails if the action never ran.
        bool ownOption = !c.ownAsked;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* panel = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(panel, nullptr);
            ownOption = panel->testOption(QFileDialog::DontUseNativeDialog);
            // Each panel is cancelled, so every call is expected to return false.
            panel->reject();
        });
        GPathName path;
        EXPECT_FALSE(driver.Run([&] { return c.call(path); }));
        EXPECT_EQ(ownOption, c.ownAsked);
    }
}

TEST_F(PanelTest, CancelLeavesEachKindOfResultAsItsPanelPromises)
{
    const GPathName before("/some/where");
    // One path is shared by the first three panels, so each check also depends on what the panel
    // before it left.
    GPathName path = before;

    ModalDriver open;
    open.Then(ModalDriver::Reject());
    EXPECT_FALSE(open.Run([&] { return GQUIOpenSavePanel::ChooseOpen(path, GString("Open"), nullptr, Docs()); }));
    // An open panel that is cancelled leaves its path as it was.
    EXPECT_EQ(path, before) << "open";

    ModalDriver folder;
    folder.Then(ModalDriver::Reject());
    EXPECT_FALSE(folder.Run([&] {
        return GQUIOpenSavePanel::ChooseOpenFolder(path, GString("Folder"), QFileDialog::Options(), Docs());
    }));
    EXPECT_EQ(path, before) << "open folder";

    ModalDriver create;
    create.Then(ModalDriver::Reject());
    EXPECT_FALSE(create.Run([&] { return GQUIOpenSavePanel::ChooseCreateFolder(path, GString("New"), Docs()); }));
    // Unlike the two open panels, the create-folder panel empties its path on Cancel.
    EXPECT_TRUE(path.IsEmpty()) << "create folder";

    GTable<GPathName> files;
    files.AddItem(GPathName("/first"));
    ModalDriver several;
    several.Then(ModalDriver::Reject());
    EXPECT_FALSE(several.Run([&] { return GQUIOpenSavePanel::ChooseOpen(files, GString("Open"), nullptr, Docs()); }));
    ASSERT_EQ(files.GetCount(), 1) << "several files";
    // A cancelled multi-file open neither clears nor changes the entries the table already held.
    EXPECT_EQ(Native(files[0]), "/first");

    // Reset because the create-folder panel emptied the path; only then does the empty path below
    // show what the save panel's own Cancel does.
    path = before;
    ModalDriver save;
    save.Then(ModalDriver::Reject());
    EXPECT_FALSE(save.Run([&] { return GQUIOpenSavePanel::ChooseSave(path, GString("Save"), GString("x"), nullptr); }));
    EXPECT_TRUE(path.IsEmpty()) << "save";
}

TEST_F(PanelTest, SeveralFilesAreAppendedToWhatTheTableHeld)
{
    GTable<GPathName> files;
    files.AddItem(GPathName("/first"));
    ModalDriver driver;
    // Several names go in as a quoted, space-separated list in the one name field. They are
    // appended after "/first", in the order typed.
    driver.Then(Choose(Q("\"a.pdf\" \"b.pdf\"")));
    EXPECT_TRUE(driver.Run([&] { return GQUIOpenSavePanel::ChooseOpen(files, GString("Open"), nullptr, Docs()); }));
    ASSERT_EQ(files.GetCount(), 3);
    EXPECT_EQ(Native(files[0]), "/first");
    EXPECT_EQ(Native(files[1]), Home("docs/a.pdf"));
    EXPECT_EQ(Native(files[2]), Home("docs/b.pdf"));
}

TEST_F(PanelTest, FolderPanelGivesTheChosenFolder)
{
    GPathName folder;
    ModalDriver driver;
    // An absolute folder path typed into the name field; the panel starts with an empty GPathName
    // as its folder.
    driver.Then(Choose(fHome + QStringLiteral("/docs")));
    EXPECT_TRUE(driver.Run([&] { return GQUIOpenSavePanel::ChooseCreateFolder(folder, GString("Folder"), GPathName()); }));
    EXPECT_EQ(Native(folder), Home("docs"));
}

TEST_F(PanelTest, SaveProposesTheNameWithTheTypesExtension)
{
    const GFileType pdf(GString("PDF"), GString("pdf"), GBuffer("CARO"), GBuffer("PDF "), 7);
    struct Case {
        const char* name;
        const char* defaultName;
        const GFileType* type;
        bool inDocs;
        const char* proposedName;
        const char* proposedFolder;  // below home
    };
    // "own extension kept": report.txt is left alone even though the type is PDF. "no folder": the
    // overload without a folder starts in the home folder.
    const Case cases[] = {
        {"extension added", "report", &pdf, true, "report.pdf", "docs"},
        {"own extension kept", "report.txt", &pdf, true, "report.txt", "docs"},
        {"no type, nothing added", "report", nullptr, true, "report", "docs"},
        {"no folder: the home folder", "report", &pdf, false, "report.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString proposedName;
        QString proposedFolder;
        GPathName chosen("/stale");
        ModalDriver driver;
        // The proposed name and the folder are captured before a different name is typed in. This
        // shows that the proposal came from the default name and the type, not from the answer.
        driver.Then([&](QWidget* modal) {
            proposedName = NameField(modal)->text();
            proposedFolder = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
            Choose(QStringLiteral("saved.pdf"))(modal);
        });
        const bool result = driver.Run([&] {
            return c.inDocs ? GQUIOpenSavePanel::ChooseSave(chosen, GString("Save"), GString(c.defaultName), Docs(), c.type)
                            : GQUIOpenSavePanel::ChooseSave(chosen, GString("Save"), GString(c.defaultName), c.type);
        });
        EXPECT_TRUE(result);
        EXPECT_EQ(proposedName, Q(c.proposedName));
        // An empty proposedFolder means the home folder itself; "docs" gives "<home>/docs".
        const QString folder = std::string(c.proposedFolder).empty() ? fHome : fHome + QLatin1Char('/') + c.proposedFolder;
        EXPECT_EQ(proposedFolder, folder);
        // The typed name is resolved against the folder the panel was in, for example
        // "<home>/docs/saved.pdf".
        EXPECT_EQ(Native(chosen), Home(std::string(c.proposedFolder).empty() ? "saved.pdf" : std::string(c.proposedFolder) + "/saved.pdf"));
    }
}

TEST_F(PanelTest, SaveOverAnExistingFileAsksFirst)
{
    GPathName chosen("/stale");
    ModalDriver driver;
    // a.pdf already exists, so accepting makes Qt ask in a QMessageBox before the panel may close.
    driver.Then(Choose(QStringLiteral("a.pdf")));
    driver.Then([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "no question before replacing the file";
        box->button(QMessageBox::No)->click();
    });
    // Not replaced: the panel stays, and the user gives up.
    driver.Then(ModalDriver::Reject());
    // Three modals in turn: the panel, the question answered No, and then the same panel,
    // cancelled. That is why the call returns false.
    EXPECT_FALSE(driver.Run([&] { return GQUIOpenSavePanel::ChooseSave(chosen, GString("Save"), GString("x"), Docs(), nullptr); }));
    EXPECT_TRUE(chosen.IsEmpty());
}

// Names are compared byte for byte here: a decomposed name chosen in a panel
// comes back decomposed, so it names the file the user saw.
TEST_F(PanelTest, PanelsGiveTheChosenNamesBytes)
{
    // The decomposed form of the name, written to disk first so that the open panels find it and
    // the save panel has to ask before replacing it.
    const std::string decomposed = "cafe\xCC\x81.txt";
    testsupport::WriteFile(Home("docs/" + decomposed), "text");
    const QString typed = QString::fromStdString(decomposed);
    const std::string expected = Home("docs/" + decomposed);

    {
        SCOPED_TRACE("one file");
        GPathName chosen;
        ModalDriver driver;
        driver.Then(Choose(typed));
        EXPECT_TRUE(driver.Run([&] { return GQUIOpenSavePanel::ChooseOpen(chosen, GString("Open"), nullptr, Docs()); }));
        EXPECT_EQ(Native(chosen), expected);
    }
    {
        SCOPED_TRACE("several files");
        GTable<GPathName> files;
        ModalDriver driver;
        // The decomposed name is listed first, so only files[0] needs the byte-for-byte check.
        driver.Then(Choose(QLatin1Char('"') + typed + Q("\" \"a.pdf\"")));
        EXPECT_TRUE(driver.Run([&] { return GQUIOpenSavePanel::ChooseOpen(files, GString("Open"), nullptr, Docs()); }));
        ASSERT_EQ(files.GetCount(), 2);
        EXPECT_EQ(Native(files[0]), expected);
    }
    {
        SCOPED_TRACE("save, replacing");
        GPathName chosen;
        ModalDriver driver;
        driver.Then(Choose(typed));
        driver.Then([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << "no question before replacing the file";
            // Yes lets the save panel close with the existing file's path.
            box->button(QMessageBox::Yes)->click();
        });
        EXPECT_TRUE(driver.Run([&] { return GQUIOpenSavePanel::ChooseSave(chosen, GString("Save"), GString("x"), Docs(), nullptr); }));
        EXPECT_EQ(Native(chosen), expected);
        // Writing where the panel said replaces the file: no second one.
        testsupport::WriteFile(Native(chosen), "replaced");
        // A listing sorted by name that holds exactly three files proves the write went to the
        // existing file and did not create a second, composed twin.
        QStringList names = QDir(fHome + Q("/docs")).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(names, QStringList({Q("a.pdf"), Q("b.pdf"), typed}));
        EXPECT_EQ(testsupport::ReadFile(expected), "replaced");
    }
}

// No driver is set up here; the call is expected to throw on the absolute default name.
TEST_F(PanelTest, AbsoluteSaveNameThrowsAfterTellingTheHostTheModalStateEnded)
{
    HostHookRecorder hooks;
    GPathName chosen("/stale");
    EXPECT_THROW(GQUIOpenSavePanel::ChooseSave(chosen, GString("Save"), GString("/etc/passwd"), Docs(), nullptr),
        GException);
    // One StartModal and one StopModal, with the depth back at zero, means the host's modal state
    // stays balanced even though the call threw.
    EXPECT_EQ(hooks.Count(Hook::StartModal), 1);
    EXPECT_EQ(hooks.Count(Hook::StopModal), 1);
    EXPECT_EQ(hooks.ModalDepth(), 0);
}

// The dictionary order the filter entries follow, computed the same way.
QStringList DescriptorOrder(const QStringList& descriptors)
{
    // Each descriptor becomes a key with a dummy value, and the keys are then read back in GDict's
    // own iteration order. Duplicates collapse, so {"Text", "PDF"} yields two entries in whatever
    // order GDict keeps.
    GDict<GString, int> order;
    for (const QString& d : descriptors)
        order.Put(GQStringSupport::ToGString(d, true), 0);
    QStringList result;
    for (const auto& entry : order)
        result << GQStringSupport::ToQString(entry.Key());
    return result;
}

TEST_F(PanelTest, FiltersGroupTypesByDescriptor)
{
    // txt and csv share the descriptor "Text" and so must end up in one filter entry.
    const GFileType txt(GString("Text"), GString("txt"), GBuffer("????"), GBuffer("TEXT"), 1);
    const GFileType csv(GString("Text"), GString("csv"), GBuffer("????"), GBuffer("TEXT"), 2);
    const GFileType pdf(GString("PDF"), GString("pdf"), GBuffer("????"), GBuffer("PDF "), 3);
    const GFileType bare(GString("Anything"), GString(""), GBuffer("????"), GBuffer("????"), 4);

    // Starts as "stale" to show that an empty type table overwrites the output with an empty
    // QString instead of leaving it.
    QString filters("stale");
    GQUIOpenSavePanel::CreateFileFilters(GTable<const GFileType*>(), filters);
    EXPECT_EQ(filters, QString()) << "no types";

    GTable<const GFileType*> one;
    one.AddItem(&bare);
    GQUIOpenSavePanel::CreateFileFilters(one, filters);
    // A type without an extension still lets every file be picked.
    EXPECT_EQ(filters, Q("Anything (*)"));

    GTable<const GFileType*> types;
    types.AddItem(&txt);
    types.AddItem(&pdf);
    types.AddItem(&csv);
    // The types are added as txt, pdf, csv. The "Text" group keeps the order in which its members
    // were added, giving "*.txt *.csv". The groups are joined by ";;", the separator Qt's name
    // filters use.
    GQUIOpenSavePanel::CreateFileFilters(types, filters);
    QStringList expected;
    for (const QString& descriptor : DescriptorOrder({Q("Text"), Q("PDF")}))
        expected << (descriptor == Q("Text") ? Q("Text (*.txt *.csv)") : Q("PDF (*.pdf)"));
    EXPECT_EQ(filters, expected.join(Q(";;")));
}

} // namespace
