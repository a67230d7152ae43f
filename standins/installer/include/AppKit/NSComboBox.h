// A combo box of the AppKit stand-in: a list of item texts, at most one of
// them selected, and the text shown in the field.
#pragma once

#include <AppKit/NSControl.h>

#include <string>
#include <vector>

class NSComboBox : public NSControl {
public:
    std::vector<std::string> objectValues() const { return fItems; }
    long numberOfItems() const { return static_cast<long>(fItems.size()); }
    // Empty outside the list.
    std::string itemObjectValueAtIndex(long index) const;

    void addItemWithObjectValue(const std::string& value) { fItems.push_back(value); }
    void addItemsWithObjectValues(const std::vector<std::string>& values);
    // Clears the selection too; the field's text stays.
    void removeAllItems();

    // -1 when no item is selected.
    long indexOfSelectedItem() const { return fSelected; }
    // Selects the item and shows its text; an index outside the list
    // changes nothing.
    void selectItemAtIndex(long index);
    void deselectItemAtIndex(long index);

    const std::string& stringValue() const { return fText; }
    void setStringValue(const std::string& text) { fText = text; }

    bool isSelectable() const { return fSelectable; }
    void setSelectable(bool selectable) { fSelectable = selectable; }

private:
    std::vector<std::string> fItems;
    long fSelected = -1;
    std::string fText;
    bool fSelectable = true;
};
