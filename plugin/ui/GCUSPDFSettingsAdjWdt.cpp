/*
 * Builds a Qt panel of check boxes, two unit spin boxes and a line-weight list, and keeps it in
 * step with a GGPCPluginCSSettings. SetupUi creates, lays out and wires the controls, then runs
 * the slots once so the enabled states and the all-marks box match the starting checks. The slots
 * keep bleed enabling and the three-state all-marks box consistent, and relay every change as
 * DataChanged. LoadSettings fills the controls with the panel's own signals blocked and fLoading
 * set, then replays the slots to settle derived state. GetSettings maps the controls back into the
 * settings object.
 */
#include "GCUSPDFSettingsAdjWdt.h"

#include "GGPCPluginCSSettings.h"
#include "GQUIUnitSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

// Each name is passed through QString::fromLatin1 when it is set as a control's object name.
const char GCUSPDFSettingsAdjWdt::cBleedName[] = "mBleedCheckBox";
const char GCUSPDFSettingsAdjWdt::cBleedAmountName[] = "mBleedAmount";
const char GCUSPDFSettingsAdjWdt::cUseDocBleedName[] = "mUseDocBleedCheckBox";
const char GCUSPDFSettingsAdjWdt::cIncludeSlugAreaName[] = "mIncludeSlugAreaCheckBox";
const char GCUSPDFSettingsAdjWdt::cPrintSpreadsName[] = "mPrintSpreadsCheckBox";
const char GCUSPDFSettingsAdjWdt::cAllPrinterMarksName[] = "mAllPrinterMarksCheckBox";
const char GCUSPDFSettingsAdjWdt::cWeightLabelName[] = "mWeightLabel";
const char GCUSPDFSettingsAdjWdt::cWeightName[] = "mWeightComboBox";
const char GCUSPDFSettingsAdjWdt::cOffsetLabelName[] = "mOffsetLabel";
const char GCUSPDFSettingsAdjWdt::cMarkOffsetName[] = "mMarkOffset";
const char GCUSPDFSettingsAdjWdt::cColorBarsName[] = "mColorBarsCheckBox";
const char GCUSPDFSettingsAdjWdt::cPageInformationName[] = "mPageInformationCheckBox";
const char GCUSPDFSettingsAdjWdt::cCropName[] = "mCropCheckBox";
const char GCUSPDFSettingsAdjWdt::cBleedMarkName[] = "mBleedMarkCheckBox";
const char GCUSPDFSettingsAdjWdt::cRegistrationName[] = "mRegistrationCheckBox";

namespace {

// The line weights: fixed texts, the same in every language.
struct WeightItem {
    // Shown as the list text verbatim, without tr().
    const char* text;
    GGPCPluginCSSettings::MarkWeightType weight;
};
// Each weight's enum value is stored as int item data in the list. LoadSettings finds the item by
// that data and GetSettings reads it back, so the list order does not matter.
const WeightItem cWeightItems[] = {
    {"0.125 pt", GGPCPluginCSSettings::cMarkWeight0125},
    {"0.25 pt", GGPCPluginCSSettings::cMarkWeight025},
    {"0.50 pt", GGPCPluginCSSettings::cMarkWeight050},
};

// Pixel widths: the widest a number box may grow, the left indent of sub-rows, the gap between
// mark boxes, and the gap before the weight grid.
const int cMaxNumberWidth = 80;
const int cIndent = 30;
const int cMarkGap = 10;
const int cWeightGap = 40;

// Fixed horizontal width with zero height and a Minimum vertical policy, so the spacer only adds
// horizontal space to a row.
QSpacerItem* FixedGap(int width)
{
    return new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// The parent takes ownership of the box. An empty tip leaves the box with no tooltip.
QCheckBox* MakeBox(QWidget* parent, const QString& text, const char* name, const QString& tip)
{
    QCheckBox* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        box->setToolTip(tip);
    return box;
}

} // namespace

// fLoading must be false before SetupUi, because SetupUi runs the slots and GetSettings checks the
// flag.
GCUSPDFSettingsAdjWdt::GCUSPDFSettingsAdjWdt(QWidget* parent)
    : QWidget(parent)
    , fLoading(false)
{
    SetupUi();
}

GCUSPDFSettingsAdjWdt::~GCUSPDFSettingsAdjWdt() = default;

void GCUSPDFSettingsAdjWdt::SetupUi()
{
    // These tips are shared by several controls, so each is translated once.
    const QString marksTip = tr("Select marks to be included in the final PDF.");
    const QString weightTip = tr("Enter the line weight amount for crop and bleed mark lines.");
    const QString offsetTip = tr("Marks are offset from the page by this value.");

    fBleed = MakeBox(this, tr("Bleed:"), cBleedName, tr("Check this option and enter the bleed amount."));
    fBleedAmount = new GQUIUnitSpinBox(this);
    fBleedAmount->setObjectName(QString::fromLatin1(cBleedAmountName));
    fBleedAmount->setMaximumWidth(cMaxNumberWidth);
    fUseDocBleed = MakeBox(this, tr("Use Document Bleed Settings"), cUseDocBleedName,
        tr("Check this option to use the bleed amounts defined within the original document"));
    fIncludeSlugArea = MakeBox(this, tr("Include Slug Area (For Bleed)"), cIncludeSlugAreaName,
        tr("Check this option to include a slug area in the bleed."));
    fPrintSpreads = MakeBox(this, tr("Print Spreads"), cPrintSpreadsName,
        tr("Check this to print spreads from an InDesign document."));
    fAllPrinterMarks = MakeBox(this, tr("All Printer's Marks"), cAllPrinterMarksName, marksTip);

    fWeightLabel = new QLabel(tr("Weight:"), this);
    fWeightLabel->setObjectName(QString::fromLatin1(cWeightLabelName));
    fWeightLabel->setTextFormat(Qt::PlainText);
    fWeightLabel->setToolTip(weightTip);
    fWeight = new QComboBox(this);
    fWeight->setObjectName(QString::fromLatin1(cWeightName));
    fWeight->setToolTip(weightTip);
    // Items are added in array order, so the first item (0.125 pt) is current until LoadSettings
    // selects another.
    for (const WeightItem& item : cWeightItems)
        fWeight->addItem(QString::fromLatin1(item.text), QVariant(static_cast<int>(item.weight)));

    QLabel* offsetLabel = new QLabel(tr("Offset:"), this);
    offsetLabel->setObjectName(QString::fromLatin1(cOffsetLabelName));
    offsetLabel->setTextFormat(Qt::PlainText);
    offsetLabel->setToolTip(offsetTip);
    fMarkOffset = new GQUIUnitSpinBox(this);
    fMarkOffset->setObjectName(QString::fromLatin1(cMarkOffsetName));
    fMarkOffset->setMaximumWidth(cMaxNumberWidth);
    fMarkOffset->setToolTip(offsetTip);

    fColorBars = MakeBox(this, tr("Color Bars"), cColorBarsName, marksTip);
    fPageInformation = MakeBox(this, tr("Page Information"), cPageInformationName, marksTip);
    fCrop = MakeBox(this, tr("Crop"), cCropName, marksTip);
    fBleedMark = MakeBox(this, tr("Bleed"), cBleedMarkName, marksTip);
    fRegistration = MakeBox(this, tr("Registration"), cRegistrationName, marksTip);

    // The marks block.
    QHBoxLayout* firstMarks = new QHBoxLayout;
    firstMarks->addItem(FixedGap(cIndent));
    firstMarks->addWidget(fCrop);
    firstMarks->addItem(FixedGap(cMarkGap));
    firstMarks->addWidget(fBleedMark);
    firstMarks->addItem(FixedGap(cMarkGap));
    firstMarks->addWidget(fRegistration);
    firstMarks->addStretch();
    QHBoxLayout* secondMarks = new QHBoxLayout;
    secondMarks->addItem(FixedGap(cIndent));
    secondMarks->addWidget(fColorBars);
    secondMarks->addItem(FixedGap(cMarkGap));
    secondMarks->addWidget(fPageInformation);
    secondMarks->addStretch();
    QVBoxLayout* markRows = new QVBoxLayout;
    markRows->addLayout(firstMarks);
    markRows->addLayout(secondMarks);

    QGridLayout* weightGrid = new QGridLayout;
    weightGrid->addWidget(fWeightLabel, 0, 0, Qt::AlignRight);
    weightGrid->addWidget(fWeight, 0, 1);
    weightGrid->addWidget(offsetLabel, 1, 0, Qt::AlignRight);
    weightGrid->addWidget(fMarkOffset, 1, 1);
    // An expanding empty widget in column 2 takes the spare width, so the labels and fields stay
    // packed to the left.
    QWidget* filler = new QWidget(this);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    weightGrid->addWidget(filler, 1, 2);

    QHBoxLayout* markDetails = new QHBoxLayout;
    markDetails->addLayout(markRows);
    markDetails->addItem(FixedGap(cWeightGap));
    markDetails->addLayout(weightGrid);
    markDetails->addStretch();

    QVBoxLayout* marksBlock = new QVBoxLayout;
    marksBlock->addWidget(fAllPrinterMarks);
    marksBlock->addLayout(markDetails);

    QHBoxLayout* bleedRow = new QHBoxLayout;
    bleedRow->addWidget(fBleed);
    bleedRow->addWidget(fBleedAmount);
    bleedRow->addStretch();
    QHBoxLayout* useDocRow = new QHBoxLayout;
    useDocRow->addItem(FixedGap(cIndent));
    useDocRow->addWidget(fUseDocBleed);
    useDocRow->addStretch();

    // Passing this installs the layout on the panel. The nested layouts added below become its
    // children and need no deletion of their own.
    QVBoxLayout* top = new QVBoxLayout(this);
    top->setSpacing(5);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(marksBlock);
    top->addLayout(bleedRow);
    top->addLayout(useDocRow);
    top->addWidget(fIncludeSlugArea);
    top->addWidget(fPrintSpreads);
    top->addStretch();

    // These connections use string signatures, which Qt resolves at run time. A signature that
    // does not match makes connect fail with only a warning.
    connect(fBleed, SIGNAL(stateChanged(int)), this, SLOT(OnBleedValueChecked(int)));
    connect(fUseDocBleed, SIGNAL(stateChanged(int)), this, SLOT(OnUseDocSettingsChecked(int)));
    connect(fAllPrinterMarks, SIGNAL(stateChanged(int)), this, SLOT(OnPrinterMarksChecked(int)));
    for (QCheckBox* mark : {fColorBars, fPageInformation, fCrop, fBleedMark, fRegistration})
        connect(mark, SIGNAL(stateChanged(int)), this, SLOT(OnPrinterMarkItemChecked(int)));
    // The spin boxes' ValueChanged(double) is relayed straight to DataChanged without any slot.
    connect(fBleedAmount, SIGNAL(ValueChanged(double)), this, SIGNAL(DataChanged()));
    connect(fMarkOffset, SIGNAL(ValueChanged(double)), this, SIGNAL(DataChanged()));
    connect(fIncludeSlugArea, SIGNAL(stateChanged(int)), this, SIGNAL(DataChanged()));
    connect(fPrintSpreads, SIGNAL(stateChanged(int)), this, SIGNAL(DataChanged()));
    connect(fWeight, SIGNAL(currentIndexChanged(int)), this, SIGNAL(DataChanged()));

    // The boxes start unchecked, so these calls disable the bleed amount and the use-document box,
    // and uncheck every mark.
    OnBleedValueChecked(fBleed->checkState());
    OnUseDocSettingsChecked(fUseDocBleed->checkState());
    OnPrinterMarksChecked(fAllPrinterMarks->checkState());
}

// Only fBleedMark can be excluded. Every other mark box always counts.
bool GCUSPDFSettingsAdjWdt::CountsAsMark(const QCheckBox* mark) const
{
    // Hidden only by ShowBleedMarks; before the dialog is on screen every
    // box is invisible, and the marks must count all the same.
    return mark != fBleedMark || !fBleedMark->isHidden();
}

// Example: with Bleed checked and use-document unchecked, the amount is enabled. If use-document
// is also checked, the amount is disabled.
void GCUSPDFSettingsAdjWdt::OnBleedValueChecked(int inState)
{
    fUseDocBleed->setEnabled(inState == Qt::Checked);
    fBleedAmount->setEnabled(inState == Qt::Checked && !fUseDocBleed->isChecked());
    emit DataChanged();
}

// Enables the amount only when Bleed is on and the document's own bleed is not used.
void GCUSPDFSettingsAdjWdt::OnUseDocSettingsChecked(int inState)
{
    fBleedAmount->setEnabled(inState != Qt::Checked && fBleed->isChecked());
    emit DataChanged();
}

// Each setChecked that really changes a mark fires stateChanged and runs OnPrinterMarkItemChecked.
// Tristate is cleared afterwards, so the box ends two-state whatever those calls did.
void GCUSPDFSettingsAdjWdt::OnPrinterMarksChecked(int inState)
{
    for (QCheckBox* mark : {fColorBars, fPageInformation, fCrop, fBleedMark, fRegistration}) {
        if (CountsAsMark(mark))
            mark->setChecked(inState == Qt::Checked);
    }
    fAllPrinterMarks->setTristate(false);
    emit DataChanged();
}

// Runs for each single-mark change and recomputes the all-marks state from the counted marks.
void GCUSPDFSettingsAdjWdt::OnPrinterMarkItemChecked(int inState)
{
    // Signals are blocked so that setCheckState here cannot re-enter OnPrinterMarksChecked, which
    // would overwrite every mark. The previous block state is restored at the end, so nested calls
    // keep the outer block.
    const bool wasBlocked = fAllPrinterMarks->blockSignals(true);
    const Qt::CheckState all = fAllPrinterMarks->checkState();
    // First, move to partial: a mark turned on while the all-marks box is off, or turned off while
    // it is on or partial.
    if ((inState == Qt::Checked && all == Qt::Unchecked)
        || (inState == Qt::Unchecked && all != Qt::Unchecked)) {
        fAllPrinterMarks->setTristate(true);
        fAllPrinterMarks->setCheckState(Qt::PartiallyChecked);
    }
    // Example: all five marks count and Crop alone is checked, so counted is 5 and checked is 1,
    // and the box stays partial. With the bleed mark hidden and the other four checked, counted
    // equals checked at 4, so the box becomes Checked.
    int counted = 0;
    int checked = 0;
    for (const QCheckBox* mark : {fColorBars, fPageInformation, fCrop, fBleedMark, fRegistration}) {
        if (!CountsAsMark(mark))
            continue;
        ++counted;
        if (mark->isChecked())
            ++checked;
    }
    if (checked == counted) {
        fAllPrinterMarks->setTristate(false);
        fAllPrinterMarks->setCheckState(Qt::Checked);
    } else if (checked == 0) {
        fAllPrinterMarks->setTristate(false);
        fAllPrinterMarks->setCheckState(Qt::Unchecked);
    }
    fAllPrinterMarks->blockSignals(wasBlocked);
    emit DataChanged();
}

// Saving and restoring fLoading lets a nested call leave the flag as the outer call set it.
void GCUSPDFSettingsAdjWdt::LoadSettings(const GGPCPluginCSSettings& settings)
{
    const bool wasLoading = fLoading;
    fLoading = true;
    // DataChanged stays quiet; the controls' own signals still run the slots.
    const bool wasBlocked = blockSignals(true);

    // The default case covers cBleedNotSet and any other value. It leaves the use-document box's
    // check as it was.
    switch (settings.GetBleedChoice()) {
    case GGPCPluginCSSettings::cBleedUseGivenValue:
        fBleed->setChecked(true);
        fBleedAmount->setEnabled(true);
        fUseDocBleed->setEnabled(false);
        fUseDocBleed->setChecked(false);
        break;
    case GGPCPluginCSSettings::cBleedUseDocSettings:
        fBleed->setChecked(true);
        fBleedAmount->setEnabled(false);
        fUseDocBleed->setEnabled(true);
        fUseDocBleed->setChecked(true);
        break;
    default:
        fBleed->setChecked(false);
        fBleedAmount->setEnabled(false);
        fUseDocBleed->setEnabled(false);
        break;
    }
    // One amount stands for all four sides.
    fBleedAmount->forceValue(settings.GetBleedTopValue());

    fIncludeSlugArea->setChecked(settings.IsSlugAreaIncluded());
    fPrintSpreads->setChecked(settings.IsPrintSpreadsAllowed());
    // While signals on the panel are blocked, this still runs OnPrinterMarksChecked, which sets
    // every counted mark. The single marks below then override it.
    fAllPrinterMarks->setChecked(settings.IsPrinterMarksAllowed());
    // The single marks come last and win over the all-marks value.
    fCrop->setChecked(settings.IsMarkTrimAllowed());
    fBleedMark->setChecked(settings.IsMarkBleedAllowed());
    fRegistration->setChecked(settings.IsMarkPrnRegistrationAllowed());
    fColorBars->setChecked(settings.IsMarkColorBarsAllowed());
    fPageInformation->setChecked(settings.IsMarkPageInfoAllowed());

    // A weight missing from the list makes findData return -1, which leaves no item selected.
    // currentData is then invalid, and IsDefaultPluginSettingsChanged counts that as changed.
    fWeight->setCurrentIndex(fWeight->findData(QVariant(static_cast<int>(settings.GetMarkWeight()))));
    fMarkOffset->forceValue(settings.GetMarkOffset());

    // Settle the all-marks box and the bleed controls.
    for (QCheckBox* mark : {fColorBars, fPageInformation, fCrop, fBleedMark, fRegistration}) {
        if (CountsAsMark(mark))
            OnPrinterMarkItemChecked(mark->checkState());
    }
    // Re-applies the enabling rules after the switch, because signals from the loaded checks may
    // have run the slots in between.
    OnBleedValueChecked(fBleed->checkState());
    OnUseDocSettingsChecked(fUseDocBleed->checkState());

    blockSignals(wasBlocked);
    fLoading = wasLoading;
}

void GCUSPDFSettingsAdjWdt::GetSettings(GGPCPluginCSSettings& settings) const
{
    // While loading, the settings object is left untouched.
    if (fLoading)
        return;
    // Bleed off gives cBleedNotSet. Bleed on with the use-document box gives cBleedUseDocSettings.
    // Bleed on alone gives cBleedUseGivenValue.
    if (!fBleed->isChecked())
        settings.SetBleedChoice(GGPCPluginCSSettings::cBleedNotSet);
    else if (fUseDocBleed->isChecked())
        settings.SetBleedChoice(GGPCPluginCSSettings::cBleedUseDocSettings);
    else
        settings.SetBleedChoice(GGPCPluginCSSettings::cBleedUseGivenValue);

    // The amount is written to all four sides even when it is disabled and not chosen.
    const double amount = fBleedAmount->value();
    settings.SetBleedTopValue(amount);
    settings.SetBleedBottomValue(amount);
    settings.SetBleedInsideValue(amount);
    settings.SetBleedOutsideValue(amount);

    settings.SetIncludeSlugArea(fIncludeSlugArea->isChecked());
    settings.SetPrintSpreadsAllow(fPrintSpreads->isChecked());
    // A partial all-marks box still counts as marks allowed.
    settings.SetPrinterMarkAllow(fAllPrinterMarks->checkState() != Qt::Unchecked);
    settings.SetMarkTrimAllow(fCrop->isChecked());
    settings.SetMarkColorBarsAllow(fColorBars->isChecked());
    settings.SetMarkPageInfoAllow(fPageInformation->isChecked());
    settings.SetMarkBleedAllow(fBleedMark->isChecked());
    settings.SetMarkPrnRegistrationAllow(fRegistration->isChecked());

    const QVariant weight = fWeight->currentData();
    // An invalid current item converts with toInt to 0 before the cast.
    settings.SetMarkWeight(static_cast<GGPCPluginCSSettings::MarkWeightType>(weight.toInt()));
    settings.SetMarkOffset(fMarkOffset->value());
}

// setVisible(false) marks the widget as explicitly hidden, which is the state CountsAsMark tests
// through isHidden.
void GCUSPDFSettingsAdjWdt::ShowPrintSpreads(bool show)
{
    fPrintSpreads->setVisible(show);
}

void GCUSPDFSettingsAdjWdt::ShowIncludeSlugArea(bool show)
{
    fIncludeSlugArea->setVisible(show);
}

void GCUSPDFSettingsAdjWdt::ShowBleedMarks(bool show)
{
    // The all-marks box is not recounted here, so the change takes effect at the next mark change
    // or LoadSettings.
    fBleedMark->setVisible(show);
}

void GCUSPDFSettingsAdjWdt::ShowTrimMarkWeight(bool show)
{
    fWeightLabel->setVisible(show);
    fWeight->setVisible(show);
}

bool GCUSPDFSettingsAdjWdt::IsDefaultPluginSettingsChanged() const
{
    // Example: only the offset set to 0.5 returns true. With every box off, an offset of 0 and
    // 0.25 pt selected, it returns false.
    return fPrintSpreads->isChecked() || fAllPrinterMarks->checkState() != Qt::Unchecked
        || fIncludeSlugArea->isChecked() || fBleed->isChecked() || fMarkOffset->value() > 0.0
        || fWeight->currentData() != QVariant(static_cast<int>(GGPCPluginCSSettings::cMarkWeight025));
}
