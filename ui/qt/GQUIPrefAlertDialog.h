// GQUIPrefAlertDialog: asks through a GQUIPrefAlertDialogBase unless the
// caller's state already holds a remembered answer.
#pragma once

#include "GQUIPrefAlertDialogBase.h"

class GString;

class GQUIPrefAlertDialog {
public:
    GQUIPrefAlertDialog() = delete;

    // State "always yes": 1 and "always no" (or any value but "ask"): 0,
    // both without a window. State "ask": the window's answer, 1 accepted or
    // 0 rejected; the state then holds what the user asked to remember.
    static int ShowDialog(
        const GString& title, const GString& text, const GString& okText, const GString& cancelText,
        const GString& checkText, bool withCancel, bool rememberAccept, bool rememberReject, GTriState& state);
};
