// The host's alerts.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "PMString.h"

class CAlert {
public:
    // Shows a modal alert with up to three buttons (an empty text is no
    // button) and returns the number of the button pressed (1 to 3).
    // `defaultButton` is the number of the default button; `kind` the host's
    // alert kind, passed as it is.
    static int16 ModalAlert(const PMString& message, const PMString& button1, const PMString& button2,
        const PMString& button3, int16 defaultButton, int16 kind);
};

#pragma GCC visibility pop
