// GUserMessage: the one replaceable service through which any code tells the
// user something, asks a question or lets the user choose files.
//
// The base service shows nothing and answers every request with a fixed
// result, so that code without a user interface runs unchanged. An interface
// layer installs a subclass that really shows windows. The service is
// installed and used on the main thread only.
#pragma once

#include "GNonCopyable.h"
#include "GTable.h"

class GBuffer;
class GFileType;
class GPathName;
class GString;

class GUserMessage : private GNonCopyable {
public:
    GUserMessage() = default;
    virtual ~GUserMessage();

    // The base answers: true.
    virtual bool ShowMessage(const GString& title, const GString& text) const;
    virtual void ShowInfoMessage(const GString& title, const GString& text) const;
    virtual void ShowErrorMessage(const GString& title, const GString& text) const;
    virtual bool ShowWarningMessage(const GString& title, const GString& text) const;
    virtual bool ShowYesNoMessage(const GString& title, const GString& text) const;

    // Single choice: true, `chosen` untouched.
    virtual bool ShowFileChooserDialog(const GString& title, const GFileType* type, GPathName& chosen) const;
    virtual bool ShowFileChooserDialog(
        const GString& title, const GTable<const GFileType*>& types, GPathName& chosen) const;
    // Multiple choice: `chosen` emptied, true.
    virtual bool ShowFileChooserDialog(
        const GString& title, const GFileType* type, GTable<GPathName>& chosen) const;
    virtual bool ShowFileChooserDialog(
        const GString& title, const GTable<const GFileType*>& types, GTable<GPathName>& chosen) const;

    // The base answers: false.
    virtual bool ShowOpenFolder(const GString& title, GPathName& folder) const;
    virtual bool ChooseSave(
        const GString& title, const GString& defaultName, const GFileType* type, GPathName& chosen) const;
    virtual bool ShowPreferenceMessage(
        const GString& title, const GString& text, bool& dontShowAgain, bool withCancel) const;
    // The base empties the password and answers false.
    virtual bool ShowPasswordDialog(const GString& title, const GString& text, GBuffer& password) const;
    virtual bool CreatePasswordDialog(const GString& title, const GString& text, GString& password) const;

    // The current service; a base service is made when none is installed.
    static const GUserMessage* GetInstance();
    // Deletes the current service and installs `service` (null: none, the
    // next GetInstance makes a base one), which passes to this class.
    // Installing the service that is already current changes nothing.
    static void SetInstance(const GUserMessage* service);
    // True until a service is installed, and again after SetInstance(null).
    static bool HasDefaultInstance();
};
