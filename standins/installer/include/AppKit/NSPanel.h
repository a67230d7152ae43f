// Alert panels of the AppKit stand-in. No window opens: the panel is handed
// to a responder, which plays the user and answers with the button pressed.
// Tests install one to read the alerts; without one the default button is
// pressed at once and the alert is written to the standard error stream, so
// an alert never blocks.
#pragma once

#include <functional>
#include <optional>
#include <string>

enum : long {
    NSAlertDefaultReturn = 1,
    NSAlertAlternateReturn = 0,
    NSAlertOtherReturn = -1,
};

struct NSAlertPanelRequest {
    std::string title;
    std::string message;
    // "OK" when none was given, as on the platform.
    std::string defaultButton;
    std::optional<std::string> alternateButton;
    std::optional<std::string> otherButton;
};

// The modal alert: the message is shown as given (the C++ form takes no
// format). Returns the button pressed.
long NSRunAlertPanel(const std::string& title, const std::string& message,
    const std::optional<std::string>& defaultButton, const std::optional<std::string>& alternateButton,
    const std::optional<std::string>& otherButton);

using NSAlertPanelResponder = std::function<long(const NSAlertPanelRequest& request)>;
// Process-wide; returns the responder set before.
NSAlertPanelResponder NSAlertPanelSetResponder(NSAlertPanelResponder responder);
