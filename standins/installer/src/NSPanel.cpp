/*
 * Runs an alert without a window: a responder set by NSAlertPanelSetResponder receives the request
 * and its answer is returned. With no responder, the alert goes to standard error and the default
 * button is the answer.
 */
#include <AppKit/NSPanel.h>

#include <cstdio>
#include <mutex>

namespace {

const char cDefaultButtonTitle[] = "OK";

std::mutex& ResponderMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

NSAlertPanelResponder& Responder()
{
    static NSAlertPanelResponder sResponder;
    return sResponder;
}

} // namespace

long NSRunAlertPanel(const std::string& title, const std::string& message,
    const std::optional<std::string>& defaultButton, const std::optional<std::string>& alternateButton,
    const std::optional<std::string>& otherButton)
{
    NSAlertPanelRequest request;
    request.title = title;
    request.message = message;
    // A missing or empty default title becomes "OK", so the request always names a default button;
    // the other two pass as given.
    request.defaultButton = defaultButton && !defaultButton->empty() ? *defaultButton : cDefaultButtonTitle;
    request.alternateButton = alternateButton;
    request.otherButton = otherButton;

    NSAlertPanelResponder responder;
    {
        std::lock_guard<std::mutex> lock(ResponderMutex());
        // Copied under the lock and called outside it, so a responder may replace itself without
        // deadlocking.
        responder = Responder();
    }
    if (responder)
        return responder(request);
    std::fprintf(stderr, "[alert] %s: %s [%s]\n", request.title.c_str(), request.message.c_str(),
        request.defaultButton.c_str());
    return NSAlertDefaultReturn;
}

NSAlertPanelResponder NSAlertPanelSetResponder(NSAlertPanelResponder responder)
{
    std::lock_guard<std::mutex> lock(ResponderMutex());
    // The previous responder is returned so the caller can restore it.
    NSAlertPanelResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}
