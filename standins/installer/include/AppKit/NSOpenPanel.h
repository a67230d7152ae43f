// The open panel of the AppKit stand-in. No window opens: the panel asks a
// responder, which plays the user. Tests install one; without one the user
// cancels at once, so a panel never blocks.
//
// The choice the responder returns is held to the panel's settings as the
// platform's panel holds the user to them: a folder is a choice only when
// folders may be chosen, except a package (an application or other bundle,
// NSURL.h), which counts as a file; missing items and more than one item
// without multiple selection are no choice. A choice that is left empty is
// a cancel.
#pragma once

#include <Foundation/NSURL.h>

#include <functional>
#include <string>
#include <vector>

typedef long NSModalResponse;
enum : long {
    NSModalResponseCancel = 0,
    NSModalResponseOK = 1,
};

class NSOpenPanel {
public:
    static NSOpenPanel openPanel() { return NSOpenPanel(); }

    bool canChooseFiles() const { return fCanChooseFiles; }
    void setCanChooseFiles(bool value) { fCanChooseFiles = value; }
    bool canChooseDirectories() const { return fCanChooseDirectories; }
    void setCanChooseDirectories(bool value) { fCanChooseDirectories = value; }
    bool allowsMultipleSelection() const { return fAllowsMultipleSelection; }
    void setAllowsMultipleSelection(bool value) { fAllowsMultipleSelection = value; }

    // Asks the responder; OK when a choice remains.
    NSModalResponse runModal();
    // The chosen items after OK.
    const std::vector<NSURL>& URLs() const { return fURLs; }

private:
    NSOpenPanel() = default;

    bool fCanChooseFiles = true;
    bool fCanChooseDirectories = false;
    bool fAllowsMultipleSelection = false;
    std::vector<NSURL> fURLs;
};

// Plays the user at an open panel: the POSIX paths chosen, none to cancel.
using NSOpenPanelResponder = std::function<std::vector<std::string>(const NSOpenPanel& panel)>;
// Process-wide; returns the responder set before.
NSOpenPanelResponder NSOpenPanelSetResponder(NSOpenPanelResponder responder);
