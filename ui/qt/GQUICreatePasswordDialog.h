// GQUICreatePasswordDialog: the modal dialog that asks for a new password,
// typed twice. ShowDialog asks again, with empty fields, until the two
// entries match or the user cancels; the fields are cleared when a dialog
// goes.
#pragma once

#include "GQUIWindow.h"

class GString;
class QLineEdit;

class GQUICreatePasswordDialog : public GQUIWindow {
    Q_OBJECT

public:
    GQUICreatePasswordDialog(const GString& title, const GString& text);
    ~GQUICreatePasswordDialog() override;

    // The two fields hold the same text (case counts).
    bool ArePasswordsEqual() const;
    // Cancelled: empty password, not valid, false. Confirmed and equal: the
    // password, valid, true. Confirmed but different: the user is told
    // ("Wrong confirm"), the password is untouched, not valid, true.
    bool GetPassword(GString& password, bool& valid) const;

    // True with the new password; false when cancelled (password empty).
    static bool ShowDialog(const GString& title, const GString& text, GString& password);

    QSize sizeHint() const override;

private slots:
    void Accept();
    void Reject();

private:
    bool fAccepted = false;
    QLineEdit* fPassword = nullptr;
    QLineEdit* fConfirm = nullptr;
};
