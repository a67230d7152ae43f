/*
 * Shows a modal alert through the installed host; with no host installed, the default button comes
 * back.
 */
#include "CAlert.h"

#include "HostServices.h"

int16 CAlert::ModalAlert(const PMString& message, const PMString& button1, const PMString& button2,
    const PMString& button3, int16 defaultButton, int16 kind)
{
    return GetHostServices().ModalAlert(message, button1, button2, button3, defaultButton, kind);
}
