// GCUSPDFSettingsAdjWdt: the panel of the export dialog's "Options" section
// in which the user adjusts an Ostrelet's plug-in settings for one export:
// printer's marks with their line weight and offset, bleed (an amount or the
// document's own bleed), the slug area and printing spreads.
//
// The controls are the state: LoadSettings sets them from a settings view,
// GetSettings writes them back into one; the panel never touches a file.
// "All Printer's Marks" turns three-state while only some of the marks are
// on. A mark box hidden with its Show operation takes no part in the
// all-marks rules.
//
// The controls carry object names (see the constants) so that the dialog's
// tests can find them.
#pragma once

#include <QWidget>

class GGPCPluginCSSettings;
class GQUIUnitSpinBox;
class QCheckBox;
class QComboBox;
class QLabel;

class GCUSPDFSettingsAdjWdt : public QWidget {
    Q_OBJECT

public:
    // Object names of the controls.
    static const char cBleedName[];
    static const char cBleedAmountName[];
    static const char cUseDocBleedName[];
    static const char cIncludeSlugAreaName[];
    static const char cPrintSpreadsName[];
    static const char cAllPrinterMarksName[];
    static const char cWeightLabelName[]; // "mWeightLabel"
    static const char cWeightName[];
    static const char cOffsetLabelName[];
    static const char cMarkOffsetName[];
    static const char cColorBarsName[];
    static const char cPageInformationName[];
    static const char cCropName[];
    static const char cBleedMarkName[];
    static const char cRegistrationName[];

    explicit GCUSPDFSettingsAdjWdt(QWidget* parent);
    ~GCUSPDFSettingsAdjWdt() override;

    // Sets the controls from the settings; emits no DataChanged.
    void LoadSettings(const GGPCPluginCSSettings& settings);
    // Writes the controls into the settings (one bleed amount for all four
    // sides); does nothing while LoadSettings runs.
    void GetSettings(GGPCPluginCSSettings& settings) const;

    void ShowPrintSpreads(bool show);
    void ShowIncludeSlugArea(bool show);
    void ShowBleedMarks(bool show);
    // The "Weight:" label and the weight list together.
    void ShowTrimMarkWeight(bool show);

    // True when any control differs from the plain defaults: a box of
    // spreads, marks, slug or bleed on, an offset above 0, a weight other
    // than "0.25 pt".
    bool IsDefaultPluginSettingsChanged() const;

signals:
    // After every change of a control.
    void DataChanged();

private slots:
    void OnBleedValueChecked(int inState);
    void OnUseDocSettingsChecked(int inState);
    void OnPrinterMarksChecked(int inState);
    void OnPrinterMarkItemChecked(int inState);

private:
    void SetupUi();
    // Whether a mark box takes part in the all-marks rules: not hidden by
    // its Show operation (whether the dialog is on screen does not matter).
    bool CountsAsMark(const QCheckBox* mark) const;

    bool fLoading;
    QCheckBox* fBleed;
    GQUIUnitSpinBox* fBleedAmount;
    QCheckBox* fUseDocBleed;
    QCheckBox* fIncludeSlugArea;
    QCheckBox* fPrintSpreads;
    QCheckBox* fAllPrinterMarks;
    QLabel* fWeightLabel;
    QComboBox* fWeight;
    GQUIUnitSpinBox* fMarkOffset;
    QCheckBox* fColorBars;
    QCheckBox* fPageInformation;
    QCheckBox* fCrop;
    QCheckBox* fBleedMark;
    QCheckBox* fRegistration;
};
