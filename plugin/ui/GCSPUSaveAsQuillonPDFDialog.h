// GCSPUSaveAsQuillonPDFDialog: the export dialog. The user picks one of the
// Ostrelets published to the plug-in (shown by the name of its PDF
// settings), all pages or a page range, whether an InDesign file package
// goes with the PDF and, where the Ostrelet allows user settings, the
// printer's marks, bleed, slug and spreads in a collapsible "Options"
// section. OK closes the dialog and runs the export through the save-as
// tool before the modal loop returns; while Alt is held OK reads "Remove"
// and withdraws the chosen Ostrelet from the plug-in list instead. The button
// does what it showed when it was pressed: keys let go or pressed while it is
// held down change neither its text nor its action (people often let go of
// Alt before the mouse button); once it is up again, it reads what the keys
// then held say.
//
// The dialog is never wider than its screen: a long PDF-settings name gives
// way in the closed list (elided there, whole in the open list as far as the
// screen allows), and the dialog shrinks again when the long name goes.
//
// The feature switches the tool carries shape the dialog: the book command
// has no page range.
//
// Nothing thrown by the workflow leaves a slot into Qt's event loop: the
// dialog's own steps (remembered choices, the registry) are traced and
// skipped; a failure of the export itself is held until the modal loop has
// ended and then leaves exec() to the caller.
#pragma once

#include "GCPTFeatureConfiguration.h"
#include "GQUIWindow.h"

#include <exception>

class GCPTSaveAsTool;
class GCUSPDFSettingsAdjWdt;
class GQUIElidingComboBox;
class GQUICollapsibleFrame;
class GString;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class GCSPUSaveAsQuillonPDFDialog : public GQUIWindow {
    Q_OBJECT

public:
    // Object names of the controls, by which tests find them.
    static const char cPDFSettingsListName[];
    static const char cAllPagesName[];
    static const char cPageRangeName[];
    static const char cRangeTextName[];
    static const char cButtonBoxName[];
    static const char cMessageLabelName[];
    static const char cOptionsFrameName[];
    static const char cIncludeFilePackageName[];

    GCSPUSaveAsQuillonPDFDialog(const GString& title, GCPTSaveAsTool& tool);
    ~GCSPUSaveAsQuillonPDFDialog() override;

    // The modal loop; afterwards an exception that the export threw while
    // the loop ran is thrown on from here.
    int exec() override;

    // Fills the list from the registry and chooses the Ostrelet used last,
    // else the first.
    void UpdatePDFSettingsList();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Follows the mouse on the OK button.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The list of PDF settings gives up what the dialog lacks.
    void FitToWidth(int width) override;

private slots:
    void OkOrRemoveClicked();
    void OnPDFSettingsSelectionChanged(int inIndex);
    void OnRadioGroupClicked(int inButtonId);
    void OnCollapsibleButtonClicked();
    void OnIncludeFilePackageToggled(bool inState);
    void OnExit();

private:
    enum ButtonMode { cButtonModeSaveAs = 0, cButtonModeRemove = 1 };

    void BuildLayout();
    void ChooseOstrelet(int index);
    void ChoosePackage(const GString& name);
    void DoSaveAs();
    void DoRemove();
    bool IsFeatureAvailable(GCPTFeatureConfiguration::Feature feature) const;
    QPushButton* OkButton() const;
    void SetButtonMode(int mode);
    // The OK button is held down, by the mouse (wherever the pointer went
    // meanwhile) or by the keyboard.
    bool IsOkHeld() const;
    // Once the OK button is up: the mode the keys held now say, when keys
    // came and went while it was down.
    void ShowModeOfHeldKeys();
    // The registry name the item carries; empty for no item.
    GString ItemName(int index) const;

    GCPTSaveAsTool& fTool;
    GQUIElidingComboBox* fPDFSettingsList = nullptr;
    QRadioButton* fAllPages = nullptr;
    QRadioButton* fPageRange = nullptr;
    QLineEdit* fRangeText = nullptr;
    QDialogButtonBox* fButtonBox = nullptr;
    QLabel* fMessageLabel = nullptr;
    int fButtonMode = cButtonModeSaveAs;
    // The mouse went down on OK and has not come up yet.
    bool fOkMouseHeld = false;
    // A key came or went while OK was held down; the mode waits for the
    // button to come up.
    bool fKeysWhileOkHeld = false;
    GQUICollapsibleFrame* fOptionsFrame = nullptr;
    GCUSPDFSettingsAdjWdt* fSettingsWidget = nullptr;
    QCheckBox* fIncludeFilePackage = nullptr;
    QButtonGroup* fPagesGroup = nullptr;
    // What the export threw inside the modal loop.
    std::exception_ptr fExportFailure;
};
