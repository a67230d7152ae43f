// A text cell of the AppKit stand-in: a line of text shown to the user.
#pragma once

#include <string>

class NSTextFieldCell {
public:
    const std::string& title() const { return fTitle; }
    void setTitle(const std::string& title) { fTitle = title; }

private:
    std::string fTitle;
};
