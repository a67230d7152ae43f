// A view of the AppKit stand-in: the controls a pane shows, by kind, in the
// order they were added. There is no window; the Installer (or a test)
// plays the user by working the controls it finds here.
#pragma once

#include <AppKit/NSButton.h>
#include <AppKit/NSComboBox.h>
#include <AppKit/NSTextFieldCell.h>

#include <vector>

class NSView {
public:
    void addSubview(NSComboBox& comboBox) { fComboBoxes.push_back(&comboBox); }
    void addSubview(NSButton& button) { fButtons.push_back(&button); }
    void addSubview(NSTextFieldCell& cell) { fTextFieldCells.push_back(&cell); }

    const std::vector<NSComboBox*>& comboBoxes() const { return fComboBoxes; }
    const std::vector<NSButton*>& buttons() const { return fButtons; }
    const std::vector<NSTextFieldCell*>& textFieldCells() const { return fTextFieldCells; }

private:
    std::vector<NSComboBox*> fComboBoxes;
    std::vector<NSButton*> fButtons;
    std::vector<NSTextFieldCell*> fTextFieldCells;
};
