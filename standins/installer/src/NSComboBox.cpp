/*
 * Keeps the item list, the selected index (-1 for none) and the text; an index out of range reads
 * as empty text or is ignored.
 */
#include <AppKit/NSComboBox.h>

std::string NSComboBox::itemObjectValueAtIndex(long index) const
{
    if (index < 0 || index >= numberOfItems())
        return std::string();
    return fItems[static_cast<size_t>(index)];
}

void NSComboBox::addItemsWithObjectValues(const std::vector<std::string>& values)
{
    fItems.insert(fItems.end(), values.begin(), values.end());
}

void NSComboBox::removeAllItems()
{
    fItems.clear();
    // No index stays valid, so the selection goes too; the text is kept.
    fSelected = -1;
}

void NSComboBox::selectItemAtIndex(long index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    fSelected = index;
    fText = fItems[static_cast<size_t>(index)];
}

void NSComboBox::deselectItemAtIndex(long index)
{
    // Any index but the selected one changes nothing.
    if (index == fSelected)
        fSelected = -1;
}
