// The export dialog over a sandboxed Ostrelet world: what it lists and
// chooses, how the feature switches shape it, the page range it takes, the
// package choice it remembers per Ostrelet, Alt+OK withdrawing an Ostrelet,
// and the request that OK hands to the export. Nothing the workflow throws
// may leave a slot into Qt's event loop.
#include "ExportDialogFixture.h"

#include "GCUSPDFSettingsAdjWdt.h"

#include "ModalDriver.h"
#include "PathProbes.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QImage>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPixmap>
#include <QSet>
#include <QSpacerItem>
#include <QStringList>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using namespace exportdialog;

class ExportDialogTest : public exportdialog::ExportDialogFixture {
};

TEST_F(ExportDialogTest, ListsThePublishedOstreletsSortedByTheirShownNames)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Zeta", "Proof Zeta"), Ostrelet("Alpha"),
        Ostrelet("Hidden", "Not for the plug-in"), Ostrelet("Mid", "<b>Bold & Co</b>")}));
    {
        GPPActorRegistry registry;
        GPPSettings hidden;
        ASSERT_TRUE(registry.GetActor(Utf8("Hidden"), hidden));
        hidden.IsPlugin = false;
        ASSERT_TRUE(registry.Update(Utf8("Hidden"), hidden));
    }
    Dialog& dialog = MakeDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export to Ostrelet"));
    EXPECT_TRUE(dialog.isModal());
    // No close or minimise buttons.
    EXPECT_EQ(dialog.windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    const QMetaObject* meta = dialog.metaObject();
    EXPECT_STREQ(meta->className(), "GCSPUSaveAsQuillonPDFDialog");
    QStringList slotNames;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot)
            slotNames.append(QString::fromLatin1(meta->method(i).methodSignature()));
    EXPECT_EQ(slotNames.join(QLatin1Char(' ')).toStdString(),
        "OkOrRemoveClicked() OnPDFSettingsSelectionChanged(int) OnRadioGroupClicked(int) "
        "OnCollapsibleButtonClicked() OnIncludeFilePackageToggled(bool) OnExit()");

    // Shown by the PDF settings name, else the Ostrelet's own; the markup is
    // plain text; the registry name rides along.
    const std::vector<std::pair<std::string, std::string>> expected
        = {{"<b>Bold & Co</b>", "Mid"}, {"Alpha", "Alpha"}, {"Proof Zeta", "Zeta"}};
    EXPECT_EQ(Items(), expected);
    for (int i = 0; i < List()->count(); ++i)
        EXPECT_TRUE(List()->itemIcon(i).isNull());
    EXPECT_TRUE(fShown.fErrors.empty());
    EXPECT_TRUE(MessageLabel()->text().isEmpty());
    EXPECT_TRUE(OkButton()->isEnabled());

    // Nothing remembered: the first item is chosen and remembered, and the
    // tool holds its request.
    EXPECT_EQ(List()->currentIndex(), 0);
    EXPECT_EQ(LastUsed(), "Mid");
    EXPECT_EQ(Text(fTool->GetPrinterName()), "Mid");
}

TEST_F(ExportDialogTest, ItsTextsSitInTheirRowsAndColumns)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof")}));
    Dialog& dialog = MakeDialog();
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout()->itemAt(0)->layout());
    ASSERT_NE(grid, nullptr) << "the grid comes first";
    const auto labelled = [&](const char* text) -> QWidget* {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(text))
                return label;
        ADD_FAILURE() << "no label " << text;
        return nullptr;
    };
    struct Cell {
        const char* fWhat;
        QWidget* fWidget;
        int fRow, fColumn, fColumnSpan;
    };
    const Cell cells[] = {
        {"PDF Settings:", labelled("PDF Settings:"), 0, 0, 1},
        {"list", List(), 0, 1, 2},
        {"Pages:", labelled("Pages:"), 2, 0, 1},
        {"All", AllPages(), 2, 1, 1},
        {"Range:", PageRange(), 3, 1, 1},
        {"range text", RangeText(), 3, 2, 1},
        {"package", PackageBox(), 5, 0, 4},
        {"options", Options(), 6, 0, 4},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.fWhat);
        ASSERT_NE(cell.fWidget, nullptr);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        const int index = grid->indexOf(cell.fWidget);
        ASSERT_GE(index, 0);
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, cell.fRow);
        EXPECT_EQ(column, cell.fColumn);
        EXPECT_EQ(rowSpan, 1);
        EXPECT_EQ(columnSpan, cell.fColumnSpan);
    }
    for (int row : {1, 4}) {
        SCOPED_TRACE(row);
        QLayoutItem* item = grid->itemAtPosition(row, 0);
        ASSERT_NE(item, nullptr);
        QSpacerItem* gap = item->spacerItem();
        ASSERT_NE(gap, nullptr);
        EXPECT_EQ(gap->sizeHint(), QSize(0, 10));
        EXPECT_EQ(gap->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        EXPECT_EQ(gap->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    }

    EXPECT_EQ(AllPages()->text(), QStringLiteral("All"));
    EXPECT_EQ(PageRange()->text(), QStringLiteral("Range:"));
    EXPECT_EQ(PackageBox()->text(), QStringLiteral("Include File Package"));
    EXPECT_EQ(PackageBox()->toolTip(), QStringLiteral("Check this option to deliver an InDesign file Package."));
    EXPECT_NE(labelled("Options"), nullptr);
    EXPECT_NE(labelled("Hold down the \"Alt\" key to remove a Ostrelet from the list."), nullptr);
    EXPECT_EQ(OkButton()->text(), QStringLiteral("OK"));
}

TEST_F(ExportDialogTest, ChoosesTheOstreletUsedLastElseTheFirstAndExtractsItOnce)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Charlie"), Ostrelet("Alpha"), Ostrelet("Bravo")}));
    struct Case {
        const char* fLastUsed;
        const char* fChosen;
    };
    const Case cases[] = {
        {"Bravo", "Bravo"},
        {"Charlie", "Charlie"},
        {"Gone", "Alpha"},
        // The exact name only.
        {"bravo", "Alpha"},
        {"", "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLastUsed);
        fDialog.reset();
        for (const auto& entry : fs::directory_iterator(fTemp))
            fs::remove_all(entry.path());
        GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8(c.fLastUsed));

        MakeDialog();
        EXPECT_EQ(CurrentName(), c.fChosen);
        EXPECT_EQ(LastUsed(), c.fChosen);
        EXPECT_EQ(Text(fTool->GetPrinterName()), c.fChosen);
        // One request, one extraction, though sorting and choosing moved the
        // current item.
        EXPECT_EQ(ExtractionFolders(), 1);
    }

    // Refilling the list extracts once too.
    for (const auto& entry : fs::directory_iterator(fTemp))
        fs::remove_all(entry.path());
    fDialog->UpdatePDFSettingsList();
    EXPECT_EQ(ExtractionFolders(), 1);
    // The user's choice is one extraction, and the folder of the choice
    // before goes with its request: they never pile up.
    List()->setCurrentIndex(2);
    EXPECT_EQ(ExtractionFolders(), 1);
    EXPECT_EQ(Text(fTool->GetPrinterName()), "Charlie");
    EXPECT_EQ(LastUsed(), "Charlie");
}

TEST_F(ExportDialogTest, WithoutOstreletsOkIsDisabledAndCancelCloses)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({}));
    GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Old"));
    Dialog& dialog = MakeDialog();

    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(MessageLabel()->text(), QStringLiteral("No PDF Settings found"));
    EXPECT_FALSE(OkButton()->isEnabled());
    EXPECT_TRUE(Options()->isHidden());
    EXPECT_TRUE(PackageBox()->isHidden());
    EXPECT_FALSE(PackageBox()->isChecked());
    EXPECT_EQ(LastUsed(), "");
    EXPECT_FALSE(fTool->HasRequest());
    EXPECT_TRUE(fShown.fErrors.empty());

    qttest::ModalDriver driver;
    driver.Then(qttest::ModalDriver::ClickButton(QStringLiteral("Cancel")));
    EXPECT_EQ(driver.Run([&] { return dialog.exec(); }), int(QDialog::Rejected));
    EXPECT_TRUE(fAction->fSeen.empty());
}

TEST_F(ExportDialogTest, OstreletsWhoseSettingsVanishedAreNamedInOneErrorBox)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("One"), Ostrelet("Two"), Ostrelet("Three")}));
    GTable<GString> names;
    ASSERT_TRUE(DEZarizoTools::GetPluginOstrelets(names));
    ASSERT_EQ(names.GetCount(), 3);
    MakeDialog();
    ASSERT_TRUE(fShown.fErrors.empty());

    // The other two leave the registry while the list is being filled,
    // right after the first has been listed.
    bool withdrawn = false;
    QObject::connect(List()->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (withdrawn)
            return;
        withdrawn = true;
        GPPActorRegistry registry;
        EXPECT_TRUE(registry.UnRegister(names[1]));
        EXPECT_TRUE(registry.UnRegister(names[2]));
    });
    fDialog->UpdatePDFSettingsList();

    ASSERT_EQ(fShown.fErrors.size(), 1u);
    EXPECT_EQ(fShown.fErrors[0].first, cMissingTitle);
    EXPECT_EQ(fShown.fErrors[0].second,
        "PDF settings are missing for " + Text(names[1]) + ", " + Text(names[2])
            + ". Launch the Ostrelet manually and try again.");
    const std::vector<std::pair<std::string, std::string>> expected = {{Text(names[0]), Text(names[0])}};
    EXPECT_EQ(Items(), expected);
    EXPECT_TRUE(OkButton()->isEnabled());
}

TEST_F(ExportDialogTest, TheCommandDecidesAboutThePageRangeAndThePackageBox)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof")}));
    struct Case {
        const char* fLabel;
        Command fCommand;
        bool fPackageFeature;
        bool fRangeEnabled;
        bool fPackageShown;
    };
    const Case cases[] = {
        {"document", Command::cDocument, true, true, true},
        {"book", Command::cBook, true, false, true},
        {"no package", Command::cDocument, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        UseCommand(c.fCommand);
        fFeatures->SetFeatureAvailable(
            GCPTFeatureConfiguration::cFeatureIncludeFilePackage, c.fPackageFeature);
        MakeDialog();

        EXPECT_TRUE(AllPages()->isChecked());
        EXPECT_FALSE(PageRange()->isChecked());
        EXPECT_EQ(AllPages()->isEnabled(), c.fRangeEnabled);
        EXPECT_EQ(PageRange()->isEnabled(), c.fRangeEnabled);
        // Only the chosen "Range:" opens the text.
        EXPECT_FALSE(RangeText()->isEnabled());
        // Hidden, not disabled.
        EXPECT_EQ(PackageBox()->isHidden(), !c.fPackageShown);
        EXPECT_TRUE(PackageBox()->isEnabled());
        EXPECT_FALSE(Options()->isHidden());
        EXPECT_FALSE(Options()->IsExpanded());

        if (c.fRangeEnabled) {
            PageRange()->click();
            EXPECT_TRUE(PageRange()->isChecked());
            EXPECT_TRUE(RangeText()->isEnabled());
            AllPages()->click();
            EXPECT_FALSE(RangeText()->isEnabled());
        }
    }
}

TEST_F(ExportDialogTest, TheRangeTakesNumbersAndRangesWithoutBlanks)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof")}));
    MakeDialog();
    QLineEdit* range = RangeText();
    EXPECT_EQ(range->placeholderText(), QStringLiteral("e.g. 1-5,8,11-13"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1-5,8,11-13", "1-5,8,11-13"},
        {"1-5, 8", "1-5,8"},
        {" 12 - 14", "12-14"},
        {"1,,2", "1,2"},
        {"a1b", "1"},
        {"1-", "1-"},
        {"-3", "3"},
    };
    range->setEnabled(true);
    for (const auto& [typed, kept] : cases) {
        SCOPED_TRACE(typed);
        range->clear();
        QTest::keyClicks(range, QString::fromStdString(typed));
        EXPECT_EQ(range->text().toStdString(), kept);
    }
}

TEST_F(ExportDialogTest, OkClosesAndHandsTheRequestToTheExport)
{
    ASSERT_TRUE(
        testsupport::BuildOstreletWorld({Ostrelet("Proof", "Proof Desk", true, false), Ostrelet("Plain")}));
    struct Case {
        const char* fLabel;
        bool fRange;
        const char* fTyped;
        bool fSpreads;
        bool fPackage;
    };
    // An incomplete or empty range goes on as typed: the export judges it.
    const Case cases[] = {
        {"all pages", false, "", false, false},
        {"range", true, "2-4,7", true, true},
        {"incomplete range", true, "1-", false, true},
        {"empty range", true, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        fAction->fSeen.clear();
        fShown.fErrors.clear();
        // Remembered choices of an Ostrelet no longer published go when the
        // dialog ends.
        GCPTPluginPrefTool::SetIncludeFilePackageValue(Utf8("GUID-Gone"), true);
        GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Proof"));
        Dialog& dialog = MakeDialog();
        ASSERT_EQ(CurrentName(), "Proof");

        qttest::ModalDriver driver;
        driver.Then([&](QWidget*) {
            if (c.fRange) {
                PageRange()->click();
                QTest::keyClicks(RangeText(), QString::fromLatin1(c.fTyped));
            }
            auto* spreads
                = fDialog->findChild<QCheckBox*>(QLatin1String(GCUSPDFSettingsAdjWdt::cPrintSpreadsName));
            ASSERT_NE(spreads, nullptr);
            spreads->setChecked(c.fSpreads);
            PackageBox()->setChecked(c.fPackage);
            OkButton()->click();
        });
        // The dialog is closed before the export runs.
        bool visibleAtExport = true;
        fAction->fOnExport = [&] { visibleAtExport = dialog.isVisible(); };
        EXPECT_EQ(driver.Run([&] { return dialog.exec(); }), int(QDialog::Accepted));
        EXPECT_FALSE(visibleAtExport);
        fAction->fOnExport = nullptr;

        ASSERT_EQ(fAction->fSeen.size(), 1u);
        const SeenRequest& seen = fAction->fSeen[0];
        EXPECT_EQ(seen.fName, "Proof");
        EXPECT_EQ(seen.fUsePageRange, c.fRange);
        EXPECT_EQ(seen.fPageRange, c.fRange ? c.fTyped : "");
        // The settings panel wrote its controls into the request ("All
        // Printer's Marks" partly checked, for the one mark on, counts).
        EXPECT_EQ(seen.fPrintSpreads, c.fSpreads);
        EXPECT_TRUE(seen.fPrinterMarks);
        EXPECT_DOUBLE_EQ(seen.fBleedTop, 3.0);
        EXPECT_EQ(seen.fIncludePackage, c.fPackage);
        // The tool reported the export's answer.
        const std::vector<std::pair<std::string, std::string>> errors = {{cExportErrorTitle, cRecordedText}};
        EXPECT_EQ(fShown.fErrors, errors);
        EXPECT_EQ(Remembered("GUID-Gone"), "");
        EXPECT_EQ(Remembered(Guid("Proof")), c.fPackage ? "true" : "false");
    }
}

TEST_F(ExportDialogTest, ThePackageChoiceFollowsTheOstreletsUserSettingsRule)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld(
        {Ostrelet("Own", "A Own", true, true), Ostrelet("Kept", "B Kept", true, true),
            Ostrelet("Fixed", "C Fixed", false, true), Ostrelet("FixedOff", "D FixedOff", false, false)}));
    // A choice the user made for "Kept" in an earlier run.
    GCPTPluginPrefTool::SetIncludeFilePackageValue(Utf8(Guid("Kept")), false);
    MakeDialog();

    struct Case {
        const char* fName;
        bool fShown;
        bool fChecked;
        const char* fRemembered;
    };
    const Case cases[] = {
        // The Ostrelet's own choice, remembered at once.
        {"Own", true, true, "true"},
        {"Kept", true, false, "false"},
        // No user settings: no options, the box hidden but carrying the
        // Ostrelet's own choice; nothing remembered.
        {"Fixed", false, true, ""},
        {"FixedOff", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        List()->setCurrentIndex(List()->findData(QString::fromLatin1(c.fName)));
        ASSERT_EQ(CurrentName(), c.fName);
        EXPECT_EQ(!PackageBox()->isHidden(), c.fShown);
        EXPECT_EQ(!Options()->isHidden(), c.fShown);
        EXPECT_EQ(PackageBox()->isChecked(), c.fChecked);
        EXPECT_EQ(Remembered(Guid(c.fName)), c.fRemembered);
    }

    // The user's choice is remembered at once and outlives Cancel.
    List()->setCurrentIndex(List()->findData(QStringLiteral("Own")));
    PackageBox()->click();
    EXPECT_FALSE(PackageBox()->isChecked());
    EXPECT_EQ(Remembered(Guid("Own")), "false");
    qttest::ModalDriver driver;
    driver.Then(qttest::ModalDriver::Reject());
    EXPECT_EQ(driver.Run([&] { return fDialog->exec(); }), int(QDialog::Rejected));
    EXPECT_EQ(Remembered(Guid("Own")), "false");
    EXPECT_EQ(Remembered(Guid("Kept")), "false");
    fDialog.reset();

    // The next run finds it.
    MakeDialog();
    List()->setCurrentIndex(List()->findData(QStringLiteral("Own")));
    EXPECT_FALSE(PackageBox()->isChecked());
    // Spreads on in the options of "Own": they belong to "Own" only.
    auto* spreads = fDialog->findChild<QCheckBox*>(QLatin1String(GCUSPDFSettingsAdjWdt::cPrintSpreadsName));
    ASSERT_NE(spreads, nullptr);
    spreads->setChecked(true);

    // A hidden box still goes into the request, and options the Ostrelet
    // does not offer leave its settings as they are.
    List()->setCurrentIndex(List()->findData(QStringLiteral("Fixed")));
    qttest::ModalDriver ok;
    ok.Then([&](QWidget*) { OkButton()->click(); });
    EXPECT_EQ(ok.Run([&] { return fDialog->exec(); }), int(QDialog::Accepted));
    ASSERT_EQ(fAction->fSeen.size(), 1u);
    EXPECT_EQ(fAction->fSeen[0].fName, "Fixed");
    EXPECT_TRUE(fAction->fSeen[0].fIncludePackage);
    EXPECT_FALSE(fAction->fSeen[0].fPrintSpreads);
}

TEST_F(ExportDialogTest, AltTurnsOkIntoRemoveUntilAnyKeyIsReleased)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Alpha"), Ostrelet("Bravo")}));
    Dialog& dialog = MakeDialog();
    ASSERT_EQ(CurrentName(), "Alpha");

    qttest::ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        EXPECT_EQ(modal, fDialog.get());
        QTest::keyPress(modal, Qt::Key_Alt);
        EXPECT_EQ(OkButton()->text(), QStringLiteral("Remove"));
        OkButton()->click();
        // Withdrawn from the plug-in, its entry kept; the next one chosen
        // and its request made.
        EXPECT_FALSE(IsPublished("Alpha"));
        EXPECT_TRUE(IsPublished("Bravo"));
        const std::vector<std::pair<std::string, std::string>> left = {{"Bravo", "Bravo"}};
        EXPECT_EQ(Items(), left);
        EXPECT_EQ(Text(fTool->GetPrinterName()), "Bravo");
        EXPECT_EQ(LastUsed(), "Bravo");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(OkButton()->text(), QStringLiteral("Remove"));

        // Another key released while Alt is still down.
        QTest::keyPress(modal, Qt::Key_Shift, Qt::AltModifier);
        QTest::keyRelease(modal, Qt::Key_Shift, Qt::AltModifier);
        EXPECT_EQ(OkButton()->text(), QStringLiteral("OK"));
        // OK exports again.
        OkButton()->click();
    });
    EXPECT_EQ(driver.Run([&] { return dialog.exec(); }), int(QDialog::Accepted));
    ASSERT_EQ(fAction->fSeen.size(), 1u);
    EXPECT_EQ(fAction->fSeen[0].fName, "Bravo");
}

// OK held down by the keyboard (Space on the focused button) keeps what it
// showed when it went down, as it does under the mouse (see the tests with
// real input): Alt pressed or let go meanwhile counts once it is up.
TEST_F(ExportDialogTest, OkHeldByTheKeyboardDoesWhatItShowed)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Alpha"), Ostrelet("Bravo")}));
    Dialog& dialog = MakeDialog();
    qttest::ModalDriver driver;
    driver.Then([&](QWidget*) {
        QPushButton* ok = OkButton();
        ok->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), ok);

        // Down as "Remove", Alt let go, up: removed, and then it reads "OK".
        QTest::keyPress(ok, Qt::Key_Alt);
        QTest::keyPress(ok, Qt::Key_Space, Qt::AltModifier);
        ASSERT_TRUE(ok->isDown());
        QTest::keyRelease(ok, Qt::Key_Alt);
        EXPECT_EQ(ok->text(), QStringLiteral("Remove"));
        QTest::keyRelease(ok, Qt::Key_Space);
        EXPECT_FALSE(IsPublished("Alpha"));
        EXPECT_TRUE(dialog.isVisible());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));

        // Down as "OK", Alt pressed meanwhile: it exports.
        ok->setFocus(Qt::TabFocusReason);
        QTest::keyPress(ok, Qt::Key_Space);
        QTest::keyPress(ok, Qt::Key_Alt);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        QTest::keyRelease(ok, Qt::Key_Space, Qt::AltModifier);
    });
    EXPECT_EQ(driver.Run([&] { return dialog.exec(); }), int(QDialog::Accepted));
    ASSERT_EQ(fAction->fSeen.size(), 1u);
    EXPECT_EQ(fAction->fSeen[0].fName, "Bravo");
}

// Real key events on the shown dialog go to the control with the focus. A
// modifier pressed alone (the control leaves it to the dialog) must not take
// the focus from that control: typing, selecting and tabbing back go on
// there, and Alt still turns OK into "Remove" until it is released.
TEST_F(ExportDialogTest, ModifierKeysLeaveTheFocusInTheControl)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Alpha"), Ostrelet("Bravo")}));
    Dialog& dialog = MakeDialog();

    qttest::ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        ASSERT_EQ(modal, fDialog.get());
        // No receiver: QTest hands each key to the application's focus
        // widget, as the window system does.
        QWidget* const focused = nullptr;
        QLineEdit* range = RangeText();
        QTest::mouseClick(PageRange(), Qt::LeftButton);
        QTest::mouseClick(range, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), range);

        // "2", then "5" typed with Shift held (as layouts that need Shift for
        // digits send it): Shift press, "5", Shift release.
        QTest::keyClick(focused, Qt::Key_2);
        QTest::keyClick(focused, Qt::Key_5, Qt::ShiftModifier);
        EXPECT_EQ(range->text().toStdString(), "25");
        EXPECT_EQ(QApplication::focusWidget(), range);

        QTest::keyClick(focused, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(range->selectedText().toStdString(), "5");
        EXPECT_EQ(QApplication::focusWidget(), range);

        // Alt, held and released in each control that can have the focus.
        for (QWidget* control : std::vector<QWidget*> {range, List(), PageRange(), PackageBox()}) {
            SCOPED_TRACE(control->objectName().toStdString());
            control->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), control);
            QTest::keyPress(focused, Qt::Key_Alt);
            EXPECT_EQ(OkButton()->text(), QStringLiteral("Remove"));
            EXPECT_EQ(QApplication::focusWidget(), control);
            QTest::keyRelease(focused, Qt::Key_Alt);
            EXPECT_EQ(OkButton()->text(), QStringLiteral("OK"));
            EXPECT_EQ(QApplication::focusWidget(), control);
        }

        // Shift+Tab from the range goes back to its radio, not on to the
        // buttons.
        range->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), PageRange());
        EXPECT_EQ(range->text().toStdString(), "25");

        QTest::keyClick(focused, Qt::Key_Escape);
    });
    EXPECT_EQ(driver.Run([&] { return dialog.exec(); }), int(QDialog::Rejected));
    EXPECT_TRUE(fAction->fSeen.empty());
    EXPECT_TRUE(IsPublished("Alpha"));
}

TEST_F(ExportDialogTest, RemovingTheLastOstreletDisablesOk)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Alpha")}));
    MakeDialog();
    QTest::keyPress(fDialog.get(), Qt::Key_Alt);
    OkButton()->click();
    EXPECT_FALSE(IsPublished("Alpha"));
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(OkButton()->isEnabled());
    EXPECT_EQ(MessageLabel()->text(), QStringLiteral("No PDF Settings found"));
    EXPECT_TRUE(Options()->isHidden());
    EXPECT_TRUE(PackageBox()->isHidden());
    EXPECT_EQ(LastUsed(), "");
    QTest::keyRelease(fDialog.get(), Qt::Key_Alt);
    EXPECT_EQ(OkButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(fShown.fErrors.empty());
    EXPECT_TRUE(fAction->fSeen.empty());
}

TEST_F(ExportDialogTest, ARemovalTheRegistryRefusesIsReported)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Alpha"), Ostrelet("Bravo")}));
    MakeDialog();
    {
        GPPActorRegistry registry;
        ASSERT_TRUE(registry.UnRegister(Utf8("Alpha")));
    }
    QTest::keyPress(fDialog.get(), Qt::Key_Alt);
    OkButton()->click();
    const std::vector<std::pair<std::string, std::string>> errors = {{cRemoveTitle, cRemoveText}};
    EXPECT_EQ(fShown.fErrors, errors);
    // The list stays as it was, and so does the button.
    EXPECT_EQ(List()->count(), 2);
    EXPECT_EQ(OkButton()->text(), QStringLiteral("Remove"));
    QTest::keyRelease(fDialog.get(), Qt::Key_Alt);
}

// Leaves the working folder where it found it.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder)
    {
        char buffer[4096];
        fPrevious = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        fChanged = chdir(folder.c_str()) == 0;
    }
    ~WorkingFolder()
    {
        if (chdir(fPrevious.c_str()) != 0)
            ADD_FAILURE() << "the working folder could not be restored";
    }
    bool Changed() const { return fChanged; }

private:
    std::string fPrevious;
    bool fChanged = false;
};

TEST_F(ExportDialogTest, AnOstreletWithoutAnAbsoluteArchivePathDisturbsNoSlot)
{
    // "Relative"'s entry names its archive by a path that is not absolute
    // (another program wrote it). Its identifier cannot be told: asking
    // throws. The archive itself is found from the working folder.
    ASSERT_TRUE(testsupport::BuildOstreletWorld(
        {Ostrelet("Relative", "A Relative", true, true), Ostrelet("Proof", "B Proof")}));
    {
        GPPActorRegistry registry;
        GPPSettings settings;
        ASSERT_TRUE(registry.GetActor(Utf8("Relative"), settings));
        settings.ContextFilePath = GPathName(Utf8(Guid("Relative") + "/Context.zip"));
        ASSERT_TRUE(registry.Update(Utf8("Relative"), settings));
        GString guid;
        ASSERT_NE(testsupport::ThrownID([&] { DEZarizoTools::GetGUID(Utf8("Relative"), guid); }), 0);
    }
    WorkingFolder folder(Native(GPPSettings::GetSettingsFolder()));
    ASSERT_TRUE(folder.Changed());
    StartTrace();

    Dialog& dialog = MakeDialog();
    ASSERT_EQ(CurrentName(), "Relative");
    // Chosen all the same: the Ostrelet's own package choice, nothing
    // remembered.
    EXPECT_EQ(Text(fTool->GetPrinterName()), "Relative");
    EXPECT_FALSE(Options()->isHidden());
    EXPECT_FALSE(PackageBox()->isHidden());
    EXPECT_TRUE(PackageBox()->isChecked());
    EXPECT_NE(TraceText().find("the remembered package choice"), std::string::npos) << TraceText();

    qttest::ModalDriver driver;
    driver.Then([&](QWidget*) {
        // The user's toggle cannot be remembered, but the box follows it.
        PackageBox()->click();
        EXPECT_FALSE(PackageBox()->isChecked());
        EXPECT_NE(TraceText().find("remembering the package choice"), std::string::npos);
        // The other Ostrelet works as ever.
        List()->setCurrentIndex(1);
        EXPECT_EQ(Remembered(Guid("Proof")), "false");
        List()->setCurrentIndex(0);
        PackageBox()->click();
        EXPECT_FALSE(PackageBox()->isChecked());
        // OK: forgetting the choices of withdrawn Ostrelets fails on the
        // way out, and the export still runs.
        OkButton()->click();
    });
    EXPECT_EQ(driver.Run([&] { return dialog.exec(); }), int(QDialog::Accepted));
    EXPECT_NE(TraceText().find("forgetting choices of withdrawn Ostrelets"), std::string::npos);
    ASSERT_EQ(fAction->fSeen.size(), 1u);
    EXPECT_EQ(fAction->fSeen[0].fName, "Relative");
    EXPECT_FALSE(fAction->fSeen[0].fIncludePackage);
}

TEST_F(ExportDialogTest, AnExportThatThrowsLeavesExecAfterTheLoop)
{
    ASSERT_TRUE(testsupport::BuildOstreletWorld({Ostrelet("Proof")}));
    fAction->fThrow = true;
    Dialog& dialog = MakeDialog();
    qttest::ModalDriver driver;
    driver.Then(qttest::ModalDriver::ClickButton(QStringLiteral("OK")));
    EXPECT_EQ(testsupport::ThrownID([&] { driver.Run([&] { return dialog.exec(); }); }), cExportFailureID);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

    // The next run is a normal one.
    fAction->fThrow = false;
    qttest::ModalDriver again;
    again.Then(qttest::ModalDriver::Reject());
    EXPECT_EQ(again.Run([&] { return dialog.exec(); }), int(QDialog::Rejected));
}

TEST_F(ExportDialogTest, APictureWithTheOptionsOpen)
{
    ASSERT_TRUE(
        testsupport::BuildOstreletWorld({Ostrelet("Proof", "Proof Desk", true, true), Ostrelet("Web")}));
    Dialog& dialog = MakeDialog();
    Options()->DisclosableButtonClicked();
    ASSERT_TRUE(Options()->IsExpanded());
    dialog.show();
    QCoreApplication::processEvents();
    const QImage image = dialog.grab().toImage();

    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/ExportDialog.png");
    ASSERT_TRUE(image.save(path, "PNG"));
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 200);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "a blank picture";

    // The dialog takes its size as the options open and close.
    const int open = image.height();
    Options()->DisclosableButtonClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LT(dialog.height(), open);
    Options()->DisclosableButtonClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(dialog.height(), open);
    dialog.hide();
}

} // namespace
