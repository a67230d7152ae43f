// GQUIPasswordSupport: what the two password dialogs share: their layout
// (icon, explanation, one or two masked fields, OK and Cancel), their size
// and the clearing of everything that held a typed password.
//
// A password is never traced, logged or shown; the fields are masked and are
// cleared, together with the copies taken of them, when a dialog ends.
#pragma once

#include <QSize>

#include <functional>

class GBuffer;
class GString;
class QDialog;
class QLineEdit;
class QObject;

class GQUIPasswordSupport {
public:
    GQUIPasswordSupport() = delete;

    // Builds the dialog's content under `dialog`: the explanation, the
    // "Password" field and, when `confirm` is given, the "Confirm Password"
    // field below it. Returns the password field. The button box's accepted
    // and rejected signals call `accept` and `reject` (while the dialog
    // lives).
    static QLineEdit* Build(QDialog* dialog, const GString& text, QLineEdit** confirm, std::function<void()> accept,
        std::function<void()> reject);
    // Fixes the dialog to its size hint and puts the focus into the field.
    static void Finish(QDialog* dialog, QLineEdit* password);
    // Wide enough for the window title (plus 80), else what QDialog proposes.
    static QSize SizeHint(const QDialog& dialog, const QSize& proposed);

    // Empties the field, overwriting the text it held.
    static void Clear(QLineEdit* field);
    // Overwrites the string's storage, then empties it.
    static void Clear(GString& text);
    // Overwrites the buffer's bytes, then empties it.
    static void Clear(GBuffer& bytes);
};
