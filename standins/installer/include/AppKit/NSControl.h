// The controls of the AppKit stand-in hold the state a window would show and
// no window: a plug-in pane sets them up, a test (or the host) reads them and
// acts as the user by changing them and sending the control's action.
#pragma once

#include <functional>
#include <string>

class NSControl {
public:
    using Action = std::function<void(NSControl* sender)>;

    NSControl() = default;
    virtual ~NSControl() = default;
    NSControl(const NSControl&) = delete;
    NSControl& operator=(const NSControl&) = delete;

    const std::string& toolTip() const { return fToolTip; }
    void setToolTip(const std::string& toolTip) { fToolTip = toolTip; }

    bool isEnabled() const { return fEnabled; }
    void setEnabled(bool enabled) { fEnabled = enabled; }

    // The target and action in one: what the control calls when the user
    // works it.
    void setAction(Action action) { fAction = std::move(action); }
    // Calls the action with this control as the sender, as a click or a
    // choice of the user does; false when there is none or the control is
    // disabled.
    bool sendAction();

private:
    std::string fToolTip;
    bool fEnabled = true;
    Action fAction;
};
