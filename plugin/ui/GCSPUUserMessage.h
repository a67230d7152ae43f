// GCSPUUserMessage: the plug-in's user-message service, which shows the
// information, error and warning messages of the whole system as modal Qt
// message boxes over the toolkit's parent widget. Every other request keeps
// the silent answers of the base service.
//
// The boxes show title and text as given (line ends as LF), as plain text:
// a document name with "<b>" in it is shown as typed. No button is the
// default one. Main thread only.
#pragma once

#include "GUserMessage.h"

class GCSPUUserMessage : public GUserMessage {
public:
    GCSPUUserMessage() = default;
    ~GCSPUUserMessage() override;

    // A box with the single button OK.
    void ShowInfoMessage(const GString& title, const GString& text) const override;
    // A critical box with the single button OK.
    void ShowErrorMessage(const GString& title, const GString& text) const override;
    // A box with OK and Cancel: true unless it was closed with OK.
    bool ShowWarningMessage(const GString& title, const GString& text) const override;
};
