// A push button of the AppKit stand-in.
#pragma once

#include <AppKit/NSControl.h>

#include <string>

class NSButton : public NSControl {
public:
    const std::string& title() const { return fTitle; }
    void setTitle(const std::string& title) { fTitle = title; }

    // A click of the user: sends the action.
    void performClick() { sendAction(); }

private:
    std::string fTitle;
};
