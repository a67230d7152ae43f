// The PDF settings panel of the export dialog, never shown on screen (as
// when the dialog loads it): what the controls show after LoadSettings and
// what GetSettings writes back, the rules of "All Printer's Marks", the
// rows the Show operations hide, DataChanged, and a picture of the panel.
#include "GCUSPDFSettingsAdjWdt.h"

#include "GGPCPluginCSSettings.h"
#include "GPrefMemoryModule.h"
#include "GQUIUnitSpinBox.h"
#include "TextProbes.h"
#include "ToolkitTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Text;
using testsupport::Utf8;

using Settings = GGPCPluginCSSettings;
using Panel = GCUSPDFSettingsAdjWdt;

// The settings as stored texts, key by key.
using Stored = std::map<std::string, std::string>;

// Writes every pair into the plug-in settings group as UTF-8; an empty map writes nothing, so a
// Settings view over the module falls back on its own defaults, as the "nothing stored" case below
// shows.
void Store(GPrefMemoryModule& module, const Stored& values)
{
    for (const auto& [key, text] : values)
        module.Set(GBuffer(Settings::cPluginSettingsGroup), GBuffer(key.c_str()), Utf8(text));
}

// Reads the text stored under key in the plug-in settings group, the form in which GetSettings
// leaves each value.
std::string Read(GPrefMemoryModule& module, const char* key)
{
    return Text(module.Get(GBuffer(Settings::cPluginSettingsGroup), GBuffer(key)));
}

// Each test gets a fresh panel that is built after the toolkit is set up and is never shown, like
// the panel the dialog fills before it appears.
class PDFSettingsWidgetTest : public qttest::ToolkitTest {
protected:
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        // Built without a parent, so the fixture alone owns it through the unique_ptr.
        fPanel.reset(new Panel(nullptr));
    }
    void TearDown() override
    {
        // Destroyed before the base class tears the toolkit down, so the widget never outlives the
        // toolkit it was created in.
        fPanel.reset();
        qttest::ToolkitTest::TearDown();
    }

    // Finds the check box by object name, anywhere below the panel; a missing one fails the test
    // with its name.
    QCheckBox* Box(const char* name) const
    {
        QCheckBox* box = fPanel->findChild<QCheckBox*>(QString::fromLatin1(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
    // Same lookup for the unit spin boxes, the bleed amount and the mark offset.
    GQUIUnitSpinBox* Number(const char* name) const
    {
        GQUIUnitSpinBox* box = fPanel->findChild<GQUIUnitSpinBox*>(QString::fromLatin1(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
    QComboBox* Weight() const
    {
        // Unlike Box and Number, this lookup does not report a missing combo box itself.
        return fPanel->findChild<QComboBox*>(QString::fromLatin1(Panel::cWeightName));
    }
    QCheckBox* AllMarks() const { return Box(Panel::cAllPrinterMarksName); }

    // Each call uses a new module holding only the given keys, so every key not given is read at
    // the Settings default and nothing is kept from an earlier Load.
    void Load(const Stored& values)
    {
        GPrefMemoryModule module;
        Store(module, values);
        fPanel->LoadSettings(Settings(module));
    }

    // The marks in the order crop, bleed, registration, color bars, page
    // information.
    std::vector<QCheckBox*> Marks() const
    {
        // Marks()[0] is crop; the tests below rely on this order when they click the marks one by
        // one.
        return {Box(Panel::cCropName), Box(Panel::cBleedMarkName), Box(Panel::cRegistrationName),
            Box(Panel::cColorBarsName), Box(Panel::cPageInformationName)};
    }

    std::unique_ptr<Panel> fPanel;
};

TEST_F(PDFSettingsWidgetTest, TheControlsShowTheSettingsAndWriteThemBack)
{
    struct Case {
        const char* name;
        Stored given;
        // What the controls show.
        bool bleed;
        bool bleedAmountEnabled;
        double bleedAmount;
        bool useDocEnabled;
        bool useDoc;
        Qt::CheckState allMarks;
        int weightIndex;
        // What GetSettings writes (the other keys: see below).
        Stored written;
    } cases[] = {
        {"bleed amount, four different sides",
            {{"BleedChoice", "BleedValueSet"}, {"BleedTopValue", "3.000000"},
                {"BleedBottomValue", "4.000000"}, {"BleedInsideValue", "5.000000"},
                {"BleedOutsideValue", "6.000000"}},
            true, true, 3.0, true, false, Qt::Unchecked, 1,
            {{"BleedChoice", "BleedValueSet"}, {"BleedTopValue", "3.000000"},
                {"BleedBottomValue", "3.000000"}, {"BleedInsideValue", "3.000000"},
                {"BleedOutsideValue", "3.000000"}, {"PrinterMarks", "false"}}},
        {"document bleed",
            {{"BleedChoice", "BleedUseDocSettingsSet"}, {"BleedTopValue", "7.5"}, {"BleedBottomValue", "1"}},
            true, false, 7.5, true, true, Qt::Unchecked, 1,
            {{"BleedChoice", "BleedUseDocSettingsSet"}, {"BleedTopValue", "7.500000"},
                {"BleedBottomValue", "7.500000"}}},
        {"no bleed", {{"BleedChoice", "BleedNotSet"}, {"BleedTopValue", "2"}}, false, false, 2.0, false,
            false, Qt::Unchecked, 1, {{"BleedChoice", "BleedNotSet"}, {"BleedOutsideValue", "2.000000"}}},
        {"all marks, slug, spreads, thin lines",
            {{"PrinterMarks", "true"}, {"Trim", "true"}, {"Bleed", "true"}, {"PrinterRegistration", "true"},
                {"ColorBars", "true"}, {"PageInfo", "true"}, {"BleedSlugArea", "true"},
                {"PrintSpreads", "true"}, {"MarkWeight", "MarkWeight0125"}, {"MarkOffset", "2.5"}},
            false, false, 0.0, false, false, Qt::Checked, 0,
            {{"PrinterMarks", "true"}, {"Trim", "true"}, {"Bleed", "true"}, {"PrinterRegistration", "true"},
                {"ColorBars", "true"}, {"PageInfo", "true"}, {"BleedSlugArea", "true"},
                {"PrintSpreads", "true"}, {"MarkWeight", "MarkWeight0125"}, {"MarkOffset", "2.500000"}}},
        {"all marks on, but only crop and bleed",
            {{"PrinterMarks", "true"}, {"Trim", "true"}, {"Bleed", "true"}, {"MarkWeight", "MarkWeight050"}},
            false, false, 0.0, false, false, Qt::PartiallyChecked, 2,
            {{"PrinterMarks", "true"}, {"Trim", "true"}, {"Bleed", "true"}, {"PrinterRegistration", "false"},
                {"ColorBars", "false"}, {"PageInfo", "false"}, {"MarkWeight", "MarkWeight050"}}},
        {"the single marks win over the all-marks value",
            {{"PrinterMarks", "false"}, {"Trim", "true"}, {"Bleed", "true"}, {"PrinterRegistration", "true"},
                {"ColorBars", "true"}, {"PageInfo", "true"}},
            false, false, 0.0, false, false, Qt::Checked, 1, {{"PrinterMarks", "true"}}},
        {"nothing stored", {}, false, false, 0.0, false, false, Qt::Unchecked, 1,
            {{"BleedChoice", "BleedNotSet"}, {"PrinterMarks", "false"}, {"Trim", "false"},
                {"BleedSlugArea", "false"}, {"PrintSpreads", "false"}, {"MarkWeight", "MarkWeight025"},
                {"MarkOffset", "0.000000"}, {"BleedTopValue", "0.000000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel per case, so check states and enabled states from the previous case cannot
        // leak into this one.
        fPanel.reset(new Panel(nullptr));
        Load(c.given);
        // The first case stores four different sides (3, 4, 5, 6) but the panel has one amount, so
        // it shows the top value 3.0 and writes 3.000000 to all four sides.
        EXPECT_EQ(Box(Panel::cBleedName)->isChecked(), c.bleed);
        EXPECT_EQ(Number(Panel::cBleedAmountName)->isEnabled(), c.bleedAmountEnabled);
        // Even with no bleed chosen, the stored top value (2 in "no bleed") is shown in the
        // disabled field and written back to every side.
        EXPECT_DOUBLE_EQ(Number(Panel::cBleedAmountName)->value(), c.bleedAmount);
        EXPECT_EQ(Box(Panel::cUseDocBleedName)->isEnabled(), c.useDocEnabled);
        EXPECT_EQ(Box(Panel::cUseDocBleedName)->isChecked(), c.useDoc);
        // "the single marks win" stores PrinterMarks false with all five marks on, yet the box
        // shows Checked and writes true; with only crop and bleed on it shows PartiallyChecked and
        // writes false for the other three marks.
        EXPECT_EQ(AllMarks()->checkState(), c.allMarks);
        // Weight index: MarkWeight0125 gives 0, MarkWeight050 gives 2, and MarkWeight025 or
        // nothing stored gives 1.
        EXPECT_EQ(Weight()->currentIndex(), c.weightIndex);

        GPrefMemoryModule out;
        Settings view(out);
        fPanel->GetSettings(view);
        // Only the keys a case lists are compared as text; numbers come back in six-decimal form,
        // so "7.5" is written as "7.500000".
        for (const auto& [key, text] : c.written)
            EXPECT_EQ(Read(out, key.c_str()), text) << key;
        // What was loaded comes back.
        GPrefMemoryModule in;
        Store(in, c.given);
        const Settings loaded(in);
        const Settings saved(out);
        EXPECT_EQ(saved.IsSlugAreaIncluded(), loaded.IsSlugAreaIncluded());
        EXPECT_EQ(saved.IsPrintSpreadsAllowed(), loaded.IsPrintSpreadsAllowed());
        EXPECT_EQ(saved.IsMarkTrimAllowed(), loaded.IsMarkTrimAllowed());
        EXPECT_EQ(saved.IsMarkBleedAllowed(), loaded.IsMarkBleedAllowed());
        EXPECT_EQ(saved.IsMarkPrnRegistrationAllowed(), loaded.IsMarkPrnRegistrationAllowed());
        EXPECT_EQ(saved.IsMarkColorBarsAllowed(), loaded.IsMarkColorBarsAllowed());
        EXPECT_EQ(saved.IsMarkPageInfoAllowed(), loaded.IsMarkPageInfoAllowed());
        EXPECT_EQ(saved.GetMarkWeight(), loaded.GetMarkWeight());
        EXPECT_DOUBLE_EQ(saved.GetMarkOffset(), loaded.GetMarkOffset());
        EXPECT_EQ(saved.GetBleedChoice(), loaded.GetBleedChoice());
    }
}

TEST_F(PDFSettingsWidgetTest, EachControlHasItsTextAndTooltip)
{
    // The six mark boxes share one tooltip; the weight and offset rows each share theirs between
    // the label and the field.
    const QString marks = QStringLiteral("Select marks to be included in the final PDF.");
    const QString weight = QStringLiteral("Enter the line weight amount for crop and bleed mark lines.");
    const QString offset = QStringLiteral("Marks are offset from the page by this value.");
    struct Control {
        const char* fName;
        QString fText; // of a box or a label
        QString fTip;
    };
    const Control controls[] = {
        {Panel::cAllPrinterMarksName, QStringLiteral("All Printer's Marks"), marks},
        {Panel::cCropName, QStringLiteral("Crop"), marks},
        {Panel::cBleedMarkName, QStringLiteral("Bleed"), marks},
        {Panel::cRegistrationName, QStringLiteral("Registration"), marks},
        {Panel::cColorBarsName, QStringLiteral("Color Bars"), marks},
        {Panel::cPageInformationName, QStringLiteral("Page Information"), marks},
        {Panel::cWeightLabelName, QStringLiteral("Weight:"), weight},
        {Panel::cWeightName, QString(), weight},
        {Panel::cOffsetLabelName, QStringLiteral("Offset:"), offset},
        {Panel::cMarkOffsetName, QString(), offset},
        {Panel::cBleedName, QStringLiteral("Bleed:"), QStringLiteral("Check this option and enter the bleed amount.")},
        {Panel::cBleedAmountName, QString(), QString()},
        {Panel::cUseDocBleedName, QStringLiteral("Use Document Bleed Settings"),
            QStringLiteral("Check this option to use the bleed amounts defined within the original document")},
        {Panel::cIncludeSlugAreaName, QStringLiteral("Include Slug Area (For Bleed)"),
            QStringLiteral("Check this option to include a slug area in the bleed.")},
        {Panel::cPrintSpreadsName, QStringLiteral("Print Spreads"),
            QStringLiteral("Check this to print spreads from an InDesign document.")},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.fName);
        QWidget* widget = fPanel->findChild<QWidget*>(QString::fromLatin1(control.fName));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->toolTip(), control.fTip);
        // Only check boxes and labels have their text compared; the entries with an empty text are
        // the spin boxes and the combo, which match neither cast.
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            EXPECT_EQ(box->text(), control.fText);
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), control.fText);
        }
    }
    EXPECT_EQ(Number(Panel::cBleedAmountName)->maximumWidth(), 80);
    EXPECT_EQ(Number(Panel::cMarkOffsetName)->maximumWidth(), 80);
    QComboBox* weights = Weight();
    // Three weights, thinnest first, each carrying its own index as item data, which is also the
    // index LoadSettings selects for a stored weight.
    ASSERT_EQ(weights->count(), 3);
    const char* const texts[] = {"0.125 pt", "0.25 pt", "0.50 pt"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(weights->itemText(i), QString::fromLatin1(texts[i]));
        EXPECT_EQ(weights->itemData(i), QVariant(i));
    }
}

TEST_F(PDFSettingsWidgetTest, TheBleedBoxesEnableEachOther)
{
    QCheckBox* bleed = Box(Panel::cBleedName);
    QCheckBox* useDoc = Box(Panel::cUseDocBleedName);
    GQUIUnitSpinBox* amount = Number(Panel::cBleedAmountName);
    // With nothing loaded, bleed is off, so both the document-bleed box and the amount start
    // disabled.
    EXPECT_FALSE(useDoc->isEnabled());
    EXPECT_FALSE(amount->isEnabled());
    bleed->click();
    EXPECT_TRUE(useDoc->isEnabled());
    EXPECT_TRUE(amount->isEnabled());
    // Choosing the document's bleed disables the amount, since the document's own values replace
    // it.
    useDoc->click();
    EXPECT_FALSE(amount->isEnabled());
    // Turning bleed off disables both, but the document-bleed box keeps its check.
    bleed->click();
    EXPECT_FALSE(useDoc->isEnabled());
    EXPECT_FALSE(amount->isEnabled());
    bleed->click();
    EXPECT_TRUE(useDoc->isEnabled());
    // The kept check is why the amount stays disabled after bleed is turned on again.
    EXPECT_FALSE(amount->isEnabled()) << "the document's bleed is still chosen";
}

TEST_F(PDFSettingsWidgetTest, AllPrintersMarksFollowsTheSingleMarks)
{
    QCheckBox* all = AllMarks();
    const std::vector<QCheckBox*> marks = Marks();

    // Checking it checks every mark.
    all->click();
    for (QCheckBox* mark : marks)
        EXPECT_TRUE(mark->isChecked()) << mark->objectName().toStdString();
    EXPECT_EQ(all->checkState(), Qt::Checked);

    // One mark off: partially checked, and still written as on.
    marks[0]->click();
    // With 4 of 5 marks on, the box is tristate and partially checked.
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(all->isTristate());
    GPrefMemoryModule out;
    Settings written(out);
    fPanel->GetSettings(written);
    // A partially checked box is written as PrinterMarks true; the single mark that is off is
    // still written as off.
    EXPECT_TRUE(written.IsPrinterMarksAllowed());
    EXPECT_FALSE(written.IsMarkTrimAllowed());

    // The other marks off one by one: unchecked with the last one.
    for (size_t i = 1; i < marks.size(); ++i) {
        marks[i]->click();
        EXPECT_EQ(all->checkState(), i + 1 < marks.size() ? Qt::PartiallyChecked : Qt::Unchecked) << i;
    }
    // Tristate is only switched on while some but not all marks are on; fully off or fully on, it
    // is a plain two-state box again.
    EXPECT_FALSE(all->isTristate());
    fPanel->GetSettings(written);
    EXPECT_FALSE(written.IsPrinterMarksAllowed());

    // And on again: partially checked from the first, checked with the last.
    for (size_t i = 0; i < marks.size(); ++i) {
        marks[i]->click();
        EXPECT_EQ(all->checkState(), i + 1 < marks.size() ? Qt::PartiallyChecked : Qt::Checked) << i;
    }
    EXPECT_FALSE(all->isTristate());

    // From partially checked a click checks it, and with it every mark.
    marks[2]->click();
    ASSERT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Checked);
    for (QCheckBox* mark : marks)
        EXPECT_TRUE(mark->isChecked()) << mark->objectName().toStdString();
    // From checked, a click clears the box and all five marks.
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    for (QCheckBox* mark : marks)
        EXPECT_FALSE(mark->isChecked()) << mark->objectName().toStdString();
}

TEST_F(PDFSettingsWidgetTest, TheBleedMarkCountsUnlessItIsHidden)
{
    const Stored fourMarks = {{"PrinterMarks", "true"}, {"Trim", "true"}, {"Bleed", "false"},
        {"PrinterRegistration", "true"}, {"ColorBars", "true"}, {"PageInfo", "true"}};

    // Not on screen yet (the dialog loads before it shows): the bleed mark
    // that is off still counts.
    Load(fourMarks);
    // Four of five marks on; the panel was never shown, so the count does not depend on
    // visibility, and the unchecked bleed mark makes the box partial.
    EXPECT_EQ(AllMarks()->checkState(), Qt::PartiallyChecked);

    // Hidden by the feature switch: the four others are all the marks.
    fPanel->ShowBleedMarks(false);
    Load(fourMarks);
    EXPECT_EQ(AllMarks()->checkState(), Qt::Checked);
    QCheckBox* bleedMark = Box(Panel::cBleedMarkName);
    // Clicking the box only changes the marks that are not hidden, so the hidden bleed mark stays
    // unchecked through both clicks.
    AllMarks()->click();
    EXPECT_EQ(AllMarks()->checkState(), Qt::Unchecked);
    AllMarks()->click();
    EXPECT_FALSE(bleedMark->isChecked()) << "checking all marks checked the hidden one";
    EXPECT_EQ(AllMarks()->checkState(), Qt::Checked);
}

TEST_F(PDFSettingsWidgetTest, EachShowOperationHidesOnlyItsOwnRow)
{
    const std::vector<const char*> all
        = {Panel::cBleedName, Panel::cBleedAmountName, Panel::cUseDocBleedName, Panel::cIncludeSlugAreaName,
            Panel::cPrintSpreadsName, Panel::cAllPrinterMarksName, Panel::cWeightLabelName,
            Panel::cWeightName, Panel::cOffsetLabelName, Panel::cMarkOffsetName, Panel::cColorBarsName,
            Panel::cPageInformationName, Panel::cCropName, Panel::cBleedMarkName, Panel::cRegistrationName};
    struct Case {
        const char* name;
        // A pointer to one of the Show members, called below on a local panel with false and then
        // true.
        void (Panel::*show)(bool);
        QSet<QString> hidden;
    } cases[] = {
        {"spreads", &Panel::ShowPrintSpreads, {Panel::cPrintSpreadsName}},
        {"slug", &Panel::ShowIncludeSlugArea, {Panel::cIncludeSlugAreaName}},
        {"bleed mark", &Panel::ShowBleedMarks, {Panel::cBleedMarkName}},
        {"weight", &Panel::ShowTrimMarkWeight, {Panel::cWeightLabelName, Panel::cWeightName}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh local panel per case, so rows hidden by an earlier case cannot show up as hidden
        // here.
        Panel panel(nullptr);
        (panel.*c.show)(false);
        for (const char* name : all) {
            QWidget* widget = panel.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(widget, nullptr) << name;
            // isHidden reports an explicit hide even on a panel that was never shown, so a row
            // counts as hidden only when its Show call hid it; the weight row hides both its label
            // and its combo.
            EXPECT_EQ(widget->isHidden(), c.hidden.contains(QString::fromLatin1(name))) << name;
        }
        (panel.*c.show)(true);
        // Showing again restores every row, so no Show call leaves anything hidden behind it.
        for (const char* name : all)
            EXPECT_FALSE(panel.findChild<QWidget*>(QString::fromLatin1(name))->isHidden()) << name;
    }
}

TEST_F(PDFSettingsWidgetTest, EveryChangeOfAControlIsAnnouncedButLoadingIsNot)
{
    // The spy is attached before Load, so any signal emitted while loading would be counted.
    QSignalSpy changed(fPanel.get(), SIGNAL(DataChanged()));
    Load({{"BleedChoice", "BleedValueSet"}, {"PrinterMarks", "true"}, {"Trim", "true"}, {"MarkOffset", "4"},
        {"MarkWeight", "MarkWeight050"}});
    // Load is expected to set the controls without announcing a change; the dialog depends on this
    // when it fills the panel.
    EXPECT_EQ(changed.count(), 0) << "loading announced changes";

    // The changes run in order, and each one depends on the state the earlier ones left: bleed was
    // loaded on, so "bleed" turns it off and "bleed again" turns it back on, which enables the
    // document-bleed box for the next click.
    struct Change {
        const char* name;
        std::function<void()> make;
    } changes[] = {
        {"bleed", [this] { Box(Panel::cBleedName)->click(); }},
        {"bleed again", [this] { Box(Panel::cBleedName)->click(); }},
        {"document bleed", [this] { Box(Panel::cUseDocBleedName)->click(); }},
        {"bleed amount", [this] { Number(Panel::cBleedAmountName)->setValue(12.0); }},
        {"slug", [this] { Box(Panel::cIncludeSlugAreaName)->click(); }},
        {"spreads", [this] { Box(Panel::cPrintSpreadsName)->click(); }},
        {"all marks", [this] { AllMarks()->click(); }},
        {"crop", [this] { Box(Panel::cCropName)->click(); }},
        {"bleed mark", [this] { Box(Panel::cBleedMarkName)->click(); }},
        {"registration", [this] { Box(Panel::cRegistrationName)->click(); }},
        {"color bars", [this] { Box(Panel::cColorBarsName)->click(); }},
        {"page information", [this] { Box(Panel::cPageInformationName)->click(); }},
        {"weight", [this] { Weight()->setCurrentIndex(0); }},
        {"offset", [this] { Number(Panel::cMarkOffsetName)->setValue(1.0); }},
    };
    for (const Change& change : changes) {
        changed.clear();
        change.make();
        // At least one signal, not exactly one: a single click such as "all marks" also changes
        // the mark boxes, and each of them may announce its change.
        EXPECT_GE(changed.count(), 1) << change.name;
    }
}

TEST_F(PDFSettingsWidgetTest, ItTellsWhetherAnythingDiffersFromThePlainDefaults)
{
    struct Case {
        const char* name;
        Stored given;
        bool changed;
    } cases[] = {
        {"plain defaults", {}, false},
        {"marks off, weight 0.25 pt", {{"MarkWeight", "MarkWeight025"}, {"Trim", "false"}}, false},
        {"spreads", {{"PrintSpreads", "true"}}, true},
        {"one mark", {{"ColorBars", "true"}}, true},
        {"slug", {{"BleedSlugArea", "true"}}, true},
        {"document bleed", {{"BleedChoice", "BleedUseDocSettingsSet"}}, true},
        {"offset", {{"MarkOffset", "0.5"}}, true},
        {"thin lines", {{"MarkWeight", "MarkWeight0125"}}, true},
    };
    for (const Case& c : cases) {
        // Each case uses its own panel and module, so one case's settings cannot affect another's
        // answer.
        Panel panel(nullptr);
        GPrefMemoryModule module;
        Store(module, c.given);
        panel.LoadSettings(Settings(module));
        EXPECT_EQ(panel.IsDefaultPluginSettingsChanged(), c.changed) << c.name;
    }
}

TEST_F(PDFSettingsWidgetTest, APictureOfThePanel)
{
    Load({{"BleedChoice", "BleedValueSet"}, {"BleedTopValue", "9"}, {"PrinterMarks", "true"},
        {"Trim", "true"}, {"Bleed", "true"}, {"PrinterRegistration", "true"}, {"MarkOffset", "6"},
        {"PrintSpreads", "true"}});
    // Sized to its size hint so the grab covers the whole laid-out panel; grab renders the widget
    // even though it was never shown.
    fPanel->resize(fPanel->sizeHint());
    const QPixmap picture = fPanel->grab();
    ASSERT_FALSE(picture.isNull());
    const QImage image = picture.toImage();
    QSet<QRgb> colours;
    // Every second pixel in both directions is sampled; more than 8 distinct colours means text
    // and frames were drawn, not a single fill.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "the picture is blank";
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 100);

    const std::filesystem::path beside
        = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "PDFSettingsWidget.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(beside.string()), "PNG")) << beside;
}

} // namespace
