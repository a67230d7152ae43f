// GQUIPasswordWindow: the modal dialog that asks for an existing password
// (one masked field). ShowDialog creates it, runs it and deletes it; the
// typed text goes only to the caller, and the field is cleared when the
// dialog goes.
#pragma once

#include "GQUIWindow.h"

class GBuffer;
class GString;
class QLineEdit;

class GQUIPasswordWindow : public GQUIWindow {
    Q_OBJECT

public:
    GQUIPasswordWindow(const GString& title, const GString& text);
    ~GQUIPasswordWindow() override;

    // Confirmed with OK: the field's text (composed) and true. Otherwise the
    // string is emptied and the answer is false.
    bool GetPassword(GString& password) const;

    // True for OK with the password; false for Cancel with an empty string.
    static bool ShowDialog(const GString& title, const GString& text, GString& password);
    // The same with the password as ASCII bytes. A password that ASCII
    // cannot hold exactly is never handed on changed: the user is told so
    // ("Password not accepted") and asked again, until an ASCII password is
    // confirmed or the dialog is cancelled.
    static bool ShowDialog(const GString& title, const GString& text, GBuffer& password);

    QSize sizeHint() const override;

private slots:
    void Accept();
    void Reject();

private:
    bool fAccepted = false;
    QLineEdit* fPassword = nullptr;
};
