// GQUIUserMessage: the user-message service with Qt windows, which the
// toolkit layer installs when no other service is installed.
//
// Its answers say whether the user held back: true for a warning, a question
// or a preference message not confirmed (Cancel, No, closed) and for a file
// chooser cancelled. A save choice and the password dialogs answer true when
// confirmed. The multiple-file choosers and the folder chooser keep the base
// service's answers. Main thread only.
#pragma once

#include "GUserMessage.h"

class GQUIUserMessage : public GUserMessage {
public:
    GQUIUserMessage() = default;
    ~GQUIUserMessage() override;

    // The current service (not necessarily this one).
    static const GUserMessage* GetInstance();

    // The current service's warning.
    bool ShowMessage(const GString& title, const GString& text) const override;
    void ShowInfoMessage(const GString& title, const GString& text) const override;
    void ShowErrorMessage(const GString& title, const GString& text) const override;
    bool ShowWarningMessage(const GString& title, const GString& text) const override;
    bool ShowYesNoMessage(const GString& title, const GString& text) const override;
    // Yes and No with the artwork of that name as icon.
    bool ShowYesNoMessage(const GString& title, const GString& text, const GString& iconName) const;

    using GUserMessage::ShowFileChooserDialog;
    bool ShowFileChooserDialog(const GString& title, const GFileType* type, GPathName& chosen) const override;
    bool ShowFileChooserDialog(
        const GString& title, const GTable<const GFileType*>& types, GPathName& chosen) const override;

    bool ChooseSave(
        const GString& title, const GString& defaultName, const GFileType* type, GPathName& chosen) const override;
    // Shows nothing, and answers false, once the user asked not to be asked
    // again (dontShowAgain set).
    bool ShowPreferenceMessage(
        const GString& title, const GString& text, bool& dontShowAgain, bool withCancel) const override;
    bool ShowPasswordDialog(const GString& title, const GString& text, GBuffer& password) const override;
    bool CreatePasswordDialog(const GString& title, const GString& text, GString& password) const override;
};
