/*
 * Keeps an ordered list of actions, each with its enabled state and name. Callers append with
 * AddAction, then read or overwrite entries by index. Each setter also marks its entry, so a later
 * change can be told apart from the value given at AddAction. An index out of range gives 0 or is
 * ignored.
 */
#include "ActionStateList.h"

void ActionStateList::AddAction(ActionID action, bool enabled, const PMString& name)
{
    Entry entry;
    entry.fAction = action;
    entry.fEnabled = enabled;
    entry.fName = name;
    fEntries.push_back(entry);
}

IPMUnknown* ActionStateList::QueryInterface(PMIID interfaceID) const
{
    // Answers only for the list's own interface and the base interface, adding a reference on
    // success; any other id gives nil and leaves the count alone.
    if (interfaceID != IID_IACTIONSTATELIST && interfaceID != IID_IUNKNOWN)
        return nullptr;
    AddRef();
    return const_cast<ActionStateList*>(this);
}

ActionID ActionStateList::GetNthAction(int32 index) const
{
    if (index < 0 || index >= Length())
        return 0;
    return fEntries[static_cast<size_t>(index)].fAction;
}

ActionStateList::Entry* ActionStateList::EntryAt(int32 index)
{
    if (index < 0 || index >= Length())
        return nullptr;
    return &fEntries[static_cast<size_t>(index)];
}

void ActionStateList::SetNthActionState(int32 index, bool enabled)
{
    if (Entry* entry = EntryAt(index)) {
        entry->fEnabled = enabled;
        // fStateSet records that the state was set after AddAction, even when the new value equals
        // the old one.
        entry->fStateSet = true;
    }
}

void ActionStateList::SetNthActionName(int32 index, const PMString& name)
{
    if (Entry* entry = EntryAt(index)) {
        entry->fName = name;
        entry->fNameSet = true;
    }
}
