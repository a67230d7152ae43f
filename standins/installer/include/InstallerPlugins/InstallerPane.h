// The base of every pane that an Installer plug-in adds, in C++ form.
//
// The Installer asks a pane for its title before showing it, calls
// didEnterPane each time the pane is shown and shouldExitPane each time the
// user tries to leave it, with the direction of travel; a pane that answers
// false stays. All of it happens on the Installer's main thread.
#pragma once

#include <AppKit/NSView.h>
#include <InstallerPlugins/InstallerSection.h>

#include <string>

enum InstallerSectionDirection {
    InstallerDirectionForward = 0,
    InstallerDirectionBackward = 1,
    InstallerDirectionUndefined = 2,
};

class InstallerPane {
public:
    explicit InstallerPane(InstallerSection* section)
        : fSection(section)
    {
    }
    virtual ~InstallerPane() = default;
    InstallerPane(const InstallerPane&) = delete;
    InstallerPane& operator=(const InstallerPane&) = delete;

    InstallerSection* section() const { return fSection; }
    // What the Installer shows of the pane.
    NSView& contentView() { return fContentView; }

    virtual std::string title() = 0;
    virtual void didEnterPane(InstallerSectionDirection) {}
    virtual bool shouldExitPane(InstallerSectionDirection) { return true; }

private:
    InstallerSection* fSection;
    NSView fContentView;
};
