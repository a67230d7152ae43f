#include "GCSPUSaveAsQuillonPDFDialog.h"

#include "DEZarizoTools.h"
#include "GCPTPluginPrefTool.h"
#include "GCPTSaveAsTool.h"
#include "GCUSPDFSettingsAdjWdt.h"
#include "GGPCPluginCSSettings.h"
#include "GQStringSupport.h"
#include "GQUICollapsibleFrame.h"
#include "GQUIElidingComboBox.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "GTable.h"
#include "GUserMessage.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>
#include <QVariant>

const char GCSPUSaveAsQuillonPDFDialog::cPDFSettingsListName[] = "mPDFSettingsList";
const char GCSPUSaveAsQuillonPDFDialog::cAllPagesName[] = "mAllPages";
const char GCSPUSaveAsQuillonPDFDialog::cPageRangeName[] = "mPageRange";
const char GCSPUSaveAsQuillonPDFDialog::cRangeTextName[] = "mRangeText";
const char GCSPUSaveAsQuillonPDFDialog::cButtonBoxName[] = "mButtonBox";
const char GCSPUSaveAsQuillonPDFDialog::cMessageLabelName[] = "mMessageLabel";
const char GCSPUSaveAsQuillonPDFDialog::cOptionsFrameName[] = "mOptionsFrame";
const char GCSPUSaveAsQuillonPDFDialog::cIncludeFilePackageName[] = "mIncludeFilePackage";

namespace {

const char cTraceCategory[] = "PluginUI";

// Numbers or number ranges, separated by commas; no blanks.
const char cPageRangePattern[] = "^(\\d+(-\\d+)?)(,\\d+(-\\d+)?)*$";

const int cAllPagesID = 0;
const int cPageRangeID = 1;

// Runs one step of a slot. Nothing may leave a slot into Qt's event loop:
// what the step throws is traced and goes no further. True when the step
// ran to its end.
template <class Step> bool RunTraced(const char* function, const char* what, Step step)
{
    bool done = false;
    GRunShutdownStep(cTraceCategory, GCodeLocation {__FILE__, function, __LINE__}, what, [&] {
        step();
        done = true;
    });
    return done;
}

QSpacerItem* VerticalGap()
{
    return new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

} // namespace

GCSPUSaveAsQuillonPDFDialog::GCSPUSaveAsQuillonPDFDialog(const GString& title, GCPTSaveAsTool& tool)
    : GQUIWindow(title, true, nullptr)
    , fTool(tool)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    BuildLayout();

    UpdatePDFSettingsList();

    connect(fPagesGroup, &QButtonGroup::idClicked, this, &GCSPUSaveAsQuillonPDFDialog::OnRadioGroupClicked);
    connect(fButtonBox, &QDialogButtonBox::accepted, this, &GCSPUSaveAsQuillonPDFDialog::OkOrRemoveClicked);
    connect(fButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fPDFSettingsList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &GCSPUSaveAsQuillonPDFDialog::OnPDFSettingsSelectionChanged);
    connect(fIncludeFilePackage, &QCheckBox::toggled, this,
        &GCSPUSaveAsQuillonPDFDialog::OnIncludeFilePackageToggled);
    connect(this, &QDialog::accepted, this, &GCSPUSaveAsQuillonPDFDialog::OnExit);
    connect(this, &QDialog::rejected, this, &GCSPUSaveAsQuillonPDFDialog::OnExit);
    // Keys that come and go while OK is held down count once it is up, after
    // the click it made.
    OkButton()->installEventFilter(this);
    connect(OkButton(), &QAbstractButton::released, this, [this] { ShowModeOfHeldKeys(); }, Qt::QueuedConnection);

    fAllPages->setChecked(true);
    fRangeText->setEnabled(false);
    if (!IsFeatureAvailable(GCPTFeatureConfiguration::cFeaturePageRange)) {
        fAllPages->setEnabled(false);
        fPageRange->setEnabled(false);
        fRangeText->setEnabled(false);
    }
}

GCSPUSaveAsQuillonPDFDialog::~GCSPUSaveAsQuillonPDFDialog() = default;

namespace {

// Translations are shown as typed: a label never guesses rich text.
QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void GCSPUSaveAsQuillonPDFDialog::BuildLayout()
{
    auto* grid = new QGridLayout;
    fPDFSettingsList = new GQUIElidingComboBox(this);
    fPDFSettingsList->setObjectName(QLatin1String(cPDFSettingsListName));
    grid->addWidget(PlainLabel(tr("PDF Settings:"), this), 0, 0);
    grid->addWidget(fPDFSettingsList, 0, 1, 1, 2);
    grid->addItem(VerticalGap(), 1, 0);

    fAllPages = new QRadioButton(tr("All"), this);
    fPageRange = new QRadioButton(tr("Range:"), this);
    fRangeText = new QLineEdit(this);
    fAllPages->setObjectName(QLatin1String(cAllPagesName));
    fPageRange->setObjectName(QLatin1String(cPageRangeName));
    fRangeText->setObjectName(QLatin1String(cRangeTextName));
    fRangeText->setPlaceholderText(tr("e.g. 1-5,8,11-13"));
    fRangeText->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(cPageRangePattern)), fRangeText));
    fPagesGroup = new QButtonGroup(this);
    fPagesGroup->setExclusive(true);
    fPagesGroup->addButton(fAllPages, cAllPagesID);
    fPagesGroup->addButton(fPageRange, cPageRangeID);
    grid->addWidget(PlainLabel(tr("Pages:"), this), 2, 0);
    grid->addWidget(fAllPages, 2, 1);
    grid->addWidget(fPageRange, 3, 1);
    grid->addWidget(fRangeText, 3, 2);
    grid->addItem(VerticalGap(), 4, 0);

    // The settings widget sits alone in an indented pane.
    fSettingsWidget = new GCUSPDFSettingsAdjWdt(nullptr);
    if (!IsFeatureAvailable(GCPTFeatureConfiguration::cFeatureSlugArea))
        fSettingsWidget->ShowIncludeSlugArea(false);
    if (!IsFeatureAvailable(GCPTFeatureConfiguration::cFeaturePrintSpreads))
        fSettingsWidget->ShowPrintSpreads(false);
    if (!IsFeatureAvailable(GCPTFeatureConfiguration::cFeatureBleedMarks))
        fSettingsWidget->ShowBleedMarks(false);
    if (!IsFeatureAvailable(GCPTFeatureConfiguration::cFeatureTrimMarkWeight))
        fSettingsWidget->ShowTrimMarkWeight(false);
    auto* pane = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(15, 0, 0, 0);
    paneLayout->addWidget(fSettingsWidget);

    fIncludeFilePackage = new QCheckBox(tr("Include File Package"), this);
    fIncludeFilePackage->setObjectName(QLatin1String(cIncludeFilePackageName));
    fIncludeFilePackage->setToolTip(tr("Check this option to deliver an InDesign file Package."));
    if (!IsFeatureAvailable(GCPTFeatureConfiguration::cFeatureIncludeFilePackage))
        fIncludeFilePackage->hide();
    grid->addWidget(fIncludeFilePackage, 5, 0, 1, 4);

    fOptionsFrame = new GQUICollapsibleFrame(this, tr("Options"), tr("Options"), true, 0);
    fOptionsFrame->setObjectName(QLatin1String(cOptionsFrameName));
    fOptionsFrame->SetMainPane(pane);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    fOptionsFrame->SetHeaderWidget(line);
    fOptionsFrame->SetExpandState(false);
    fOptionsFrame->SetVisibilityFlags(GQUICollapsibleFrame::cShowHeaderAlways);
    if (QLayout* frameLayout = fOptionsFrame->layout())
        frameLayout->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(fOptionsFrame, 6, 0, 1, 4);

    fMessageLabel = PlainLabel(QString(), this);
    fMessageLabel->setObjectName(QLatin1String(cMessageLabelName));
    fButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    fButtonBox->setObjectName(QLatin1String(cButtonBoxName));
    // The buttons speak the plug-in's language from the start, not only
    // after the first key release names OK again.
    fButtonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    fButtonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PlainLabel(tr("Hold down the \"Alt\" key to remove a Ostrelet from the list."), this));
    buttons->addItem(new QSpacerItem(20, 0));
    buttons->addWidget(fButtonBox);
    buttons->addStretch();

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(fMessageLabel, 0, Qt::AlignHCenter);
    main->addLayout(buttons);
    main->addStretch();
    // The dialog always takes its size hint: it shrinks and grows as parts
    // are shown or hidden.
    main->setSizeConstraint(QLayout::SetFixedSize);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool GCSPUSaveAsQuillonPDFDialog::IsFeatureAvailable(GCPTFeatureConfiguration::Feature feature) const
{
    const GCPTFeatureConfiguration* features = fTool.GetFeatures();
    return features != nullptr && features->IsFeatureAvailable(feature);
}

QPushButton* GCSPUSaveAsQuillonPDFDialog::OkButton() const
{
    return fButtonBox->button(QDialogButtonBox::Ok);
}

GString GCSPUSaveAsQuillonPDFDialog::ItemName(int index) const
{
    if (index < 0)
        return GString();
    return GQStringSupport::ToGString(fPDFSettingsList->itemData(index, Qt::UserRole).toString(), true);
}

int GCSPUSaveAsQuillonPDFDialog::exec()
{
    fExportFailure = nullptr;
    const int result = GQUIWindow::exec();
    if (fExportFailure) {
        const std::exception_ptr failure = fExportFailure;
        fExportFailure = nullptr;
        std::rethrow_exception(failure);
    }
    return result;
}

void GCSPUSaveAsQuillonPDFDialog::UpdatePDFSettingsList()
{
    // The list's signals stay blocked until the choice is made, so that the
    // chosen Ostrelet's archive is extracted once, by the call at the end,
    // and not again for every change of the current item on the way.
    {
        const QSignalBlocker blocker(fPDFSettingsList);
        fPDFSettingsList->clear();

        GTable<GString> names;
        DEZarizoTools::GetPluginOstrelets(names);
        QStringList missing;
        for (const GString& name : names) {
            GString text;
            if (DEZarizoTools::GetPDFSettingsName(name, text))
                fPDFSettingsList->addItem(GQStringSupport::ToQString(text), GQStringSupport::ToQString(name));
            else
                missing.append(GQStringSupport::ToQString(name));
        }
        if (!missing.isEmpty()) {
            const QString text = tr("PDF settings are missing for ") + missing.join(QStringLiteral(", "))
                + tr(". Launch the Ostrelet manually and try again.");
            GUserMessage::GetInstance()->ShowErrorMessage(
                GQStringSupport::ToGString(tr("Export as Quillon PDF Error"), true),
                GQStringSupport::ToGString(text, true));
        }

        if (fPDFSettingsList->count() == 0) {
            fMessageLabel->setText(tr("No PDF Settings found"));
            OkButton()->setEnabled(false);
        }

        fPDFSettingsList->model()->sort(0, Qt::AscendingOrder);
        GString lastUsed;
        GCPTPluginPrefTool::GetLastUsedPDFSetting(lastUsed);
        const int found = lastUsed.IsEmpty()
            ? -1
            : fPDFSettingsList->findData(GQStringSupport::ToQString(lastUsed), Qt::UserRole,
                Qt::MatchExactly | Qt::MatchCaseSensitive);
        fPDFSettingsList->setCurrentIndex(found >= 0 ? found : (fPDFSettingsList->count() > 0 ? 0 : -1));
    }
    OnPDFSettingsSelectionChanged(fPDFSettingsList->currentIndex());
}

void GCSPUSaveAsQuillonPDFDialog::OnPDFSettingsSelectionChanged(int inIndex)
{
    RunTraced("GCSPUSaveAsQuillonPDFDialog::OnPDFSettingsSelectionChanged", "choosing an Ostrelet",
        [&] { ChooseOstrelet(inIndex); });
}

void GCSPUSaveAsQuillonPDFDialog::ChooseOstrelet(int index)
{
    // Setting the box here is no choice of the user's: nothing is stored.
    const QSignalBlocker blocker(fIncludeFilePackage);
    if (index < 0) {
        fOptionsFrame->hide();
        GCPTPluginPrefTool::SetLastUsedPDFSetting(GString());
        fIncludeFilePackage->hide();
        fIncludeFilePackage->setChecked(false);
        return;
    }

    const GString name = ItemName(index);
    GCPTPluginPrefTool::SetLastUsedPDFSetting(name);
    // A new request: the Ostrelet's job options and settings are extracted.
    fTool.SetPrinterName(name);

    const GGPCPluginCSSettings& settings = fTool.GetPluginSettings();
    const bool userSettings = settings.IsUserSettingEnabled();
    if (userSettings) {
        fOptionsFrame->show();
        fSettingsWidget->LoadSettings(settings);
    } else {
        fOptionsFrame->hide();
    }

    if (!IsFeatureAvailable(GCPTFeatureConfiguration::cFeatureIncludeFilePackage))
        return;
    if (userSettings) {
        fIncludeFilePackage->show();
        ChoosePackage(name);
    } else {
        // Hidden, but OK still passes the Ostrelet's own choice.
        fIncludeFilePackage->hide();
        fIncludeFilePackage->setChecked(settings.IsFilePackageIncluded());
    }
}

void GCSPUSaveAsQuillonPDFDialog::ChoosePackage(const GString& name)
{
    // The Ostrelet's own choice, unless the user made one for it before; the
    // first time, that choice is remembered as the user's.
    const bool own = fTool.GetPluginSettings().IsFilePackageIncluded();
    fIncludeFilePackage->setChecked(own);
    RunTraced("GCSPUSaveAsQuillonPDFDialog::ChoosePackage", "the remembered package choice", [&] {
        GString guid;
        // Without an identifier there is nothing to remember it by.
        if (!DEZarizoTools::GetGUID(name, guid))
            return;
        if (GCPTPluginPrefTool::HasIncludeFilePackageValue(guid))
            fIncludeFilePackage->setChecked(GCPTPluginPrefTool::GetIncludeFilePackageValue(guid));
        else
            GCPTPluginPrefTool::SetIncludeFilePackageValue(guid, own);
    });
}

void GCSPUSaveAsQuillonPDFDialog::OnRadioGroupClicked(int inButtonId)
{
    fRangeText->setEnabled(inButtonId == cPageRangeID);
}

void GCSPUSaveAsQuillonPDFDialog::OkOrRemoveClicked()
{
    if (fButtonMode == cButtonModeSaveAs) {
        accept();
        // The export's failures are the caller's once the loop has ended.
        try {
            DoSaveAs();
        } catch (...) {
            fExportFailure = std::current_exception();
        }
    } else if (fButtonMode == cButtonModeRemove) {
        RunTraced(
            "GCSPUSaveAsQuillonPDFDialog::OkOrRemoveClicked", "removing an Ostrelet", [this] { DoRemove(); });
    }
}

void GCSPUSaveAsQuillonPDFDialog::DoSaveAs()
{
    // Without a request (choosing the Ostrelet failed) there is nothing to
    // export.
    if (!fTool.HasRequest())
        return;
    if (fPageRange->isChecked())
        fTool.SetPageRange(GQStringSupport::ToGString(fRangeText->text(), true));
    GGPCPluginCSSettings& settings = fTool.GetPluginSettings();
    if (settings.IsUserSettingEnabled())
        fSettingsWidget->GetSettings(settings);
    settings.IncludeFilePackage(fIncludeFilePackage->isChecked());
    fTool.ExportToPDF();
}

void GCSPUSaveAsQuillonPDFDialog::DoRemove()
{
    const int index = fPDFSettingsList->currentIndex();
    if (index < 0)
        return;
    bool removed = false;
    RunTraced("GCSPUSaveAsQuillonPDFDialog::DoRemove", "withdrawing an Ostrelet",
        [&] { removed = DEZarizoTools::DeletePluginOstrelet(ItemName(index)); });
    if (removed) {
        UpdatePDFSettingsList();
        return;
    }
    GUserMessage::GetInstance()->ShowErrorMessage(
        GQStringSupport::ToGString(tr("Export as Quillon PDF error"), true),
        GQStringSupport::ToGString(tr("Unable to remove selected PDF setting."), true));
}

void GCSPUSaveAsQuillonPDFDialog::OnIncludeFilePackageToggled(bool inState)
{
    RunTraced(
        "GCSPUSaveAsQuillonPDFDialog::OnIncludeFilePackageToggled", "remembering the package choice", [&] {
            GString guid;
            if (DEZarizoTools::GetGUID(ItemName(fPDFSettingsList->currentIndex()), guid))
                GCPTPluginPrefTool::SetIncludeFilePackageValue(guid, inState);
        });
}

void GCSPUSaveAsQuillonPDFDialog::OnExit()
{
    RunTraced("GCSPUSaveAsQuillonPDFDialog::OnExit", "forgetting choices of withdrawn Ostrelets",
        [] { GCPTPluginPrefTool::UpdatePDFSettingsInPreferences(); });
}

void GCSPUSaveAsQuillonPDFDialog::OnCollapsibleButtonClicked()
{
    updateGeometry();
}

void GCSPUSaveAsQuillonPDFDialog::SetButtonMode(int mode)
{
    fButtonMode = mode;
    OkButton()->setText(mode == cButtonModeRemove ? tr("Remove") : tr("OK"));
}

bool GCSPUSaveAsQuillonPDFDialog::IsOkHeld() const
{
    return fOkMouseHeld || OkButton()->isDown();
}

void GCSPUSaveAsQuillonPDFDialog::ShowModeOfHeldKeys()
{
    if (!fKeysWhileOkHeld || IsOkHeld())
        return;
    fKeysWhileOkHeld = false;
    const bool alt = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    SetButtonMode(alt ? cButtonModeRemove : cButtonModeSaveAs);
}

bool GCSPUSaveAsQuillonPDFDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == OkButton()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                fOkMouseHeld = true;
            break;
        case QEvent::MouseButtonRelease:
            // The click this release makes comes next and sees the mode the
            // button showed: no key event runs in between.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && fOkMouseHeld) {
                fOkMouseHeld = false;
                QMetaObject::invokeMethod(this, [this] { ShowModeOfHeldKeys(); }, Qt::QueuedConnection);
            }
            break;
        case QEvent::Hide:
            // A release that never comes holds nothing.
            fOkMouseHeld = false;
            break;
        default:
            break;
        }
    }
    return GQUIWindow::eventFilter(watched, event);
}

void GCSPUSaveAsQuillonPDFDialog::FitToWidth(int width)
{
    // The list gives way: with the list as wide as the whole room, what the
    // dialog needs beside it shows, and the list may have the rest.
    QLayout* main = layout();
    const int narrowest = fPDFSettingsList->minimumWidth();
    fPDFSettingsList->setFixedWidth(width);
    main->activate();
    const int beside = this->width() - width;
    fPDFSettingsList->setMinimumWidth(narrowest);
    // However little room a screen leaves, the list still shows the start of
    // a name and its arrow.
    fPDFSettingsList->setMaximumWidth(qMax(width - beside, fPDFSettingsList->minimumSizeHint().width()));
    main->activate();
}

void GCSPUSaveAsQuillonPDFDialog::keyPressEvent(QKeyEvent* event)
{
    // While OK is held down it keeps what it showed when it went down.
    if (event->key() == Qt::Key_Alt) {
        if (IsOkHeld())
            fKeysWhileOkHeld = true;
        else
            SetButtonMode(cButtonModeRemove);
    }
    QDialog::keyPressEvent(event);
    // Keys a control leaves unused (a lone Shift, Ctrl or Alt) come up to the
    // dialog; taking the focus then would cut the control's typing, selecting
    // and tabbing short. They reach the dialog with or without the focus, so
    // it takes the focus only while no control holds it.
    QWidget* focused = focusWidget();
    if (focused == nullptr || focused == this)
        setFocus(Qt::ActiveWindowFocusReason);
}

void GCSPUSaveAsQuillonPDFDialog::keyReleaseEvent(QKeyEvent* event)
{
    if (IsOkHeld())
        fKeysWhileOkHeld = true;
    else
        SetButtonMode(cButtonModeSaveAs);
    QDialog::keyReleaseEvent(event);
}
